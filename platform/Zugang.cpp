#include "platform/Zugang.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QValidator>
#include <exception>
#include <utility>

#include "platform/Ereignis.h"
#include "platform/Formular.h"
#include "platform/Steuerelemente.h"

namespace {

// ---------------------------------------------------------------------------
// Errors of a handler run for an assistive technology

// Set from the moment such a handler failed until its error box is up: the
// box is on its way, so the window counts as blocked already.
bool gFehlerUnterwegs = false;

class TFehlerEreignis : public QEvent {
public:
    explicit TFehlerEreignis(std::exception_ptr f) : QEvent(Typ()), fehler(std::move(f)) {}
    static Type Typ() {
        static const Type typ = static_cast<Type>(QEvent::registerEventType());
        return typ;
    }
    std::exception_ptr fehler;
};

// Brings the error to the error display once the event loop has it, and keeps
// input from the windows until then.
class TFehlerBote : public QObject {
public:
    using QObject::QObject;

    static TFehlerBote& Instanz() {
        static QPointer<TFehlerBote> bote;
        if (!bote) bote = new TFehlerBote(QCoreApplication::instance());
        return *bote;
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() != TFehlerEreignis::Typ()) return QObject::event(e);
        gFehlerUnterwegs = false;
        QCoreApplication::instance()->removeEventFilter(this);
        // Through the dispatch's own error display, which shows the box at
        // once: nothing runs between here and its modality.
        const std::exception_ptr fehler = static_cast<TFehlerEreignis*>(e)->fehler;
        HandlerAusfuehren([&fehler] { std::rethrow_exception(fehler); });
        return true;
    }

    bool eventFilter(QObject* o, QEvent* e) override {
        if (!gFehlerUnterwegs || !o->isWidgetType()) return false;
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::InputMethod:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::Drop:
                return true;
            default:
                return false;
        }
    }
};

// Whether a modal window keeps the user from the window w is in, or an error
// box is on its way to do so.
bool Gesperrt(const QWidget* w) {
    if (gFehlerUnterwegs) return true;
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return false;
    const QWidget* fenster = w->window();
    if (fenster == modal->window()) return false;
    if (modal->windowModality() == Qt::ApplicationModal) return true;
    for (const QWidget* p = modal->parentWidget(); p != nullptr; p = p->parentWidget())
        if (p->window() == fenster) return true;
    return false;
}

// Runs a handler for a caller that waits for its answer while the handler
// runs, such as a screen reader's Press: through the dispatch, now, but the
// error box it causes opens only once control is back in the event loop, so
// that the caller has its answer first and is not held up while the box is
// open. From the failure until the box is up the window takes no input, so
// nothing slips in before the box.
void HandlerAusfuehrenFehlerDanach(const TNotifyEvent& handler) {
    if (!handler) return;
    std::exception_ptr fehler;
    HandlerAusfuehren([&handler, &fehler] {
        try {
            handler();
        } catch (...) {
            fehler = std::current_exception();
        }
    });
    if (!fehler) return;
    try {
        TFehlerBote& bote = TFehlerBote::Instanz();
        gFehlerUnterwegs = true;
        QCoreApplication::instance()->installEventFilter(&bote);
        // Ahead of the other events posted from now on.
        QCoreApplication::postEvent(&bote, new TFehlerEreignis(fehler), Qt::HighEventPriority);
    } catch (...) {
        // Out of memory: show it now rather than never.
        gFehlerUnterwegs = false;
        HandlerAusfuehren([&fehler] { std::rethrow_exception(fehler); });
    }
}

// A caption without its accelerator marks: "&Datei" is "Datei", "&&" is "&".
QString OhneKuerzel(const QString& text) {
    QString s;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        s += text[i];
    }
    return s;
}

