#include "platform/Anwendung.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QLibraryInfo>
#include <QPushButton>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <new>

#include "platform/GtkShell.h"
#include "platform/Wayland.h"
#include "platform/Zugang.h"

namespace {
TApplication gApplication;
}
TApplication* Application = &gApplication;

QString Anwendungstitel(const QString& dateipfad) {
    QString name = QFileInfo(dateipfad).fileName();
    const auto punkt = name.indexOf(QLatin1Char('.'));
    if (punkt >= 0) name.truncate(punkt);
    return name.left(1) + name.mid(1).toLower();
}

std::string Fehlertext(const std::string& meldung) {
    if (!meldung.empty() && static_cast<unsigned char>(meldung.back()) > '.') return meldung + ".";
    return meldung;
}

namespace {

// What of a message fits a box on this screen: at most 20 lines, each cut in
// the middle to a width well inside the screen, so that the box and its OK
// button stay on screen. Start and end of each line stay visible.
QString Anzeigetext(const QString& meldung, const QFontMetrics& fm, int breite) {
    constexpr int kMaxZeilen = 20;
    constexpr qsizetype kVorschnitt = 4000;  // keeps eliding a huge line cheap
    QStringList zeilen = meldung.split(QLatin1Char('\n'));
    if (zeilen.size() > kMaxZeilen) {
        zeilen = zeilen.mid(0, kMaxZeilen - 2) + QStringList{QStringLiteral("…"), zeilen.last()};
    }
    for (QString& z : zeilen) {
        if (z.size() > 2 * kVorschnitt) z = z.left(kVorschnitt) + QStringLiteral("…") + z.right(kVorschnitt);
        z = fm.elidedText(z, Qt::ElideMiddle, breite);
    }
    return zeilen.join(QLatin1Char('\n'));
}

// The program's icon: the pictures the executable holds under
// :/de.kartei.Kartei/, one file a size, N.argb holding N x N premultiplied
// ARGB pixels as they are in memory (see ui/symbol_zeichnen.cpp). Without them
// the windows keep Qt's icon.
QIcon Programmsymbol() {
    QIcon symbol;
    const QDir bilder(QStringLiteral(":/de.kartei.Kartei"), QStringLiteral("*.argb"));
    for (const QString& datei : bilder.entryList()) {
        const QResource pixel(bilder.filePath(datei));
        const int n = QFileInfo(datei).baseName().toInt();
        if (n <= 0 || pixel.compressionAlgorithm() != QResource::NoCompression || pixel.size() != qint64(n) * n * 4)
            continue;
        symbol.addPixmap(QPixmap::fromImage(QImage(pixel.data(), n, n, QImage::Format_ARGB32_Premultiplied)));
    }
    return symbol;
}

// UMGEHUNG(Qt 6.4, QMessageBox::setWindowModality; Wayland; desktop_wayland/titelleiste_mit_titel)
// QMessageBox::setWindowModality turns a window-modal box into a Qt::Sheet on
// every platform, and a sheet is a macOS notion that Qt's Wayland plugin
// draws no title bar for: the error box would have no title and nothing to
// move or close it by. QWidget's setWindowModality keeps the box a Qt::Dialog,
// with its title bar, still a transient child of the window it blocks
// (xdg_toplevel.set_parent). Only macOS has real sheets.
void ModalOhneSheet(QMessageBox& box, Qt::WindowModality modalitaet) {
#ifdef Q_OS_MACOS
    box.setWindowModality(modalitaet);
#else
    box.QWidget::setWindowModality(modalitaet);
#endif
}

}  // namespace

TFehlerBox::TFehlerBox(const QString& titel, const QString& meldung, QWidget* parent)
    : QMessageBox(QMessageBox::Critical, titel, QString(), QMessageBox::Ok, parent), meldung_(meldung) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    ModalOhneSheet(*this, parent ? Qt::WindowModal : Qt::ApplicationModal);
    const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int breite = s ? qMin(s->availableGeometry().width() * 3 / 4, 800) : 500;
    setText(Anzeigetext(meldung, fontMetrics(), breite));
}

QString TFehlerBox::Kopiertext() const {
    const QString linie = QStringLiteral("---------------------------\n");
    QString knoepfe;
    for (const QAbstractButton* b : buttons()) knoepfe += b->text().remove(QLatin1Char('&')) + QStringLiteral("   ");
    return linie + windowTitle() + QLatin1Char('\n') + linie + meldung_ + QLatin1Char('\n') + linie + knoepfe +
           QLatin1Char('\n') + linie;
}

