// Loaded into GNOME Shell by tests/desktop/sitzung.sh --gnome. GNOME Shell 43
// answers org.gnome.Shell.Eval (and lets any caller take screenshots) only in
// its unsafe mode, which nothing but the shell itself can switch on: this
// extension does, and hangs a few helpers on `global.kartei` for the tests.
// Keyboard and pointer are virtual devices on the shell's own seat, made once
// at start, so that a client meets them as a user's and has bound both before
// the first key.
const {Clutter, GLib} = imports.gi;
const Main = imports.ui.main;

let tastatur = null;
let zeiger = null;
let abgebildet = 0;

function zeit() {
    return GLib.get_monotonic_time();
}

// Shown as the user sees it: the shell has begun to show the window (its
// "map") and its opening animation is over (GNOME Shell's window manager
// holds a window in _mapping until then); only then has mutter moved a new
// window to where it placed it.
// The picture on screen also stands where mutter says the window is: a window
// moved is drawn, and takes clicks, at its new place only once its client has
// answered, and after a maximize or its undoing the shell slides it there
// (_resizePending, _resizing) before it holds still.
function gezeigt(w) {
    const a = w.get_compositor_private();
    const b = w.get_buffer_rect();
    return a !== null && Boolean(a._karteiAbgebildet) && !Main.wm._mapping.has(a) &&
        !Main.wm._resizePending.has(a) && !Main.wm._resizing.has(a) && a.visible &&
        a.opacity === 255 && a.scale_x === 1 && a.scale_y === 1 &&
        a.translation_x === 0 && a.translation_y === 0 && a.x === b.x && a.y === b.y;
}

function fenster(w) {
    const r = w.get_frame_rect();
    return {
        titel: w.get_title(),
        x: r.x, y: r.y, breite: r.width, hoehe: r.height,
        fokus: w.has_focus(),
        minimiert: w.minimized,
        maximiert: w.maximized_horizontally || w.maximized_vertically,
        sichtbar: gezeigt(w) && w.showing_on_its_workspace() && !w.minimized,
    };
}

function finde(titel) {
    return global.display.list_all_windows().find(w => w.get_title() === titel) || null;
}

const helfer = {
    // Every window the shell manages, as the user would describe it.
    fenster() {
        return global.display.list_all_windows().map(fenster);
    },
    // What may keep input from the windows: the shell's own grabs, where the
    // pointer is.
    eingabe() {
        const [x, y] = global.get_pointer();
        return {modal: Main.modalCount, zeiger: [x, y], uebersicht: Main.overview.visible};
    },
    fokus() {
        const w = global.display.focus_window;
        return w ? w.get_title() : null;
    },
    // One key pressed and released, by its key symbol's name ("Return").
    taste(name, mitSuper) {
        const t = zeit();
        if (mitSuper)
            tastatur.notify_keyval(t, Clutter.KEY_Super_L, Clutter.KeyState.PRESSED);
        tastatur.notify_keyval(t + 1, Clutter[`KEY_${name}`], Clutter.KeyState.PRESSED);
        tastatur.notify_keyval(t + 2, Clutter[`KEY_${name}`], Clutter.KeyState.RELEASED);
        if (mitSuper)
            tastatur.notify_keyval(t + 3, Clutter.KEY_Super_L, Clutter.KeyState.RELEASED);
        return true;
    },
    // The pointer moved to a point of the screen.
    zeigen(x, y) {
        zeiger.notify_absolute_motion(zeit(), x, y);
        return true;
    },
    // A click of the primary button where the pointer is.
    druecken() {
        const t = zeit();
        zeiger.notify_button(t, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.PRESSED);
        zeiger.notify_button(t + 1000, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.RELEASED);
        return true;
    },
    // What the overview or Alt+Tab do with a window the user picks.
    aktivieren(titel) {
        const w = finde(titel);
        if (!w)
            return false;
        Main.activateWindow(w);
        return true;
    },
};

function init() {}

function enable() {
    const sitz = Clutter.get_default_backend().get_default_seat();
    tastatur = sitz.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
    zeiger = sitz.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    abgebildet = global.window_manager.connect('map', (_, a) => (a._karteiAbgebildet = true));
    global.kartei = helfer;
    global.context.unsafe_mode = true;
    // The shell announces unsafe mode in a banner over the top of the
    // screen; the screenshots show the desktop without it.
    Main.messageTray.getSources().forEach(quelle => quelle.destroy());
    // A session starts in the overview; the tests want the desktop.
    if (Main.layoutManager._startingUp)
        Main.layoutManager.connect('startup-complete', () => Main.overview.hide());
    else
        Main.overview.hide();
}

function disable() {
    global.context.unsafe_mode = false;
    global.window_manager.disconnect(abgebildet);
    delete global.kartei;
    tastatur = zeiger = null;
}
