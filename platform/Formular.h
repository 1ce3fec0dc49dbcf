// A window built from a stored layout.
#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <string>

#include "platform/Ereignis.h"

class TAnsage;

class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    TNotifyEvent OnCreate;

    // Runs OnCreate; the application calls it once the form is constructed.
    void DoCreate();

    // Tells screen readers text (UTF-8) as a notification of this form, once
    // the running handler has finished and what it changed is in place; the
    // window shows nothing of it. Every call is a new announcement, of the
    // same text too; a reader still busy with one may go on to the next.
    void Ansagen(const std::string& text);

protected:
    using THandlerTabelle = std::map<std::string, TNotifyEvent>;

    // Finishes a layout that setupUi has just built: the font's point size
    // becomes pixels at the layout's 96 pixels per inch, labels take the size
    // of their captions, and the handler names stored with the form
    // ("OnCreate") and its buttons ("OnClick") are bound to the handlers of
    // that name. A name the table lacks is a fault of the layout and throws
    // std::logic_error.
    void LayoutUebernehmen(const THandlerTabelle& handler);

    // Keeps track of whether a modal window blocks this one; on X11 and
    // Wayland, while one does, activating this one brings the modal window to
    // the front with the keyboard instead (see Formular.cpp and Wayland.cpp).
    bool event(QEvent* e) override;

private:
    bool blockiert_ = false;
    QPointer<TAnsage> ansage_;
};
