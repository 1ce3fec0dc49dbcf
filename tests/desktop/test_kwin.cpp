// The program on KWin (Wayland), as a user of KDE Plasma meets it.
//
// Runs inside `sitzung.sh --kwin`: KWin 5.27 on a virtual screen, with a
// private session bus. The test starts the real executable on Qt's Wayland
// plugin and drives it only from outside, as a user would: pointer and keys
// through KWin's fake-input protocol (kwin_eingabe). What it checks it reads
// from KWin: the windows KWin manages, through a KWin script that reports
// over D-Bus, and the pixels KWin shows, through KWin's screenshot interface.
// The program's Wayland protocol is logged (WAYLAND_DEBUG) for the failure
// message.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <cerrno>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "tests/hilfe/Warten.h"

namespace {

const QString kDienst = QStringLiteral("de.kartei.KWinTest");

// A window as KWin manages it.
struct TFenster {
    QString titel, appId, elternTitel;
    QRect rahmen;  // with the title bar
    QRect inhalt;  // the program's surface
    bool aktiv = false, minimiert = false, maximierbar = false, minimierbar = false, groesseAenderbar = false;
};

QRect Rechteck(const QJsonArray& a) { return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()); }

// Receives what KWin's scripts report: answers to questions, and events.
class TEmpfang : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "de.kartei.KWinTest")

public:
    QMap<QString, QString> antworten;
    QStringList ereignisse;  // "minimiert kartei", "zurueck kartei", ...

public slots:
    Q_SCRIPTABLE void Melden(const QString& kennung, const QString& text) { antworten[kennung] = text; }
    Q_SCRIPTABLE void Ereignis(const QString& was, const QString& titel) { ereignisse << was + ' ' + titel; }
};

// Reports every window minimized or brought back, for the whole session.
const char* kBeobachter = R"(
workspace.clientMinimized.connect(function(c) {
    callDBus("de.kartei.KWinTest", "/", "de.kartei.KWinTest", "Ereignis", "minimiert", c.caption);
});
workspace.clientUnminimized.connect(function(c) {
    callDBus("de.kartei.KWinTest", "/", "de.kartei.KWinTest", "Ereignis", "zurueck", c.caption);
});
)";

// The windows, once, as JSON, under the given key.
const char* kFensterliste = R"(
var liste = workspace.clientList(), fenster = [];
for (var i = 0; i < liste.length; ++i) {
    var c = liste[i], r = c.frameGeometry, b = c.bufferGeometry;
    fenster.push({titel: c.caption, appId: c.desktopFileName,
                  eltern: c.transientFor ? c.transientFor.caption : "",
                  rahmen: [r.x, r.y, r.width, r.height], inhalt: [b.x, b.y, b.width, b.height],
                  aktiv: c.active, minimiert: c.minimized, maximierbar: c.maximizable,
                  minimierbar: c.minimizable, groesse: c.resizeable});
}
callDBus("de.kartei.KWinTest", "/", "de.kartei.KWinTest", "Melden", "%1", JSON.stringify(fenster));
)";

}  // namespace

class KWinTest : public QObject {
    Q_OBJECT

    QTemporaryDir ordner_;
    TEmpfang empfang_;
    std::unique_ptr<QProcess> programm_;
    std::unique_ptr<QProcess> eingabe_;
    int skripte_ = 0;
    QImage vorher_;  // the main window before the box opened

    QDBusInterface Skripting() const {
        return QDBusInterface("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting");
    }

    // Runs a script in KWin; returns its name (for unloadScript).
    QString Skript(const QString& text) {
        const QString name = QStringLiteral("kartei-test-%1").arg(++skripte_);
        const QString pfad = ordner_.filePath(name + ".js");
        QFile datei(pfad);
        if (!datei.open(QIODevice::WriteOnly) || datei.write(text.toUtf8()) < 0) return {};
        datei.close();
        QDBusReply<int> id = Skripting().call("loadScript", pfad, name);
        if (!id.isValid() || id.value() < 0) return {};
        Skripting().call("start");
        return name;
    }

