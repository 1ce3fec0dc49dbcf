#include "platform/Wayland.h"

#ifdef KARTEI_WAYLAND
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client-protocol.h>

#include "platform/WaylandAufrufe.h"
#endif

#ifdef KARTEI_WAYLAND
namespace {
bool AufWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// Raises the window and asks for the keyboard, once the events now queued
// have been handled, if it is still shown then.
void SpaeterAktivieren(QWidget* fenster) {
    QTimer::singleShot(0, fenster, [fenster] {
        if (!fenster->isVisible()) return;
        fenster->raise();
        fenster->activateWindow();
    });
}
}  // namespace
#endif

// UMGEHUNG(Qt 6.4, QWaylandWindow::reset; Wayland; desktop_wayland/tastatur_gleich_zurueck)
// Hiding a window, Qt 6.4 destroys its xdg_toplevel and wl_surface while the
// surface still shows content (QWaylandWindow::reset). Weston's desktop shell
// then fades the closed window out and holds the surface until the fade has
// ended (about a second); only then, when the surface is finally gone, does it
// hand the keyboard to the window below. Until then the keyboard belongs to
// nobody and every key typed is dropped. A surface that was unmapped first is
// let go of at once (it is not faded out), and the keyboard goes to the next
// window right away.
#ifdef KARTEI_WAYLAND
void WaylandAbbauen(QWindow* fenster) {
    if (fenster == nullptr || fenster->handle() == nullptr) return;
    if (!AufWayland()) return;
    QPlatformNativeInterface* nativ = QGuiApplication::platformNativeInterface();
    if (nativ == nullptr) return;
    auto* flaeche = static_cast<wl_proxy*>(nativ->nativeResourceForWindow("surface", fenster));
    const TWaylandAufrufe* wl = TWaylandAufrufe::Laden();
    if (flaeche == nullptr || wl == nullptr) return;
    // wl_surface.attach(no buffer, 0, 0), then wl_surface.commit
    wl->marshal(flaeche, WL_SURFACE_ATTACH, nullptr, wl->version(flaeche), 0, nullptr, 0, 0);
    wl->marshal(flaeche, WL_SURFACE_COMMIT, nullptr, wl->version(flaeche), 0);
}
#else
// No Wayland where the program is not built for Linux.
void WaylandAbbauen(QWindow*) {}
#endif

// UMGEHUNG(Qt 6.4, QWaylandXdgSurface::requestActivate; Wayland (KWin); desktop_kwin/tastaturNachKlick)
// A click on the blocked window: KWin activates that window, and Qt, handling
// the activation, sends its own requestActivate for it twice (from
// QGuiApplication::focusObjectChanged, which QWaylandIntegration hooks, as the
// focus moves into the window); each asks for an xdg-activation token from
// the main window's surface with the click's serial. KWin holds one token at a time, and each request voids the one
// before (XdgActivationV1Integration::requestToken). Asked for right away, on
// WindowActivate, the box's token is the first of the three: the protocol log
// shows get_activation_token for the box, then twice for the main window,
// then activate(box) refused and the main window keeping the keyboard, so
// Return and Escape go to the blocked window and are dropped. Asked for once
// Qt's activation has run, the box's token is the newest: Qt requests it
// from the focused main window, which KWin has just activated and so grants
// it, with the last input serial, and KWin activates the box with it. It also
// un-minimizes a minimized box: activating the blocked window brings the box
// back.
#ifdef KARTEI_WAYLAND
void WaylandModalNachvorn(const QWidget* blockiert) {
    if (!AufWayland()) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == blockiert) return;
    SpaeterAktivieren(modal);
}
#else
void WaylandModalNachvorn(const QWidget*) {}
#endif

// UMGEHUNG(Qt 6.4, QWaylandBradientDecoration; Wayland (Qt's own title bar); desktop_gnome_knoepfe_der_titelleiste_lassen_die_box_an_ihrem_platz)
// Where the compositor leaves the title bar to the client (GNOME), Qt 6.4
// draws maximize on it whatever the window's flags and size hints, and it
// sends xdg_toplevel.set_maximized. mutter then puts the fixed-size box into
// maximized state at the screen's top left corner, over the main window's
// title bar. The box takes that state back at once (unset_maximized), and
// the compositor puts it back where it was. (KWin refuses to maximize a
// window whose minimum and maximum size are equal; its minimize, from either
// title bar, is mended by WaylandModalNachvorn: KWin hands the keyboard to
// the blocked window, whose activation brings the box back.)
#ifdef KARTEI_WAYLAND
bool WaylandZustandZuruecknehmen(QWidget* fenster) {
    if (fenster == nullptr || !AufWayland()) return false;
    const Qt::WindowStates zustand = fenster->windowState();
    if (!(zustand & (Qt::WindowMaximized | Qt::WindowFullScreen))) return false;
    fenster->setWindowState(zustand & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    return true;
}
#else
bool WaylandZustandZuruecknehmen(QWidget*) { return false; }
#endif

// UMGEHUNG(Qt 6.4, QWaylandWindow::commit; Wayland (GNOME Shell); desktop_gnome_knoepfe_der_titelleiste_lassen_die_box_an_ihrem_platz)
// A box taken back from maximized can stay in the screen's corner, not
// maximized any more. mutter moves a window to the place of its new state only
// with the frame that acknowledges that state (the surface's commit after
// xdg_surface.ack_configure). When the configure arrives while the box's last
// buffer is still the compositor's, Qt acknowledges it and, having nothing new
// to paint for the expose that follows, flushes the same buffer again, which
// QWaylandWindow::commit drops ("Buffer already committed, ignoring"): the
// protocol log shows ack_configure, the decoration's damage_buffer, and no
// attach or commit after it. Painting anew on each expose takes a free buffer
// and commits it.
#ifdef KARTEI_WAYLAND
namespace {
class TNeuZeichnen : public QObject {
public:
    explicit TNeuZeichnen(QWidget* fenster) : QObject(fenster), fenster_(fenster) { setObjectName(kName); }
    static constexpr const char* kName = "kartei_neu_zeichnen";
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Expose) fenster_->update();
        return false;
    }

private:
    QWidget* fenster_;
};
}  // namespace

void WaylandNachKonfigurationNeuZeichnen(QWidget* fenster) {
    if (fenster == nullptr || fenster->windowHandle() == nullptr || !AufWayland()) return;
    if (fenster->findChild<QObject*>(QLatin1String(TNeuZeichnen::kName), Qt::FindDirectChildrenOnly) != nullptr) return;
    fenster->windowHandle()->installEventFilter(new TNeuZeichnen(fenster));
}
#else
void WaylandNachKonfigurationNeuZeichnen(QWidget*) {}
#endif
