// Pressing "Anzeigen" on the real window, against inserting the same text as
// one block into the same kind of widget. The last line is the ratio for
// 100,000 cards.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/hilfe/KartenHilfe.h"
#include "platform/Anwendung.h"
#include "ui/Unit1.h"

namespace {

// Runs f once and returns wall-clock seconds. Events are handled before the clock is read, so work
// that f merely posts to the event loop counts too.
template <class F>
double Sekunden(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    QCoreApplication::processEvents();  // and the painting that follows
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Filed in descending order of surname, so each filing stops at the head.
void KartenEintragen(int anzahl) {
    // "Name", seven digits and the closing NUL take 12 bytes.
    char name[16];
    for (int i = anzahl - 1; i >= 0; --i) {
        // The zero padding makes byte order agree with number order; without it "Name10" would
        // sort before "Name9" and filings would have to walk the list.
        std::snprintf(name, sizeof name, "Name%07d", i);
        // Ages run from 20 to 79 and then repeat: i = 59 gives 79, i = 60 gives 20 again.
        KarteEintragen(name, "Vorname", std::to_string(20 + i % 60));
    }
}

// Joins the listing with a newline after each line, the last one included, so the text ends in an
// empty line. The memo's text is compared with this.
QString Gesamttext() {
    QString text;
    KartenAnzeigen([&](const std::string& z) { text += QString::fromStdString(z) + QLatin1Char('\n'); });
    return text;
}

std::unique_ptr<TForm1> Fenster() {
    auto form = std::make_unique<TForm1>();
    form->DoCreate();
    form->show();
    // A window that is not exposed in time brings a message, and the measurement goes on
    // regardless.
    if (!QTest::qWaitForWindowExposed(form.get())) std::fprintf(stderr, "Fenster nicht gezeigt\n");
    return form;
}

// Resident memory of this process in MiB.
double RssMiB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    // Without /proc the result is 0, as it is when no VmRSS line is found.
    if (f == nullptr) return 0;
    char zeile[256];
    long kb = 0;
    while (std::fgets(zeile, sizeof zeile, f))
        if (std::sscanf(zeile, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return static_cast<double>(kb) / 1024.0;
}

// Takes a copy, so the caller's values keep their order. Of three values it returns the second
// smallest, of an even count the upper middle one; v must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before Initialize, which creates the QApplication that reads the variable. A
    // platform chosen by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Application->Initialize(argc, argv);
    double verhaeltnis = 0;
    // The larger count must stay last: verhaeltnis is overwritten per size, and the final line
    // prints what the last one left.
    for (const int anzahl : {10000, 100000}) {
        std::vector<double> klick, block, einzeln;
        for (int runde = 0; runde < 3; ++runde) {
            auto form = Fenster();  // its FormCreate empties the list
            KartenEintragen(anzahl);
            klick.push_back(Sekunden([&] { QTest::mouseClick(form->Button2, Qt::LeftButton); }));

            // Taken before the second window opens, because opening a window empties the list.
            const QString text = Gesamttext();
            auto vergleich = Fenster();
            block.push_back(Sekunden([&] { QTextCursor(vergleich->Memo1->document()).insertText(text); }));
            // The two times can be compared only if both ways gave the same text, so a difference
            // ends the run with exit code 1.
            if (form->Memo1->toPlainText() != vergleich->Memo1->toPlainText()) {
                std::fprintf(stderr, "Anzeigen ergab einen anderen Text als der Block\n");
                return 1;
            }
            // Run once and for the small size alone; einzeln therefore holds one value at most,
            // and stays empty for 100,000 cards.
            if (anzahl <= 10000 && runde == 0) {
                // what one layout per line would cost
                auto naiv = Fenster();
                const QStringList zeilen = text.split(QLatin1Char('\n'));
                einzeln.push_back(Sekunden([&] {
                    for (const QString& z : zeilen) naiv->Memo1->appendPlainText(z);
                }));
            }
            KartenFreigeben();
        }
        verhaeltnis = Median(klick) / Median(block);
        std::printf("%7d Karten: Anzeigen %.3f s, ein Block %.3f s, Verhältnis %.2f", anzahl, Median(klick),
                    Median(block), verhaeltnis);
        if (!einzeln.empty()) std::printf(" (zeilenweise appendPlainText: %.3f s)", einzeln.front());
        std::printf("\n");
    }
    {
        // Memory of 100,000 cards, listed twice into the memo.
        auto form = Fenster();
        // Read with the window already open, so the window's own memory is not charged to the
        // cards.
        const double vorher = RssMiB();
        KartenEintragen(100000);
        const double karten = RssMiB();
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        const double memo = RssMiB();
        std::printf("Speicher: 100000 Karten +%.1f MiB, zweimal angezeigt (%d Zeilen) +%.1f MiB, zusammen %.1f MiB\n",
                    karten - vorher, form->Memo1->Lines.Count(), memo - karten, memo - vorher);
        KartenFreigeben();
    }
    // The windows above are gone by now, each closed at the end of its block; widgets must be
    // destroyed before the QApplication that Finalize deletes.
    Application->Finalize();
    std::printf("listing ratio: %.2f\n", verhaeltnis);
    return 0;
}
