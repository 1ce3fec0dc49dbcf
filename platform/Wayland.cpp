#include "platform/Wayland.h"

#ifdef KARTEI_WAYLAND
#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>
#endif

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
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    QPlatformNativeInterface* nativ = QGuiApplication::platformNativeInterface();
    if (nativ == nullptr) return;
    auto* flaeche = static_cast<wl_surface*>(nativ->nativeResourceForWindow("surface", fenster));
    if (flaeche == nullptr) return;
    wl_surface_attach(flaeche, nullptr, 0, 0);
    wl_surface_commit(flaeche);
}
#else
// No Wayland where the program is not built for Linux.
void WaylandAbbauen(QWindow*) {}
#endif
