#!/usr/bin/python3
"""The window and its error box on GNOME Shell under Wayland, as a GNOME user
meets them: the real executable on Qt's Wayland plugin, on a headless GNOME
Shell of its own (sitzung.sh --gnome). The shell itself says where its windows
are, which one has the keyboard and what it shows (its Eval interface and
screenshots, opened by the test extension); keys and clicks come from virtual
devices on the shell's seat, as a user's would.

    test_gnome.py KARTEI [GnomeTest.test_FALL ...]

Each case starts a fresh program and ends it; CTest runs each case on its own
session (tests/desktop/CMakeLists.txt finds them here)."""

import json
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hilfe"),
                os.environ.get("KARTEI_OBERFLAECHE", "")]
from warten import warten, Zeitueberschreitung  # noqa: E402
import oberflaeche  # noqa: E402
from gi.repository import Gio, GLib  # noqa: E402

KARTEI = None  # from the command line
HAUPT = oberflaeche.FENSTER_TITEL
BOX = oberflaeche.BOX_TITEL

# Qt 6.4 draws the title bar itself on GNOME (mutter draws none for Wayland
# clients): 30 px high, its buttons 18 px wide and 5 px apart, the last one
# 8 px from the right edge. The centres of its buttons, from the right edge
# of the window, and of the bar from its top.
TITELLEISTE_MITTE = 15
KNOPF_VON_RECHTS = {"schliessen": 17, "maximieren": 40, "minimieren": 63}


class Fehlschlag(AssertionError):
    """A check that failed: the case fails, with this German text."""


def pruefe(bedingung, text):
    if not bedingung:
        raise Fehlschlag(text)


_bus = None


def shell(ausdruck):
    """What GNOME Shell's Eval returns for a JavaScript expression."""
    global _bus
    if _bus is None:
        _bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    antwort = _bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                             GLib.Variant("(s)", (ausdruck,)), GLib.VariantType("(bs)"),
                             Gio.DBusCallFlags.NONE, 10000, None)
    ok, text = antwort.unpack()
    pruefe(ok, f"GNOME Shell verweigert {ausdruck!r}: {text}")
    return json.loads(text) if text else None


def fenster(titel):
    """The shell's view of the window with that title, or None."""
    for f in shell("global.kartei.fenster()"):
        if f["titel"] == titel:
            return f
    return None


def warten_auf(sekunden, was, bedingung):
    """warten(), and when it times out, what the shell showed last."""
    try:
        return warten(sekunden, was, bedingung)
    except Zeitueberschreitung as fehler:
        raise Fehlschlag(f"{fehler}\nzuletzt: Fokus {fokus()!r}, Fenster {shell('global.kartei.fenster()')}, "
                         f"Eingabe {shell('global.kartei.eingabe()')}") from None


def fokus():
    return shell("global.kartei.fokus()")


def taste(name, mit_super=False):
    shell(f"global.kartei.taste({json.dumps(name)}, {json.dumps(mit_super)})")


def zeigen(x, y):
    shell(f"global.kartei.zeigen({int(x)}, {int(y)})")


def druecken():
    shell("global.kartei.druecken()")


def lage(f):
    return (f["x"], f["y"], f["breite"], f["hoehe"])


def mittig_ueber(box, haupt):
    """Whether the box stands centred over the window and inside it. mutter
    centres a modal box by the size it had before Qt added its title bar and
    frame: up to half of those (16 px) off the exact centre."""
    dx = (box["x"] + box["breite"] / 2) - (haupt["x"] + haupt["breite"] / 2)
    dy = (box["y"] + box["hoehe"] / 2) - (haupt["y"] + haupt["hoehe"] / 2)
    innen = (haupt["x"] <= box["x"] and box["x"] + box["breite"] <= haupt["x"] + haupt["breite"] and
             haupt["y"] <= box["y"] and box["y"] + box["hoehe"] <= haupt["y"] + haupt["hoehe"])
    return abs(dx) <= 20 and abs(dy) <= 20 and innen