    // The program's windows as KWin has them now; empty when KWin did not answer.
    QList<TFenster> Fensterliste() {
        const QString kennung = QString::number(skripte_ + 1);
        const QString name = Skript(QString::fromLatin1(kFensterliste).arg(kennung));
        if (name.isEmpty()) return {};
        (void)Warten(10, "KWin meldet die Fenster", [&] { return empfang_.antworten.contains(kennung); });
        Skripting().call("unloadScript", name);
        QList<TFenster> liste;
        for (const QJsonValue& w : QJsonDocument::fromJson(empfang_.antworten.take(kennung).toUtf8()).array()) {
            const QJsonObject o = w.toObject();
            if (o["appId"].toString() != "de.kartei.Kartei") continue;
            TFenster f;
            f.titel = o["titel"].toString();
            f.appId = o["appId"].toString();
            f.elternTitel = o["eltern"].toString();
            f.rahmen = Rechteck(o["rahmen"].toArray());
            f.inhalt = Rechteck(o["inhalt"].toArray());
            f.aktiv = o["aktiv"].toBool();
            f.minimiert = o["minimiert"].toBool();
            f.maximierbar = o["maximierbar"].toBool();
            f.minimierbar = o["minimierbar"].toBool();
            f.groesseAenderbar = o["groesse"].toBool();
            liste << f;
        }
        return liste;
    }

    std::optional<TFenster> Fenster(const QString& titel) {
        for (const TFenster& f : Fensterliste())
            if (f.titel == titel) return f;
        return std::nullopt;
    }

    bool Aktiv(const QString& titel) {
        const auto f = Fenster(titel);
        return f && f->aktiv && !f->minimiert;
    }

    // What KWin shows in a rectangle of the screen. KWin answers with the
    // picture's size and format, then writes its pixels into the pipe.
    QImage Bild(const QRect& r) {
        int rohr[2];
        if (::pipe2(rohr, O_CLOEXEC) != 0) return {};
        ::fcntl(rohr[0], F_SETFL, O_NONBLOCK);  // the reading end only: KWin writes blocking
        QDBusInterface foto("org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2");
        QDBusMessage antwort;
        {
            const QDBusUnixFileDescriptor schreibende(rohr[1]);  // a copy goes to KWin
            ::close(rohr[1]);
            antwort = foto.call("CaptureArea", r.x(), r.y(), uint(r.width()), uint(r.height()), QVariantMap(),
                                QVariant::fromValue(schreibende));
        }
        const QDBusReply<QVariantMap> ergebnis(antwort);
        if (!ergebnis.isValid()) {
            ::close(rohr[0]);
            qWarning("Bildschirmfoto: %s", qPrintable(ergebnis.error().message()));
            return {};
        }
        const QVariantMap m = ergebnis.value();
        const int breite = m["width"].toInt(), hoehe = m["height"].toInt(), zeile = m["stride"].toInt();
        QByteArray daten(qsizetype(zeile) * hoehe, Qt::Uninitialized);
        qsizetype gelesen = 0;
        (void)Warten(10, "KWin schreibt das Bildschirmfoto", [&] {
            while (gelesen < daten.size()) {
                const ssize_t n = ::read(rohr[0], daten.data() + gelesen, size_t(daten.size() - gelesen));
                if (n > 0)
                    gelesen += n;
                else
                    return n == 0 || errno != EAGAIN;  // end or failure: nothing more comes
            }
            return true;
        });
        ::close(rohr[0]);
        if (gelesen != daten.size()) return {};
        return QImage(reinterpret_cast<const uchar*>(daten.constData()), breite, hoehe, zeile,
                      QImage::Format(m["format"].toInt()))
            .copy();
    }

    // Pointer and keys, through KWin, as a user's: one kwin_eingabe for the
    // whole test, which answers each line once KWin has handled it.
    bool Antwort(const QByteArray& erwartet) {
        const TGewartet da = Warten(10, "kwin_eingabe antwortet", [&] {
            return eingabe_->canReadLine() || eingabe_->state() != QProcess::Running;
        });
        const QByteArray zeile = eingabe_->readLine().trimmed();
        if (!da || zeile != erwartet) {
            qWarning("kwin_eingabe: %s %s", zeile.constData(), eingabe_->readAllStandardError().constData());
            return false;
        }
        return true;
    }
    bool Eingabe(const QStringList& befehle) {
        eingabe_->write(befehle.join(' ').toUtf8() + '\n');
        return Antwort("ok");
    }
    bool Klick(QPoint p) { return Eingabe({"zeiger", QString::number(p.x()), QString::number(p.y()), "klick"}); }
    bool Taste(int code) { return Eingabe({"taste", QString::number(code)}); }

