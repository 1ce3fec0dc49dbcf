#!/usr/bin/python3
"""What the screen reader Orca says about the program: the real executable
on a desktop of its own with openbox and Orca (sitzung.sh --openbox --orca),
driven by real keys (xdotool), judged by what Orca speaks, as its log
records it, and by what the screen shows.

    test_orca.py KARTEI [OrcaTest.test_FALL ...]

Each case starts a fresh program and ends it; Orca runs for all of them."""

import os
import re
import subprocess
import sys
import unittest

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hilfe"),
                os.environ.get("KARTEI_OBERFLAECHE", "")]
from warten import beenden, warten  # noqa: E402
import oberflaeche as o  # noqa: E402

KARTEI = None  # from the command line

# What Orca says when each control gets the focus: its name and role. The
# edit boxes are named by their labels.
EINTRAGEN = f"{o.BUTTON1_TEXT} push button."
NAME = f"{o.LABEL1_TEXT} text."
VORNAME = f"{o.LABEL2_TEXT} text."
ANZEIGEN = f"{o.BUTTON2_TEXT} push button."
KARTENLISTE = f"{o.MEMO1_NAME} text."
ALTER = f"{o.LABEL3_TEXT} text."
TABULATORFOLGE = [EINTRAGEN, NAME, VORNAME, ANZEIGEN, KARTENLISTE, ALTER]

# An utterance in Orca's log: its text in quotes, then the voice it is
# spoken in. Keys are echoed with a blank after the key's name.
GESAGT = re.compile(r" - SPEECH OUTPUT: '(.*)' ?\{[^{}]*\}$")


class Sprache:
    """What Orca has said since it started, read from its log as it grows."""

    def __init__(self, pfad):
        self.datei = open(pfad, encoding="utf-8", errors="replace")
        self.rest = ""
        self.gesagt = []

    def lesen(self):
        self.rest += self.datei.read()
        *zeilen, self.rest = self.rest.split("\n")
        for zeile in zeilen:
            treffer = GESAGT.search(zeile)
            if treffer:
                self.gesagt.append(treffer.group(1).strip())
        return self.gesagt

    def marke(self):
        """Where the next utterance will stand."""
        return len(self.lesen())

    def seit(self, marke):
        return self.lesen()[marke:]

    def warte_auf(self, text, ab, sekunden=20):
        """Waits until Orca says text (after marke ab); returns where it stands."""
        def gefunden():
            gesagt = self.lesen()
            for i in range(ab, len(gesagt)):
                if gesagt[i] == text:
                    return i + 1
            return None
        stelle = warten(sekunden, f"Orca sagt {text!r}", gefunden)
        return stelle - 1

    def zuletzt(self, ab, anzahl=12):
        return self.seit(ab)[-anzahl:]


def taste(*tasten):
    subprocess.run(["xdotool", "key", "--delay", "0", *tasten], check=True)


