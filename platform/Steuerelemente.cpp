#include "platform/Steuerelemente.h"

#include <QKeyEvent>
#include <QPointer>
#include <QValidator>
#include <QTextBlock>
#include <algorithm>
#include <limits>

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

namespace {

// An edit box holds one line. Text that arrives with line breaks, pasted,
// dropped or set, keeps what stands before its first break. Qt runs every
// change through the validator, with the cursor just after the new text, so
// the rest of the inserted text is what lies between the break and the
// cursor; what stood after the insertion point stays.
qsizetype ErsterUmbruch(const QString& text) {
    const auto it = std::find_if(text.begin(), text.end(), [](QChar c) { return c == u'\n' || c == u'\r'; });
    return it == text.end() ? -1 : it - text.begin();
}

class TEinzeilig : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& text, int& cursor) const override {
        const auto umbruch = ErsterUmbruch(text);
        if (umbruch < 0) return Acceptable;
        text.remove(umbruch, std::max<qsizetype>(cursor, umbruch) - umbruch);
        // A break after the cursor (only possible in text set in one go) ends
        // the line too.
        const auto weiterer = ErsterUmbruch(text);
        if (weiterer >= 0) text.truncate(weiterer);
        cursor = static_cast<int>(std::min<qsizetype>(umbruch, text.size()));
        return Acceptable;
    }
};

}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());
    setValidator(new TEinzeilig(this));
}

std::string TEdit::Text() const { return text().toStdString(); }

TLabel::TLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void TLabel::AutoSize() { resize(sizeHint()); }

namespace {

constexpr int kLangesWort = 1000;

bool HatLangesWort(const QString& text) {
    int lauf = 0;
    for (const QChar c : text) {
        lauf = c.isSpace() ? 0 : lauf + 1;
        if (lauf > kLangesWort) return true;
    }
    return false;
}

// UMGEHUNG(Qt 6.4, QTextLine::layout_helper; alle; fenster_langes_wort)
// Qt's line breaking at word boundaries rescans a word for every line the
// word fills, so one line of a million characters without a space takes
// minutes. Once the changed text holds a word longer than kLangesWort, the
// memo breaks anywhere, which is what word-boundary wrapping would end up
// doing with such a word anyway. Runs before the changed text is laid out.
void LangeWoerterUeberallUmbrechen(QPlainTextEdit& memo, int von, int neu) {
    if (memo.wordWrapMode() == QTextOption::WrapAnywhere) return;
    const QTextDocument* d = memo.document();
    const QTextBlock ende = d->findBlock(von + neu).next();
    for (QTextBlock b = d->findBlock(von); b.isValid() && b != ende; b = b.next()) {
        if (b.length() > kLangesWort && HatLangesWort(b.text())) {
            memo.setWordWrapMode(QTextOption::WrapAnywhere);
            return;
        }
    }
}

// UMGEHUNG(Qt 6.4, QTextCursor::insertText; alle; fenster_robust/alleZeichen)
// The text document keeps the noncharacters U+FDD0 and U+FDD1 for its own
// frame marks (QTextBeginningOfFrame, QTextEndOfFrame) and starts a new line
// at each one inserted as text; in a listed line they show as U+FFFD instead.
void RahmenzeichenErsetzen(QString& text) {
    for (QChar& c : text)
        if (c == QChar(0xFDD0) || c == QChar(0xFDD1)) c = QChar::ReplacementCharacter;
}

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    // Whoever changed the text: typed, pasted, listed or set.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int von, int, int neu) { LangeWoerterUeberallUmbrechen(*this, von, neu); });
}

void TMemo::Anhaengen(const std::string& zeile) {
    const bool erste = !offen_;
    if (erste) {
        schreiber_ = QTextCursor(document());
        schreiber_.movePosition(QTextCursor::End);
        schreiber_.beginEditBlock();
        offen_ = true;
        // A last line without its line break (typed by the user) gets one
        // first, so the new line never joins it.
        if (!document()->lastBlock().text().isEmpty()) schreiber_.insertText(QStringLiteral("\n"), QTextCharFormat());
    }
    // The listing is mostly ASCII: that converts in place, into a buffer
    // that is used again for the next line.
    if (std::all_of(zeile.begin(), zeile.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        puffer_ = QLatin1String(zeile.data(), static_cast<qsizetype>(zeile.size()));
    } else {
        puffer_ = QString::fromStdString(zeile);
        RahmenzeichenErsetzen(puffer_);
    }
    puffer_ += QLatin1Char('\n');
    // Plain text in the memo's own font. An empty format, rather than the
    // cursor's, spares Qt a copy of the format for every line.
    schreiber_.insertText(puffer_, QTextCharFormat());
    // Outside a handler this closes the block at once.
    if (erste)
        NachDemHandler([memo = QPointer<TMemo>(this)] {
            if (memo) memo->Abschliessen();
        });
}

void TMemo::Abschliessen() {
    offen_ = false;
    schreiber_.endEditBlock();
    // Like typing, appending leaves the caret after the new text and brings
    // it into view.
    setTextCursor(schreiber_);
    ensureCursorVisible();
}

void TMemoLines::Add(const std::string& zeile) { memo_.Anhaengen(zeile); }

int TMemoLines::Count() const {
    const QTextDocument* d = memo_.document();
    const int bloecke = d->blockCount();
    // The empty block after the last line break is where the next line goes.
    return d->lastBlock().text().isEmpty() ? bloecke - 1 : bloecke;
}

std::string TMemoLines::operator[](int index) const {
    return memo_.document()->findBlockByNumber(index).text().toStdString();
}
