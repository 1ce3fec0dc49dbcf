/* Pointer and keyboard input on KWin, as a user's, through KWin's fake-input
 * protocol. KWin offers that protocol only to a program whose desktop entry
 * (found by the executable's path) lists it in X-KDE-Wayland-Interfaces;
 * sitzung.sh writes that entry.
 *
 *   kwin_eingabe          reads lines of commands from standard input and
 *                         answers each line with "ok" once KWin has handled it
 *   kwin_eingabe BEFEHL...  runs the commands, then ends
 *
 *     zeiger X Y     pointer to X,Y (screen pixels)
 *     klick          left button pressed and released
 *     taste CODE     key (Linux input code) pressed and released
 *
 * While the program is connected, KWin's seat has a pointer and a keyboard
 * (the fake device's); when it disconnects they may go, and a client then
 * replaces its wl_pointer, dropping a click that comes meanwhile. A test
 * therefore keeps one kwin_eingabe running, started before its program.
 *
 * Each step is a round trip, so KWin has handled it when the next begins.
 * Exit status 1 with a German message on failure. */
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input* eingabe;
static uint32_t eingabeVersion;

static void global(void* daten, struct wl_registry* registry, uint32_t name, const char* schnittstelle,
                   uint32_t version) {
    (void)daten;
    if (strcmp(schnittstelle, org_kde_kwin_fake_input_interface.name) == 0) {
        eingabeVersion = version < 4 ? version : 4;
        eingabe = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, eingabeVersion);
    }
}

static void globalEntfernt(void* daten, struct wl_registry* registry, uint32_t name) {
    (void)daten;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registryHoerer = {global, globalEntfernt};

static void fehler(const char* text) {
    fprintf(stderr, "kwin_eingabe: %s\n", text);
    exit(1);
}

static void rundreise(struct wl_display* anzeige) {
    if (wl_display_roundtrip(anzeige) < 0) fehler("Verbindung zu KWin verloren");
}

static int ausfuehren(struct wl_display* anzeige, int argc, char** argv);

int main(int argc, char** argv) {
    struct wl_display* anzeige = wl_display_connect(NULL);
    if (anzeige == NULL) fehler("kein Wayland-Compositor erreichbar (WAYLAND_DISPLAY)");
    struct wl_registry* registry = wl_display_get_registry(anzeige);
    wl_registry_add_listener(registry, &registryHoerer, NULL);
    rundreise(anzeige);
    if (eingabe == NULL) fehler("KWin bietet org_kde_kwin_fake_input nicht an (Desktop-Eintrag fehlt?)");
    if (eingabeVersion < 4) fehler("KWins org_kde_kwin_fake_input ist älter als Version 4 (keine Tasten)");
    org_kde_kwin_fake_input_authenticate(eingabe, "Kartei-Test", "Eingaben wie von einem Benutzer");
    rundreise(anzeige);
    if (argc > 1) {
        const int status = ausfuehren(anzeige, argc - 1, argv + 1);
        org_kde_kwin_fake_input_destroy(eingabe);
        wl_registry_destroy(registry);
        wl_display_disconnect(anzeige);
        return status;
    }
    char zeile[256];
    puts("bereit");
    fflush(stdout);
    while (fgets(zeile, sizeof zeile, stdin) != NULL) {
        char* worte[16];
        int n = 0;
        for (char* wort = strtok(zeile, " \t\n"); wort != NULL && n < 16; wort = strtok(NULL, " \t\n")) worte[n++] = wort;
        if (ausfuehren(anzeige, n, worte) != 0) return 1;
        puts("ok");
        fflush(stdout);
    }
    wl_display_disconnect(anzeige);
    return 0;
}

static int ausfuehren(struct wl_display* anzeige, int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "zeiger") == 0 && i + 2 < argc) {
            org_kde_kwin_fake_input_pointer_motion_absolute(eingabe, wl_fixed_from_int(atoi(argv[i + 1])),
                                                            wl_fixed_from_int(atoi(argv[i + 2])));
            i += 2;
        } else if (strcmp(argv[i], "klick") == 0) {
            org_kde_kwin_fake_input_button(eingabe, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            rundreise(anzeige);
            org_kde_kwin_fake_input_button(eingabe, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (strcmp(argv[i], "taste") == 0 && i + 1 < argc) {
            const uint32_t code = (uint32_t)atoi(argv[++i]);
            org_kde_kwin_fake_input_keyboard_key(eingabe, code, WL_KEYBOARD_KEY_STATE_PRESSED);
            rundreise(anzeige);
            org_kde_kwin_fake_input_keyboard_key(eingabe, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        } else {
            fprintf(stderr, "kwin_eingabe: unbekannter Befehl '%s'\n", argv[i]);
            return 1;
        }
        rundreise(anzeige);
    }
    return 0;
}
