// The window and its error box on a real Wayland compositor.
//
// sitzung.sh --weston starts a headless Weston in a private runtime
// directory, with one keyboard seat (tastatur.so: Weston moves the keyboard
// focus as on a desktop, and keys typed through it go to whichever window
// Weston gave the focus). The test runs a copy of itself named "kartei" as Weston's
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
#include <QFileInfo>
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

#include <qpa/qplatformnativeinterface.h>
#include <wayland-client-core.h>

#include "Oberflaeche.h"
#include "platform/Anwendung.h"
#include "tests/hilfe/Warten.h"
#include "ui/Unit1.h"

namespace {

const QString kForm1 = QString::fromUtf8(Oberflaeche::kFensterTitel);
const QString kBox = QString::fromUtf8(Oberflaeche::kBoxTitel);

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

// "ja", or what did not come in time.
QString JaOder(const TGewartet& w) { return w ? QStringLiteral("ja") : w.meldung; }

// The screen as the user sees it with the box on it: once Weston shows the
// box, screenshots until two in a row are equal, for Weston fades new windows
// in. The file, or an empty string and in *fehler what did not come.
QString Bildschirmfoto(const QString& ordner, QString* fehler) {
    TGewartet w = Warten(10, "Weston zeigt die Box", [] {
        return Helfer("weston-debug", {"scene-graph"}).contains("top-level window '" + kBox.toUtf8() + "'");
    });
    QImage vorher;
    QString datei;
    int nummer = 0;
    if (w)
        w = Warten(10, "zwei gleiche Bildschirmfotos nacheinander", [&] {
            QDir d(ordner);
            for (const QString& alt : d.entryList({"wayland-screenshot-*.png"})) d.remove(alt);
            Helfer("weston-screenshooter", {});
            const QStringList neu = d.entryList({"wayland-screenshot-*.png"});
            if (neu.isEmpty()) return false;
            datei = d.filePath("box" + QString::number(nummer++) + ".png");
            d.rename(neu.first(), datei);
            const QImage bild(datei);
            const bool gleich = !vorher.isNull() && bild == vorher;
            vorher = bild;
            return gleich;
        });
    if (w) return datei;
    *fehler = w.meldung;
    return {};
}

// Sends what Qt has queued for the compositor now, rather than when its
// event loop next waits.
void AnDenCompositor() {
    auto* anzeige = static_cast<wl_display*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
    if (anzeige != nullptr) wl_display_flush(anzeige);
}

void MitDerBox(const QString& ordner) {
    TFehlerBox* box = nullptr;
    const TGewartet offen = Warten(10, "die Fehlerbox geht auf", [&] {
        return (box = qobject_cast<TFehlerBox*>(QApplication::activeModalWidget())) != nullptr;
    });
    if (!offen) {
        Melden("box", offen.meldung);
        return;
    }
    QWindow* fenster = box->windowHandle();
    Melden("box_hat_tastatur", JaOder(Warten(10, "die Box bekommt die Tastatur", [&] {
               return QGuiApplication::focusWindow() == fenster;
           })));
    QString fehler;
    const QString bildschirm = Bildschirmfoto(ordner, &fehler);
    Melden("bildschirm", bildschirm);
    Melden("bildschirm_fehler", fehler);
    Melden("box_titel", box->windowTitle());
    Melden("box_rand_oben", QString::number(fenster->frameMargins().top()));
    Melden("box_rand_links", QString::number(fenster->frameMargins().left()));
    Melden("box_rand_rechts", QString::number(fenster->frameMargins().right()));
    QFont schrift = QGuiApplication::font();
    schrift.setPixelSize(14);  // the title bar's
    Melden("titel_breite", QString::number(QFontMetrics(schrift).horizontalAdvance(box->windowTitle())));
    QFile szene(QDir(ordner).filePath("szene.txt"));
    if (szene.open(QIODevice::WriteOnly)) szene.write(Helfer("weston-debug", {"scene-graph"}));
    Melden("szene", szene.fileName());

    // Return closes the box; a key typed as soon as Weston knows it is gone
    // must reach the main window: Tab to the surname box, then "k".
    Taste(KEY_ENTER);
    const TGewartet zu = Warten(10, "Return schließt die Box", [&] { return !box->isVisible(); });
    Melden("box_zu", JaOder(zu));
    if (!zu) return;
    QElapsedTimer seitDemSchliessen;
    seitDemSchliessen.start();
    // Once Qt has sent the closing to Weston, another client's round trip
    // returns only after Weston has handled it.
    AnDenCompositor();
    Helfer("weston-debug", {"-l"});
    Taste(KEY_TAB);
    Taste(KEY_K);
    const bool aktiv = Warten(10, "das Hauptfenster wird wieder aktiv", [] {
        return QGuiApplication::focusWindow() == Form1->windowHandle();
    }).erfuellt;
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
    const TGewartet aktiv = Warten(10, "das Hauptfenster wird aktiv", [] {
        return QGuiApplication::focusWindow() == Form1->windowHandle();
    });
    Melden("hauptfenster_aktiv", JaOder(aktiv));
    if (aktiv) {
        // The keyboard works: "x" typed into the age box (no pointer on this
        // seat, so the focus is put there directly).
        Form1->Edit3->setFocus();
        Taste(KEY_X);
        (void)Warten(10, "das x kommt im Alter an", [] { return Form1->Edit3->text() == "x"; });
        Melden("alter", Form1->Edit3->text());
        // Space on "Eintragen" files the card: "x" is no age, the box opens.
        Form1->Button1->setFocus();
        TBoxWaechter waechter(ordner);
        qApp->installEventFilter(&waechter);
        Taste(KEY_SPACE);
        (void)Warten(10, "das k kommt im Namen an", [] { return Form1->Edit1->text() == "k"; });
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

    QTemporaryDir ordner_;  // the client's copy, its screenshots and scene graph
    std::map<QString, QString> bericht_;
    QString protokoll_;

    QString Bericht(const QString& s) const {
        const auto it = bericht_.find(s);
        return it == bericht_.end() ? QString() : it->second;
    }

    static QString Datei(const QString& pfad) {
        QFile f(pfad);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    // The client runs once, through all steps; each test below looks at one
    // thing the user meets in what it reported, in its protocol, in Weston's
    // scene graph and in the screenshot.
    void initTestCase() {
        QVERIFY(ordner_.isValid());
        auto env = QProcessEnvironment::systemEnvironment();
        QVERIFY2(env.contains("WAYLAND_DISPLAY") && env.contains("XDG_RUNTIME_DIR"),
                 "keine Sitzung: der Test läuft unter sitzung.sh --weston");
        QVERIFY2(QFile::exists(env.value("XDG_RUNTIME_DIR") + "/kartei-tasten"),
                 "Weston hat keine Tastatur: KARTEI_WESTON_MODULE nennt tastatur.so nicht");

        // The client: this program again, as "kartei", so that the box has the
        // title a user sees.
        const QString kunde = ordner_.filePath("kartei");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), kunde));
        QProcess p;
        env.insert("QT_QPA_PLATFORM", "wayland");
        env.insert("WAYLAND_DEBUG", "client");
        env.insert("XDG_PICTURES_DIR", ordner_.path());
        env.insert("LC_ALL", "C.UTF-8");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(ordner_.path());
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
                 qPrintable("der Client scheitert:\n" + protokoll_.right(3000)));
        QCOMPARE(Bericht("ende"), QString("ja"));
        QCOMPARE(Bericht("hauptfenster_aktiv"), QString("ja"));
        QCOMPARE(Bericht("alter"), QString("x"));
        QVERIFY2(Bericht("box").isEmpty(), qPrintable(Bericht("box")));
    }

    // The box's title bar: in the screenshot, the band above its contents
    // carries the title, centred, in the title bar's text colour.
    void titelleiste_mit_titel() {
        QCOMPARE(Bericht("box_titel"), kBox);
        const int oben = Bericht("box_rand_oben").toInt();
        QVERIFY2(oben > 0, "die Box hat keine Titelleiste");
        TAnsicht box;
        for (const auto& ebene : Ebenen(Datei(Bericht("szene"))))
            for (const auto& a : ebene)
                if (a.titel == kBox) box = a;
        QVERIFY2(box.lage.isValid(), qPrintable("Weston zeigt kein Fenster mit dem Titel " + kBox));
        QVERIFY2(!Bericht("bildschirm").isEmpty(), qPrintable("kein Bildschirmfoto: " + Bericht("bildschirm_fehler")));
        const QImage bild(Bericht("bildschirm"));
        QVERIFY2(!bild.isNull(), "das Bildschirmfoto lässt sich nicht lesen");
        QImage band = bild.copy(box.lage.left() + Bericht("box_rand_links").toInt(), box.lage.top(),
                                box.lage.width() - Bericht("box_rand_links").toInt() - Bericht("box_rand_rechts").toInt(),
                                oben);
        band.save(ordner_.filePath("titelleiste.png"));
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
        QVERIFY2(rechts >= 0, "die Titelleiste zeigt keinen Text");
        const int breite = rechts - links + 1;
        QVERIFY2(qAbs((links + rechts) / 2 - mitte) <= 4,
                 qPrintable(QString("Titel nicht mittig: %1..%2 in %3").arg(links).arg(rechts).arg(band.width())));
        QVERIFY2(breite > titelBreite * 6 / 10 && breite < titelBreite * 14 / 10,
                 qPrintable(QString("Text %1 px breit, der Titel %2 px").arg(breite).arg(titelBreite)));
    }

    // The box is a transient child of the main window: its xdg_toplevel
    // names the main window's as parent.
    void kind_des_hauptfensters() {
        const TProtokoll p(protokoll_);
        const auto haupt = p.toplevelMitTitel.find(kForm1);
        const auto box = p.toplevelMitTitel.find(kBox);
        QVERIFY2(haupt != p.toplevelMitTitel.end() && box != p.toplevelMitTitel.end(), "kein set_title für die Fenster");
        const QString elternteil = box->second + ".set_parent(" + haupt->second + ")";
        QVERIFY2(protokoll_.contains("-> " + elternteil), qPrintable("es fehlt " + elternteil));
    }

    // Weston stacks the box above the main window.
    void ueber_dem_hauptfenster() {
        for (const auto& ebene : Ebenen(Datei(Bericht("szene")))) {
            int box = -1, haupt = -1;
            for (int i = 0; i < int(ebene.size()); ++i) {
                if (ebene[i].titel == kBox) box = i;
                if (ebene[i].titel == kForm1) haupt = i;
            }
            if (box < 0 && haupt < 0) continue;
            QVERIFY2(box >= 0 && haupt >= 0, "Box und Hauptfenster liegen nicht in einer Ebene");
            QVERIFY2(box < haupt, "die Box liegt unter dem Hauptfenster");
            // Where it lies is Weston's choice: xdg-shell has no position for
            // a toplevel, and Weston 10 puts each new one at a random place.
            const QRect b = ebene[box].lage, h = ebene[haupt].lage;
            qInfo("Weston legt die Box nach %d,%d %dx%d, das Hauptfenster nach %d,%d %dx%d", b.x(), b.y(), b.width(),
                  b.height(), h.x(), h.y(), h.width(), h.height());
            return;
        }
        QFAIL("Weston zeigt keines der beiden Fenster");
    }

    // While the box is open it has the keyboard: the compositor's Return
    // closed it.
    void box_hat_die_tastatur() {
        QCOMPARE(Bericht("box_hat_tastatur"), QString("ja"));
        const QString flaeche = TProtokoll(protokoll_).Flaeche(kBox);
        QVERIFY2(!flaeche.isEmpty(), "keine Fläche für die Box im Protokoll");
        QVERIFY2(protokoll_.contains(QRegularExpression(R"(wl_keyboard@\d+\.enter\(\d+, )" + flaeche + ",")),
                 "kein wl_keyboard.enter für die Box");
        QCOMPARE(Bericht("box_zu"), QString("ja"));
    }

    // Once the box is gone, the compositor hands the keyboard straight back
    // to the main window: the keys typed as soon as Weston has handled the
    // box's closing (Tab, then "k") arrive there, after a wl_keyboard.enter on
    // the main window, and land in the surname box.
    void tastatur_gleich_zurueck() {
        qInfo("das Hauptfenster ist %s ms nach dem Schließen der Box wieder aktiv",
              qPrintable(Bericht("hauptfenster_wieder_aktiv_ms")));
        const TProtokoll p(protokoll_);
        const QString box = p.Flaeche(kBox), haupt = p.Flaeche(kForm1);
        QVERIFY2(!box.isEmpty() && !haupt.isEmpty(), "keine Flächen für Box und Hauptfenster im Protokoll");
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
        QVERIFY2(weg, "die Fläche der Box wird nie zerstört");
        QVERIFY2(tabAngekommen, "das Tab nach dem Schließen der Box erreicht das Programm nie");
        QCOMPARE(fokus, haupt);
        QCOMPARE(Bericht("name"), QString("k"));
        QCOMPARE(Bericht("fokus"), QString("Edit1"));
    }

    // Docks match a window to its menu entry by its app id, the desktop
    // entry's name: every window of the program gives Weston that one.
    void app_id_wie_der_desktop_eintrag() {
        const QString soll = QFileInfo(QStringLiteral(KARTEI_DESKTOP_EINTRAG)).completeBaseName();
        QVERIFY2(QFile::exists(QStringLiteral(KARTEI_DESKTOP_EINTRAG)), KARTEI_DESKTOP_EINTRAG " fehlt");
        const TProtokoll p(protokoll_);
        static const QRegularExpression appId(R"x(-> (xdg_toplevel@\d+)\.set_app_id\("(.*)"\))x");
        std::map<QString, QString> ids;
        for (const QString& z : p.zeilen)
            if (auto m = appId.match(z); m.hasMatch()) ids[m.captured(1)] = m.captured(2);
        for (const QString& titel : {kForm1, kBox}) {
            const auto t = p.toplevelMitTitel.find(titel);
            QVERIFY2(t != p.toplevelMitTitel.end(), qPrintable("kein Fenster mit dem Titel " + titel));
            const auto id = ids.find(t->second);
            QVERIFY2(id != ids.end(), qPrintable(titel + " nennt Weston keine App-ID"));
            QVERIFY2(id->second == soll, qPrintable(titel + ": App-ID " + id->second + ", erwartet " + soll));
        }
    }
};

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--kunde") == 0) return Kunde(argc, argv);
    QGuiApplication app(argc, argv);
    WaylandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_wayland.moc"
