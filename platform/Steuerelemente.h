// The controls a form is built of, on Qt widgets. Each derives from the
// matching Qt widget so that a Qt Designer layout can place it.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <string>

#include "platform/Ereignis.h"

class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent = nullptr);
    TNotifyEvent OnClick;

protected:
    // Return presses a focused button as Space does.
    void keyPressEvent(QKeyEvent* e) override;
};

// A one-line edit box. Its text has no length limit; text with line breaks
// keeps what stands before the first one.
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);
    std::string Text() const;  // UTF-8
};

// A caption; always plain text, and as large as its caption.
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);
    void AutoSize();
};

class TMemo;

// The memo's text seen as lines, each ending in a line break.
class TMemoLines {
public:
    explicit TMemoLines(TMemo& memo) : memo_(memo) {}
    // Appends one line at the end of the memo.
    void Add(const std::string& zeile);
    int Count() const;
    std::string operator[](int index) const;

private:
    TMemo& memo_;
};

// A multi-line edit box: wraps long lines, has no scroll bars, Return starts
// a new line and Tab moves on to the next control.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);
    TMemoLines Lines{*this};

private:
    friend class TMemoLines;
    // Lines go into the document at once, so whatever reads or changes the
    // text sees them. While a handler runs they share one edit block, which
    // the dispatch closes when the handler returns: the document is laid out
    // once for all of them, not once per line.
    void Anhaengen(const std::string& zeile);
    void Abschliessen();
    QTextCursor schreiber_;
    QString puffer_;
    bool offen_ = false;
};
