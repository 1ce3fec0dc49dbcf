// The program on a real X server with a real window manager, Xvfb and openbox,
// both started here: what the user meets at the keyboard while the error box
// is open, text pasted from another program, the icon and window class that
// window manager and docks read, and the labels as drawn on the screen. The
// program runs as installed (its own executable on xcb) and is driven with
// xdotool and xclip, looked at with xprop and ImageMagick's import.
#include <QDeadlineTimer>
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
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Places in the main window, from its stored layout.
const QPoint kName(112, 106);       // Edit1
const QPoint kVorname(112, 146);    // Edit2
const QPoint kAlter(112, 186);      // Edit3
const QPoint kEintragen(64, 48);    // Button1
const QPoint kAnzeigen(72, 252);    // Button2
const QPoint kListe(288, 160);      // Memo1
const QPoint kFreieStelle(10, 320); // the window's own background, never under the box

template <class F>
bool Warten(F bedingung, int ms = 10000) {
    const QDeadlineTimer frist(ms);
    while (!bedingung()) {
        if (frist.hasExpired()) return false;
        QThread::msleep(50);
    }
    return true;
}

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

    QTemporaryDir tmp_;
    QProcess xvfb_, openbox_;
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
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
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
        const QStringList boxen = KarteiFenster("kartei");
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

    // Types an age that is no number and presses Eintragen; the box appears
    // and has the keyboard.
    QString BoxOeffnen() {
        if (!Klick(fenster_, kAlter) || !Tool({"type", "--delay", "20", "x"}) || !Klick(fenster_, kEintragen)) return {};
        QString box;
        if (!Warten([&] { return !(box = Box()).isEmpty(); })) return {};
        if (!Warten([&] { return Aktiv() == box; })) return {};
        return box;
    }

