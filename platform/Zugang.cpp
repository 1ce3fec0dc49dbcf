#include "platform/Zugang.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QValidator>

#include "platform/EreignisFehlerDanach.h"
#include "platform/Formular.h"
#include "platform/Steuerelemente.h"

// Qt 6.4 has accessible interfaces for its line edit, push button, plain-text
// edit and scroll bar (QAccessibleLineEdit, QAccessibleButton,
// QAccessiblePlainTextEdit on QAccessibleTextWidget, QAccessibleScrollBar),
// but libQt6Widgets exports none of them, nor the factory that makes them:
// nothing here can derive from them or hand a call on to them. Installing a
// factory of our own for a class replaces Qt's interface for it entirely, so
// each class below restates what it keeps of Qt's and marks, with "Qt:",
// each override that behaves differently from Qt's.

namespace {

// Whether a modal window keeps the user from the window w is in, or an error
// box is on its way to do so.
bool FensterGesperrt(const QWidget* w) {
    if (FehlerUnterwegs()) return true;
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return false;
    const QWidget* fenster = w->window();
    if (fenster == modal->window()) return false;
    if (modal->windowModality() == Qt::ApplicationModal) return true;
    for (const QWidget* p = modal->parentWidget(); p != nullptr; p = p->parentWidget())
        if (p->window() == fenster) return true;
    return false;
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
// control's font, so the whole text is one run, from 0 to anzahl; the offset
// at the end, where the caret stands after the last character, belongs to it.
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

// What every interface here shares: while a modal box blocks the window,
// nothing done through it changes the window or its controls. setText and
// doAction are guarded here, once; the derived classes say what they do in
// TextSetzen and Ausfuehren, and guard the ways in of their text and value
// interfaces themselves, with Gesperrt().
class TZugang : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    void setText(QAccessible::Text t, const QString& text) final {
        if (!Gesperrt()) TextSetzen(t, text);
    }
    void doAction(const QString& aktion) final {
        if (!Gesperrt()) Ausfuehren(aktion);
    }

protected:
    bool Gesperrt() const { return FensterGesperrt(widget()); }
    virtual void TextSetzen(QAccessible::Text t, const QString& text) { QAccessibleWidget::setText(t, text); }
    virtual void Ausfuehren(const QString& aktion) { QAccessibleWidget::doAction(aktion); }
};

// A form. Stands in for the QAccessibleWidget Qt gives any plain QWidget.
// Qt: the role is Window (an AT-SPI frame, named by its title), not Client,
// so that screen readers announce it as the program's window.
class TFormZugang : public TZugang {
public:
    explicit TFormZugang(QWidget* w) : TZugang(w, QAccessible::Window) {}
};

// A button. Stands in for QAccessibleButton.
class TButtonZugang : public TZugang {
public:
    explicit TButtonZugang(TButton* b) : TZugang(b, QAccessible::Button) {
        addControllingSignal(QStringLiteral("clicked()"));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return OhneKuerzel(knopf()->text());
        return QAccessibleWidget::text(t);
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

protected:
    // Qt: Press animates a click and clicks 100 ms later, merging the
    // presses in between and reading the edit boxes only then; this one runs
    // OnClick before the request is answered, once per request.
    void Ausfuehren(const QString& aktion) override {
        if (aktion != pressAction()) {
            QAccessibleWidget::doAction(aktion);
            return;
        }
        if (widget()->isEnabled()) HandlerAusfuehrenFehlerDanach(knopf()->OnClick);
    }

private:
    TButton* knopf() const { return static_cast<TButton*>(widget()); }
};

// An edit box: one line of plain text. Stands in for QAccessibleLineEdit.
class TEditZugang : public TZugang, public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
public:
    explicit TEditZugang(TEdit* e) : TZugang(e, QAccessible::EditableText) {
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
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        if (edit()->isReadOnly()) s.readOnly = true;
        if (edit()->echoMode() != QLineEdit::Normal) s.passwordEdit = true;
        s.selectableText = true;
        return s;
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
        if (index == 0 && !Gesperrt()) edit()->deselect();
    }
    void setSelection(int index, int von, int bis) override {
        if (index == 0 && !Gesperrt()) edit()->setSelection(von, bis - von);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override {
        if (!Gesperrt()) edit()->setCursorPosition(position);
    }
    // Qt: a range that ends before it starts is empty, not the rest of the text.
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
    // the box's horizontal scrolling is taken into account. Qt reads the same
    // from the line edit's private text control, which is not ours to reach.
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
        if (Gesperrt()) return;
        edit()->setCursorPosition(bis);
        edit()->setCursorPosition(von);
    }
    // UMGEHUNG(Qt 6.4, QAccessibleLineEdit::attributes; alle; desktop_atspi_textattribute)
    // Qt's line edit reports a run of no characters here (start and end
    // both at the offset asked for), so a reader that walks the text run by
    // run loses characters; the whole text is one run.
    QString attributes(int offset, int* von, int* bis) const override {
        if (offset == -2) offset = cursorPosition();
        return Textattribute(widget(), characterCount(), offset, von, bis);
    }

