// The window and its error box on a real Wayland compositor.
//
// The test starts a headless Weston of its own, in a private runtime
// directory, with one keyboard seat (tastatur.so: Weston moves the keyboard
// focus as on a desktop, and keys typed through it go to whichever window
// Weston gave the focus). It runs a copy of itself named "kartei" as Weston's
// client on Qt's Wayland plugin, with the protocol logged (WAYLAND_DEBUG).
// The client shows the main window and, typing through the compositor, opens
// the error box and closes it again with Return; meanwhile it takes a
// screenshot and Weston's scene graph. Then the test checks, case by case,
// what the user meets: in the protocol, the scene graph and the pixels.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Anwendung.h"
#include "ui/Unit1.h"

namespace {

// ---------------------------------------------------------------- the client

void Melden(const QString& schluessel, const QString& wert) {
    std::printf("%s=%s\n", qPrintable(schluessel), qPrintable(wert));
    std::fflush(stdout);
}

// One key pressed and released on the compositor's keyboard.
// Fails at once, rather than waits, when no compositor reads the FIFO.
void Taste(int code) {
    const QByteArray pfad = QFile::encodeName(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/kartei-tasten");
    const int fd = ::open(pfad.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) qFatal("%s: %s", pfad.constData(), std::strerror(errno));
    const QByteArray zeilen = QStringLiteral("%1 1\n%1 0\n").arg(code).toLatin1();
    if (::write(fd, zeilen.constData(), size_t(zeilen.size())) != zeilen.size()) qFatal("%s: short write", pfad.constData());
    ::close(fd);
}

// Runs a helper program of Weston's; returns its output.
QByteArray Helfer(const QString& programm, const QStringList& argumente) {
    QProcess p;
    p.start(programm, argumente);
    if (!p.waitForFinished(10000)) p.kill();
    return p.readAllStandardOutput();
}

// Screenshots until two in a row are equal: Weston fades new windows in.
QString Bildschirmfoto(const QString& ordner) {
    QImage vorher;
    QString datei;
    for (int i = 0; i < 20; ++i) {
        QDir d(ordner);
        for (const QString& alt : d.entryList({"wayland-screenshot-*.png"})) d.remove(alt);
        Helfer("weston-screenshooter", {});
        const QStringList neu = d.entryList({"wayland-screenshot-*.png"});
        if (neu.isEmpty()) return {};
        datei = d.filePath("box" + QString::number(i) + ".png");
        d.rename(neu.first(), datei);
        const QImage bild(datei);
        if (!vorher.isNull() && bild == vorher) return datei;
        vorher = bild;
        QTest::qWait(150);
    }
    return datei;
}

void MitDerBox(const QString& ordner) {
    if (!QTest::qWaitFor([] { return qobject_cast<TFehlerBox*>(QApplication::activeModalWidget()); }, 10000)) {
        Melden("box", "keine");
        return;
    }
    auto* box = qobject_cast<TFehlerBox*>(QApplication::activeModalWidget());
    QWindow* fenster = box->windowHandle();
    Melden("box_hat_tastatur", QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == fenster; }, 5000) ? "ja" : "nein");
    QTest::qWait(100);  // the first frames, the decoration's included
    Melden("box_titel", box->windowTitle());
    Melden("box_rand_oben", QString::number(fenster->frameMargins().top()));
    Melden("box_rand_links", QString::number(fenster->frameMargins().left()));
    Melden("box_rand_rechts", QString::number(fenster->frameMargins().right()));
    QFont schrift = QGuiApplication::font();
    schrift.setPixelSize(14);  // the title bar's
    Melden("titel_breite", QString::number(QFontMetrics(schrift).horizontalAdvance(box->windowTitle())));
    Melden("bildschirm", Bildschirmfoto(ordner));
    QFile szene(QDir(ordner).filePath("szene.txt"));
    if (szene.open(QIODevice::WriteOnly)) szene.write(Helfer("weston-debug", {"scene-graph"}));
    Melden("szene", szene.fileName());

    // Return closes the box; a key typed as soon as Weston knows it is gone
    // must reach the main window: Tab to the surname box, then "k".
    Taste(KEY_ENTER);
    if (!QTest::qWaitFor([&] { return !box->isVisible(); }, 5000)) {
        Melden("box_zu", "nein");
        return;
    }
    QElapsedTimer seitDemSchliessen;
    seitDemSchliessen.start();
    Melden("box_zu", "ja");
    // Once Qt has sent the closing to Weston (it does so when its event loop
    // next waits), another client's round trip returns only after Weston has
    // handled it.
    QTest::qWait(20);
    Helfer("weston-debug", {"-l"});
    Taste(KEY_TAB);
    Taste(KEY_K);
    const bool aktiv = QTest::qWaitFor([] { return QGuiApplication::focusWindow() == Form1->windowHandle(); }, 5000);
    Melden("hauptfenster_wieder_aktiv_ms", aktiv ? QString::number(seitDemSchliessen.elapsed()) : "nie");
}

