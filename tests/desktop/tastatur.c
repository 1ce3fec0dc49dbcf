/* A keyboard for a headless Weston, loaded with --modules=/path/tastatur.so.
 *
 * The headless backend has no input devices, so without this module the
 * compositor announces no wl_seat: no window is ever activated and no key can
 * be typed. This module adds one seat with a keyboard, as a desktop session
 * has. Weston's shell then moves the keyboard focus as it does for a real
 * keyboard (wl_keyboard.enter/leave, xdg_toplevel "activated"), and the keys
 * go through Weston to whichever window it gave the focus.
 *
 * Keys are written to the FIFO $XDG_RUNTIME_DIR/kartei-tasten, one per line:
 * "CODE 1" presses, "CODE 0" releases the key with that Linux evdev code. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <libweston/libweston.h>

/* Weston 10 exports these for its backends; their declarations are not
 * among the installed headers (libweston/backend.h, libweston-internal.h). */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec, const char *seat_name);
void weston_seat_release(struct weston_seat *seat);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);
void notify_keyboard_focus_in(struct weston_seat *seat, struct wl_array *keys,
                              enum weston_key_state_update update_state);

struct tastatur {
    struct weston_seat seat;
    struct weston_compositor *compositor;
    struct wl_event_source *quelle;
    struct wl_listener ende;
    int fd;
    char pfad[4096];
    char puffer[256];
    size_t laenge;
};

static void zeile(struct tastatur *t, const char *text) {
    unsigned code, gedrueckt;
    if (sscanf(text, "%u %u", &code, &gedrueckt) != 2) {
        weston_log("tastatur: unlesbare Zeile '%s'\n", text);
        return;
    }
    struct timespec jetzt;
    weston_compositor_get_time(&jetzt);
    notify_key(&t->seat, &jetzt, code,
               gedrueckt ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED,
               STATE_UPDATE_AUTOMATIC);
}

static int lesbar(int fd, uint32_t mask, void *data) {
    struct tastatur *t = data;
    (void)mask;
    for (;;) {
        ssize_t n = read(fd, t->puffer + t->laenge, sizeof t->puffer - 1 - t->laenge);
        if (n <= 0) break;
        t->laenge += (size_t)n;
        t->puffer[t->laenge] = '\0';
        char *nl;
        while ((nl = strchr(t->puffer, '\n')) != NULL) {
            *nl = '\0';
            zeile(t, t->puffer);
            t->laenge -= (size_t)(nl + 1 - t->puffer);
            memmove(t->puffer, nl + 1, t->laenge + 1);
        }
        if (t->laenge == sizeof t->puffer - 1) t->laenge = 0; /* a line too long: dropped */
    }
    return 0;
}

static void beenden(struct wl_listener *listener, void *data) {
    struct tastatur *t = wl_container_of(listener, t, ende);
    (void)data;
    wl_list_remove(&t->ende.link);
    wl_event_source_remove(t->quelle);
    close(t->fd);
    unlink(t->pfad);
    weston_seat_release(&t->seat);
    free(t);
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]) {
    (void)argc;
    (void)argv;
    const char *dir = getenv("XDG_RUNTIME_DIR");
    if (dir == NULL) {
        weston_log("tastatur: XDG_RUNTIME_DIR ist nicht gesetzt\n");
        return -1;
    }
    struct tastatur *t = calloc(1, sizeof *t);
    if (t == NULL) return -1;
    t->compositor = compositor;
    snprintf(t->pfad, sizeof t->pfad, "%s/kartei-tasten", dir);
    if (mkfifo(t->pfad, 0600) != 0 && errno != EEXIST) {
        weston_log("tastatur: mkfifo %s: %s\n", t->pfad, strerror(errno));
        free(t);
        return -1;
    }
    /* Opened for writing too, so that the FIFO never reports end of file
     * when a writer closes it. */
    t->fd = open(t->pfad, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (t->fd < 0) {
        weston_log("tastatur: open %s: %s\n", t->pfad, strerror(errno));
        free(t);
        return -1;
    }
    weston_seat_init(&t->seat, compositor, "default");
    if (weston_seat_init_keyboard(&t->seat, NULL) < 0) {
        weston_log("tastatur: keine Tastaturbelegung\n");
        weston_seat_release(&t->seat);
        close(t->fd);
        free(t);
        return -1;
    }
    struct wl_array keine;
    wl_array_init(&keine);
    notify_keyboard_focus_in(&t->seat, &keine, STATE_UPDATE_AUTOMATIC);
    wl_array_release(&keine);

    t->quelle = wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), t->fd,
                                     WL_EVENT_READABLE, lesbar, t);
    t->ende.notify = beenden;
    wl_signal_add(&compositor->destroy_signal, &t->ende);
    weston_log("tastatur: Sitz mit Tastatur, Tasten aus %s\n", t->pfad);
    return 0;
}
