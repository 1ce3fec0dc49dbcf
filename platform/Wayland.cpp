#include "platform/Wayland.h"

#ifdef KARTEI_WAYLAND
#include <QGuiApplication>
#include <QWindow>
#include <dlfcn.h>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client-protocol.h>
#endif

// UMGEHUNG(Qt 6.4, QWaylandWindow::reset; Wayland; desktop_wayland/tastaturGleichZurueck)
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
    auto* flaeche = static_cast<wl_proxy*>(nativ->nativeResourceForWindow("surface", fenster));
    if (flaeche == nullptr) return;
    // The Wayland client library is taken from Qt's Wayland plugin, which has
    // it loaded here, rather than linked: linking it would cost every start,
    // on X11 too, the time to load and relocate it.
    void* bibliothek = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (bibliothek == nullptr) return;
    using TMarshal = wl_proxy* (*)(wl_proxy*, uint32_t, const wl_interface*, uint32_t, uint32_t, ...);
    using TVersion = uint32_t (*)(wl_proxy*);
    const auto marshal = reinterpret_cast<TMarshal>(dlsym(bibliothek, "wl_proxy_marshal_flags"));
    const auto version = reinterpret_cast<TVersion>(dlsym(bibliothek, "wl_proxy_get_version"));
    if (marshal != nullptr && version != nullptr) {
        // wl_surface.attach(no buffer, 0, 0), then wl_surface.commit
        marshal(flaeche, WL_SURFACE_ATTACH, nullptr, version(flaeche), 0, nullptr, 0, 0);
        marshal(flaeche, WL_SURFACE_COMMIT, nullptr, version(flaeche), 0);
    }
    dlclose(bibliothek);
}
#else
// No Wayland where the program is not built for Linux.
void WaylandAbbauen(QWindow*) {}
#endif