// The text attributes of a plain-text control: every character has the
// control's font, so the whole text is one run. Offset -2 stands for the
// caret, an offset at the end for the last character.
QString Textattribute(const QWidget* w, int anzahl, int offset, int* von, int* bis) {
    if (offset < 0 || offset > anzahl) {
        *von = *bis = -1;
        return {};
    }
    *von = 0;
    *bis = anzahl;
    const QFont f = w->font();
    QString attribute;
    QString familie = f.family();
    if (!familie.isEmpty()) {
        for (const char* zeichen : {"\\", ":", ",", "=", ";", "\""})
            familie.replace(QLatin1String(zeichen), QLatin1String("\\") + QLatin1String(zeichen));
        attribute += QStringLiteral("font-family:\"%1\";").arg(familie);
    }
    const qreal punkte = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / w->logicalDpiY();
    if (punkte > 0) attribute += QStringLiteral("font-size:%1pt;").arg(qRound(punkte));
    attribute += f.weight() > QFont::Normal ? QStringLiteral("font-weight:bold;") : QStringLiteral("font-weight:normal;");
    attribute += f.style() == QFont::StyleItalic    ? QStringLiteral("font-style:italic;")
                 : f.style() == QFont::StyleOblique ? QStringLiteral("font-style:oblique;")
                                                    : QStringLiteral("font-style:normal;");
    return attribute;
}

// ---------------------------------------------------------------------------
// The interfaces

// A form: a window, named by its title.
class TFormZugang : public QAccessibleWidget {
public:
    explicit TFormZugang(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}

    void setText(QAccessible::Text t, const QString& text) override {
        if (!Gesperrt(widget())) QAccessibleWidget::setText(t, text);
    }
    void doAction(const QString& aktion) override {
        if (!Gesperrt(widget())) QAccessibleWidget::doAction(aktion);
    }
};

// A button. Qt's own Press animates a click and clicks 100 ms later, merging
// the presses in between and reading the edit boxes only then; this one runs
// the handler before the request is answered.
class TButtonZugang : public QAccessibleWidget {
public:
    explicit TButtonZugang(TButton* b) : QAccessibleWidget(b, QAccessible::Button) {
        addControllingSignal(QStringLiteral("clicked()"));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return OhneKuerzel(knopf()->text());
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (!Gesperrt(widget())) QAccessibleWidget::setText(t, text);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (knopf()->isDown()) s.pressed = true;
        if (knopf()->isDefault()) s.defaultButton = true;
        return s;
    }
    QStringList actionNames() const override {
        QStringList namen;
        if (widget()->isEnabled()) namen << pressAction();
        return namen + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& aktion) override {
        if (Gesperrt(widget())) return;
        if (aktion == pressAction()) {
            if (widget()->isEnabled()) HandlerAusfuehrenFehlerDanach(knopf()->OnClick);
            return;
        }
        QAccessibleWidget::doAction(aktion);
    }

private:
    TButton* knopf() const { return static_cast<TButton*>(widget()); }
};