    // Starts the program; its main window comes up active.
    void ProgrammStarten() {
        programm_ = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "wayland");
        env.insert("WAYLAND_DEBUG", "client");
        programm_->setProcessEnvironment(env);
        programm_->setStandardErrorFile(Protokolldatei());
        programm_->start(KARTEI_PROGRAMM, QStringList());
        QVERIFY2(programm_->waitForStarted(10000), qPrintable("Kartei startet nicht: " + programm_->errorString()));
        WARTEN(20, "das Hauptfenster ist aktiv", [&] { return Aktiv("Form1"); });
    }

    void ProgrammBeenden() {
        if (!programm_) return;
        programm_->terminate();
        if (!programm_->waitForFinished(10000)) programm_->kill();
        programm_->waitForFinished(5000);
        programm_.reset();
    }

    // A point on the main window, in screen pixels, from a point in its
    // client area (the stored layout's coordinates).
    QPoint ImHauptfenster(QPoint imFenster) {
        const auto f = Fenster("Form1");
        if (!f) return {-1, -1};
        // Where KWin draws no title bar, Qt's own is part of the surface,
        // 30 pixels high with a border of 3.
        const QPoint rand = f->rahmen == f->inhalt ? QPoint(3, 30) : QPoint(0, 0);
        return f->inhalt.topLeft() + rand + imFenster;
    }

    // "x" into the age box, then "Eintragen" clicked: the error box opens
    // and takes the keyboard.
    // After a minimize: the box is back, active, where it was.
    void BoxWiederDa(const QRect& rahmen) {
        const TGewartet zurueck = Warten(5, "die minimierte Box ist wieder da und aktiv", [&] { return Aktiv("kartei"); });
        const QString bericht = zurueck.meldung + "\nKWin: " + empfang_.ereignisse.join(", ") +
                                "\nProtokoll des Programms (Ende):\n" + ProtokollEnde();
        QVERIFY2(zurueck, qPrintable(bericht));
        const auto wieder = Fenster("kartei");
        QVERIFY(wieder);
        QCOMPARE(wieder->rahmen, rahmen);
    }

    void BoxOeffnen() {
        QVERIFY(Klick(ImHauptfenster({112, 186})));  // Alter
        QVERIFY(Taste(KEY_X));
        QVERIFY(Klick(ImHauptfenster({64, 48})));  // Eintragen
        const TGewartet offen = Warten(10, "die Fehlerbox ist offen und aktiv", [&] { return Aktiv("kartei"); });
        QVERIFY2(offen, qPrintable(offen.meldung + "\nKWin zeigt: " + Beschreibung()));
    }

    QString Beschreibung() {
        QStringList teile;
        for (const TFenster& f : Fensterliste())
            teile << QStringLiteral("\"%1\" %2%3%4").arg(f.titel, QDebug::toString(f.rahmen), f.aktiv ? " aktiv" : "",
                                                     f.minimiert ? " minimiert" : "");
        return teile.join(", ");
    }

    // The box closes with the key, wherever the last click was.
    void SchliesstMit(int taste, const char* welche) {
        QVERIFY(Taste(taste));
        const TGewartet zu = Warten(5, QStringLiteral("die Fehlerbox schließt sich nach %1").arg(welche),
                                    [&] { return !Fenster("kartei"); });
        QVERIFY2(zu, qPrintable(zu.meldung + "\nProtokoll des Programms (Ende):\n" + ProtokollEnde()));
        WARTEN(5, "das Hauptfenster ist wieder aktiv", [&] { return Aktiv("Form1"); });
    }

    // The program's Wayland protocol, kept in the build folder.
    static QString Protokolldatei() { return QDir(KARTEI_TEST_AUSGABE).filePath("kwin-protokoll.txt"); }

    // The last lines the program wrote.
    static QString Protokollschluss() {
        QFile f(Protokolldatei());
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QList<QByteArray> zeilen = f.readAll().split('\n');
        return QString::fromUtf8(zeilen.mid(qMax(0, int(zeilen.size()) - 30)).join('\n'));
    }

    QString ProtokollEnde() const {
        QFile f(Protokolldatei());
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList zeilen;
        for (const QByteArray& z : f.readAll().split('\n'))
            if (z.contains("activation") || z.contains("wl_keyboard@") || z.contains(".set_m")) zeilen << z;
        return zeilen.mid(qMax(0, int(zeilen.size()) - 40)).join('\n');
    }

    // A point of the main window that the box does not cover.
    QPoint FreiImHauptfenster() {
        const auto haupt = Fenster("Form1");
        const auto box = Fenster("kartei");
        if (!haupt || !box) return {-1, -1};
        const QPoint p = haupt->inhalt.bottomLeft() + QPoint(8, -8);
        return box->rahmen.contains(p) ? QPoint(-1, -1) : p;
    }