def bildschirmfoto(datei):
    """A screenshot through the shell's own interface."""
    antwort = _bus.call_sync("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                             "org.gnome.Shell.Screenshot", "Screenshot",
                             GLib.Variant("(bbs)", (False, False, datei)), GLib.VariantType("(bs)"),
                             Gio.DBusCallFlags.NONE, 10000, None)
    ok, _ = antwort.unpack()
    pruefe(ok and os.path.exists(datei), "GNOME Shell nimmt kein Bildschirmfoto auf")


class GnomeTest(unittest.TestCase):
    def setUp(self):
        self.ordner = os.environ["KARTEI_SITZUNG"]
        self.protokoll_datei = os.path.join(self.ordner, "kartei-wayland.txt")
        umgebung = dict(os.environ, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
        with open(self.protokoll_datei, "wb") as protokoll:
            self.programm = subprocess.Popen([KARTEI], env=umgebung, stdin=subprocess.DEVNULL,
                                             stdout=subprocess.DEVNULL, stderr=protokoll)
        warten_auf(20, f"das Fenster {HAUPT} erscheint mit der Tastatur",
               lambda: (lambda f: f and f["fokus"] and f["sichtbar"])(fenster(HAUPT)))

    def tearDown(self):
        self.programm.kill()
        self.programm.wait(10)

    def protokoll(self):
        with open(self.protokoll_datei, encoding="utf-8", errors="replace") as f:
            return f.read()

    def klick(self, f, x, y, programm_sieht_es=True):
        """A click at the point x, y of window f, as a user makes it: the
        pointer moved there, and once it has arrived, the button pressed and
        released. Arrived means: the program has seen the pointer there, or,
        for a window mutter keeps the pointer from (one that a modal box
        blocks), the shell has it there. mutter finds the window under the
        pointer in what it drew last; a window that has just come or moved may
        not be found there yet, and the pointer goes unnoticed. As a user
        would, the test moves it again (off by a pixel and back) every half
        second until it arrives."""
        vorher = len(self.protokoll())
        ort = re.compile(rf"wl_pointer@\d+\.(enter\(\d+, wl_surface@\d+, |motion\(\d+, ){x}\.0+, {y}\.0+\)")
        ziel = [f["x"] + x, f["y"] + y]
        zuletzt = [0.0]

        def angekommen():
            if programm_sieht_es and ort.search(self.protokoll(), vorher):
                return True
            if not programm_sieht_es and shell("global.kartei.eingabe()")["zeiger"] == ziel:
                return True
            if time.monotonic() - zuletzt[0] >= 0.5:
                zeigen(ziel[0] + 1, ziel[1])
                zeigen(ziel[0], ziel[1])
                zuletzt[0] = time.monotonic()
            return False
        warten_auf(10, f"der Zeiger kommt bei {x}, {y} in {f['titel']} an", angekommen)
        druecken()

    def box_oeffnen(self, mittig=False):
        """Space on "Eintragen" (it has the focus at start) with no age: the
        error box opens. Waits until it is shown with the keyboard (and,
        with mittig, over its window), and returns the shell's view of it."""
        taste("space")

        def geoeffnet():
            box = fenster(BOX)
            return box if box and box["fokus"] and box["sichtbar"] and (
                not mittig or mittig_ueber(box, fenster(HAUPT))) else None
        # A new window may be reported where mutter has not yet moved it (at
        # 0,0) for a moment: what counts is where it comes to stand.
        return warten_auf(10, f"die Fehlerbox {BOX} erscheint mit der Tastatur" +
                          (f" mittig über dem Fenster {HAUPT}" if mittig else ""), geoeffnet)

    def box_an_ihrem_platz(self, wann):
        """Waits until the box is back over its window, shown, not maximized,
        with the keyboard; returns the shell's view of it."""
        return warten_auf(10, f"die Fehlerbox steht {wann} mittig über dem Fenster {HAUPT}, sichtbar, "
                          "mit der Tastatur",
                          lambda: (lambda f: f if f and f["sichtbar"] and not f["maximiert"] and f["fokus"] and
                                   mittig_ueber(f, fenster(HAUPT)) else None)(fenster(BOX)))

    def box_schliesst_mit(self, name):
        taste(name)
        warten_auf(10, f"{name} schließt die Fehlerbox", lambda: fenster(BOX) is None)
        warten_auf(10, f"das Fenster {HAUPT} hat danach die Tastatur", lambda: fokus() == HAUPT)

    # Point by point what a GNOME user meets.

    def test_box_mittig_ueber_dem_fenster(self):
        """The box opens centred over the window it blocks, as GNOME's own
        dialogs do, and shows its title, its message and its button."""
        box = self.box_oeffnen(mittig=True)
        pruefe(not box["maximiert"], "die Fehlerbox ist maximiert")
        bild = os.path.join(self.ordner, "gnome-fehlerbox.png")
        bildschirmfoto(bild)
        ausgabe = os.environ.get("KARTEI_TEST_AUSGABE")
        if ausgabe:
            shutil.copy(bild, os.path.join(ausgabe, "gnome-fehlerbox.png"))
        self.box_schliesst_mit("Return")

    def test_klick_aufs_fenster_laesst_der_box_die_tastatur(self):
        """A click on the blocked window beside the box leaves the keyboard
        with the box: Return closes it at once, and the window has the
        keyboard again."""
        box = self.box_oeffnen()
        haupt = fenster(HAUPT)
        # The window's lower left corner, on the form, outside the box.
        x, y = 12, haupt["hoehe"] - 12
        pruefe(not (box["x"] <= haupt["x"] + x < box["x"] + box["breite"] and
                    box["y"] <= haupt["y"] + y < box["y"] + box["hoehe"]),
               f"der Klickpunkt {x}, {y} des Fensters liegt in der Fehlerbox {lage(box)}")
        self.klick(haupt, x, y, programm_sieht_es=False)
        # The shell takes keys and clicks in the order they come: the
        # Return is handled after the click, wherever the click put the
        # keyboard.
        self.box_schliesst_mit("Return")

    def test_knoepfe_der_titelleiste_lassen_die_box_an_ihrem_platz(self):
        """Qt's title bar draws minimize and maximize on the box too. Neither
        takes the box from its place over the window, and it keeps the
        keyboard: Escape closes it."""
        self.box_oeffnen()
        for knopf, anfrage in (("maximieren", "set_maximized"), ("minimieren", "set_minimized")):
            with self.subTest(knopf=knopf):
                # Where the box stands now, over its window: mutter may
                # report a box that has just come or moved at a place it
                # leaves again at once (its first one, 0,0, or the corner).
                box = self.box_an_ihrem_platz(f"vor {knopf}")
                self.klick(box, box["breite"] - KNOPF_VON_RECHTS[knopf], TITELLEISTE_MITTE)
                # The click reached Qt's title bar: the program asked the
                # compositor for it.
                warten_auf(10, f"der Knopf {knopf} sendet {anfrage}", lambda: anfrage in self.protokoll())
                self.box_an_ihrem_platz(f"nach {knopf}")
        self.box_schliesst_mit("Escape")

    def test_minimieren_laesst_das_fenster_nie_ohne_box(self):
        """Minimizing the box as GNOME offers it (Super+H) never leaves the
        window blocked without its box in sight: the box stays, or comes back
        with the keyboard as soon as the window is activated."""
        self.box_oeffnen()
        taste("h", mit_super=True)
        shell(f"global.kartei.aktivieren({json.dumps(HAUPT)})")
        self.box_an_ihrem_platz("nach dem Minimieren und Aktivieren des Fensters")
        self.box_schliesst_mit("Return")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("Aufruf: test_gnome.py KARTEI [GnomeTest.test_FALL ...]")
    KARTEI = sys.argv.pop(1)
    unittest.main(verbosity=2)