// Starts MitDerBox inside the box's own event loop, once the box is shown.
class TBoxWaechter : public QObject {
public:
    explicit TBoxWaechter(QString ordner) : ordner_(std::move(ordner)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && qobject_cast<TFehlerBox*>(o) && !gesehen_) {
            gesehen_ = true;
            QTimer::singleShot(0, [this] { MitDerBox(ordner_); });
        }
        return false;
    }

private:
    QString ordner_;
    bool gesehen_ = false;
};

void Ablauf(const QString& ordner) {
    const bool aktiv = QTest::qWaitFor([] { return QGuiApplication::focusWindow() == Form1->windowHandle(); }, 10000);
    Melden("hauptfenster_aktiv", aktiv ? "ja" : "nein");
    if (aktiv) {
        // The keyboard works: "x" typed into the age box (no pointer on this
        // seat, so the focus is put there directly).
        Form1->Edit3->setFocus();
        Taste(KEY_X);
        (void)QTest::qWaitFor([] { return Form1->Edit3->text() == "x"; }, 5000);
        Melden("alter", Form1->Edit3->text());
        // Space on "Eintragen" files the card: "x" is no age, the box opens.
        Form1->Button1->setFocus();
        TBoxWaechter waechter(ordner);
        qApp->installEventFilter(&waechter);
        Taste(KEY_SPACE);
        (void)QTest::qWaitFor([] { return Form1->Edit1->text() == "k"; }, 5000);
        Melden("name", Form1->Edit1->text());
        QWidget* fokus = QApplication::focusWidget();
        Melden("fokus", fokus ? fokus->objectName() : "keiner");
        qApp->removeEventFilter(&waechter);
    }
    Melden("ende", "ja");
    // Ends here, without taking Qt down. In this set-up (weston-debug has run
    // beside the client) Qt 6.4's Wayland plugin hangs in about one end in
    // six: ~QWaylandDisplay waits for its event thread, and that waits in
    // wl_display_read_events. How the program ends is not this test's
    // business.
    std::_Exit(0);
}

int Kunde(int argc, char** argv) {
    const QString ordner = qEnvironmentVariable("XDG_PICTURES_DIR");
    Application->Initialize(argc, argv);
    Application->CreateForm(Form1);
    QTimer::singleShot(0, [ordner] { Ablauf(ordner); });
    Application->Run();
    return 0;
}

// ---------------------------------------------------------------- the test

struct TAnsicht {
    QString titel;
    QRect lage;
};

// Weston's scene graph: per layer, its views from top to bottom.
std::vector<std::vector<TAnsicht>> Ebenen(const QString& text) {
    std::vector<std::vector<TAnsicht>> ebenen;
    static const QRegularExpression ansicht(R"(top-level window '([^']*)')");
    static const QRegularExpression lage(R"(position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))");
    TAnsicht* letzte = nullptr;
    for (const QString& zeile : text.split('\n')) {
        if (zeile.startsWith("Layer ")) {
            ebenen.emplace_back();
            letzte = nullptr;
        } else if (zeile.contains("View ") && !ebenen.empty()) {
            const auto m = ansicht.match(zeile);
            ebenen.back().push_back({m.hasMatch() ? m.captured(1) : QString(), {}});
            letzte = &ebenen.back().back();
        } else if (const auto m = lage.match(zeile); m.hasMatch() && letzte) {
            letzte->lage = QRect(QPoint(m.captured(1).toInt(), m.captured(2).toInt()),
                                 QPoint(m.captured(3).toInt() - 1, m.captured(4).toInt() - 1));
            letzte = nullptr;
        }
    }
    return ebenen;
}

// The client's Wayland protocol: which toplevel and surface each window
// title belongs to, and the lines in order.
struct TProtokoll {
    QStringList zeilen;
    std::map<QString, QString> toplevelZuFlaeche;  // xdg_toplevel@N -> wl_surface@M
    std::map<QString, QString> toplevelMitTitel;   // title -> xdg_toplevel@N

