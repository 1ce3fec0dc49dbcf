#include "platform/GtkShell.h"

#ifdef KARTEI_WAYLAND
#include <QGuiApplication>
#include <QVariant>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <algorithm>
#include <cstring>

#include "gtk-shell-client-protocol.h"
#include "platform/WaylandAufrufe.h"
#endif

#ifdef KARTEI_WAYLAND
// The generated tables of gtk_shell1 (gtk-shell-protocol.c) point at
// wl_surface's interface for the surface that get_gtk_surface names; the real
// one is libwayland-client's, which the program does not link. For a request's
// object argument the client library reads nothing from it (it marshals the
// object's id and, in a debug log, prints the object's own interface), so a
// stand-in with the name is all it needs.
extern "C" const wl_interface kartei_wl_surface_interface = {"wl_surface", 1, 0, nullptr, 0, nullptr};

namespace {

// Version 4 brings gtk_surface1.release; set_modal is there from version 1.
constexpr uint32_t kGtkShellVersion = 4;

struct TGlobalSuche {
    uint32_t name = 0;
    uint32_t version = 0;
};

void GlobalGemeldet(void* daten, wl_registry*, uint32_t name, const char* schnittstelle, uint32_t version) {
    if (std::strcmp(schnittstelle, gtk_shell1_interface.name) != 0) return;
    auto* suche = static_cast<TGlobalSuche*>(daten);
    suche->name = name;
    suche->version = version;
}

void GlobalEntfernt(void*, wl_registry*, uint32_t) {}

// The compositor's gtk_shell1, bound once per run; null where it offers none.
// The registry is asked on a queue of its own, so that the round trip
// dispatches nothing of Qt's; gtk_shell1 itself lives on the default queue,
// where its events (no listener) are dropped.
wl_proxy* GtkShell(const TWaylandAufrufe& wl, wl_display* anzeige) {
    static wl_display* gefragt = nullptr;
    static wl_proxy* shell = nullptr;
    if (anzeige == gefragt) return shell;
    gefragt = anzeige;
    shell = nullptr;

    wl_event_queue* schlange = wl.schlange(anzeige);
    auto* anzeigeHuelle = static_cast<wl_proxy*>(wl.huelle(anzeige));
    wl.schlangeSetzen(anzeigeHuelle, schlange);
    wl_proxy* registry =
        wl.marshal(anzeigeHuelle, WL_DISPLAY_GET_REGISTRY, wl.registry, wl.version(anzeigeHuelle), 0, nullptr);
    wl.huelleZerstoeren(anzeigeHuelle);
    static const wl_registry_listener hoerer = {GlobalGemeldet, GlobalEntfernt};
    TGlobalSuche suche;
    wl.hoeren(registry, reinterpret_cast<void (**)(void)>(const_cast<wl_registry_listener*>(&hoerer)), &suche);
    if (wl.rundreise(anzeige, schlange) >= 0 && suche.name != 0) {
        const uint32_t version = std::min(suche.version, kGtkShellVersion);
        auto* registryHuelle = static_cast<wl_proxy*>(wl.huelle(registry));
        wl.schlangeSetzen(registryHuelle, nullptr);
        shell = wl.marshal(registryHuelle, WL_REGISTRY_BIND, &gtk_shell1_interface, version, 0, suche.name,
                           gtk_shell1_interface.name, version, nullptr);
        wl.huelleZerstoeren(registryHuelle);
    }
    wl.zerstoeren(registry);
    wl.schlangeZerstoeren(schlange);
    return shell;
}

const char* const kGtkFlaeche = "kartei_gtk_surface1";

}  // namespace

// UMGEHUNG(Qt 6.4, QWaylandXdgSurface::QWaylandXdgSurface; Wayland (GNOME Shell 43); desktop_gnome_box_mittig_ueber_dem_fenster)
// Qt tells a Wayland compositor of a modal box only its parent
// (xdg_toplevel.set_parent); xdg-shell has no word for "modal". mutter 43
// therefore treats the box as a normal window: it places it like any new one
// (at the screen's left edge, below the main window, where GNOME on X11
// centres it over the window), gives the keyboard to the main window when
// that is clicked, and minimizes the box on request, leaving a main window
// that refuses every key and click. mutter learns of modality through GNOME's
// own gtk_shell1 (gtk_surface1.set_modal, meta-wayland-gtk-shell.c): the box
// becomes a modal dialog, which mutter centres over its parent (attached to
// it in a GNOME session), focuses in the parent's place
// (meta_window_focus takes the modal transient) and never minimizes
// (has_minimize_func is off for any window but a normal one).
void ModalBeiMutterMelden(QWindow* fenster) {
    if (fenster == nullptr || fenster->handle() == nullptr) return;
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    if (fenster->property(kGtkFlaeche).isValid()) return;
    QPlatformNativeInterface* nativ = QGuiApplication::platformNativeInterface();
    if (nativ == nullptr) return;
    auto* anzeige = static_cast<wl_display*>(nativ->nativeResourceForIntegration("wl_display"));
    auto* flaeche = static_cast<wl_proxy*>(nativ->nativeResourceForWindow("surface", fenster));
    const TWaylandAufrufe* wl = TWaylandAufrufe::Laden();
    if (anzeige == nullptr || flaeche == nullptr || wl == nullptr) return;
    wl_proxy* shell = GtkShell(*wl, anzeige);
    if (shell == nullptr) return;
    wl_proxy* gtkFlaeche = wl->marshal(shell, GTK_SHELL1_GET_GTK_SURFACE, &gtk_surface1_interface,
                                       wl->version(shell), 0, nullptr, flaeche);
    if (gtkFlaeche == nullptr) return;
    wl->marshal(gtkFlaeche, GTK_SURFACE1_SET_MODAL, nullptr, wl->version(gtkFlaeche), 0);
    fenster->setProperty(kGtkFlaeche, QVariant::fromValue(reinterpret_cast<quintptr>(gtkFlaeche)));
}

void ModalBeiMutterVergessen(QWindow* fenster) {
    if (fenster == nullptr) return;
    const QVariant wert = fenster->property(kGtkFlaeche);
    if (!wert.isValid()) return;
    fenster->setProperty(kGtkFlaeche, QVariant());
    const TWaylandAufrufe* wl = TWaylandAufrufe::Laden();
    auto* gtkFlaeche = reinterpret_cast<wl_proxy*>(wert.value<quintptr>());
    if (wl == nullptr || gtkFlaeche == nullptr) return;
    if (wl->version(gtkFlaeche) >= GTK_SURFACE1_RELEASE_SINCE_VERSION)
        wl->marshal(gtkFlaeche, GTK_SURFACE1_RELEASE, nullptr, wl->version(gtkFlaeche), WL_MARSHAL_FLAG_DESTROY);
    else
        wl->zerstoeren(gtkFlaeche);
}
#else
// No Wayland where the program is not built for Linux.
void ModalBeiMutterMelden(QWindow*) {}
void ModalBeiMutterVergessen(QWindow*) {}
#endif
