// The window under what a user, a clipboard or a long day can throw at it:
// huge pastes, every character, many cards, many errors, no memory left.
// Linked with the failing operator new, so that a test can make the n-th
// allocation from a chosen point fail.
#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <string>

#include "tests/hilfe/Allokationen.h"
#include "tests/gui/FensterHilfe.h"

namespace {

// Used as a count of characters: 1 << 20 is 1048576, which in a QString takes two bytes each.
constexpr int kMB = 1 << 20;

// Replaces whatever the field holds: Ctrl+A selects the old text, so Ctrl+V overwrites it instead
// of adding to it. The text stays on the clipboard afterwards.
void Einfuegen(QWidget* w, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}

// Every character but the line breaks, which start a new memo line.
QString AlleZeichen() {
    QString alle;
    for (char32_t u = 1; u < 0x110000; ++u) {
        // Surrogates are no characters on their own and would not survive the conversion to UTF-8
        // that the comparisons use. Zero is left out by the start at 1 and has its own test,
        // nulImAlter.
        if ((u >= 0xD800 && u < 0xE000) || u == '\n' || u == '\r' || u == 0x2029) continue;
        // Above U+FFFF one character becomes two QChars, for example U+1D11E becomes D834 DD1E.
        alle += QString::fromUcs4(&u, 1);
    }
    return alle;
}

}  // namespace

// QTest runs the private slots in order, with init and cleanup around each test, so each one
// starts with a newly opened window. QObject has to stay the first base class, as moc requires.
class RobustTest : public QObject, TFensterHilfe {
    Q_OBJECT

private slots:
    void init() { QVERIFY(Oeffnen()); }
    void cleanup() {
        // Disarmed before closing, so that a countdown left over from a test that stopped early
        // cannot hit the clean-up.
        gBisFehler = -1;
        Schliessen();
    }

    void riesigeNamen() {
        const QString name(kMB, QLatin1Char('x'));  // one word: the worst case for wrapping
        QString vorname;
        while (vorname.size() < kMB) vorname += QStringLiteral("Anna Lena ");
        Einfuegen(form->Edit1, name);
        Einfuegen(form->Edit2, vorname);
        Tippen(form->Edit3, "1");
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QVERIFY(gezeigt.empty());
        QCOMPARE(Kette().size(), 1u);
        QVERIFY(Head->Name == name.toStdString());
        QVERIFY(Head->Vorname == vorname.toStdString());

        Anzeigen();
        // One card takes four memo lines, the last a row of stars. A count of 4 shows that
        // wrapping the long texts on screen adds no entries to Lines.
        QCOMPARE(form->Memo1->Lines.Count(), 4);
        QVERIFY(form->Memo1->Lines[0] == name.toStdString());
        QVERIFY(form->Memo1->Lines[1] == vorname.toStdString());
        QCOMPARE(form->Memo1->Lines[3], std::string("***************"));
    }

    void riesigesAlter() {
        Einfuegen(form->Edit3, QString(kMB, QLatin1Char(' ')) + "42");
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QVERIFY(gezeigt.empty());
        QCOMPARE(Head->Alter, 42);

        const QString alter(kMB, QLatin1Char('9'));
        Einfuegen(form->Edit3, alter);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(gezeigt.size(), 1u);
        const TGezeigt& box = gezeigt.front();
        // The whole message is kept; the box shows its start and its end.
        QCOMPARE(box.meldung, "'" + alter + "' ist kein gültiger Integerwert.");
        // The full message has more than a million characters, so this bound holds only if the
        // text was shortened.
        QVERIFY(box.text.size() < 300);
        QVERIFY(box.text.startsWith("'999"));
        QVERIFY(box.text.endsWith("' ist kein gültiger Integerwert."));
        const QRect schirm = form->screen()->availableGeometry();
        QVERIFY(box.groesse.width() <= schirm.width() && box.groesse.height() <= schirm.height());
        // The one card is the one filed with age 42; the refused entry added none.
        QCOMPARE(Kette().size(), 1u);
    }

