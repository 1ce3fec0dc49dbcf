// What the window tests share: a fresh main window for each test, typing and
// clicking as a user does, and a record of the error boxes that would show.
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "tests/hilfe/KartenHilfe.h"
#include "platform/Anwendung.h"
#include "ui/Unit1.h"

struct TGezeigt {
    QString titel, text, meldung;
    QMessageBox::Icon icon;
    QStringList knoepfe;
    Qt::TextFormat format;
    Qt::WindowModality modalitaet;
    QSize groesse;
};

// The memo's lines as its document holds them, read the way Qt shows them.
inline QStringList Zeilen(const TMemo* memo) {
    QStringList z = memo->toPlainText().split(QLatin1Char('\n'));
    if (z.last().isEmpty()) z.removeLast();  // the line break after the last line
    return z;
}

// Whether the memo on screen shows exactly this text, scrolled to its end:
// its picture against that of a memo of the same kind, place and size that
// was given the text in one go and scrolled to its end.
inline bool ZeigtText(TMemo* memo, const QString& text) {
    TMemo vergleich(memo->parentWidget());
    vergleich.setGeometry(memo->geometry());
    vergleich.setPlainText(text);
    // Scrolled once on screen, at its final size, as a user would.
    vergleich.show();
    vergleich.moveCursor(QTextCursor::End);
    vergleich.ensureCursorVisible();
    return memo->grab().toImage() == vergleich.grab().toImage();
}

// Closes whatever modal window is still open after five seconds, so that a
// test whose look at a real error box went wrong fails instead of hanging.
class TNotbremse {
public:
    TNotbremse() {
        QObject::connect(&timer_, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
        timer_.start(5000);
    }

private:
    QTimer timer_;
};

inline QStringList Karte(const QString& name, const QString& vorname, const QString& alter) {
    return {name, vorname, alter, "***************"};
}

class TFensterHilfe {
protected:
    std::unique_ptr<TForm1> form;
    std::vector<TGezeigt> gezeigt;

    // An empty list, a new window on screen and active, error boxes recorded
    // instead of shown.
    bool Oeffnen() {
        KartenFreigeben();
        gezeigt.clear();
        Application->SetzeFehlerAnzeiger([this](TFehlerBox& box) {
            QStringList knoepfe;
            for (auto* b : box.buttons()) knoepfe << b->text();
            gezeigt.push_back({box.windowTitle(), box.text(), box.Meldung(), box.icon(), knoepfe,
                               box.textFormat(), box.windowModality(), box.sizeHint()});
        });
        form = std::make_unique<TForm1>();
        form->DoCreate();
        form->show();
        QApplication::setActiveWindow(form.get());
        return QTest::qWaitForWindowActive(form.get());
    }
    void Schliessen() {
        form.reset();
        KartenFreigeben();
        Application->SetzeFehlerAnzeiger({});
    }

    // Types text key by key; keys beyond ASCII arrive as text events, as an
    // input method would send them.
    static void Tippen(QWidget* w, const QString& text, bool leeren = true) {
        if (leeren) {
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w, Qt::Key_Delete);
        }
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(w, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    void Eintragen(const QString& name, const QString& vorname, const QString& alter) {
        Tippen(form->Edit1, name);
        Tippen(form->Edit2, vorname);
        Tippen(form->Edit3, alter);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
    }
    void Anzeigen() { QTest::mouseClick(form->Button2, Qt::LeftButton); }
};
