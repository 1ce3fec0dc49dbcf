// The main window, driven as a user would: mouse clicks and key presses on
// the real widgets, headless.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QScrollBar>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>


#include "tests/gui/FensterHilfe.h"

class FensterTest : public QObject, TFensterHilfe {
    Q_OBJECT

private slots:
    void init() { QVERIFY(Oeffnen()); }
    void cleanup() { Schliessen(); }

    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<QRect>("lage");
        QTest::addColumn<QString>("beschriftung");
        // in stored order, which is also the order of creation and stacking
        QTest::newRow("Label1") << "Label1" << "TLabel" << QRect(16, 96, 31, 13) << "Name:";
        QTest::newRow("Label2") << "Label2" << "TLabel" << QRect(8, 136, 49, 13) << "Vorname :";
        QTest::newRow("Label3") << "Label3" << "TLabel" << QRect(16, 176, 30, 13) << "Alter :";
        QTest::newRow("Button1") << "Button1" << "TButton" << QRect(24, 32, 81, 33) << "Eintragen";
        QTest::newRow("Edit1") << "Edit1" << "TEdit" << QRect(64, 96, 97, 21) << "";
        QTest::newRow("Edit2") << "Edit2" << "TEdit" << QRect(64, 136, 97, 21) << "";
        QTest::newRow("Button2") << "Button2" << "TButton" << QRect(24, 240, 97, 25) << "Anzeigen";
        QTest::newRow("Memo1") << "Memo1" << "TMemo" << QRect(184, 32, 209, 257) << "";
        QTest::newRow("Edit3") << "Edit3" << "TEdit" << QRect(64, 176, 97, 21) << "";
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QString, klasse);
        QFETCH(QRect, lage);
        QFETCH(QString, beschriftung);

        QWidget* w = form->findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(QString(w->metaObject()->className()), klasse);
        static const QStringList kReihenfolge = {"Label1", "Label2", "Label3", "Button1", "Edit1",
                                                "Edit2",  "Button2", "Memo1", "Edit3"};
        QCOMPARE(form->children().indexOf(w), kReihenfolge.indexOf(name));
        QCOMPARE(w->font(), form->font());

        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Labels keep their place and take the size of their caption,
            // which in the layout's font is the stored size within 2 pixels;
            // none reaches the edit box it names.
            QCOMPARE(label->pos(), lage.topLeft());
            const QFontMetrics fm(label->font());
            QVERIFY(label->width() >= fm.horizontalAdvance(beschriftung));
            QVERIFY(label->width() <= fm.horizontalAdvance(beschriftung) + 2);
            QCOMPARE(label->height(), fm.height());
            // Windows hints the text; Wine's stand-in for Tahoma (Vera Sans
            // under that name), hinted, runs 3 to 4 pixels wider.
            int spiel = 2;
#ifdef Q_OS_WIN
            if (QRawFont::fromFont(label->font()).fontTable("name").contains(QByteArray("\0W\0i\0n\0e", 8))) spiel = 5;