private slots:
    void initTestCase() {
        QVERIFY(ordner_.isValid());
        QFile::remove(Protokolldatei());
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("KARTEI_KWIN_EINGABE"),
                 "nicht unter sitzung.sh --kwin gestartet");
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "kein Sitzungsbus");
        QVERIFY2(bus.registerService(kDienst), "der Dienst de.kartei.KWinTest ist nicht zu haben");
        QVERIFY(bus.registerObject("/", &empfang_, QDBusConnection::ExportScriptableSlots));
        QVERIFY2(!Skript(QString::fromLatin1(kBeobachter)).isEmpty(), "KWin lädt kein Skript");
        // Before the program: so its seat has pointer and keyboard from the start.
        eingabe_ = std::make_unique<QProcess>();
        eingabe_->start(qEnvironmentVariable("KARTEI_KWIN_EINGABE"), QStringList());
        QVERIFY2(eingabe_->waitForStarted(10000) && Antwort("bereit"), "kwin_eingabe meldet sich nicht bei KWin an");
        ProgrammStarten();
    }

    // The program ran through the case (under AddressSanitizer, a fault ends
    // it with its report in the protocol).
    void cleanup() {
        if (programm_ && programm_->state() != QProcess::Running) {
            const QString ende = "Kartei hat sich während des Falls beendet (Status " +
                                 QString::number(programm_->exitCode()) + "):\n" + Protokollschluss();
            programm_.reset();
            QFAIL(qPrintable(ende));
        }
    }

    // Each case begins with the main window alone and active: after a case
    // that failed with the box open, the program starts afresh.
    void init() {
        if (!programm_ || Fenster("kartei")) {
            ProgrammBeenden();
            ProgrammStarten();
        }
    }

    void cleanupTestCase() {
        ProgrammBeenden();
        if (eingabe_) {
            eingabe_->closeWriteChannel();
            if (!eingabe_->waitForFinished(5000)) eingabe_->kill();
        }
    }

    // KWin knows the program by its app id, the name of its desktop entry,
    // and shows the window's title.
    void hauptfenster() {
        const auto f = Fenster("Form1");
        QVERIFY2(f, "KWin zeigt kein Fenster \"Form1\"");
        QCOMPARE(f->appId, QString("de.kartei.Kartei"));
        QCOMPARE(f->elternTitel, QString());
        QVERIFY2(f->rahmen.top() < f->inhalt.top(), "das Hauptfenster hat keine Titelleiste");
        vorher_ = Bild(f->rahmen);
        QVERIFY2(!vorher_.isNull(), "KWin liefert kein Bildschirmfoto");
    }

    // The box opens over its window, as a dialog of fixed size: KWin offers
    // neither maximize nor a resize for it, and its title bar has no
    // maximize button. On screen the box covers its window.
    void boxUeberDemFenster() {
        BoxOeffnen();
        if (QTest::currentTestFailed()) return;
        const auto box = Fenster("kartei");
        const auto haupt = Fenster("Form1");
        QVERIFY(box && haupt);
        QCOMPARE(box->appId, QString("de.kartei.Kartei"));
        QCOMPARE(box->elternTitel, QString("Form1"));
        const QString lage = "die Box liegt nicht über ihrem Fenster: " + QDebug::toString(box->rahmen) + " in " +
                             QDebug::toString(haupt->rahmen);
        QVERIFY2(haupt->rahmen.contains(box->rahmen), qPrintable(lage));
        QVERIFY2(!box->maximierbar, "KWin bietet an, die Box zu maximieren");
        QVERIFY2(!box->groesseAenderbar, "KWin lässt die Größe der Box ändern");
        QVERIFY2(!haupt->aktiv, "das blockierte Fenster ist aktiv");

        const QImage bild = Bild(haupt->rahmen);
        QVERIFY2(!bild.isNull() && bild.size() == vorher_.size(), "kein Bildschirmfoto des Fensters mit der Box");
        bild.save(QDir(KARTEI_TEST_AUSGABE).filePath("kwin-fehlerbox.png"));
        // Where the box lies, the picture is no longer the main window's.
        const QRect flaeche = box->rahmen.translated(-haupt->rahmen.topLeft());
        int anders = 0;
        for (int y = flaeche.top(); y <= flaeche.bottom(); ++y)
            for (int x = flaeche.left(); x <= flaeche.right(); ++x)
                if (bild.pixel(x, y) != vorher_.pixel(x, y)) ++anders;
        QVERIFY2(anders > flaeche.width() * flaeche.height() / 2,
                 qPrintable(QStringLiteral("die Box ist nicht zu sehen: %1 von %2 Pixeln anders")
                                .arg(anders)
                                .arg(flaeche.width() * flaeche.height())));
        SchliesstMit(KEY_ENTER, "Return");
    }

    // A click on the blocked window leaves the keyboard with the box: Return
    // closes it at once, and the main window has the keyboard again.
    void tastaturNachKlick() {
        BoxOeffnen();
        if (QTest::currentTestFailed()) return;
        const QPoint frei = FreiImHauptfenster();
        QVERIFY2(frei.x() >= 0, "kein freier Punkt im Hauptfenster neben der Box");
        QVERIFY(Klick(frei));
        // KWin activates the clicked window first; the box must win.
        (void)Warten(5, "die Box ist nach dem Klick wieder aktiv", [&] { return Aktiv("kartei"); });
        SchliesstMit(KEY_ENTER, "Return nach einem Klick aufs Hauptfenster");
    }

    // Minimized with its title bar's button, the box does not stay away: the
    // blocked window, activated, brings it back with the keyboard, and
    // Escape closes it.
    void minimiertKommtZurueck() {
        BoxOeffnen();
        if (QTest::currentTestFailed()) return;
        const auto box = Fenster("kartei");
        QVERIFY(box && box->minimierbar);
        empfang_.ereignisse.clear();
        // The title bar's buttons, right to left: close, minimize (no
        // maximize for the box).
        const QPoint minimieren(box->rahmen.right() - 48, box->rahmen.top() + (box->inhalt.top() - box->rahmen.top()) / 2);
        QVERIFY(Klick(minimieren));
        WARTEN(5, "KWin minimiert die Box", [&] { return empfang_.ereignisse.contains("minimiert kartei"); });
        // Still blocked: a click on the main window.
        if (!Aktiv("kartei")) {
            const auto haupt = Fenster("Form1");
            QVERIFY(haupt);
            QVERIFY(Klick(haupt->inhalt.bottomLeft() + QPoint(8, -8)));
        }
        BoxWiederDa(box->rahmen);
        if (QTest::currentTestFailed()) return;
        SchliesstMit(KEY_ESC, "Escape, als die Box wieder da war");
    }

    // Where Qt draws the title bar itself (as on GNOME; here KWin without a
    // decoration, KARTEI_KWIN_DEKORATION=keine, a CTest entry of its own), it
    // has minimize and maximize buttons whatever the box's size hints.
    // Neither takes the box away from its place over its window.
    void qtTitelleiste() {
        const auto haupt = Fenster("Form1");
        QVERIFY(haupt);
        QVERIFY2(haupt->rahmen == haupt->inhalt, "KWin zeichnet die Titelleiste noch selbst");
        BoxOeffnen();
        if (QTest::currentTestFailed()) return;
        const auto box = Fenster("kartei");
        QVERIFY(box);
        // Qt's title bar (its bradient decoration, 30 pixels high): from the
        // right, close, maximize and minimize, 18 pixels wide, 5 apart, the
        // last 8 from the edge.
        const QRect maximieren(box->rahmen.right() - 48, box->rahmen.top() + 6, 18, 18);
        const QRect minimieren(box->rahmen.right() - 71, box->rahmen.top() + 6, 18, 18);
        const QImage knopfVorher = Bild(maximieren);
        QVERIFY2(!knopfVorher.isNull(), "kein Bildschirmfoto der Titelleiste");
        Bild(haupt->rahmen).save(QDir(KARTEI_TEST_AUSGABE).filePath("kwin-fehlerbox-qt.png"));
        empfang_.ereignisse.clear();

        QVERIFY(Klick(maximieren.center()));
        QVERIFY(Klick(minimieren.center()));
        WARTEN(5, "KWin minimiert die Box", [&] { return empfang_.ereignisse.contains("minimiert kartei"); });
        BoxWiederDa(box->rahmen);
        if (QTest::currentTestFailed()) return;
        // The maximize button shows the box as it is: not maximized.
        const QImage knopfDanach = Bild(maximieren);
        knopfDanach.save(QDir(KARTEI_TEST_AUSGABE).filePath("kwin-qt-knopf.png"));
        QVERIFY2(knopfDanach == knopfVorher, "der Maximieren-Knopf zeigt die Box als maximiert");
        SchliesstMit(KEY_ENTER, "Return, als die Box wieder da war");
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    KWinTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_kwin.moc"