    explicit TProtokoll(const QString& text) {
        zeilen = text.split('\n');
        static const QRegularExpression xdgFlaeche(R"(get_xdg_surface\(new id (xdg_surface@\d+), (wl_surface@\d+)\))");
        static const QRegularExpression toplevel(R"((xdg_surface@\d+)\.get_toplevel\(new id (xdg_toplevel@\d+)\))");
        static const QRegularExpression titel(R"x(-> (xdg_toplevel@\d+)\.set_title\("(.*)"\))x");
        std::map<QString, QString> flaecheZuWl;
        for (const QString& z : zeilen) {
            if (auto m = xdgFlaeche.match(z); m.hasMatch()) flaecheZuWl[m.captured(1)] = m.captured(2);
            if (auto m = toplevel.match(z); m.hasMatch()) toplevelZuFlaeche[m.captured(2)] = flaecheZuWl[m.captured(1)];
            if (auto m = titel.match(z); m.hasMatch()) toplevelMitTitel[m.captured(2)] = m.captured(1);
        }
    }
    QString Flaeche(const QString& titel) const {
        const auto t = toplevelMitTitel.find(titel);
        if (t == toplevelMitTitel.end()) return {};
        const auto f = toplevelZuFlaeche.find(t->second);
        return f == toplevelZuFlaeche.end() ? QString() : f->second;
    }
};

}  // namespace

class WaylandTest : public QObject {
    Q_OBJECT

    QTemporaryDir laufzeit_;
    std::unique_ptr<QProcess> weston_;
    std::map<QString, QString> bericht_;
    QString protokoll_;
    QString westonLog_;

    QString Bericht(const QString& s) const {
        const auto it = bericht_.find(s);
        return it == bericht_.end() ? QString() : it->second;
    }

    void WestonBeenden() {
        if (!weston_) return;
        weston_->terminate();
        if (!weston_->waitForFinished(10000)) weston_->kill();
        weston_->waitForFinished(5000);
        weston_.reset();
    }

    // The box's title bar: in the screenshot, the band above its contents
    // carries the title, centred, in the title bar's text colour.
    void titelleiste() {
        QCOMPARE(Bericht("box_titel"), QString("kartei"));
        const int oben = Bericht("box_rand_oben").toInt();
        QVERIFY2(oben > 0, "the box has no title bar");
        TAnsicht box;
        for (const auto& ebene : Ebenen(Datei(Bericht("szene"))))
            for (const auto& a : ebene)
                if (a.titel == "kartei") box = a;
        QVERIFY2(box.lage.isValid(), "Weston shows no window titled 'kartei'");
        const QImage bild(Bericht("bildschirm"));
        QVERIFY2(!bild.isNull(), "no screenshot");
        QImage band = bild.copy(box.lage.left() + Bericht("box_rand_links").toInt(), box.lage.top(),
                                box.lage.width() - Bericht("box_rand_links").toInt() - Bericht("box_rand_rechts").toInt(),
                                oben);
        band.save(laufzeit_.filePath("titelleiste.png"));
        const QColor grund = band.pixelColor(1, 1);
        const int mitte = band.width() / 2;
        const int titelBreite = Bericht("titel_breite").toInt();
        int links = band.width(), rechts = -1;
        for (int y = 0; y < band.height(); ++y) {
            for (int x = qMax(0, mitte - titelBreite); x < qMin(band.width(), mitte + titelBreite); ++x) {
                const QColor c = band.pixelColor(x, y);
                const int abstand = qAbs(c.red() - grund.red()) + qAbs(c.green() - grund.green()) +
                                    qAbs(c.blue() - grund.blue());
                if (abstand > 200) {
                    links = qMin(links, x);
                    rechts = qMax(rechts, x);
                }
            }
        }
        QVERIFY2(rechts >= 0, "the title bar shows no text");
        const int breite = rechts - links + 1;
        QVERIFY2(qAbs((links + rechts) / 2 - mitte) <= 4,
                 qPrintable(QString("title text not centred: %1..%2 in %3").arg(links).arg(rechts).arg(band.width())));
        QVERIFY2(breite > titelBreite * 6 / 10 && breite < titelBreite * 14 / 10,
                 qPrintable(QString("text %1 px wide, the title %2 px").arg(breite).arg(titelBreite)));
    }

    // The box is a transient child of the main window: its xdg_toplevel
    // names the main window's as parent.
    void kindDesHauptfensters() {
        const TProtokoll p(protokoll_);
        const auto haupt = p.toplevelMitTitel.find("Form1");
        const auto box = p.toplevelMitTitel.find("kartei");
        QVERIFY2(haupt != p.toplevelMitTitel.end() && box != p.toplevelMitTitel.end(), "no set_title for the windows");
        const QString elternteil = box->second + ".set_parent(" + haupt->second + ")";
        QVERIFY2(protokoll_.contains("-> " + elternteil), qPrintable("missing " + elternteil));
    }