void TFehlerBox::setVisible(bool sichtbar) {
    // Before Qt takes the box off the screen, so that the window it blocked
    // gets the keyboard back at once.
    if (!sichtbar && isVisible()) {
        ModalBeiMutterVergessen(windowHandle());
        WaylandAbbauen(windowHandle());
    }
    QMessageBox::setVisible(sichtbar);
    // Once Qt has made the box's surface and toplevel, before its first
    // frame: the compositor places the box when it first maps it.
    if (sichtbar) {
        ModalBeiMutterMelden(windowHandle());
        WaylandNachKonfigurationNeuZeichnen(this);
    }
}

void TFehlerBox::changeEvent(QEvent* e) {
    QMessageBox::changeEvent(e);
    // A box of fixed size stays where it was put, over its window.
    if (e->type() == QEvent::WindowStateChange) WaylandZustandZuruecknehmen(this);
}

void TFehlerBox::keyPressEvent(QKeyEvent* e) {
#ifndef Q_OS_WIN  // there QMessageBox copies itself, with the text as shown
    if (e == QKeySequence::Copy) {
        QGuiApplication::clipboard()->setText(Kopiertext());
        e->accept();
        return;
    }
#endif
    QMessageBox::keyPressEvent(e);
}

TApplication::~TApplication() {
    // Without Finalize, this runs after main, when Qt's own globals may be
    // gone already: too late to end Qt cleanly, and the process is ending.
    for (auto& form : formulare_) (void)form.release();
    (void)qt_.release();
    (void)deutsch_.release();
}

namespace {

// While Qt starts: what it says is held back, and if it cannot start (no
// window system to connect to, which Qt treats as fatal and aborts on), the
// program ends with one line of its own instead.
QtMessageHandler gVorigeAusgabe = nullptr;
QStringList gZurueckgehalten;

void AusgabeBeimStart(QtMsgType typ, const QMessageLogContext& kontext, const QString& text) {
    if (typ == QtFatalMsg) {
        std::fputs("kartei: Keine grafische Sitzung erreichbar. Kartei braucht einen Desktop mit X11 oder "
                   "Wayland.\n",
                   stderr);
        std::_Exit(1);
    }
    gZurueckgehalten << qFormatLogMessage(typ, kontext, text);
}

}  // namespace

void TApplication::Initialize(int& argc, char** argv) {
    gVorigeAusgabe = qInstallMessageHandler(AusgabeBeimStart);
    qt_ = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(gVorigeAusgabe);
    for (const QString& zeile : std::exchange(gZurueckgehalten, {}))
        std::fprintf(stderr, "%s\n", qUtf8Printable(zeile));
    SetzeFehlerbehandlung([](std::exception_ptr e) { Application->HandleException(e); });
    QGuiApplication::setDesktopFileName(QStringLiteral("de.kartei.Kartei"));
    ZugangEinrichten();
    // Every window, the error box included, carries the program's icon.
    QGuiApplication::setWindowIcon(Programmsymbol());
    // The program speaks German whatever the system's language, Qt's own
    // texts (context menus, buttons) included.
    deutsch_ = std::make_unique<QTranslator>();
    if (deutsch_->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(deutsch_.get());
}

void TApplication::Aufnehmen(TForm* form) {
    formulare_.emplace_back(form);
    if (hauptformular_ == nullptr) hauptformular_ = form;
}

void TApplication::Run() {
    if (hauptformular_ != nullptr) {
        hauptformular_->show();
        QApplication::exec();
    }
    Finalize();
}

void TApplication::Finalize() {
    formulare_.clear();
    hauptformular_ = nullptr;
    SetzeFehlerbehandlung(nullptr);
    if (qt_) {
        QCoreApplication::removeTranslator(deutsch_.get());
        qt_.reset();
    }
    deutsch_.reset();
}

std::string TApplication::Title() const {
    return Anwendungstitel(QCoreApplication::applicationFilePath()).toStdString();
}

TApplication::TFehlerAnzeiger TApplication::SetzeFehlerAnzeiger(TFehlerAnzeiger anzeiger) {
    std::swap(anzeiger_, anzeiger);
    return anzeiger;
}

void TApplication::ShowException(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)
        Zeigen("Zu wenig Arbeitsspeicher");
    else
        Zeigen(e.what());
}

void TApplication::HandleException(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& fehler) {
        ShowException(fehler);
    } catch (...) {
        Zeigen("Unbekannter Fehler");
    }
}

void TApplication::Zeigen(const std::string& meldung) {
    // Called from the event dispatch: nothing may escape from here.
    try {
        QWidget* fenster = QApplication::activeWindow();
        if (fenster == nullptr) fenster = hauptformular_;
        TFehlerBox box(QString::fromStdString(Title()), QString::fromStdString(Fehlertext(meldung)), fenster);
        if (anzeiger_)
            anzeiger_(box);
        else
            box.exec();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kartei: %s (%s)\n", meldung.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "kartei: %s\n", meldung.c_str());
    }
}
