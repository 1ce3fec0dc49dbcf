// The program on a real X server with a real window manager, Xvfb and openbox,
// both started by sitzung.sh (--x11 --openbox --dbus): what the user meets at the keyboard while the error box
// is open, text pasted from another program, the icon and window class that
// window manager and docks read, and the labels as drawn on the screen. The
// program runs as installed (its own executable on xcb) and is driven with
// xdotool and xclip, looked at with xprop and ImageMagick's import.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>
#include <signal.h>
#include <sys/prctl.h>

#include "Oberflaeche.h"
#include "tests/hilfe/Warten.h"

namespace {

using namespace Oberflaeche;

// Where the user clicks: the middle of each control, and the window's own
// background below all of them, never under the box.
const QPoint kName = kEdit1.center();
const QPoint kVorname = kEdit2.center();
const QPoint kAlter = kEdit3.center();
const QPoint kEintragen = kButton1.center();
const QPoint kAnzeigen = kButton2.center();
const QPoint kListe = kMemo1.center();
const QPoint kFreieStelle(10, kFenster.height() - 16);

const QString kForm1 = QString::fromUtf8(kFensterTitel);
const QString kBox = QString::fromUtf8(kBoxTitel);

// Children die with the test, also when CTest kills it.
void MitDemTestBeenden(QProcess& p) {
    p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// _NET_WM_ICON as xprop prints it with format 32c: width, height, then
// width*height ARGB pixels, for each size in turn.
QList<QImage> SymbolBilder(const QString& ausgabe) {
    QList<QImage> bilder;
    const qsizetype gleich = ausgabe.indexOf(QLatin1Char('='));
    if (gleich < 0) return bilder;
    const QStringList zahlen = ausgabe.mid(gleich + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    qsizetype i = 0;
    while (i + 2 <= zahlen.size()) {
        const int b = zahlen[i].trimmed().toInt(), h = zahlen[i + 1].trimmed().toInt();
        i += 2;
        if (b <= 0 || h <= 0 || i + qsizetype(b) * h > zahlen.size()) return {};
        QImage bild(b, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < b; ++x) bild.setPixel(x, y, zahlen[i++].trimmed().toUInt());
        bilder << bild;
    }
    return bilder;
}

// How many pixels differ by more than a rounding step; where both are fully
// transparent, the colour does not count.
int Abweichungen(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAlpha(p) == 0 && qAlpha(q) == 0) continue;
            if (qAbs(qRed(p) - qRed(q)) > 2 || qAbs(qGreen(p) - qGreen(q)) > 2 || qAbs(qBlue(p) - qBlue(q)) > 2 ||
                qAbs(qAlpha(p) - qAlpha(q)) > 2)
                ++n;
        }
    return n;
}

}  // namespace

class X11Test : public QObject {
    Q_OBJECT

    std::unique_ptr<QProcess> kartei_;
    QProcessEnvironment umgebung_;
    QString fenster_;  // the main window's id