    // QAccessibleEditableTextInterface. Qt: the new text goes through the
    // validator as setText(Value) does, so a box keeps to one line however
    // its text is changed.
    void deleteText(int von, int bis) override {
        if (!Gesperrt()) Setzen(edit()->text().remove(von, bis - von));
    }
    void insertText(int offset, const QString& text) override {
        if (!Gesperrt()) Setzen(edit()->text().insert(offset, text));
    }
    void replaceText(int von, int bis, const QString& text) override {
        if (!Gesperrt()) Setzen(edit()->text().replace(von, bis - von, text));
    }

protected:
    void TextSetzen(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value)
            Setzen(text);
        else
            QAccessibleWidget::setText(t, text);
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

// The memo: lines of plain text. Stands in for QAccessiblePlainTextEdit.
class TMemoZugang : public TZugang, public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
public:
    explicit TMemoZugang(TMemo* m) : TZugang(m, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return memo()->toPlainText();
        return QAccessibleWidget::text(t);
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
        if (index != 0 || Gesperrt()) return;
        QTextCursor c = memo()->textCursor();
        c.clearSelection();
        memo()->setTextCursor(c);
    }
    void setSelection(int index, int von, int bis) override {
        if (index != 0 || Gesperrt()) return;
        memo()->setTextCursor(Bereich(von, bis));
    }
    int cursorPosition() const override { return memo()->textCursor().position(); }
    void setCursorPosition(int position) override {
        if (Gesperrt()) return;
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
    // Qt: from the caret's rectangle at the offset, which is where the
    // character is drawn, rather than from the block's layout lines.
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
    // Qt: its plain-text interface does nothing here; this brings the range
    // into view, its end first, and leaves the caret where it was. Putting
    // the caret back scrolls to it again, so the view is put back after it.
    void scrollToSubstring(int von, int bis) override {
        if (Gesperrt()) return;
        const QTextCursor vorher = memo()->textCursor();
        memo()->setTextCursor(Bereich(bis, bis));
        memo()->setTextCursor(Bereich(von, von));
        QScrollBar* balken = memo()->verticalScrollBar();
        const int stand = balken->value();
        memo()->setTextCursor(vorher);
        balken->setValue(stand);
    }
    // Qt: a run ends at every line and at every piece of text inserted on
    // its own, with the attributes of the document's character formats. The
    // memo's text is plain, all of it in the memo's font (Lines.Add inserts
    // it without a format), so there is one run, as in an edit box, and a
    // reader that walks the runs reads the whole text in one step.
    QString attributes(int offset, int* von, int* bis) const override {
        if (offset == -2) offset = cursorPosition();
        return Textattribute(widget(), characterCount(), offset, von, bis);
    }

    // QAccessibleEditableTextInterface. Qt: these change a read-only text
    // too; here they refuse, as typing would.
    void deleteText(int von, int bis) override {
        if (!Gesperrt() && !memo()->isReadOnly()) Bereich(von, bis).removeSelectedText();
    }
    void insertText(int offset, const QString& text) override {
        if (!Gesperrt() && !memo()->isReadOnly()) Bereich(offset, offset).insertText(text);
    }
    void replaceText(int von, int bis, const QString& text) override {
        if (!Gesperrt() && !memo()->isReadOnly()) Bereich(von, bis).insertText(text);
    }

protected:
    void TextSetzen(QAccessible::Text t, const QString& text) override {
        if (t != QAccessible::Value)
            QAccessibleWidget::setText(t, text);
        else if (!memo()->isReadOnly())
            memo()->setPlainText(text);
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
// moves the view. Stands in for QAccessibleScrollBar and restates it; it is
// here for the modality alone. The memo reports no scroll bars to the user,
// but Qt announces each value change of one to the screen reader, which can
// then set the value through it and scroll the memo behind the error box.
class TRollbalkenZugang : public TZugang, public QAccessibleValueInterface {
public:
    explicit TRollbalkenZugang(QScrollBar* s) : TZugang(s, QAccessible::ScrollBar) {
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

    // QAccessibleValueInterface; the bridge's Increase and Decrease come here too.
    QVariant currentValue() const override { return balken()->value(); }
    void setCurrentValue(const QVariant& wert) override {
        if (!Gesperrt()) balken()->setValue(wert.toInt());
    }
    QVariant maximumValue() const override { return balken()->maximum(); }
    QVariant minimumValue() const override { return balken()->minimum(); }
    QVariant minimumStepSize() const override { return balken()->singleStep(); }

private:
    QScrollBar* balken() const { return static_cast<QScrollBar*>(widget()); }
};

// What a form announces (TForm::Ansagen). Stands in for the QAccessibleWidget
// Qt gives any plain QWidget. Qt: the role is Notification, not Client, so
// that screen readers present it when it appears, and its name is the text
// announced.
class TAnsageZugang : public TZugang {
public:
    explicit TAnsageZugang(TAnsage* a) : TZugang(a, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<TAnsage*>(widget())->Text();
        return QAccessibleWidget::text(t);
    }
};

// Qt asks for each class from the object's own up to QObject; the names are
// taken from the classes, so that renaming one cannot silently leave its
// controls with Qt's interface.
bool Ist(const QString& klasse, const QMetaObject& art) { return klasse == QLatin1String(art.className()); }

QAccessibleInterface* Fabrik(const QString& klasse, QObject* o) {
    if (Ist(klasse, TForm::staticMetaObject)) return new TFormZugang(static_cast<QWidget*>(o));
    if (Ist(klasse, TButton::staticMetaObject)) return new TButtonZugang(static_cast<TButton*>(o));
    if (Ist(klasse, TEdit::staticMetaObject)) return new TEditZugang(static_cast<TEdit*>(o));
    if (Ist(klasse, TMemo::staticMetaObject)) return new TMemoZugang(static_cast<TMemo*>(o));
    if (Ist(klasse, TAnsage::staticMetaObject)) return new TAnsageZugang(static_cast<TAnsage*>(o));
    if (Ist(klasse, QScrollBar::staticMetaObject)) {
        auto* balken = static_cast<QScrollBar*>(o);
        if (qobject_cast<TForm*>(balken->window()) != nullptr) return new TRollbalkenZugang(balken);
    }
    return nullptr;
}

}  // namespace

void ZugangEinrichten() { QAccessible::installFactory(Fabrik); }
