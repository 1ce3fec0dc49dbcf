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
std::vector<TMemo*> gOffeneMemos;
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
    gOffeneMemos.erase(std::remove(gOffeneMemos.begin(), gOffeneMemos.end(), this), gOffeneMemos.end());
}

QTextCursor& TMemo::Schreibstelle() {
    if (!offen_) {
        schreibstelle_ = QTextCursor(document());
        schreibstelle_.beginEditBlock();
        offen_ = true;
        gOffeneMemos.push_back(this);
    }
    return schreibstelle_;
}

void TMemo::SchreibstellenSchliessen() {
    for (TMemo* memo : gOffeneMemos) {
        memo->schreibstelle_.endEditBlock();
        memo->offen_ = false;
        // Like typing, appending leaves the caret after the new text and
        // brings it into view.
        QTextCursor ende(memo->document());
        ende.movePosition(QTextCursor::End);
        memo->setTextCursor(ende);
        memo->ensureCursorVisible();
    }
    gOffeneMemos.clear();
}

void TMemoLines::Add(const std::string& line) {
    const bool einzeln = gHandlerTiefe == 0;
    QTextCursor& c = memo_.Schreibstelle();
    c.movePosition(QTextCursor::End);
    // A last line without its line break (typed by the user) gets one first,
    // so the new line never joins it.
    if (!c.block().text().isEmpty()) c.insertBlock();
    c.insertText(QString::fromStdString(line));
    c.insertBlock();
    if (einzeln) TMemo::SchreibstellenSchliessen();
}

int TMemoLines::Count() const {
    const QTextDocument* d = memo_.document();
    const int bloecke = d->blockCount();
    // The empty block after the last line break is where the next line goes.
    return d->lastBlock().text().isEmpty() ? bloecke - 1 : bloecke;
}

std::string TMemoLines::operator[](int index) const {
    return memo_.document()->findBlockByNumber(index).text().toStdString();
}

std::string TMemoLines::Text() const { return memo_.toPlainText().toStdString(); }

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
    if (--gHandlerTiefe == 0) TMemo::SchreibstellenSchliessen();
    if (fehler) Application->HandleException(fehler);
}