    // Weston stacks the box above the main window.
    void ueberDemHauptfenster() {
        for (const auto& ebene : Ebenen(Datei(Bericht("szene")))) {
            int box = -1, haupt = -1;
            for (int i = 0; i < int(ebene.size()); ++i) {
                if (ebene[i].titel == "kartei") box = i;
                if (ebene[i].titel == "Form1") haupt = i;
            }
            if (box < 0 && haupt < 0) continue;
            QVERIFY2(box >= 0 && haupt >= 0, "box and main window are not in one layer");
            QVERIFY2(box < haupt, "the box is below the main window");
            // Where it lies is Weston's choice: xdg-shell has no position for
            // a toplevel, and Weston 10 puts each new one at a random place.
            const QRect b = ebene[box].lage, h = ebene[haupt].lage;
            qInfo("Weston put the box at %d,%d %dx%d, the main window at %d,%d %dx%d", b.x(), b.y(), b.width(),
                  b.height(), h.x(), h.y(), h.width(), h.height());
            return;
        }
        QFAIL("Weston shows neither window");
    }

    // While the box is open it has the keyboard: the compositor's Return
    // closed it.
    void boxHatDieTastatur() {
        QCOMPARE(Bericht("box_hat_tastatur"), QString("ja"));
        const QString flaeche = TProtokoll(protokoll_).Flaeche("kartei");
        QVERIFY(!flaeche.isEmpty());
        QVERIFY2(protokoll_.contains(QRegularExpression(R"(wl_keyboard@\d+\.enter\(\d+, )" + flaeche + ",")),
                 "no wl_keyboard.enter for the box");
        QCOMPARE(Bericht("box_zu"), QString("ja"));
    }

    // Once the box is gone, the compositor hands the keyboard straight back
    // to the main window: the keys typed as soon as Weston has handled the
    // box's closing (Tab, then "k") arrive there, after a wl_keyboard.enter on
    // the main window, and land in the surname box.
    void tastaturGleichZurueck() {
        qInfo("main window active again %s ms after the box closed", qPrintable(Bericht("hauptfenster_wieder_aktiv_ms")));
        const TProtokoll p(protokoll_);
        const QString box = p.Flaeche("kartei"), haupt = p.Flaeche("Form1");
        QVERIFY(!box.isEmpty() && !haupt.isEmpty());
        static const QRegularExpression eintritt(R"(^\[\s*[\d.]+\] wl_keyboard@\d+\.enter\(\d+, (\S+), )");
        static const QRegularExpression tab(QStringLiteral(R"(^\[\s*[\d.]+\] wl_keyboard@\d+\.key\(\d+, \d+, %1, 1\))").arg(KEY_TAB));
        bool weg = false, tabAngekommen = false;
        QString fokus;
        for (const QString& z : p.zeilen) {
            if (z.contains("-> " + box + ".destroy()")) weg = true;
            if (!weg) continue;
            if (auto m = eintritt.match(z); m.hasMatch()) fokus = m.captured(1);
            if (tab.match(z).hasMatch()) {
                tabAngekommen = true;
                break;
            }
        }
        QVERIFY2(weg, "the box's surface was never destroyed");
        QVERIFY2(tabAngekommen, "the Tab typed after the box closed never reached the program");
        QCOMPARE(fokus, haupt);
        QCOMPARE(Bericht("name"), QString("k"));
        QCOMPARE(Bericht("fokus"), QString("Edit1"));
    }