    void riesigeMeldungImEchtenFenster() {
        Application->SetzeFehlerAnzeiger({});
        QString kopiert, angezeigt;
        bool imBild = false;
        // Armed before the click, because the click does not return while the modal box is open;
        // the timer fires inside the box's own event loop. The captured locals outlive it for the
        // same reason. If no TFehlerBox is up, imBild stays false and the test fails.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<TFehlerBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            const QRect schirm = box->screen()->availableGeometry();
            // The button's position is relative to the box, the screen's is global, so it has to
            // be mapped before the two can be compared.
            const QRect knopf(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            imBild = ok->isVisible() && schirm.contains(box->frameGeometry()) && schirm.contains(knopf);
            angezeigt = box->text();
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            kopiert = QGuiApplication::clipboard()->text();
            // Comes last, since it closes the box and lets the outer click return.
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        // Many lines as well as long ones.
        Einfuegen(form->Edit3, QString(kMB, QLatin1Char('z')));
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QVERIFY(imBild);
#ifdef Q_OS_WIN
        // Qt's own box on Windows copies the message as it shows it.
        QVERIFY(angezeigt.size() < 300);
        QVERIFY(kopiert.contains("\n" + angezeigt + "\n"));
#else
        QVERIFY(kopiert.contains("'" + QString(kMB, QLatin1Char('z')) + "' ist kein gültiger Integerwert."));
#endif
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void vieleZeilenInDerMeldung() {
        QString meldung;
        for (int i = 0; i < 500; ++i) meldung += QString::number(i) + "\n";
        TFehlerBox box("kartei", meldung, form.get());
        QCOMPARE(box.Meldung(), meldung);
        // The message has 500 line breaks but only 1890 characters, so limiting its length alone
        // would not be enough to keep the box low.
        QVERIFY(box.text().count('\n') < 25);
        QVERIFY(box.sizeHint().height() <= form->screen()->availableGeometry().height());
    }

    void alleZeichen() {
        const QString alle = AlleZeichen();
        const QString fremd = QStringLiteral("שלום עליכם · مرحبا · e\u0301 a\u0308\u0323 · 👩‍👩‍👧 🇩🇪 · 𝄞");
        Einfuegen(form->Edit1, alle);
        Einfuegen(form->Edit2, fremd);
        Tippen(form->Edit3, "7");
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QVERIFY(gezeigt.empty());
        QVERIFY(Head->Name == alle.toStdString());
        QVERIFY(Head->Vorname == fremd.toStdString());

        Anzeigen();
        // The text still contains characters such as form feed and U+2028; none of them may split
        // a line of the card.
        QCOMPARE(form->Memo1->Lines.Count(), 4);
        // The memo shows the two noncharacters its text document reserves
        // for itself as U+FFFD; everything else unchanged.
        QString imMemo = alle;
        imMemo.replace(QChar(0xFDD0), QChar::ReplacementCharacter).replace(QChar(0xFDD1), QChar::ReplacementCharacter);
        QVERIFY(form->Memo1->Lines[0] == imMemo.toStdString());
        QVERIFY(form->Memo1->Lines[1] == fremd.toStdString());

        // Refused with the exact text in the message.
        Einfuegen(form->Edit3, fremd);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(gezeigt.size(), 1u);
        QCOMPARE(gezeigt.front().meldung, "'" + fremd + "' ist kein gültiger Integerwert.");
    }

    void nulImAlter() {
        Einfuegen(form->Edit3, QString("4") + QChar(0) + "2");
        QCOMPARE(form->Edit3->text().size(), 3);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QCOMPARE(gezeigt.size(), 1u);
        // The zero character appears as the visible sign U+2400. The escape takes exactly four hex
        // digits, so the last 2 is the digit typed after it.
        QCOMPARE(gezeigt.front().text, QString("'4\u24002' ist kein gültiger Integerwert."));
        QVERIFY(Kette().empty());
    }

    void hunderttausendKartenZweimalAngezeigt() {
        constexpr int kAnzahl = 100000;
        char name[16];
        // Cards are shown in name order, so filing backwards puts each new card before all earlier
        // ones. The zero padding makes text order match number order; without it N10 would come
        // before N2.
        for (int i = kAnzahl - 1; i >= 0; --i) {
            std::snprintf(name, sizeof name, "N%06d", i);
            KarteEintragen(name, "V", "1");
        }
        Anzeigen();
        Anzeigen();
        // The second display is added below the first: 2 * 4 * 100000 = 800000 lines. The last
        // card of the first pass starts at 399996, the second pass at 400000.
        QCOMPARE(form->Memo1->Lines.Count(), 2 * 4 * kAnzahl);
        QCOMPARE(form->Memo1->Lines[0], std::string("N000000"));
        QCOMPARE(form->Memo1->Lines[4 * kAnzahl - 4], std::string("N099999"));
        QCOMPARE(form->Memo1->Lines[4 * kAnzahl], std::string("N000000"));
        QCOMPARE(form->Memo1->Lines[8 * kAnzahl - 1], std::string("***************"));
    }

    // Every allocation of one filing fails in turn: each time the box shows
    // the out-of-memory message, nothing is filed, and the window goes on.
    void speichermangel() {
        KarteEintragen("Bauer", "Eva", "30");
        const QString name = "Meier-Lüdenscheidt-Hohenstein-Waldhausen";
        const QString vorname = "Maximiliane Friederike Antonia";
        Einfuegen(form->Edit1, name);
        Einfuegen(form->Edit2, vorname);
        Tippen(form->Edit3, "40");
        const auto vorher = Kette();

        int fehlschlaege = 0;
        // n is the number of allocations that succeed before one fails. The loop ends at the first
        // n the filing never reaches, when it goes through without a box; 1000 only keeps it from
        // running on.
        for (long n = 0; n < 1000; ++n) {
            gezeigt.clear();
            HandlerAusfuehren([&] {
                gBisFehler = n;
                // Called directly instead of by a mouse click, so that the countdown covers the
                // handler and not Qt's event delivery.
                form->Button1Click();
                gBisFehler = -1;
            });
            // Needed as well as the reset inside: an exception leaves the lambda before that line
            // is reached.
            gBisFehler = -1;
            if (gezeigt.empty()) break;
            ++fehlschlaege;
            QCOMPARE(gezeigt.size(), 1u);
            QCOMPARE(gezeigt.front().text, QString("Zu wenig Arbeitsspeicher."));
            QVERIFY(Kette() == vorher);
            // The fields must keep their input, because the next round files it again without
            // retyping.
            QCOMPARE(form->Edit1->text(), name);
            QCOMPARE(form->Edit3->text(), QString("40"));
        }
        QVERIFY(fehlschlaege >= 3);  // the card and its two long texts at least
        QCOMPARE(Kette().size(), 2u);
        Anzeigen();
        QCOMPARE(Zeilen(form->Memo1), Karte("Bauer", "Eva", "30") + Karte(name, vorname, "40"));
    }

    void vieleFehlerHintereinander() {
        Eintragen("Meier", "Jan", "40");
        Anzeigen();
        Tippen(form->Memo1, "Notiz", false);
        Tippen(form->Edit1, "Zorn");
        Tippen(form->Edit3, "x1G");
        const QString memo = form->Memo1->toPlainText();
        const auto kette = Kette();

        for (int i = 1; i <= 300; ++i) {
            QTest::mouseClick(form->Button1, Qt::LeftButton);
            // The list is not cleared between clicks, so each click must add exactly one message.
            QCOMPARE(gezeigt.size(), static_cast<std::size_t>(i));
            QVERIFY(Kette() == kette);
            QCOMPARE(form->Edit1->text(), QString("Zorn"));
            QCOMPARE(form->Edit3->text(), QString("x1G"));
            QCOMPARE(form->Memo1->toPlainText(), memo);
        }

        // And with the real box, closed each time.
        Application->SetzeFehlerAnzeiger({});
        int geschlossen = 0;
        for (int i = 0; i < 20; ++i) {
            QTimer::singleShot(0, this, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    QTest::keyClick(box, Qt::Key_Return);
                    ++geschlossen;
                }
            });
            QTest::mouseClick(form->Button1, Qt::LeftButton);
        }
        // Counts the boxes really closed, so a round in which none appeared is noticed.
        QCOMPARE(geschlossen, 20);
        QVERIFY(Kette() == kette);
        // Only the main window may be left; a box that was closed but not destroyed would still be
        // listed.
        QCOMPARE(QApplication::topLevelWidgets().size(), 1);
        Tippen(form->Edit3, "41");
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        // After 320 refusals a valid age files the second card, beside the one for Meier.
        QCOMPARE(Kette().size(), 2u);
    }
};

// Initialize has to run before the tests, which open widgets, and Finalize after them. The exit
// code is QTest's result, so a failed test makes the program fail.
int main(int argc, char** argv) {
    Application->Initialize(argc, argv);
    RobustTest test;
    const int ergebnis = QTest::qExec(&test, argc, argv);
    Application->Finalize();
    return ergebnis;
}

#include "test_robust.moc"
