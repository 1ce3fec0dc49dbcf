// The calls into libwayland-client that the Wayland workarounds make
// (Wayland.cpp, GtkShell.cpp). Linux only.
#pragma once

#include <dlfcn.h>
#include <type_traits>
#include <wayland-client-core.h>

// The calls into libwayland-client, taken from Qt's Wayland plugin, which has
// it loaded here, rather than linked: linking it would cost every start, on
// X11 too, the time to load and relocate it.
struct TWaylandAufrufe {
    wl_proxy* (*marshal)(wl_proxy*, uint32_t, const wl_interface*, uint32_t, uint32_t, ...) = nullptr;
    uint32_t (*version)(wl_proxy*) = nullptr;
    int (*hoeren)(wl_proxy*, void (**)(void), void*) = nullptr;
    void (*zerstoeren)(wl_proxy*) = nullptr;
    void* (*huelle)(void*) = nullptr;
    void (*huelleZerstoeren)(void*) = nullptr;
    void (*schlangeSetzen)(wl_proxy*, wl_event_queue*) = nullptr;
    wl_event_queue* (*schlange)(wl_display*) = nullptr;
    void (*schlangeZerstoeren)(wl_event_queue*) = nullptr;
    int (*rundreise)(wl_display*, wl_event_queue*) = nullptr;
    const wl_interface* registry = nullptr;

    // Looked up once; null where Qt's Wayland plugin has not loaded the
    // library (the program is not on Wayland) or a call is missing.
    static const TWaylandAufrufe* Laden() {
        static const TWaylandAufrufe aufrufe = [] {
            TWaylandAufrufe a;
            // Stays open for the proxies made here; Qt's plugin holds the
            // library for the whole run anyway.
            void* bibliothek = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
            if (bibliothek == nullptr) return a;
            auto holen = [bibliothek](auto& ziel, const char* name) {
                ziel = reinterpret_cast<std::remove_reference_t<decltype(ziel)>>(dlsym(bibliothek, name));
            };
            holen(a.marshal, "wl_proxy_marshal_flags");
            holen(a.version, "wl_proxy_get_version");
            holen(a.hoeren, "wl_proxy_add_listener");
            holen(a.zerstoeren, "wl_proxy_destroy");
            holen(a.huelle, "wl_proxy_create_wrapper");
            holen(a.huelleZerstoeren, "wl_proxy_wrapper_destroy");
            holen(a.schlangeSetzen, "wl_proxy_set_queue");
            holen(a.schlange, "wl_display_create_queue");
            holen(a.schlangeZerstoeren, "wl_event_queue_destroy");
            holen(a.rundreise, "wl_display_roundtrip_queue");
            a.registry = static_cast<const wl_interface*>(dlsym(bibliothek, "wl_registry_interface"));
            return a;
        }();
        const bool vollstaendig = aufrufe.marshal && aufrufe.version && aufrufe.hoeren && aufrufe.zerstoeren &&
                                  aufrufe.huelle && aufrufe.huelleZerstoeren && aufrufe.schlangeSetzen &&
                                  aufrufe.schlange && aufrufe.schlangeZerstoeren && aufrufe.rundreise &&
                                  aufrufe.registry;
        return vollstaendig ? &aufrufe : nullptr;
    }
};