    static QString Datei(const QString& pfad) {
        QFile f(pfad);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

public:
    ~WaylandTest() override { WestonBeenden(); }

private slots:
    void initTestCase() {
        QVERIFY(laufzeit_.isValid());
        const QString sockel = "kartei-wayland";
        weston_ = std::make_unique<QProcess>();
        weston_->setProcessChannelMode(QProcess::MergedChannels);
        auto env = QProcessEnvironment::systemEnvironment();
        for (const char* weg : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "WAYLAND_DEBUG"}) env.remove(weg);
        env.insert("XDG_RUNTIME_DIR", laufzeit_.path());
        weston_->setProcessEnvironment(env);
        weston_->setWorkingDirectory(laufzeit_.path());
        // --use-pixman: without a renderer there is nothing to take a
        // screenshot of. --debug lets this test's own helpers take
        // screenshots and read the scene graph; --no-config keeps out any
        // weston.ini of the machine.
        weston_->start(KARTEI_WESTON, {"--backend=headless-backend.so", "--use-pixman", "--socket=" + sockel, "--width=1024",
                                       "--height=768", "--idle-time=0", "--no-config", "--debug",
                                       "--modules=" KARTEI_TASTATUR, "--log=" + laufzeit_.filePath("weston.log")});
        QVERIFY2(weston_->waitForStarted(10000), qPrintable("weston does not start: " + weston_->errorString()));
        const bool bereit = QTest::qWaitFor(
            [&] {
                return weston_->state() != QProcess::Running ||
                       (QFile::exists(laufzeit_.filePath(sockel)) &&
                        Datei(laufzeit_.filePath("weston.log")).contains("tastatur: seat with keyboard"));
            },
            20000);
        westonLog_ = Datei(laufzeit_.filePath("weston.log"));
        QVERIFY2(bereit && weston_->state() == QProcess::Running,
                 qPrintable("Weston did not come up:\n" + westonLog_ + weston_->readAll()));

        // The client: this program again, as "kartei", so that the box has the
        // title a user sees.
        const QString kunde = laufzeit_.filePath("kartei");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), kunde));
        QProcess p;
        env.insert("WAYLAND_DISPLAY", sockel);
        env.insert("QT_QPA_PLATFORM", "wayland");
        env.insert("WAYLAND_DEBUG", "client");
        env.insert("XDG_PICTURES_DIR", laufzeit_.path());
        env.insert("LC_ALL", "C.UTF-8");
        // Under AddressSanitizer: Qt's Wayland plugin leaves its globals (the
        // registry's objects, the keymap) to the end of the process, which
        // the leak check would report. Memory errors are still caught.
        if (env.contains("ASAN_OPTIONS")) env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(laufzeit_.path());
        p.start(kunde, {"--kunde"});
        const bool fertig = p.waitForFinished(120000);
        if (!fertig) p.kill();
        protokoll_ = QString::fromUtf8(p.readAllStandardError());
        const QString ausgabe = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString& zeile : ausgabe.split('\n')) {
            const auto gleich = zeile.indexOf('=');
            if (gleich > 0) bericht_[zeile.left(gleich)] = zeile.mid(gleich + 1);
        }
        QFile::remove(QDir(KARTEI_TEST_AUSGABE).filePath("wayland-fehlerbox.png"));
        QFile::copy(Bericht("bildschirm"), QDir(KARTEI_TEST_AUSGABE).filePath("wayland-fehlerbox.png"));
        QFile::remove(QDir(KARTEI_TEST_AUSGABE).filePath("wayland-protokoll.txt"));
        {
            QFile log(QDir(KARTEI_TEST_AUSGABE).filePath("wayland-protokoll.txt"));
            if (log.open(QIODevice::WriteOnly)) log.write(protokoll_.toUtf8());
        }
        {
            QFile log(QDir(KARTEI_TEST_AUSGABE).filePath("wayland-bericht.txt"));
            if (log.open(QIODevice::WriteOnly)) log.write(ausgabe.toUtf8());
        }
        QVERIFY2(fertig && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 qPrintable("the client failed:\n" + protokoll_.right(3000)));
        QCOMPARE(Bericht("ende"), QString("ja"));
        QCOMPARE(Bericht("hauptfenster_aktiv"), QString("ja"));
        QCOMPARE(Bericht("alter"), QString("x"));
    }

    void cleanupTestCase() { WestonBeenden(); }

    void benutzer_data() {
        QTest::addColumn<int>("fall");
        for (int i = 0; i < int(Faelle().size()); ++i) QTest::newRow(Faelle()[i].name) << i;
    }
    void benutzer() {
        QFETCH(int, fall);
        (this->*Faelle()[fall].pruefung)();
    }

private:
    struct TFall {
        const char* name;
        void (WaylandTest::*pruefung)();
    };
    static const std::vector<TFall>& Faelle() {
        static const std::vector<TFall> faelle = {
            {"titelleiste_mit_titel", &WaylandTest::titelleiste},
            {"kind_des_hauptfensters", &WaylandTest::kindDesHauptfensters},
            {"ueber_dem_hauptfenster", &WaylandTest::ueberDemHauptfenster},
            {"box_hat_die_tastatur", &WaylandTest::boxHatDieTastatur},
            {"tastatur_gleich_zurueck", &WaylandTest::tastaturGleichZurueck},
        };
        return faelle;
    }
};

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--kunde") == 0) return Kunde(argc, argv);
    QGuiApplication app(argc, argv);
    WaylandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_wayland.moc"
