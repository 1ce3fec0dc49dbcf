#include "Steuerelemente.h"

#include "Anwendung.h"

#include <QKeyEvent>
#include <QScrollBar>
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

void TEdit::SetText(const std::string& text) { setText(QString::fromStdString(text)); }

TLabel::TLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void TLabel::AutoSize() { resize(sizeHint()); }

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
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
    anstehend += QString::fromStdString(line);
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

std::string TMemoLines::Text() const {
    memo_.Einfuegen();
    return memo_.toPlainText().toStdString();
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
