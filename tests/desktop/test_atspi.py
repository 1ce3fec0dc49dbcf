#!/usr/bin/python3
"""The program as a screen reader meets it: the real executable on a desktop
of its own (sitzung.sh --openbox --atspi), driven and read through AT-SPI with
pyatspi, and where a real key matters, xdotool.

    test_atspi.py KARTEI [AtspiTest.test_FALL ...]

Each case starts a fresh program and ends it; CTest runs each case on its own
(tests/desktop/CMakeLists.txt finds them here)."""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path[:0] = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hilfe"),
                os.environ.get("KARTEI_OBERFLAECHE", "")]
from warten import beenden, warten  # noqa: E402
import oberflaeche  # noqa: E402

# The client is pointed at the session's accessibility bus directly; the
# program finds it through the session bus.
os.environ["AT_SPI_BUS_ADDRESS"] = os.environ["KARTEI_AT_SPI_BUS"]
import pyatspi  # noqa: E402
from gi.repository import Gio, GLib  # noqa: E402

KARTEI = None  # from the command line
STRICH = oberflaeche.TRENNLINIE


class Fehlschlag(AssertionError):
    """A check that failed: the case fails, with this German text."""


def pruefe(bedingung, text):
    if not bedingung:
        raise Fehlschlag(text)


def kurz(wert):
    text = repr(wert)
    if len(text) <= 200:
        return text
    laenge = f" ({len(wert)} Einträge)" if isinstance(wert, list) else ""
    return text[:200] + "…" + laenge


def gleich(ist, soll, was):
    pruefe(ist == soll, f"{was}: {kurz(ist)}, erwartet {kurz(soll)}")


def meldung(alter):
    return oberflaeche.MELDUNG_ALTER.replace("%1", alter)


def karte(name, vorname, alter):
    return [name, vorname, alter, STRICH]


def alle(wurzel, rolle, name=None, zustand=None):
    """The descendants of wurzel with that role, name and state."""
    treffer = []

    def suche(o):
        for kind in o:
            if kind is None:
                continue
            if (kind.getRoleName() == rolle and name in (None, kind.name) and
                    (zustand is None or kind.getState().contains(zustand))):
                treffer.append(kind)
            suche(kind)

    suche(wurzel)
    return treffer


def finde(wurzel, rolle, name=None, zustand=None):
    """The one descendant of wurzel with that role, name and state."""
    treffer = alle(wurzel, rolle, name, zustand)
    gleich(len(treffer), 1, f"Anzahl {rolle} {name!r}")
    return treffer[0]


class Programm:
    """The program as found on the accessibility bus."""

    def __init__(self):
        umgebung = {k: v for k, v in os.environ.items() if k != "AT_SPI_BUS_ADDRESS"}
        umgebung["QT_QPA_PLATFORM"] = "xcb"
        self.prozess = subprocess.Popen([KARTEI], env=umgebung)
        try:
            self._finden()
        except BaseException:
            self.ende()
            raise

    def _finden(self):
        desktop = pyatspi.Registry.getDesktop(0)

        def anwendung():
            for a in desktop:
                try:
                    if a is not None and a.get_process_id() == self.prozess.pid and a.childCount > 0:
                        return a
                except Exception:
                    pass
            return None

        self.app = warten(20, "das Programm erscheint auf dem AT-SPI-Bus", anwendung)
        self.fenster = self.app[0]
        self.eintragen = finde(self.fenster, "push button", oberflaeche.BUTTON1_TEXT)
        self.anzeigen = finde(self.fenster, "push button", oberflaeche.BUTTON2_TEXT)
        self.name = finde(self.fenster, "text", oberflaeche.LABEL1_TEXT)
        self.vorname = finde(self.fenster, "text", oberflaeche.LABEL2_TEXT)
        self.alter = finde(self.fenster, "text", oberflaeche.LABEL3_TEXT)
        self.memo = finde(self.fenster, "text", zustand=pyatspi.STATE_MULTI_LINE)

    def ende(self):
        beenden(self.prozess)

    @staticmethod
    def text(o):
        return o.queryText().getText(0, -1)

    @staticmethod
    def setze(o, text):
        o.queryEditableText().setTextContents(text)

    @staticmethod
    def druecke(knopf):
        aktion = knopf.queryAction()
        namen = [aktion.getName(i) for i in range(aktion.nActions)]
        pruefe("Press" in namen, f"{knopf.name}: keine Aktion Press in {namen}")
        aktion.doAction(namen.index("Press"))

    def tippe_karte(self, name, vorname, alter):
        self.setze(self.name, name)
        self.setze(self.vorname, vorname)
        self.setze(self.alter, alter)

    def zeilen(self):
        """The memo's lines as read through AT-SPI."""
        text = self.text(self.memo)
        return text.split("\n")[:-1] if text else []

    def liste(self):
        """Presses Anzeigen and returns the lines it added to the memo."""
        vorher = len(self.zeilen())
        self.druecke(self.anzeigen)
        return self.zeilen()[vorher:]

    def meldungen(self):
        """The program's alerts. A window that closes while it is listed is
        gone: asking it for its role then fails, and it does not count."""
        alarme = []
        for k in self.app:
            try:
                if k is not None and k.getRoleName() == "alert":
                    alarme.append(k)
            except GLib.Error:
                pass
        return alarme