// An edit box: one line of plain text.
class TEditZugang : public QAccessibleWidget,
                    public QAccessibleTextInterface,
                    public QAccessibleEditableTextInterface {
public:
    explicit TEditZugang(TEdit* e) : QAccessibleWidget(e, QAccessible::EditableText) {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        QString s;
        if (t == QAccessible::Value) {
            if (edit()->echoMode() == QLineEdit::Normal)
                s = edit()->text();
            else if (edit()->echoMode() != QLineEdit::NoEcho)
                s = QString(edit()->text().size(), QLatin1Char('*'));
        }
        if (s.isEmpty()) s = QAccessibleWidget::text(t);
        if (s.isEmpty() && t == QAccessible::Description) s = edit()->placeholderText();
        return s;
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (Gesperrt(widget())) return;
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        Setzen(text);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        if (edit()->isReadOnly()) s.readOnly = true;
        if (edit()->echoMode() != QLineEdit::Normal) s.passwordEdit = true;
        s.selectableText = true;
        return s;
    }
    void doAction(const QString& aktion) override {
        if (!Gesperrt(widget())) QAccessibleWidget::doAction(aktion);
    }

    // QAccessibleTextInterface
    void selection(int index, int* von, int* bis) const override {
        *von = *bis = 0;
        if (index != 0 || !edit()->hasSelectedText()) return;
        *von = edit()->selectionStart();
        *bis = edit()->selectionEnd();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int von, int bis) override { setSelection(0, von, bis); }
    void removeSelection(int index) override {
        if (index == 0 && !Gesperrt(widget())) edit()->deselect();
    }
    void setSelection(int index, int von, int bis) override {
        if (index == 0 && !Gesperrt(widget())) edit()->setSelection(von, bis - von);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override {
        if (!Gesperrt(widget())) edit()->setCursorPosition(position);
    }
    QString text(int von, int bis) const override {
        if (von > bis || edit()->echoMode() != QLineEdit::Normal) return {};
        return edit()->text().mid(von, bis - von);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType art, int* von, int* bis) const override {
        if (!Lesbar(von, bis)) return {};
        return QAccessibleTextInterface::textBeforeOffset(Offset(offset), art, von, bis);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType art, int* von, int* bis) const override {
        if (!Lesbar(von, bis)) return {};
        return QAccessibleTextInterface::textAfterOffset(Offset(offset), art, von, bis);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType art, int* von, int* bis) const override {
        if (!Lesbar(von, bis)) return {};
        return QAccessibleTextInterface::textAtOffset(Offset(offset), art, von, bis);
    }
    int characterCount() const override { return static_cast<int>(edit()->text().size()); }

    // Where the character at offset is drawn, in screen coordinates: its
    // distance from the caret in the edit box's own layout of the text,
    // measured from the caret's rectangle (centred on the caret), so that
    // the box's horizontal scrolling is taken into account.
    QRect characterRect(int offset) const override {
        const QString zeichen = text(offset, offset + 1);
        if (zeichen.isEmpty()) return {};
        QTextLayout layout(edit()->displayText(), edit()->font());
        layout.beginLayout();
        const QTextLine zeile = layout.createLine();
        layout.endLayout();
        if (!zeile.isValid()) return {};
        const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int x = caret.left() + caret.width() / 2 +
                      qRound(zeile.cursorToX(offset) - zeile.cursorToX(edit()->cursorPosition()));
        const QFontMetrics fm(edit()->font());
        const int y = edit()->contentsRect().top() + (edit()->contentsRect().height() - fm.height()) / 2;
        QRect r(x, y, fm.horizontalAdvance(zeichen), fm.height());
        r.moveTo(edit()->mapToGlobal(r.topLeft()));
        return r;
    }
    int offsetAtPoint(const QPoint& punkt) const override {
        const QPoint p = edit()->mapFromGlobal(punkt);
        return edit()->inputMethodQuery(Qt::ImCursorPosition, QPointF(p)).toInt();
    }
    void scrollToSubstring(int von, int bis) override {
        if (Gesperrt(widget())) return;
        edit()->setCursorPosition(bis);
        edit()->setCursorPosition(von);
    }
    // Qt's line edit reports a run of no characters here (start and end
    // both at the offset asked for), so a reader that walks the text run by
    // run loses characters; the whole text is one run.
    QString attributes(int offset, int* von, int* bis) const override {
        if (offset == -2) offset = cursorPosition();
        return Textattribute(widget(), characterCount(), offset, von, bis);
    }

    // QAccessibleEditableTextInterface
    void deleteText(int von, int bis) override {
        if (!Gesperrt(widget())) Setzen(edit()->text().remove(von, bis - von));
    }
    void insertText(int offset, const QString& text) override {
        if (!Gesperrt(widget())) Setzen(edit()->text().insert(offset, text));
    }
    void replaceText(int von, int bis, const QString& text) override {
        if (!Gesperrt(widget())) Setzen(edit()->text().replace(von, bis - von, text));
    }

private:
    TEdit* edit() const { return static_cast<TEdit*>(widget()); }
    int Offset(int offset) const { return offset == -2 ? cursorPosition() : offset; }
    bool Lesbar(int* von, int* bis) const {
        if (edit()->echoMode() == QLineEdit::Normal) return true;
        *von = *bis = -1;
        return false;
    }
    void Setzen(QString text) {
        if (const QValidator* v = edit()->validator()) {
            int pos = 0;
            if (v->validate(text, pos) != QValidator::Acceptable) return;
        }
        edit()->setText(text);
    }
};

// The memo: lines of plain text.
class TMemoZugang : public QAccessibleWidget,
                    public QAccessibleTextInterface,
                    public QAccessibleEditableTextInterface {
public:
    explicit TMemoZugang(TMemo* m) : QAccessibleWidget(m, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return memo()->toPlainText();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (Gesperrt(widget())) return;
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (!memo()->isReadOnly()) memo()->setPlainText(text);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectableText = true;
        s.multiLine = true;
        if (memo()->isReadOnly())
            s.readOnly = true;
        else
            s.editable = true;
        return s;
    }
    void doAction(const QString& aktion) override {
        if (!Gesperrt(widget())) QAccessibleWidget::doAction(aktion);
    }

    // QAccessibleTextInterface
    void selection(int index, int* von, int* bis) const override {
        *von = *bis = 0;
        const QTextCursor c = memo()->textCursor();
        if (index != 0 || !c.hasSelection()) return;
        *von = c.selectionStart();
        *bis = c.selectionEnd();
    }
    int selectionCount() const override { return memo()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int von, int bis) override { setSelection(0, von, bis); }
    void removeSelection(int index) override {
        if (index != 0 || Gesperrt(widget())) return;
        QTextCursor c = memo()->textCursor();
        c.clearSelection();
        memo()->setTextCursor(c);
    }
    void setSelection(int index, int von, int bis) override {
        if (index != 0 || Gesperrt(widget())) return;
        memo()->setTextCursor(Bereich(von, bis));
    }
    int cursorPosition() const override { return memo()->textCursor().position(); }
    void setCursorPosition(int position) override {
        if (Gesperrt(widget())) return;
        QTextCursor c = memo()->textCursor();
        c.setPosition(position);
        memo()->setTextCursor(c);
    }
    QString text(int von, int bis) const override {
        return Bereich(von, bis).selectedText().replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType art, int* von, int* bis) const override {
        QTextCursor c = memo()->textCursor();
        c.setPosition(Offset(offset));
        auto grenzen = QAccessible::qAccessibleTextBoundaryHelper(c, art);
        c.setPosition(qMax(grenzen.first - 1, 0));
        grenzen = QAccessible::qAccessibleTextBoundaryHelper(c, art);
        *von = grenzen.first;
        *bis = grenzen.second;
        return text(*von, *bis);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType art, int* von, int* bis) const override {
        QTextCursor c = memo()->textCursor();
        c.setPosition(Offset(offset));
        auto grenzen = QAccessible::qAccessibleTextBoundaryHelper(c, art);
        c.setPosition(grenzen.second);
        grenzen = QAccessible::qAccessibleTextBoundaryHelper(c, art);
        *von = grenzen.first;
        *bis = grenzen.second;
        return text(*von, *bis);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType art, int* von, int* bis) const override {
        QTextCursor c = memo()->textCursor();
        c.setPosition(Offset(offset));
        const auto grenzen = QAccessible::qAccessibleTextBoundaryHelper(c, art);
        *von = grenzen.first;
        *bis = grenzen.second;
        return text(*von, *bis);
    }
    int characterCount() const override { return memo()->document()->characterCount() - 1; }
    QRect characterRect(int offset) const override {
        const QString zeichen = text(offset, offset + 1);
        if (zeichen.isEmpty()) return {};
        QTextCursor c = memo()->textCursor();
        c.setPosition(offset);
        const QRect caret = memo()->cursorRect(c);
        const QFontMetrics fm(memo()->font());
        QRect r(caret.left() + caret.width() / 2, caret.top(), fm.horizontalAdvance(zeichen), caret.height());
        r.moveTo(memo()->viewport()->mapToGlobal(r.topLeft()));
        return r;
    }
    int offsetAtPoint(const QPoint& punkt) const override {
        return memo()->cursorForPosition(memo()->viewport()->mapFromGlobal(punkt)).position();
    }
    void scrollToSubstring(int von, int bis) override {
        if (Gesperrt(widget())) return;
        const QTextCursor vorher = memo()->textCursor();
        memo()->setTextCursor(Bereich(bis, bis));
        memo()->ensureCursorVisible();
        memo()->setTextCursor(Bereich(von, von));
        memo()->ensureCursorVisible();
        memo()->setTextCursor(vorher);
    }
    QString attributes(int offset, int* von, int* bis) const override {
        if (offset == -2) offset = cursorPosition();
        return Textattribute(widget(), characterCount(), offset, von, bis);
    }

    // QAccessibleEditableTextInterface
    void deleteText(int von, int bis) override {
        if (!Gesperrt(widget()) && !memo()->isReadOnly()) Bereich(von, bis).removeSelectedText();
    }
    void insertText(int offset, const QString& text) override {
        if (!Gesperrt(widget()) && !memo()->isReadOnly()) Bereich(offset, offset).insertText(text);
    }
    void replaceText(int von, int bis, const QString& text) override {
        if (!Gesperrt(widget()) && !memo()->isReadOnly()) Bereich(von, bis).insertText(text);
    }

private:
    TMemo* memo() const { return static_cast<TMemo*>(widget()); }
    int Offset(int offset) const { return offset == -2 ? cursorPosition() : offset; }
    QTextCursor Bereich(int von, int bis) const {
        QTextCursor c(memo()->document());
        const int ende = characterCount();
        c.setPosition(qBound(0, von, ende));
        c.setPosition(qBound(0, bis, ende), QTextCursor::KeepAnchor);
        return c;
    }
};

// A scroll bar of a control on a form (the memo's, kept hidden): its value
// moves the view.
class TRollbalkenZugang : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TRollbalkenZugang(QScrollBar* s) : QAccessibleWidget(s, QAccessible::ScrollBar) {
        addControllingSignal(QStringLiteral("valueChanged(int)"));
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(balken()->value());
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (!Gesperrt(widget())) QAccessibleWidget::setText(t, text);
    }
    void doAction(const QString& aktion) override {
        if (!Gesperrt(widget())) QAccessibleWidget::doAction(aktion);
    }

    // QAccessibleValueInterface; the bridge's Increase and Decrease come here too.
    QVariant currentValue() const override { return balken()->value(); }
    void setCurrentValue(const QVariant& wert) override {
        if (!Gesperrt(widget())) balken()->setValue(wert.toInt());
    }
    QVariant maximumValue() const override { return balken()->maximum(); }
    QVariant minimumValue() const override { return balken()->minimum(); }
    QVariant minimumStepSize() const override { return balken()->singleStep(); }

private:
    QScrollBar* balken() const { return static_cast<QScrollBar*>(widget()); }
};

// What a form announces (TForm::Ansagen): a notification named by its text.
class TAnsageZugang : public QAccessibleWidget {
public:
    explicit TAnsageZugang(TAnsage* a) : QAccessibleWidget(a, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<TAnsage*>(widget())->Text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* Fabrik(const QString& klasse, QObject* o) {
    if (klasse == QLatin1String("TForm")) return new TFormZugang(static_cast<QWidget*>(o));
    if (klasse == QLatin1String("TButton")) return new TButtonZugang(static_cast<TButton*>(o));
    if (klasse == QLatin1String("TEdit")) return new TEditZugang(static_cast<TEdit*>(o));
    if (klasse == QLatin1String("TMemo")) return new TMemoZugang(static_cast<TMemo*>(o));
    if (klasse == QLatin1String("TAnsage")) return new TAnsageZugang(static_cast<TAnsage*>(o));
    if (klasse == QLatin1String("QScrollBar")) {
        auto* balken = static_cast<QScrollBar*>(o);
        if (qobject_cast<TForm*>(balken->window()) != nullptr) return new TRollbalkenZugang(balken);
    }
    return nullptr;
}

}  // namespace

void ZugangEinrichten() { QAccessible::installFactory(Fabrik); }