    // Runs an X tool on the test's display; its standard output, or a null
    // string when it could not run or failed.
    QString X(const QString& programm, const QStringList& argumente) const {
        QProcess p;
        p.setProcessEnvironment(umgebung_);
        p.start(programm, argumente);
        if (!p.waitForStarted(10000)) {
            qWarning("%s: startet nicht: %s", qPrintable(programm), qPrintable(p.errorString()));
            return {};
        }
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            // Said here, so that the step that fails on the null string is
            // not left without a reason.
            qWarning("%s %s: Status %d: %s", qPrintable(programm), qPrintable(argumente.join(' ')), p.exitCode(),
                     p.readAllStandardError().constData());
            return {};
        }
        const QString aus = QString::fromUtf8(p.readAllStandardOutput());
        return aus.isNull() ? QStringLiteral("") : aus;
    }
    bool Tool(const QStringList& argumente) const { return !X(QStringLiteral("xdotool"), argumente).isNull(); }

    QStringList KarteiFenster(const QString& titel) const {
        return X("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(kartei_->processId()),
                             "--name", "^" + titel + "$"})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString Box() const {
        const QStringList boxen = KarteiFenster(kBox);
        return boxen.size() == 1 ? boxen.front() : QString();
    }
    QString Aktiv() const { return X("xdotool", {"getactivewindow"}).trimmed(); }

    // The client windows from bottom to top, as the window manager stacks them.
    QStringList Stapel() const {
        QStringList ids;
        const QString aus = X("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        static const QRegularExpression hex(QStringLiteral("0x[0-9a-f]+"));
        for (auto it = hex.globalMatch(aus); it.hasNext();) ids << QString::number(it.next().captured().toULong(nullptr, 16));
        return ids;
    }

    // Puts text on the clipboard as another program owns it: xclip, which
    // serves it until someone else takes the clipboard.
    bool InDieZwischenablage(const QByteArray& text) const {
        QProcess p;
        p.setProcessEnvironment(umgebung_);
        p.start("xclip", {"-selection", "clipboard", "-in"});
        if (!p.waitForStarted(10000)) return false;
        p.write(text);
        p.closeWriteChannel();
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    bool Klick(const QString& fenster, QPoint p) const {
        return Tool({"mousemove", "--window", fenster, QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }

    QString Zwischenablage() const { return X("xclip", {"-selection", "clipboard", "-out"}); }

    // Types an age that is no number and presses Eintragen; the box appears
    // and has the keyboard. Its window id, or an empty string and a failed
    // test.
    QString BoxOeffnen() {
        if (!Klick(fenster_, kAlter) || !Tool({"type", "--delay", "20", "x"}) || !Klick(fenster_, kEintragen)) {
            QTest::qFail("Alter tippen und Eintragen klicken gelingt nicht", __FILE__, __LINE__);
            return {};
        }
        QString box;
        TGewartet w = Warten(10, "die Fehlerbox erscheint", [&] { return !(box = Box()).isEmpty(); });
        if (w) w = Warten(10, "die Fehlerbox bekommt die Tastatur", [&] { return Aktiv() == box; });
        if (!w) {
            QTest::qFail(qPrintable(w.meldung), __FILE__, __LINE__);
            return {};
        }
        return box;
    }

    // Whether the box, after the keys so far, is still open and still has
    // the keyboard: Ctrl+C in it puts its message on the clipboard. X delivers
    // keys in order, so once the message is there, every key before it has
    // been handled.
    TGewartet BoxAntwortet(const QString& nach) {
        if (!InDieZwischenablage("-") || !Tool({"key", "ctrl+c"}))
            return {false, "Strg+C nach " + nach + " lässt sich nicht senden"};
        const QString meldung = QString::fromUtf8(kMeldungAlter).arg("x");
        return Warten(10, "die Box kopiert nach " + nach + " ihre Meldung", [&] {
            return Zwischenablage().contains(meldung);
        });
    }

private slots:
    void initTestCase() {
        umgebung_ = QProcessEnvironment::systemEnvironment();
        QVERIFY2(umgebung_.contains("DISPLAY") && umgebung_.contains("DBUS_SESSION_BUS_ADDRESS"),
                 "keine Sitzung: der Test läuft unter sitzung.sh --x11 --openbox --dbus");
        umgebung_.insert("QT_QPA_PLATFORM", "xcb");
        umgebung_.insert("LC_ALL", "C.UTF-8");
        umgebung_.remove("QT_SCALE_FACTOR");
    }

    // A fresh program for each test, its window on screen and active.
    void init() {
        kartei_ = std::make_unique<QProcess>();
        MitDemTestBeenden(*kartei_);
        kartei_->setProcessEnvironment(umgebung_);
        kartei_->setProcessChannelMode(QProcess::ForwardedChannels);
        kartei_->start(KARTEI_PROGRAMM, {});
        QVERIFY2(kartei_->waitForStarted(10000), qPrintable(kartei_->errorString()));
        QStringList fenster;
        WARTEN(10, "das Fenster " + kForm1 + " erscheint", [&] { return (fenster = KarteiFenster(kForm1)).size() == 1; });
        fenster_ = fenster.front();
        WARTEN(10, "das Fenster " + kForm1 + " wird aktiv", [&] { return Aktiv() == fenster_; });
    }
    void cleanup() {
        if (kartei_ && kartei_->state() != QProcess::NotRunning) {
            kartei_->kill();
            kartei_->waitForFinished(5000);
        }
        kartei_.reset();
    }

    // The box is open and the user clicks the main window: the box comes to
    // the front with the keyboard, so the keys close it at once; a key that
    // does not close the box stays in it. Then the keyboard is back where it
    // was: on Eintragen, which Space presses again.
    void tastenNachKlick_data() {
        QTest::addColumn<QStringList>("tasten");  // the last one closes the box
        QTest::newRow("Return") << QStringList{"Return"};
        QTest::newRow("Escape") << QStringList{"Escape"};
        QTest::newRow("Leertaste") << QStringList{"space"};
        QTest::newRow("Tab_dann_Return") << QStringList{"Tab", "Tab", "Return"};
        QTest::newRow("Alt+F4") << QStringList{"alt+F4"};
    }
    void tastenNachKlick() {
        QFETCH(QStringList, tasten);
        const QString box = BoxOeffnen();
        if (box.isEmpty()) return;

        QVERIFY2(Klick(fenster_, kFreieStelle), "der Klick aufs Hauptfenster gelingt nicht");
        const TGewartet vorn = Warten(10, "die Box hat nach dem Klick aufs Fenster die Tastatur",
                                      [&] { return Aktiv() == box; });
        QVERIFY2(vorn, qPrintable(vorn.meldung + " (aktiv ist " + Aktiv() + ", die Box ist " + box + ")"));
        const QStringList stapel = Stapel();
        QVERIFY2(stapel.indexOf(box) > stapel.indexOf(fenster_), "die Box liegt nicht vor dem Fenster");

        for (qsizetype i = 0; i < tasten.size(); ++i) {
            QVERIFY2(Tool({"key", tasten[i]}), qPrintable("die Taste " + tasten[i] + " lässt sich nicht senden"));
            if (i + 1 < tasten.size()) {
                const TGewartet offen = BoxAntwortet(tasten[i]);
                QVERIFY2(offen, qPrintable(offen.meldung));
                QCOMPARE(Box(), box);
                QCOMPARE(Aktiv(), box);
            }
        }
        WARTEN(10, tasten.join(' ') + " schließt die Box", [&] { return KarteiFenster(kBox).isEmpty(); });
        QCOMPARE(KarteiFenster(kForm1), QStringList{fenster_});
        WARTEN(10, "das Fenster bekommt die Tastatur zurück", [&] { return Aktiv() == fenster_; });

        QVERIFY2(Tool({"key", "space"}), "die Leertaste lässt sich nicht senden");
        WARTEN(10, "die Leertaste drückt Eintragen: die Fehlerbox erscheint wieder", [&] { return !Box().isEmpty(); });
    }

    // Text with line breaks, pasted from another program into "Vorname :",
    // keeps what stands before its first break: the listing shows the card in
    // its four lines. The list is read back as the user copies it out.
    void eingefuegteZeilenumbrueche_data() {
        QTest::addColumn<QByteArray>("zwischenablage");
        QTest::newRow("lf") << QByteArray("Zeile1\nZeile2");
        QTest::newRow("crlf") << QByteArray("Zeile1\r\nZeile2\r\n");
        QTest::newRow("cr") << QByteArray("Zeile1\rZeile2");
    }
    void eingefuegteZeilenumbrueche() {
        QFETCH(QByteArray, zwischenablage);
        QVERIFY2(InDieZwischenablage(zwischenablage), "xclip übernimmt die Zwischenablage nicht");
        QVERIFY2(Klick(fenster_, kName) && Tool({"type", "--delay", "20", "Zander"}), "Name tippen gelingt nicht");
        QVERIFY2(Klick(fenster_, kVorname) && Tool({"key", "ctrl+v"}), "Vorname einfügen gelingt nicht");
        QVERIFY2(Klick(fenster_, kAlter) && Tool({"type", "--delay", "20", "7"}), "Alter tippen gelingt nicht");
        QVERIFY2(Klick(fenster_, kEintragen) && Klick(fenster_, kAnzeigen), "Eintragen, Anzeigen klicken gelingt nicht");
        QVERIFY2(Klick(fenster_, kListe) && Tool({"key", "ctrl+a", "ctrl+c"}), "die Liste kopieren gelingt nicht");
        const QString soll = "Zander\nZeile1\n7\n" + QString::fromUtf8(kTrennlinie) + "\n";
        QString liste;
        // Timed out, the comparison shows what arrived instead.
        if (!Warten(10, "die Liste (" + QString(QTest::currentDataTag()) + ") in der Zwischenablage",
                    [&] { return (liste = Zwischenablage()) == soll; }))
            QCOMPARE(liste, soll);
        QVERIFY2(Box().isEmpty(), "eine Fehlerbox ist offen");
    }

    // Closing the window through the window manager ends the program, with
    // exit status 0; the box, had it been open, would have gone with it.
    void schliessenBeendetDasProgramm() {
        QVERIFY2(Tool({"key", "alt+F4"}), "Alt+F4 lässt sich nicht senden");
        QVERIFY2(kartei_->waitForFinished(10000), "das Programm läuft nach dem Schließen weiter");
        QCOMPARE(kartei_->exitStatus(), QProcess::NormalExit);
        QCOMPARE(kartei_->exitCode(), 0);
    }

    // The window and the box carry the program's icon: what _NET_WM_ICON holds
    // is the program's SVG as Qt draws it, at every size given. A picture of
    // the box over the window is kept in the build folder.
    void symbol() {
        const QIcon svg(QStringLiteral(KARTEI_QUELLEN "/ui/de.kartei.Kartei.svg"));
        QVERIFY2(!svg.pixmap(QSize(32, 32)).isNull(), "Qt zeichnet das SVG nicht (libqt6svg6?)");
        const QString box = BoxOeffnen();
        if (box.isEmpty()) return;
        for (const QString& f : {fenster_, box}) {
            const QList<QImage> bilder =
                SymbolBilder(X("xprop", {"-id", f, "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+", "_NET_WM_ICON"}));
            QVERIFY2(!bilder.isEmpty(), qPrintable("kein _NET_WM_ICON an " + f));
            bool gross = false;
            for (const QImage& bild : bilder) {
                const QImage soll = svg.pixmap(bild.size()).toImage().convertToFormat(QImage::Format_ARGB32);
                QCOMPARE(soll.size(), bild.size());
                QVERIFY2(Abweichungen(bild, soll) == 0,
                         qPrintable(QString("Symbol %1x%2 an %3 ist nicht das Programmsymbol")
                                        .arg(bild.width())
                                        .arg(bild.height())
                                        .arg(f)));
                gross = gross || bild.width() >= 32;
            }
            QVERIFY2(gross, qPrintable("kein Symbol ab 32 Pixel an " + f));
        }
        const QString datei = QDir(KARTEI_TEST_AUSGABE).filePath("kartei-fehlerbox-x11.png");
        const QString neu = datei + "." + QString::number(QCoreApplication::applicationPid()) + ".png";
        QVERIFY2(!X("import", {"-window", "root", neu}).isNull(), "import nimmt kein Bildschirmfoto auf");
        QCOMPARE(QImage(neu).size(), QSize(1024, 768));
        QVERIFY(std::rename(QFile::encodeName(neu).constData(), QFile::encodeName(datei).constData()) == 0);
    }

    // Docks match a window to its desktop entry by the class in WM_CLASS.
    void fensterklasse() {
        QFile eintrag(QStringLiteral(KARTEI_QUELLEN "/ui/de.kartei.Kartei.desktop"));
        QVERIFY(eintrag.open(QIODevice::ReadOnly | QIODevice::Text));
        QString klasse;
        for (const QString& zeile : QString::fromUtf8(eintrag.readAll()).split('\n'))
            if (zeile.startsWith("StartupWMClass=")) klasse = zeile.mid(15).trimmed();
        QVERIFY2(!klasse.isEmpty(), "der Desktop-Eintrag nennt keine StartupWMClass");

        const QString box = BoxOeffnen();
        if (box.isEmpty()) return;
        static const QRegularExpression wmClass(QStringLiteral("= \"([^\"]*)\", \"([^\"]*)\""));
        for (const QString& f : {fenster_, box}) {
            const auto m = wmClass.match(X("xprop", {"-id", f, "WM_CLASS"}));
            QVERIFY2(m.hasMatch(), qPrintable("kein WM_CLASS an " + f));
            QCOMPARE(m.captured(2), klasse);
        }
    }

    // The labels as drawn: their text starts where the layout puts them, ends
    // within 2 pixels of their stored width and leaves a gap to the edit box.
    void beschriftungen_data() {
        QTest::addColumn<QRect>("lage");  // stored place and size
        QTest::addColumn<int>("editLinks");
        QTest::newRow(kLabel1Text) << kLabel1 << kEdit1.left();
        QTest::newRow(kLabel2Text) << kLabel2 << kEdit2.left();
        QTest::newRow(kLabel3Text) << kLabel3 << kEdit3.left();
    }
    void beschriftungen() {
        QFETCH(QRect, lage);
        QFETCH(int, editLinks);
        QProcess import;
        import.setProcessEnvironment(umgebung_);
        import.start("import", {"-window", fenster_, "png:-"});
        QVERIFY2(import.waitForFinished(30000), "import nimmt kein Bild des Fensters auf");
        const QImage bild = QImage::fromData(import.readAllStandardOutput(), "PNG");
        QCOMPARE(bild.size(), kFenster.size());
        int links = -1, rechts = -1;
        for (int x = 0; x < editLinks; ++x)
            for (int y = lage.top(); y < lage.top() + lage.height() + 2; ++y)
                if (qGray(bild.pixel(x, y)) < 128) {
                    if (links < 0) links = x;
                    rechts = x;
                }
        QVERIFY2(links >= lage.left() && links <= lage.left() + 2, qPrintable(QString("Text ab x=%1").arg(links)));
        QVERIFY2(rechts < lage.left() + lage.width() + 2, qPrintable(QString("Text bis x=%1").arg(rechts)));
        QVERIFY2(rechts < editLinks - 1, qPrintable(QString("Text bis x=%1 berührt das Eingabefeld").arg(rechts)));
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);  // draws the reference icon, headless
    X11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_x11.moc"