def eigener_bus():
    """A connection of its own to the accessibility bus, for calls that do
    not wait for their answer."""
    return Gio.DBusConnection.new_for_address_sync(
        os.environ["AT_SPI_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)


class AtspiTest(unittest.TestCase):
    """Each case on a fresh program."""

    def setUp(self):
        self.p = Programm()
        self.addCleanup(self.p.ende)

    def test_rollen_und_namen(self):
        p = self.p
        gleich(p.app.childCount, 1, "Fenster des Programms")
        gleich(p.fenster.getRoleName(), "frame", "Rolle des Hauptfensters")
        gleich(p.fenster.name, oberflaeche.FENSTER_TITEL, "Name des Hauptfensters")
        for knopf in (p.eintragen, p.anzeigen):
            aktion = knopf.queryAction()
            pruefe("Press" in [aktion.getName(i) for i in range(aktion.nActions)], f"{knopf.name} ohne Press")
        for edit in (p.name, p.vorname, p.alter):
            gleich(p.text(edit), "", f"Inhalt von {edit.name!r}")
            pruefe(edit.getState().contains(pyatspi.STATE_EDITABLE), f"{edit.name!r} nicht editierbar")
        # The memo says what it holds.
        gleich(p.memo.name, oberflaeche.MEMO1_NAME, "Name des Memos")
        # Every label names the edit box it stands for.
        for label, edit in ((oberflaeche.LABEL1_TEXT, p.name), (oberflaeche.LABEL2_TEXT, p.vorname),
                            (oberflaeche.LABEL3_TEXT, p.alter)):
            beschriftet = [r for r in edit.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
            pruefe(beschriftet and beschriftet[0].getTarget(0).name == label, f"{edit.name!r} nicht von {label!r} beschriftet")

    def test_zwei_presses_schnell(self):
        p = self.p
        p.tippe_karte("Meier", "Jan", "40")
        p.druecke(p.eintragen)
        time.sleep(0.01)
        p.druecke(p.eintragen)
        gleich(p.liste(), karte("Meier", "Jan", "40") * 2, "Liste")

    def test_texte_beim_press(self):
        p = self.p
        # A press files what the boxes hold when it is made, not what they hold
        # a moment later.
        p.tippe_karte("Meier", "Jan", "40")
        p.druecke(p.eintragen)
        p.tippe_karte("Bauer", "Eva", "31")
        gleich(p.liste(), karte("Meier", "Jan", "40"), "Liste")
        p.druecke(p.eintragen)
        gleich(p.liste(), karte("Bauer", "Eva", "31") + karte("Meier", "Jan", "40"), "Liste")

    def test_viele_presses(self):
        p = self.p
        n = 200
        p.tippe_karte("Meier", "Jan", "40")
        for _ in range(n):
            p.druecke(p.eintragen)
        gleich(p.liste(), karte("Meier", "Jan", "40") * n, "Liste")

    def test_fehlerbox_modal(self):
        p = self.p
        # Enough cards that the memo's (hidden) scroll bar has a range.
        p.tippe_karte("Meier", "Jan", "40")
        for _ in range(10):
            p.druecke(p.eintragen)
        liste = p.liste()
        gleich(liste, karte("Meier", "Jan", "40") * 10, "Liste")
        balken = [b.queryValue() for b in alle(p.memo, "scroll bar") if b.queryValue().maximumValue > 0]
        gleich(len(balken), 1, "Rollbalken der Kartenliste mit einem Bereich")
        balken = balken[0]
        stand = balken.currentValue

        p.setze(p.alter, "4x")
        # The press is answered before the box is closed: were it not, the call
        # would block until D-Bus gives up on it and raise.
        beginn = time.monotonic()
        p.druecke(p.eintragen)
        pruefe(time.monotonic() - beginn < 10, "Press kehrt erst nach langer Zeit zurück")
        boxen = warten(20, "die Meldung erscheint", p.meldungen)
        gleich(len(boxen), 1, "Meldungen")
        box = boxen[0]
        finde(box, "label", meldung("4x"))

        # While the box is open, nothing done to the main window takes effect.
        p.setze(p.alter, "5")
        p.setze(p.name, "Bauer")
        p.name.queryEditableText().insertText(0, "Zu", 2)
        gleich(p.text(p.alter), "4x", "Alter hinter der Meldung")
        gleich(p.text(p.name), "Meier", "Name hinter der Meldung")
        p.druecke(p.eintragen)
        p.druecke(p.anzeigen)
        p.setze(p.memo, "überschrieben")
        p.memo.queryEditableText().insertText(0, "davor", len("davor"))
        gleich(p.zeilen(), liste, "Kartenliste hinter der Meldung")
        balken.currentValue = 0
        gleich(balken.currentValue, stand, "Rollbalken hinter der Meldung")
        gleich(len(p.meldungen()), 1, "Meldungen")

        # Closed with its OK, the window works again, with what was filed before.
        p.druecke(finde(box, "push button", "OK"))
        warten(20, "die Meldung schließt", lambda: not p.meldungen())
        balken.currentValue = 0
        gleich(balken.currentValue, 0, "Rollbalken")
        p.tippe_karte("Bauer", "Eva", "7")
        p.druecke(p.eintragen)
        gleich(p.liste(), karte("Bauer", "Eva", "7") + karte("Meier", "Jan", "40") * 10, "Liste")

    def test_nichts_vor_der_fehlerbox(self):
        p = self.p
        # A client that does not wait for each answer (or two clients at once):
        # requests queued behind a Press that fails reach a window that is
        # already blocked, though its box opens only after that Press has its
        # answer. The first request keeps the program busy while the others
        # arrive, so that all of them are waiting at once.
        p.tippe_karte("Meier", "Jan", "40")
        for _ in range(2000):
            p.druecke(p.eintragen)
        p.setze(p.alter, "4x")
        bus = eigener_bus()
        schleife = GLib.MainLoop()
        antworten = []

        def angekommen(verbindung, ergebnis, was):
            try:
                verbindung.call_finish(ergebnis)
                antworten.append(was)
            except GLib.Error as e:
                antworten.append(f"{was}: {e.message}")
            if len(antworten) == 4:
                schleife.quit()

        def rufe(o, schnittstelle, methode, argumente, was):
            bus.call(o.app.bus_name, o.path, "org.a11y.atspi." + schnittstelle, methode, argumente, None,
                     Gio.DBusCallFlags.NONE, 20000, None, angekommen, was)

        press = GLib.Variant("(i)", (0,))
        rufe(p.anzeigen, "Action", "DoAction", press, "anzeigen")
        rufe(p.eintragen, "Action", "DoAction", press, "eintragen")
        rufe(p.alter, "EditableText", "SetTextContents", GLib.Variant("(s)", ("5",)), "alter")
        rufe(p.anzeigen, "Action", "DoAction", press, "nochmals anzeigen")
        GLib.timeout_add_seconds(30, schleife.quit)
        schleife.run()
        gleich(sorted(antworten), sorted(["anzeigen", "eintragen", "alter", "nochmals anzeigen"]), "Antworten")
        warten(20, "die Meldung erscheint", p.meldungen)
        gleich(p.text(p.alter), "4x", "Alter")
        gleich(len(p.zeilen()), 2000 * 4, "Zeilen der Kartenliste")

    def test_textattribute(self):
        p = self.p
        # A reader that walks a text by its attribute runs must meet every
        # character: no run is empty, together they are the whole text.
        p.tippe_karte("Zander", "Jörg", "57")
        p.druecke(p.eintragen)
        p.liste()
        for o in (p.name, p.vorname, p.alter, p.memo):
            inhalt = p.text(o)
            pruefe(inhalt, f"{o.name!r} ist leer")
            text = o.queryText()
            for offset in range(len(inhalt)):
                for art, (_, von, bis) in (("GetAttributeRun", text.getAttributeRun(offset, True)),
                                           ("GetAttributes", text.getAttributes(offset))):
                    pruefe(von <= offset < bis, f"{o.name!r} {art}({offset}): Lauf [{von}, {bis})")
            gelesen, offset = "", 0
            while offset < len(inhalt):
                _, von, bis = text.getAttributeRun(offset, True)
                pruefe(bis > offset, f"{o.name!r}: Lauf bei {offset} endet bei {bis}")
                gelesen += text.getText(offset, bis)
                offset = bis
            gleich(gelesen, inhalt, f"{o.name!r} Lauf für Lauf gelesen")

    def test_keine_taste_vor_der_fehlerbox(self):
        # A real key, typed on the keyboard while the program is busy (here:
        # stopped), arrives together with a screen reader's Press that fails.
        # If the Press comes first, the key must not reach the window before
        # the box is up. The age box holds "4x" and has the keyboard; the key
        # is BackSpace, which makes it "4". Which of the two the program reads
        # first is up to it: the key first files a card and no box opens; the
        # Press first opens the box, and then the age must still be "4x".
        # Repeated until the Press came first often enough.
        p = self.p
        warten(20, "das Hauptfenster ist aktiv", lambda: p.fenster.getState().contains(pyatspi.STATE_ACTIVE))
        bus = eigener_bus()
        kontext = GLib.MainContext.default()
        mit_box = 0
        for runde in range(200):
            p.setze(p.alter, "4x")
            p.alter.queryComponent().grabFocus()
            warten(20, "das Alter hat die Tastatur", lambda: p.alter.getState().contains(pyatspi.STATE_FOCUSED))
            p.alter.queryText().setCaretOffset(2)
            antwort = []
            os.kill(p.prozess.pid, signal.SIGSTOP)
            try:
                bus.call(p.eintragen.app.bus_name, p.eintragen.path, "org.a11y.atspi.Action", "DoAction",
                         GLib.Variant("(i)", (0,)), None, Gio.DBusCallFlags.NONE, 20000, None,
                         lambda verbindung, ergebnis: antwort.append(verbindung.call_finish(ergebnis)))
                bus.flush_sync(None)
                subprocess.run(["xdotool", "key", "BackSpace"], check=True)
            finally:
                os.kill(p.prozess.pid, signal.SIGCONT)
            warten(20, "der Press hat seine Antwort", lambda: kontext.iteration(False) or antwort)
            # Asked after the Press was answered, the program answers once
            # its box, if the Press failed, is up.
            boxen = p.meldungen()
            alter = p.text(p.alter)
            if not boxen:
                gleich(alter, "4", f"Alter ohne Meldung (Runde {runde})")
                continue
            gleich(alter, "4x", f"Alter hinter der Meldung (Runde {runde}): die Taste kam vor der Box im Fenster an")
            p.druecke(finde(boxen[0], "push button", "OK"))
            warten(20, "die Meldung schließt", lambda: not p.meldungen())
            mit_box += 1
            if mit_box == 8:
                return
        self.fail(f"in 200 Runden kam der Press nur {mit_box}-mal vor der Taste an")


if __name__ == "__main__":
    KARTEI = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