private slots:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        umgebung_ = QProcessEnvironment::systemEnvironment();

        // Xvfb picks a free display itself and writes its number to the pipe
        // once it takes connections.
        int rohr[2];
        QVERIFY(::pipe(rohr) == 0);
        fcntl(rohr[0], F_SETFD, FD_CLOEXEC);
        MitDemTestBeenden(xvfb_);
        xvfb_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        xvfb_.start("Xvfb", {"-displayfd", QString::number(rohr[1]), "-screen", "0", "1024x768x24", "-nolisten",
                             "tcp", "-noreset"});
        const bool gestartet = xvfb_.waitForStarted(10000);
        ::close(rohr[1]);
        QByteArray nummer;
        if (gestartet) {
            pollfd p{rohr[0], POLLIN, 0};
            const QDeadlineTimer frist(20000);
            while (!nummer.contains('\n') && !frist.hasExpired() && ::poll(&p, 1, 100) >= 0) {
                if (!(p.revents & (POLLIN | POLLHUP))) continue;
                char c[16];
                const ssize_t n = ::read(rohr[0], c, sizeof c);
                if (n <= 0) break;
                nummer.append(c, n);
            }
        }
        ::close(rohr[0]);
        QVERIFY2(gestartet, qPrintable("Xvfb startet nicht: " + xvfb_.errorString()));
        QVERIFY2(nummer.trimmed().toInt() > 0 || nummer.trimmed() == "0", "Xvfb meldet keine Anzeige");
        const QString anzeige = ":" + QString::fromLatin1(nummer.trimmed());

        QDir(tmp_.path()).mkpath("laufzeit");
        QFile::setPermissions(tmp_.filePath("laufzeit"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(tmp_.path()).mkpath("konfiguration");
        umgebung_.insert("DISPLAY", anzeige);
        umgebung_.insert("XDG_RUNTIME_DIR", tmp_.filePath("laufzeit"));
        // The window manager's stock set-up, whatever the user's own is.
        umgebung_.insert("XDG_CONFIG_HOME", tmp_.filePath("konfiguration"));
        umgebung_.insert("QT_QPA_PLATFORM", "xcb");
        umgebung_.insert("LC_ALL", "C.UTF-8");
        umgebung_.remove("QT_SCALE_FACTOR");
        // A desktop session names its bus. Without an address, libdbus tries to
        // start one through dbus-launch for the display, and when that fails it
        // leaks its read buffer, which LeakSanitizer reports at the program's
        // end. This address names a bus that is not there: no screen reader.
        umgebung_.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tmp_.filePath("kein-bus"));
        // libxkbcommon-x11 hands strndup key names without a terminating NUL,
        // which AddressSanitizer's strict string checks take for an overflow.
        if (umgebung_.contains("ASAN_OPTIONS"))
            umgebung_.insert("ASAN_OPTIONS", umgebung_.value("ASAN_OPTIONS").replace("strict_string_checks=1",
                                                                                   "strict_string_checks=0"));

        MitDemTestBeenden(openbox_);
        openbox_.setProcessEnvironment(umgebung_);
        openbox_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        openbox_.start("openbox", {"--sm-disable"});
        QVERIFY2(openbox_.waitForStarted(10000), qPrintable("openbox startet nicht: " + openbox_.errorString()));
        QVERIFY2(Warten([&] {
                     return openbox_.state() == QProcess::Running &&
                            X("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
                 }),
                 "openbox verwaltet die Anzeige nicht");
    }

    void cleanupTestCase() {
        for (QProcess* p : {&openbox_, &xvfb_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
            p->waitForFinished(5000);
        }
    }

    // A fresh program for each test, its window on screen and active.
    void init() {
        QVERIFY(openbox_.state() == QProcess::Running);
        kartei_ = std::make_unique<QProcess>();
        MitDemTestBeenden(*kartei_);
        kartei_->setProcessEnvironment(umgebung_);
        kartei_->setProcessChannelMode(QProcess::ForwardedChannels);
        kartei_->start(KARTEI_PROGRAMM, {});
        QVERIFY2(kartei_->waitForStarted(10000), qPrintable(kartei_->errorString()));
        QStringList fenster;
        QVERIFY2(Warten([&] { return (fenster = KarteiFenster("Form1")).size() == 1; }), "kein Fenster Form1");
        fenster_ = fenster.front();
        QVERIFY2(Warten([&] { return Aktiv() == fenster_; }), "das Fenster wird nicht aktiv");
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
        QVERIFY2(!box.isEmpty(), "die Fehlerbox erscheint nicht mit der Tastatur");

        QVERIFY(Klick(fenster_, kFreieStelle));
        QVERIFY2(Warten([&] { return Aktiv() == box; }),
                 qPrintable("nach dem Klick aufs Fenster ist aktiv: " + Aktiv() + ", nicht die Box " + box));
        const QStringList stapel = Stapel();
        QVERIFY2(stapel.indexOf(box) > stapel.indexOf(fenster_), "die Box liegt nicht vor dem Fenster");

        for (qsizetype i = 0; i < tasten.size(); ++i) {
            QVERIFY(Tool({"key", tasten[i]}));
            if (i + 1 < tasten.size()) {
                QThread::msleep(300);
                QCOMPARE(Box(), box);
                QCOMPARE(Aktiv(), box);
            }
        }
        QVERIFY2(Warten([&] { return KarteiFenster("kartei").isEmpty(); }, 5000),
                 qPrintable(tasten.join(' ') + " schließt die Box nicht"));
        QCOMPARE(KarteiFenster("Form1"), QStringList{fenster_});
        QVERIFY2(Warten([&] { return Aktiv() == fenster_; }), "das Fenster bekommt die Tastatur nicht zurück");

        QVERIFY(Tool({"key", "space"}));
        QVERIFY2(Warten([&] { return !Box().isEmpty(); }, 5000),
                 "Leertaste drückt nicht Eintragen: die Tastatur ist nicht zurück auf dem Knopf");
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
        QVERIFY(InDieZwischenablage(zwischenablage));
        QVERIFY(Klick(fenster_, kName) && Tool({"type", "--delay", "20", "Zander"}));
        QVERIFY(Klick(fenster_, kVorname) && Tool({"key", "ctrl+v"}));
        QVERIFY(Klick(fenster_, kAlter) && Tool({"type", "--delay", "20", "7"}));
        QVERIFY(Klick(fenster_, kEintragen) && Klick(fenster_, kAnzeigen));
        QVERIFY(Klick(fenster_, kListe) && Tool({"key", "ctrl+a", "ctrl+c"}));
        const QString soll = QStringLiteral("Zander\nZeile1\n7\n***************\n");
        QString liste;
        Warten([&] { return (liste = X("xclip", {"-selection", "clipboard", "-out"})) == soll; }, 5000);
        QCOMPARE(liste, soll);
        QVERIFY2(Box().isEmpty(), "eine Fehlerbox ist offen");
    }

    // Closing the window through the window manager ends the program, with
    // exit status 0; the box, had it been open, would have gone with it.
    void schliessenBeendetDasProgramm() {
        QVERIFY(Tool({"key", "alt+F4"}));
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
        QVERIFY(!box.isEmpty());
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
            QVERIFY(gross);
        }
        const QString datei = QDir(KARTEI_TEST_AUSGABE).filePath("kartei-fehlerbox-x11.png");
        const QString neu = datei + "." + QString::number(QCoreApplication::applicationPid()) + ".png";
        QVERIFY(!X("import", {"-window", "root", neu}).isNull());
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
        QVERIFY(!box.isEmpty());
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
        QTest::newRow("Name:") << QRect(16, 96, 31, 13) << 64;
        QTest::newRow("Vorname :") << QRect(8, 136, 49, 13) << 64;
        QTest::newRow("Alter :") << QRect(16, 176, 30, 13) << 64;
    }
    void beschriftungen() {
        QFETCH(QRect, lage);
        QFETCH(int, editLinks);
        QProcess import;
        import.setProcessEnvironment(umgebung_);
        import.start("import", {"-window", fenster_, "png:-"});
        QVERIFY(import.waitForFinished(30000));
        const QImage bild = QImage::fromData(import.readAllStandardOutput(), "PNG");
        QCOMPARE(bild.size(), QSize(412, 336));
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
