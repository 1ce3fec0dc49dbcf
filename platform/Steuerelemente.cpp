#include "Steuerelemente.h"

#include "Anwendung.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

namespace {
int gHandlerTiefe = 0;
std::vector<TMemo*> gWartendeMemos;  // memos with lines not yet inserted
}  // namespace

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, [this] { HandlerAusfuehren(OnClick); });
}

void TButton::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!e->isAutoRepeat()) click();
        e->accept();
        return;
    }
    QPushButton::keyPressEvent(e);
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());
}

std::string TEdit::Text() const { return text().toStdString(); }

TLabel::TLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void TLabel::AutoSize() { resize(sizeHint()); }

namespace {

// Qt's line breaking at word boundaries rescans a word for every line the
// word fills, so one line of a million characters without a space takes
// minutes. Past this length a word is broken anywhere, which is what
// word-boundary wrapping would end up doing with it anyway.
constexpr int kLangesWort = 1000;

bool HatLangesWort(const QString& text) {
    int lauf = 0;
    for (const QChar c : text) {
        lauf = c.isSpace() ? 0 : lauf + 1;
        if (lauf > kLangesWort) return true;
    }
    return false;
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    // Checked before the changed text is laid out, whoever changed it.
    connect(document(), &QTextDocument::contentsChange, this, [this](int von, int, int neu) {
        if (wordWrapMode() == QTextOption::WrapAnywhere) return;
        const QTextBlock ende = document()->findBlock(von + neu).next();
        for (QTextBlock b = document()->findBlock(von); b.isValid() && b != ende; b = b.next()) {
            if (b.length() > kLangesWort && HatLangesWort(b.text())) {
                setWordWrapMode(QTextOption::WrapAnywhere);
                return;
            }
        }
    });
}

TMemo::~TMemo() {
    gWartendeMemos.erase(std::remove(gWartendeMemos.begin(), gWartendeMemos.end(), this), gWartendeMemos.end());
}

void TMemo::Einfuegen() {
    if (anstehend_.isEmpty()) return;
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertText(anstehend_);
    anstehend_.clear();
    // Like typing, appending leaves the caret after the new text and brings
    // it into view.
    setTextCursor(c);
    ensureCursorVisible();
}

void TMemo::AlleEinfuegen() {
    for (TMemo* memo : gWartendeMemos) memo->Einfuegen();
    gWartendeMemos.clear();
}

void TMemoLines::Add(const std::string& line) {
    QString& anstehend = memo_.anstehend_;
    if (anstehend.isEmpty()) {
        // A last line without its line break (typed by the user) gets one
        // first, so the new line never joins it.
        if (!memo_.document()->lastBlock().text().isEmpty()) anstehend += QLatin1Char('\n');
        gWartendeMemos.push_back(&memo_);
    }
    const auto beginn = anstehend.size();
    anstehend += QString::fromStdString(line);
    // The text document keeps these two noncharacters for its own frame
    // marks and would start a new line at each; they show as U+FFFD.
    for (auto i = beginn; i < anstehend.size(); ++i)
        if (anstehend[i] == QChar(0xFDD0) || anstehend[i] == QChar(0xFDD1)) anstehend[i] = QChar::ReplacementCharacter;
    anstehend += QLatin1Char('\n');
    if (gHandlerTiefe == 0) TMemo::AlleEinfuegen();
}

int TMemoLines::Count() const {
    memo_.Einfuegen();
    const QTextDocument* d = memo_.document();
    const int bloecke = d->blockCount();
    // The empty block after the last line break is where the next line goes.
    return d->lastBlock().text().isEmpty() ? bloecke - 1 : bloecke;
}

std::string TMemoLines::operator[](int index) const {
    memo_.Einfuegen();
    return memo_.document()->findBlockByNumber(index).text().toStdString();
}

void HandlerAusfuehren(const TNotifyEvent& handler) {
    if (!handler) return;
    std::exception_ptr fehler;
    ++gHandlerTiefe;
    try {
        handler();
    } catch (...) {
        fehler = std::current_exception();
    }
    // Lay out what the handler wrote before an error box can show up.
    if (--gHandlerTiefe == 0) TMemo::AlleEinfuegen();
    if (fehler) Application->HandleException(fehler);
}
