// The application object: starts Qt, owns the forms, runs the event loop and
// shows errors.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTranslator>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Ereignis.h"
#include "platform/Formular.h"

// The box an error is shown in: error icon, one OK button, plain selectable
// text. A message too large for the screen is shortened in the middle for
// display; Ctrl+C copies title, whole message and button as one block of text
// (on Windows, Qt's own box does that, with the message as shown).
class TFehlerBox : public QMessageBox {
    Q_OBJECT
public:
    TFehlerBox(const QString& titel, const QString& meldung, QWidget* parent);
    const QString& Meldung() const { return meldung_; }
    QString Kopiertext() const;

    void setVisible(bool sichtbar) override;

protected:
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString meldung_;
};

class TApplication {
public:
    TApplication() = default;
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Starts Qt with the program's arguments, gives the windows the program's
    // icon (the pictures under :/de.kartei.Kartei/) and loads Qt's German texts.
    void Initialize(int& argc, char** argv);

    // Creates a form into ref and runs its OnCreate; the first form created
    // is the main form. The application owns the form.
    template <class T>
    void CreateForm(T*& ref) {
        ref = new T();
        Aufnehmen(ref);
        ref->DoCreate();
    }

    // Shows the main form and dispatches events until it is closed; then
    // closes the forms and Qt.
    void Run();

    // Deletes the forms and ends Qt; Run does this when the loop ends.
    // Whoever calls Initialize without Run calls this before main returns.
    void Finalize();

    // Shows an error in a box modal to the active window: its message, with a
    // full stop added when the last character sorts after one.
    void ShowException(const std::exception& e);
    void HandleException(std::exception_ptr e);

    // The executable's file name, cut at its first full stop, every character
    // after the first in lower case.
    std::string Title() const;

    TForm* MainForm() const { return hauptformular_; }

    // Shows the error box. By default it runs the box modally; tests put a
    // function here that looks at the box instead. Returns the one before.
    using TFehlerAnzeiger = std::function<void(TFehlerBox&)>;
    TFehlerAnzeiger SetzeFehlerAnzeiger(TFehlerAnzeiger anzeiger);

private:
    void Aufnehmen(TForm* form);
    void Zeigen(const std::string& meldung);

    std::unique_ptr<QApplication> qt_;
    std::unique_ptr<QTranslator> deutsch_;
    std::vector<std::unique_ptr<TForm>> formulare_;
    TForm* hauptformular_ = nullptr;
    TFehlerAnzeiger anzeiger_;
};

extern TApplication* Application;

// The application title for an executable's file name (folders are dropped).
QString Anwendungstitel(const QString& dateipfad);

// The text an error box shows for a message.
std::string Fehlertext(const std::string& meldung);