#endif
            QVERIFY2(qAbs(label->width() - lage.width()) <= spiel && qAbs(label->height() - lage.height()) <= 2,
                     qPrintable(QString("%1x%2").arg(label->width()).arg(label->height())));
            QVERIFY(label->buddy());
            QVERIFY2(label->x() + label->width() < label->buddy()->x(),
                     qPrintable(QString("reicht bis x=%1").arg(label->x() + label->width())));
            QCOMPARE(label->text(), beschriftung);
            QCOMPARE(label->textFormat(), Qt::PlainText);
        } else {
            QCOMPARE(w->geometry(), lage);
            if (auto* button = qobject_cast<QPushButton*>(w)) QCOMPARE(button->text(), beschriftung);
            if (auto* edit = qobject_cast<QLineEdit*>(w)) QVERIFY(edit->text().isEmpty());
        }
    }

    void fenster() {
        QCOMPARE(form->windowTitle(), QString("Form1"));
        QCOMPARE(QString(form->metaObject()->className()), QString("TForm1"));
        QCOMPARE(form->size(), QSize(412, 336));
        QCOMPARE(form->font().family(), QString("Tahoma"));
        QCOMPARE(form->font().pixelSize(), 11);
        // The font drawn is Tahoma, where the system has none the copy of
        // fonts-wine; its text height is the stored 13 within 2 pixels.
        QCOMPARE(QFontInfo(form->font()).family(), QString("Tahoma"));
        QVERIFY(qAbs(QFontMetrics(form->font()).height() - 13) <= 2);
        // Qt's own boxes and menus keep the desktop's font.
        QVERIFY(QApplication::font().family() != QString("Tahoma"));
        // The window's face, where no control covers it, in the button colour.
        QCOMPARE(form->grab().toImage().pixelColor(10, form->height() - 16), form->palette().color(QPalette::Button));
        QVERIFY(form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size() == 9);

        // Controls stay where they are when the window grows.
        const QRect memo = form->Memo1->geometry(), knopf = form->Button2->geometry();
        form->resize(900, 700);
        QCOMPARE(form->Memo1->geometry(), memo);
        QCOMPARE(form->Button2->geometry(), knopf);

        QVERIFY(form->Memo1->toPlainText().isEmpty());
    }

    // As drawn: the memo wraps a long line at its width and shows no scroll
    // bar, however much it holds. Text pixels below the first line come from
    // the wrapped line; a scroll bar would fill the strip at its right edge
    // beside the short lines.
    void memoUmbruchOhneRollbalken() {
        TMemo* m = form->Memo1;
        QStringList zeilen{QStringList(40, "wort").join(' ')};
        for (int i = 0; i < 60; ++i) zeilen << "z";
        m->setPlainText(zeilen.join('\n'));
        m->moveCursor(QTextCursor::Start);
        QCoreApplication::processEvents();  // what the event loop shows next
        const QImage bild = m->grab().toImage();
        const QColor grund = m->palette().color(QPalette::Base);
        const int rand = m->frameWidth();
        const int zweiteZeile = rand + int(m->document()->documentMargin()) + QFontMetrics(m->font()).lineSpacing();
        const auto dunkel = [&](int x, int y) { return qGray(bild.pixel(x, y)) < qGray(grund.rgb()) - 60; };
        bool umbrochen = false;
        for (int y = zweiteZeile + 2; y < zweiteZeile + QFontMetrics(m->font()).lineSpacing() && !umbrochen; ++y)
            for (int x = m->width() / 2; x < m->width() - 20 && !umbrochen; ++x) umbrochen = dunkel(x, y);
        QVERIFY2(umbrochen, "die lange Zeile läuft rechts aus dem Memo, statt umzubrechen");
        // Below the wrapped line, where only the short lines stand.
        QTextCursor zweiterAbsatz(m->document());
        zweiterAbsatz.movePosition(QTextCursor::NextBlock);
        const int kurzeZeilen = rand + m->cursorRect(zweiterAbsatz).top();
        QVERIFY(kurzeZeilen > zweiteZeile && kurzeZeilen < m->height() / 2);
        for (int y = kurzeZeilen; y < m->height() - rand; ++y)
            for (int x = m->width() - rand - 12; x < m->width() - rand; ++x)
                QVERIFY2(bild.pixelColor(x, y) == grund,
                         qPrintable(QString("am rechten Rand des Memos (%1, %2) ist etwas zu sehen").arg(x).arg(y)));
    }

    void tastatur() {
        QCOMPARE(QApplication::focusWidget(), form->Button1);
        const std::vector<QWidget*> ring = {form->Edit1, form->Edit2, form->Button2,
                                            form->Memo1, form->Edit3, form->Button1};
        for (QWidget* naechstes : ring) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), naechstes);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), form->Edit3);

        // Return in the memo starts a new line; Tab leaves it without typing.
        form->Memo1->setFocus();
        QTest::keyClicks(form->Memo1, "ab");
        QTest::keyClick(form->Memo1, Qt::Key_Return);
        QTest::keyClicks(form->Memo1, "cd");
        QTest::keyClick(form->Memo1, Qt::Key_Tab);
        QCOMPARE(form->Memo1->toPlainText(), QString("ab\ncd"));
        QCOMPARE(QApplication::focusWidget(), form->Edit3);
    }

    void knoepfeMitTasten() {
        form->Edit3->setText("5");
        form->Button1->setFocus();
        QTest::keyClick(form->Button1, Qt::Key_Space);
        QCOMPARE(Kette().size(), 1u);
        QTest::keyClick(form->Button1, Qt::Key_Return);
        QTest::keyClick(form->Button1, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(Kette().size(), 3u);

        // Holding a key down presses the button once, however long it repeats.
        for (const Qt::Key taste : {Qt::Key_Return, Qt::Key_Space}) {
            QTest::keyPress(form->Button1, taste);
            for (int i = 0; i < 5; ++i) {
                QKeyEvent wiederholt(QEvent::KeyPress, taste, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(form->Button1, &wiederholt);
            }
            QTest::keyRelease(form->Button1, taste);
        }
        QCOMPARE(Kette().size(), 5u);
        form->Button2->setFocus();
        QTest::keyClick(form->Button2, Qt::Key_Return);
        QCOMPARE(form->Memo1->Lines.Count(), 20);
    }

    // A click counts when the button is released over it, as everywhere else:
    // pressed and dragged off, nothing is filed.
    void mausWeggezogen() {
        form->Edit3->setText("5");
        const QPoint innen = form->Button1->rect().center();
        const QPoint aussen = innen + QPoint(0, form->Button1->height());
        QTest::mousePress(form->Button1, Qt::LeftButton, {}, innen);
        QVERIFY(Kette().empty());
        QTest::mouseMove(form->Button1, aussen);
        QTest::mouseRelease(form->Button1, Qt::LeftButton, {}, aussen);
        QVERIFY(Kette().empty());
        QTest::mousePress(form->Button1, Qt::LeftButton, {}, innen);
        QTest::mouseRelease(form->Button1, Qt::LeftButton, {}, innen);
        QCOMPARE(Kette().size(), 1u);
    }

    void eintragenUndAnzeigen() {
        Anzeigen();  // nothing filed yet: the memo stays empty
        QVERIFY(form->Memo1->toPlainText().isEmpty());

        Eintragen("Meier", "Jan", "40");
        Eintragen("Müller", "Eva", " 7");
        Eintragen("Bauer", "Eva", "$1F");
        // The boxes keep what was typed.
        QCOMPARE(form->Edit1->text(), QString("Bauer"));
        QCOMPARE(form->Edit3->text(), QString("$1F"));
        QVERIFY(form->Memo1->toPlainText().isEmpty());

        // Text the user typed into the memo stays, the listing goes below it.
        form->Memo1->setFocus();
        Tippen(form->Memo1, "Notiz", false);
        Anzeigen();
        const QStringList einmal = Karte("Bauer", "Eva", "31") + Karte("Meier", "Jan", "40") +
                                   Karte("Müller", "Eva", "7");
        // What the memo shows on screen, before anything else reads it.
        QVERIFY(ZeigtText(form->Memo1, (QStringList{"Notiz"} + einmal).join('\n') + '\n'));
        QCOMPARE(Zeilen(form->Memo1), QStringList{"Notiz"} + einmal);

        Anzeigen();
        QCOMPARE(Zeilen(form->Memo1), QStringList{"Notiz"} + einmal + einmal);
        QVERIFY(gezeigt.empty());
    }

    // The memo has no scroll bars: after "Anzeigen" it shows the end of the
    // listing, the newest cards, however far down they are and wherever the
    // caret stood before.
    void anzeigenRolltZuDenNeuenKarten() {
        QStringList erwartet;
        for (int i = 0; i < 12; ++i) {
            const QString name = QString("Name%1").arg(i, 2, 10, QLatin1Char('0'));
            Eintragen(name, "Vorname", QString::number(i));
            erwartet += Karte(name, "Vorname", QString::number(i));
        }
        Anzeigen();
        const QString text = erwartet.join('\n') + '\n';
        QVERIFY2(ZeigtText(form->Memo1, text), "nach „Anzeigen“ zeigt das Memo nicht das Ende der Auflistung");
        // The listing is longer than the memo: its start looks different.
        TMemo oben(form.get());
        oben.setGeometry(form->Memo1->geometry());
        oben.setPlainText(text);
        oben.show();
        QVERIFY2(oben.grab().toImage() != form->Memo1->grab().toImage(),
                 "die Auflistung passt ganz ins Memo: der Test zeigt kein Rollen");

        // The user goes back to the top; the next listing is in view again.
        QTest::mouseClick(form->Memo1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(form->Memo1, Qt::Key_Home, Qt::ControlModifier);
        Anzeigen();
        QVERIFY2(ZeigtText(form->Memo1, text + text),
                 "nach dem zweiten „Anzeigen“ zeigt das Memo nicht das Ende der Auflistung");
    }

    // Past a word of a thousand characters the memo breaks lines anywhere
    // (Qt's wrapping at word boundaries takes minutes on such words). Seen in
    // the first line on screen: at word boundaries "kurz " stands alone, as
    // the long word does not fit after it; broken anywhere, the long word
    // starts right after it.
    void langesWortUeberallUmbrechen_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("eingefuegt");  // pasted with Ctrl+V, else listed
        QTest::addColumn<bool>("ueberall");
        const QString kurz = "kurz ";
        QTest::newRow("1000_zeichen") << kurz + QString(1000, 'x') << false << false;
        QTest::newRow("1001_zeichen") << kurz + QString(1001, 'x') << false << true;
        QTest::newRow("zweimal_600") << kurz + QString(600, 'x') + ' ' + QString(600, 'x') << false << false;
        QTest::newRow("eingefuegt_1000") << kurz + QString(1000, 'x') << true << false;
        QTest::newRow("eingefuegt_1001") << kurz + QString(1001, 'x') << true << true;
    }
    void langesWortUeberallUmbrechen() {
        QFETCH(QString, text);
        QFETCH(bool, eingefuegt);
        QFETCH(bool, ueberall);
        TMemo* memo = form->Memo1;
        if (eingefuegt) {
            memo->setFocus();
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        } else {
            memo->Lines.Add(text.toStdString());
        }
        QCOMPARE(memo->document()->firstBlock().text(), text);
        (void)memo->grab();  // drawn, so laid out as on screen
        const QTextLayout* layout = memo->document()->firstBlock().layout();
        QVERIFY(layout->lineCount() > 1);
        const QString ersteZeile = text.left(layout->lineAt(0).textLength());
        if (ueberall)
            QVERIFY2(ersteZeile.size() > 5, qPrintable("erste Zeile: '" + ersteZeile + "', erwartet mit dem langen Wort"));
        else
            QVERIFY2(ersteZeile == "kurz ", qPrintable("erste Zeile: '" + ersteZeile + "', erwartet 'kurz ' allein"));
    }

    // Lines added by a handler are part of the memo's text at once, for Qt's
    // own reading and changing too, and on screen when the handler returns.
    void memoImHandler() {
        QString gelesen;
        HandlerAusfuehren([&] {
            form->Memo1->Lines.Add("eins");
            gelesen = form->Memo1->toPlainText();
            form->Memo1->Lines.Add("zwei");
            form->Memo1->clear();
            form->Memo1->Lines.Add("drei");
        });
        QCOMPARE(gelesen, QString("eins\n"));
        QCOMPARE(form->Memo1->toPlainText(), QString("drei\n"));
        QVERIFY(ZeigtText(form->Memo1, "drei\n"));
    }

    // An edit box holds one line: pasted or dropped text keeps what stands
    // before its first line break, and the listing keeps four lines a card.
    void zeilenumbruecheImEingabefeld_data() {
        QTest::addColumn<QString>("vorher");  // '|' marks the cursor
        QTest::addColumn<QString>("eingefuegt");
        QTest::addColumn<QString>("nachher");
        QTest::newRow("lf") << "|" << "Zeile1\nZeile2" << "Zeile1";
        QTest::newRow("crlf") << "|" << "Zeile1\r\nZeile2\r\n" << "Zeile1";
        QTest::newRow("cr") << "|" << "Zeile1\rZeile2" << "Zeile1";
        QTest::newRow("tab_bleibt") << "|" << "a\tb  c\nd" << "a\tb  c";
        QTest::newRow("umbruch_zuerst") << "|" << "\nZeile2" << "";
        QTest::newRow("mitten_hinein") << "An|na" << "ton\nx\ny" << "Antonna";
        QTest::newRow("ohne_umbruch") << "An|na" << "ton" << "Antonna";
    }
    void zeilenumbruecheImEingabefeld() {
        QFETCH(QString, vorher);
        QFETCH(QString, eingefuegt);
        QFETCH(QString, nachher);
        const int cursor = vorher.indexOf('|');
        vorher.remove('|');

        // Pasted with Ctrl+V.
        form->Edit2->setFocus();
        form->Edit2->setText(vorher);
        form->Edit2->setCursorPosition(cursor);
        QGuiApplication::clipboard()->setText(eingefuegt);
        QTest::keyClick(form->Edit2, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->Edit2->text(), nachher);

        // Dropped at the cursor's place.
        form->Edit2->setText(vorher);
        QMimeData daten;
        daten.setText(eingefuegt);
        form->Edit2->setCursorPosition(cursor);
        const QPoint stelle = form->Edit2->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QDragEnterEvent hinein(stelle, Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->Edit2, &hinein);
        QDragMoveEvent drueber(stelle, Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->Edit2, &drueber);
        QDropEvent fallen(stelle, Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->Edit2, &fallen);
        QCOMPARE(form->Edit2->text(), nachher);

        Tippen(form->Edit3, "1");
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        Anzeigen();
        QCOMPARE(Zeilen(form->Memo1), Karte("", nachher, "1"));
    }

    void gleicheKarteZweimal() {
        Eintragen("Meier", "Jan", "40");
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        Anzeigen();
        QCOMPARE(Zeilen(form->Memo1), Karte("Meier", "Jan", "40") + Karte("Meier", "Jan", "40"));
    }

    void ungueltigesAlter_data() {
        QTest::addColumn<QString>("alter");
        QTest::newRow("leer") << "";
        QTest::newRow("leerzeichen") << " 4 2 ";
        QTest::newRow("markup") << "<b>1</b>";
        QTest::newRow("format") << "%s%n%1";
        QTest::newRow("zu_gross") << "2147483648";
    }
    void ungueltigesAlter() {
        QFETCH(QString, alter);
        Eintragen("Meier", "Jan", "40");
        Eintragen("Bauer", "Eva", alter);

        QCOMPARE(gezeigt.size(), 1u);
        const TGezeigt& box = gezeigt.front();
        QCOMPARE(box.text, "'" + alter + "' ist kein gültiger Integerwert.");
        QCOMPARE(box.format, Qt::PlainText);
        QCOMPARE(box.titel, QString::fromStdString(Application->Title()));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.knoepfe, QStringList{"OK"});
        QCOMPARE(box.modalitaet, Qt::WindowModal);

        // Nothing filed, the boxes as typed, and the window goes on working.
        QCOMPARE(Reihenfolge(), std::vector<std::string>{"Meier/Jan"});
        QCOMPARE(form->Edit1->text(), QString("Bauer"));
        QCOMPARE(form->Edit3->text(), alter);
        Tippen(form->Edit3, "30");
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        Anzeigen();
        QCOMPARE(Zeilen(form->Memo1), Karte("Bauer", "Eva", "30") + Karte("Meier", "Jan", "40"));
    }

    void echteFehlerbox() {
        Application->SetzeFehlerAnzeiger({});
        // Looked at while it is open, compared once it is closed: a check that
        // returned early here would leave the box open and the test hanging.
        bool gefunden = false, auswaehlbar = false;
        QString text, zwischenablage, titel;
        Qt::TextFormat format = Qt::RichText;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<TFehlerBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            titel = box->windowTitle();
            if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
                gefunden = true;
                text = label->text();
                format = label->textFormat();
                auswaehlbar = label->textInteractionFlags() & Qt::TextSelectableByMouse;
            }
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            zwischenablage = QGuiApplication::clipboard()->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        {
            const TNotbremse notbremse;
            Eintragen("Meier", "Jan", "<i>x</i>");
        }

        QVERIFY(gefunden);
        QCOMPARE(text, QString("'<i>x</i>' ist kein gültiger Integerwert."));
        QCOMPARE(format, Qt::PlainText);
        QVERIFY2(auswaehlbar, "der Text der Fehlerbox lässt sich nicht auswählen");
        QCOMPARE(zwischenablage, "---------------------------\n" + titel +
                                     "\n---------------------------\n'<i>x</i>' ist kein gültiger "
                                     "Integerwert.\n---------------------------\nOK   \n"
                                     "---------------------------\n");
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(Kette().empty());
        Tippen(form->Edit3, "1");
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(Kette().size(), 1u);
    }

    // A full stop is added only after a character that sorts after it.
    void fehlertext_data() {
        QTest::addColumn<QString>("meldung");
        QTest::addColumn<QString>("gezeigt");
        QTest::newRow("buchstabe") << "Zu wenig Arbeitsspeicher" << "Zu wenig Arbeitsspeicher.";
        QTest::newRow("ziffer") << "Fehler 1" << "Fehler 1.";
        QTest::newRow("umlaut") << "Größe" << "Größe.";
        QTest::newRow("endet_nicht_ascii") << "Maß" << "Maß.";
        QTest::newRow("punkt") << "Ende." << "Ende.";
        QTest::newRow("minus") << "a -" << "a -";
        QTest::newRow("ausruf") << "Halt!" << "Halt!";
        QTest::newRow("leer") << "" << "";
    }
    void fehlertext() {
        QFETCH(QString, meldung);
        QFETCH(QString, gezeigt);
        QCOMPARE(QString::fromStdString(Fehlertext(meldung.toStdString())), gezeigt);
    }

    // Whatever a handler throws is shown: what is not a std::exception
    // carries no message of its own.
    void fehlerOhneMeldung() {
        HandlerAusfuehren([] { throw 42; });
        QCOMPARE(gezeigt.size(), 1u);
        QCOMPARE(gezeigt.front().text, QString("Unbekannter Fehler."));
        QCOMPARE(gezeigt.front().icon, QMessageBox::Critical);
        QCOMPARE(gezeigt.front().knoepfe, QStringList{"OK"});
    }

    void titel_data() {
        QTest::addColumn<QString>("pfad");
        QTest::addColumn<QString>("titel");
        QTest::newRow("kartei") << "/usr/bin/kartei" << "kartei";
        QTest::newRow("kopie") << "/tmp/KARTEI.bin" << "Kartei";
        QTest::newRow("punkte") << "Mein.Prog.exe" << "Mein";
        QTest::newRow("umlaut") << "/opt/ÄRGER" << "Ärger";
        QTest::newRow("punkt_vorn") << "/x/.versteckt" << "";
    }
    void titel() {
        QFETCH(QString, pfad);
        QFETCH(QString, titel);
        QCOMPARE(Anwendungstitel(pfad), titel);
    }

    // The title comes from the file the process was started from, whatever
    // its ending.
    void titelEinerKopie_data() {
        QTest::addColumn<QString>("datei");
        QTest::newRow("bin") << "TEST_Fenster.bin";
        QTest::newRow("exe") << "TEST_Fenster.exe";
    }
    void titelEinerKopie() {
        QFETCH(QString, datei);
        QTemporaryDir dir;
        const QString kopie = dir.filePath(datei);
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), kopie));
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("KARTEI_TEST_TITEL", "1");
        p.setProcessEnvironment(env);
        p.start(kopie, {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QString("Test_fenster"));
    }

    void deutscheKontextmenues() {
        for (QWidget* w : std::vector<QWidget*>{form->Edit1, form->Memo1}) {
            std::unique_ptr<QMenu> menue;
            if (auto* e = qobject_cast<QLineEdit*>(w)) menue.reset(e->createStandardContextMenu());
            if (auto* m = qobject_cast<QPlainTextEdit*>(w)) menue.reset(m->createStandardContextMenu());
            QStringList texte;
            for (QAction* a : menue->actions())
                if (!a->isSeparator()) texte << a->text().remove('&').section('\t', 0, 0);
            for (const char* erwartet : {"Rückgängig", "Wiederherstellen", "Ausschneiden", "Kopieren",
                                         "Einfügen", "Löschen", "Alles auswählen"})
                QVERIFY2(texte.contains(QString::fromUtf8(erwartet)), qPrintable(texte.join(", ")));
        }
    }

    void bildschirmleser() {
        const std::vector<std::pair<QWidget*, QString>> boxen = {
            {form->Edit1, "Name:"}, {form->Edit2, "Vorname :"}, {form->Edit3, "Alter :"}};
        for (const auto& [edit, name] : boxen) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(edit);
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name), name);
        }
    }

    // What a screen reader meets: each control's role, name and actions.
    void bildschirmleserRollenUndNamen_data() {
        QTest::addColumn<QString>("objekt");
        QTest::addColumn<int>("rolle");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("aktionen");  // that the control must offer
        QTest::newRow("Form1") << "Form1" << int(QAccessible::Window) << "Form1" << QStringList{};
        QTest::newRow("Button1") << "Button1" << int(QAccessible::Button) << "Eintragen"
                                 << QStringList{QAccessibleActionInterface::pressAction()};
        QTest::newRow("Button2") << "Button2" << int(QAccessible::Button) << "Anzeigen"
                                 << QStringList{QAccessibleActionInterface::pressAction()};
        QTest::newRow("Edit1") << "Edit1" << int(QAccessible::EditableText) << "Name:" << QStringList{};
        QTest::newRow("Edit2") << "Edit2" << int(QAccessible::EditableText) << "Vorname :" << QStringList{};
        QTest::newRow("Edit3") << "Edit3" << int(QAccessible::EditableText) << "Alter :" << QStringList{};
        QTest::newRow("Memo1") << "Memo1" << int(QAccessible::EditableText) << "Kartenliste" << QStringList{};
    }
    void bildschirmleserRollenUndNamen() {
        QFETCH(QString, objekt);
        QFETCH(int, rolle);
        QFETCH(QString, name);
        QFETCH(QStringList, aktionen);
        QWidget* w = objekt == "Form1" ? form.get() : form->findChild<QWidget*>(objekt);
        QVERIFY(w);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        QVERIFY(a);
        QVERIFY2(a->role() == QAccessible::Role(rolle), qPrintable(QString("Rolle %1").arg(int(a->role()))));
        QCOMPARE(a->text(QAccessible::Name), name);
        const QStringList angeboten = a->actionInterface() ? a->actionInterface()->actionNames() : QStringList{};
        for (const QString& aktion : aktionen)
            QVERIFY2(angeboten.contains(aktion), qPrintable(objekt + " bietet " + aktion + " nicht an"));
        if (a->role() == QAccessible::EditableText) {
            QVERIFY2(a->textInterface() && a->editableTextInterface(), "ohne Text-Schnittstellen");
            QVERIFY(a->state().editable);
            QCOMPARE(bool(a->state().multiLine), objekt == "Memo1");
        }
    }

    // A screen reader reads what the window shows: the boxes' and the memo's
    // text, as a value and through the text interface, whole and in pieces.
    void bildschirmleserLiest() {
        Eintragen("Zander", "Jörg", "57");
        Anzeigen();
        const QString liste = Karte("Zander", "Jörg", "57").join('\n') + '\n';
        const std::vector<std::pair<QWidget*, QString>> felder = {
            {form->Edit1, "Zander"}, {form->Edit2, "Jörg"}, {form->Edit3, "57"}, {form->Memo1, liste}};
        for (const auto& [w, text] : felder) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY(a && a->textInterface());
            const QString wer = w->objectName() + ": ";
            QVERIFY2(a->text(QAccessible::Value) == text, qPrintable(wer + a->text(QAccessible::Value)));
            QAccessibleTextInterface* t = a->textInterface();
            QCOMPARE(t->characterCount(), int(text.size()));
            QVERIFY2(t->text(0, t->characterCount()) == text, qPrintable(wer + t->text(0, t->characterCount())));
            QVERIFY2(t->text(1, 3) == text.mid(1, 2), qPrintable(wer + t->text(1, 3)));
        }
    }

    // While the error box is open, nothing a screen reader does through the
    // window's controls changes them; once it is closed, each of the same
    // requests does. Each way in is tried on its own, from the same start.
    void bildschirmleserHinterDerFehlerbox() {
        for (int i = 0; i < 10; ++i) Eintragen("Meier", "Jan", "40");
        Anzeigen();  // the memo now scrolls: its scroll bar has a range
        QScrollBar* balken = form->Memo1->verticalScrollBar();
        QVERIFY(balken->maximum() > 0);
        const auto zugang = [](QObject* o) { return QAccessible::queryAccessibleInterface(o); };
        const QString press = QAccessibleActionInterface::pressAction();
        const QString fokus = QAccessibleActionInterface::setFocusAction();
        const std::vector<std::pair<const char*, std::function<void()>>> wege = {
            {"Anzeigen Press", [&] { zugang(form->Button2)->actionInterface()->doAction(press); }},
            {"Name setText(Value)", [&] { zugang(form->Edit1)->setText(QAccessible::Value, "Bauer"); }},
            {"Name Fokus", [&] { zugang(form->Edit1)->actionInterface()->doAction(fokus); }},
            {"Name setSelection", [&] { zugang(form->Edit1)->textInterface()->setSelection(0, 0, 2); }},
            {"Name addSelection", [&] { zugang(form->Edit1)->textInterface()->addSelection(1, 3); }},
            {"Name setCursorPosition", [&] { zugang(form->Edit1)->textInterface()->setCursorPosition(1); }},
            {"Name scrollToSubstring", [&] { zugang(form->Edit1)->textInterface()->scrollToSubstring(0, 1); }},
            {"Name insertText", [&] { zugang(form->Edit1)->editableTextInterface()->insertText(0, "Zu"); }},
            {"Name deleteText", [&] { zugang(form->Edit1)->editableTextInterface()->deleteText(0, 2); }},
            {"Name replaceText", [&] { zugang(form->Edit1)->editableTextInterface()->replaceText(0, 2, "Xy"); }},
            {"Memo setText(Value)", [&] { zugang(form->Memo1)->setText(QAccessible::Value, "weg"); }},
            {"Memo setSelection", [&] { zugang(form->Memo1)->textInterface()->setSelection(0, 0, 3); }},
            {"Memo setCursorPosition", [&] { zugang(form->Memo1)->textInterface()->setCursorPosition(1); }},
            {"Memo scrollToSubstring", [&] { zugang(form->Memo1)->textInterface()->scrollToSubstring(0, 1); }},
            {"Memo insertText", [&] { zugang(form->Memo1)->editableTextInterface()->insertText(0, "davor"); }},
            {"Memo deleteText", [&] { zugang(form->Memo1)->editableTextInterface()->deleteText(0, 2); }},
            {"Memo replaceText", [&] { zugang(form->Memo1)->editableTextInterface()->replaceText(0, 2, "Xy"); }},
            {"Rollbalken setCurrentValue", [&] { zugang(balken)->valueInterface()->setCurrentValue(0); }},
        };
        // Where every request starts: the name box filled, carets at the
        // end, the memo holding the listing, at its end.
        const QString liste = form->Memo1->toPlainText();
        const auto grundstellung = [&] {
            if (form->Memo1->toPlainText() != liste) form->Memo1->setPlainText(liste);
            form->Edit1->setText("Meier");
            form->Edit1->end(false);
            form->Memo1->moveCursor(QTextCursor::End);
        };
        const auto zustand = [&] {
            QStringList z{form->focusWidget() ? form->focusWidget()->objectName() : "", QString::number(Kette().size())};
            for (QLineEdit* e : {static_cast<QLineEdit*>(form->Edit1), static_cast<QLineEdit*>(form->Edit2),
                                 static_cast<QLineEdit*>(form->Edit3)})
                z << e->text() << QString::number(e->cursorPosition()) << e->selectedText();
            const QTextCursor c = form->Memo1->textCursor();
            z << form->Memo1->toPlainText() << QString::number(c.position()) << QString::number(c.anchor())
              << QString::number(balken->value());
            return z;
        };

        Application->SetzeFehlerAnzeiger({});
        QStringList wirkten;
        bool offen = false;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<TFehlerBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            offen = true;
            for (const auto& [name, weg] : wege) {
                grundstellung();
                const QStringList vorher = zustand();
                weg();
                if (zustand() != vorher) wirkten << name;
            }
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        {
            const TNotbremse notbremse;
            Eintragen("Meier", "Jan", "4x");
        }
        QVERIFY2(offen, "die Fehlerbox erscheint nicht");
        QVERIFY2(wirkten.isEmpty(), qPrintable("hinter der Fehlerbox wirkten: " + wirkten.join(", ")));

        for (const auto& [name, weg] : wege) {
            grundstellung();
            const QStringList vorher = zustand();
            weg();
            QVERIFY2(zustand() != vorher, qPrintable(QString(name) + " wirkt auch ohne Fehlerbox nicht"));
        }
    }

    // A Press that fails is answered before its error box opens; until the box
    // is up, the window takes nothing: no key, no click, no request.
    void nichtsVorDerFehlerbox() {
        Tippen(form->Edit1, "Meier");
        Tippen(form->Edit3, "4x");
        QAccessibleInterface* eintragen = QAccessible::queryAccessibleInterface(form->Button1);
        eintragen->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY2(gezeigt.empty(), "die Fehlerbox kam, bevor der Press beantwortet war");

        QTest::keyClick(form->Edit1, Qt::Key_Z);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QAccessible::queryAccessibleInterface(form->Edit3)->setText(QAccessible::Value, "5");
        QAccessible::queryAccessibleInterface(form->Button2)
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(gezeigt.size(), 1u);
        QCOMPARE(gezeigt.front().text, QString("'4x' ist kein gültiger Integerwert."));
        QCOMPARE(form->Edit1->text(), QString("Meier"));
        QCOMPARE(form->Edit3->text(), QString("4x"));
        QVERIFY2(form->Memo1->toPlainText().isEmpty(), "vor der Fehlerbox wurde angezeigt");
        QVERIFY(Kette().empty());

        // Then the window takes input again.
        QTest::keyClick(form->Edit1, Qt::Key_Z);
        QCOMPARE(form->Edit1->text(), QString("Meierz"));
    }

    // Run with QT_SCALE_FACTOR=2: the whole window doubles, every control in
    // its place.
    void skaliert() {
        if (qgetenv("QT_SCALE_FACTOR") != "2") QSKIP("nur mit QT_SCALE_FACTOR=2");
        Eintragen("Meier", "Jan", "40");
        Anzeigen();
        const QPixmap bild = form->grab();
        QCOMPARE(bild.devicePixelRatio(), 2.0);
        QCOMPARE(bild.size(), QSize(824, 672));
        const QImage ganz = bild.toImage();
        const auto kinder = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (qsizetype i = 0; i < kinder.size(); ++i) {
            QWidget* w = kinder[i];
            // What the form tells screen readers (TAnsage) has no size and
            // nothing to show.
            if (w->size().isEmpty()) continue;
            // What a later sibling covers is not the control's to show.
            QRegion frei(w->rect());
            for (qsizetype j = i + 1; j < kinder.size(); ++j)
                frei -= kinder[j]->geometry().translated(-w->pos());
            const QRect r = frei.boundingRect();
            QVERIFY(r.width() > 0);
            const QImage teil = ganz.copy(QRect((w->pos() + r.topLeft()) * 2, r.size() * 2));
            const QImage allein = w->grab(r).toImage().convertToFormat(teil.format());
            QCOMPARE(allein.size(), r.size() * 2);
            QVERIFY2(teil == allein, qPrintable(w->objectName()));
        }
    }

    void bildFuerDieBeschreibung() {
        Eintragen("Meier", "Jan", "40");
        Eintragen("Bauer", "Eva", "31");
        Eintragen("Müller", "Jörg", "57");
        Anzeigen();
        const QString datei = QDir(KARTEI_TEST_AUSGABE).filePath("kartei.png");
        QVERIFY(form->grab().save(datei));
        QVERIFY(QImage(datei).size() == QSize(412, 336) * form->devicePixelRatio());
    }
};

int main(int argc, char** argv) {
    Application->Initialize(argc, argv);
    if (qEnvironmentVariableIsSet("KARTEI_TEST_TITEL")) {
        std::printf("%s\n", Application->Title().c_str());
        Application->Finalize();
        return 0;
    }
    FensterTest test;
    const int ergebnis = QTest::qExec(&test, argc, argv);
    Application->Finalize();
    return ergebnis;
}

#include "test_fenster.moc"