def tippe(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


def bildschirm():
    """The screen's pixels, as the user sees them."""
    return subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout


def unterschied(a, b, breite=1024):
    """How many pixels differ, and the rectangle around them."""
    pixel = [i // 3 for i in range(0, min(len(a), len(b)), 3) if a[i:i + 3] != b[i:i + 3]]
    if not pixel:
        return 0, None
    xs = [p % breite for p in pixel]
    ys = [p // breite for p in pixel]
    return len(pixel), (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


class OrcaTest(unittest.TestCase):
    sprache = None

    @classmethod
    def setUpClass(cls):
        cls.sprache = Sprache(os.environ["KARTEI_ORCA_PROTOKOLL"])

    def setUp(self):
        self.anfang = self.sprache.marke()
        umgebung = dict(os.environ, QT_QPA_PLATFORM="xcb")
        self.programm = subprocess.Popen([KARTEI], env=umgebung)
        self.addCleanup(self.ende)
        # The window opens with the focus on its first control.
        stelle = self.sage(f"{o.FENSTER_TITEL} frame.", self.anfang)
        self.sage(EINTRAGEN, stelle)

    def ende(self):
        beenden(self.programm)

    def sage(self, text, ab):
        try:
            return self.sprache.warte_auf(text, ab)
        except AssertionError as e:
            raise AssertionError(f"{e}; zuletzt gesagt: {self.sprache.zuletzt(ab)}") from None

    def taste(self, name, dann):
        """Presses a key and waits until Orca says `dann`."""
        marke = self.sprache.marke()
        taste(name)
        self.sage(dann, marke)

    def zu_anzeigen(self):
        """From the first control on to "Anzeigen"."""
        for dann in (NAME, VORNAME, ANZEIGEN):
            self.taste("Tab", dann)

    # --- the cases -----------------------------------------------------------

    def test_steuerelemente_und_tasten(self):
        # Tab walks the window in its tab order; Orca names each control as
        # it gets the focus, and the walk ends where it began.
        for dann in TABULATORFOLGE[1:] + TABULATORFOLGE[:2]:
            self.taste("Tab", dann)
        # Every letter typed is echoed.
        marke = self.sprache.marke()
        tippe("Meier")
        self.sage("r", marke)
        echo = [t for t in self.sprache.seit(marke) if len(t) == 1]
        self.assertEqual(echo, list("Meier"), "getippte Buchstaben, wie Orca sie sagt")

    def test_fehlerbox_als_alarm(self):
        self.taste("shift+Tab", ALTER)
        tippe("4x")
        self.taste("Tab", EINTRAGEN)
        marke = self.sprache.marke()
        taste("space")
        stelle = self.sage(f"alert {o.BOX_TITEL}.", marke)
        self.sage(o.MELDUNG_ALTER.replace("%1", "4x"), stelle)
        # Return closes the box, and the keyboard is back on the button.
        self.taste("Return", EINTRAGEN)

    def test_anzeigen_sagt_wie_viele_karten(self):
        # Each press of "Anzeigen" is said once, with the number of cards
        # listed, and not again when the focus moves on.
        self.zu_anzeigen()
        for karten, ansage in ((0, "Keine Karten angezeigt"), (1, "1 Karte angezeigt"),
                               (2, "2 Karten angezeigt")):
            druck = self.sprache.marke()
            taste("space")
            self.sage(f"notification {ansage}.", druck)
            # On to the age box, a card with it filed, back to the button:
            # the focus moves on six times.
            self.taste("Tab", KARTENLISTE)
            self.taste("Tab", ALTER)
            if karten == 0:
                tippe("40")
            self.taste("Tab", EINTRAGEN)
            taste("space")
            self.zu_anzeigen()
            meldungen = [t for t in self.sprache.seit(druck) if t.startswith("notification")]
            self.assertEqual(meldungen, [f"notification {ansage}."],
                             f"was Orca nach {karten} Karte(n) und „Anzeigen“ meldet")

    def test_ansage_zeigt_nichts(self):
        # With no cards the press changes nothing on the screen but what the
        # button shows while it is down; the announcement shows nothing.
        self.zu_anzeigen()
        vorher = bildschirm()
        druck = self.sprache.marke()
        taste("space")
        self.sage("notification Keine Karten angezeigt.", druck)
        # Once the button is drawn up again, the screen is as before.
        nachher = None

        def wie_vorher():
            nonlocal nachher
            nachher = bildschirm()
            return nachher == vorher

        try:
            warten(5, "der Bildschirm wie vor dem Druck", wie_vorher)
        except AssertionError:
            anzahl, rechteck = unterschied(vorher, nachher)
            self.fail(f"nach der Ansage sind {anzahl} Pixel anders, in (x, y, b, h) = {rechteck}")


def main():
    global KARTEI
    KARTEI = sys.argv[1]
    programm = unittest.main(argv=[sys.argv[0], "-v", *sys.argv[2:]], exit=False)
    return 0 if programm.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
