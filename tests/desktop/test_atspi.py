#!/usr/bin/python3
"""The program as a screen reader meets it: the real executable on a desktop
of its own (sitzung.sh --x11 --atspi), driven and read through AT-SPI alone with pyatspi.

    test_atspi.py KARTEI [CASE...]

Each case starts a fresh program and ends it. Exit status 0 only if every
case passed."""

import os
import subprocess
import sys
import time
import traceback

# The client is pointed at the session's accessibility bus directly; the
# program finds it through the session bus.
os.environ["AT_SPI_BUS_ADDRESS"] = os.environ["KARTEI_AT_SPI_BUS"]
import pyatspi  # noqa: E402
from gi.repository import Gio, GLib  # noqa: E402

KARTEI = sys.argv[1]
STRICH = "*" * 15


class Fehlschlag(Exception):
    pass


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


def warte(bedingung, sekunden=20.0):
    """Polls until bedingung() returns something true; returns that."""
    ende = time.monotonic() + sekunden
    while True:
        wert = bedingung()
        if wert or time.monotonic() > ende:
            return wert
        time.sleep(0.05)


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

        self.app = warte(anwendung)
        pruefe(self.app is not None, "das Programm erscheint nicht auf dem AT-SPI-Bus")
        self.fenster = self.app[0]
        self.eintragen = finde(self.fenster, "push button", "Eintragen")
        self.anzeigen = finde(self.fenster, "push button", "Anzeigen")
        self.name = finde(self.fenster, "text", "Name:")
        self.vorname = finde(self.fenster, "text", "Vorname :")
        self.alter = finde(self.fenster, "text", "Alter :")
        self.memo = finde(self.fenster, "text", zustand=pyatspi.STATE_MULTI_LINE)

    def ende(self):
        self.prozess.terminate()
        try:
            self.prozess.wait(20)
        except subprocess.TimeoutExpired:
            self.prozess.kill()
            self.prozess.wait()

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


# --- the cases ---------------------------------------------------------------

def rollen_und_namen(p):
    gleich(p.app.childCount, 1, "Fenster des Programms")
    gleich(p.fenster.getRoleName(), "frame", "Rolle des Hauptfensters")
    gleich(p.fenster.name, "Form1", "Name des Hauptfensters")
    for knopf in (p.eintragen, p.anzeigen):
        aktion = knopf.queryAction()
        pruefe("Press" in [aktion.getName(i) for i in range(aktion.nActions)], f"{knopf.name} ohne Press")
    for edit in (p.name, p.vorname, p.alter):
        gleich(p.text(edit), "", f"Inhalt von {edit.name!r}")
        pruefe(edit.getState().contains(pyatspi.STATE_EDITABLE), f"{edit.name!r} nicht editierbar")
    # The memo says what it holds.
    gleich(p.memo.name, "Kartenliste", "Name des Memos")
    # Every label names the edit box it stands for.
    for label, edit in (("Name:", p.name), ("Vorname :", p.vorname), ("Alter :", p.alter)):
        beschriftet = [r for r in edit.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
        pruefe(beschriftet and beschriftet[0].getTarget(0).name == label, f"{edit.name!r} nicht von {label!r} beschriftet")


def zwei_presses_schnell(p):
    p.tippe_karte("Meier", "Jan", "40")
    p.druecke(p.eintragen)
    time.sleep(0.01)
    p.druecke(p.eintragen)
    gleich(p.liste(), karte("Meier", "Jan", "40") * 2, "Liste")


def texte_beim_press(p):
    # A press files what the boxes hold when it is made, not what they hold
    # a moment later.
    p.tippe_karte("Meier", "Jan", "40")
    p.druecke(p.eintragen)
    p.tippe_karte("Bauer", "Eva", "31")
    gleich(p.liste(), karte("Meier", "Jan", "40"), "Liste")
    p.druecke(p.eintragen)
    gleich(p.liste(), karte("Bauer", "Eva", "31") + karte("Meier", "Jan", "40"), "Liste")


def viele_presses(p):
    n = 200
    p.tippe_karte("Meier", "Jan", "40")
    for _ in range(n):
        p.druecke(p.eintragen)
    gleich(p.liste(), karte("Meier", "Jan", "40") * n, "Liste")


def fehlerbox_modal(p):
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
    boxen = warte(p.meldungen)
    gleich(len(boxen), 1, "Meldungen")
    box = boxen[0]
    finde(box, "label", "'4x' ist kein gültiger Integerwert.")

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
    pruefe(warte(lambda: not p.meldungen()), "die Meldung schließt nicht")
    balken.currentValue = 0
    gleich(balken.currentValue, 0, "Rollbalken")
    p.tippe_karte("Bauer", "Eva", "7")
    p.druecke(p.eintragen)
    gleich(p.liste(), karte("Bauer", "Eva", "7") + karte("Meier", "Jan", "40") * 10, "Liste")


def nichts_vor_der_fehlerbox(p):
    # A client that does not wait for each answer (or two clients at once):
    # requests queued behind a Press that fails reach a window that is
    # already blocked, though its box opens only after that Press has its
    # answer. The first request keeps the program busy while the others
    # arrive, so that all of them are waiting at once.
    p.tippe_karte("Meier", "Jan", "40")
    for _ in range(2000):
        p.druecke(p.eintragen)
    p.setze(p.alter, "4x")
    bus = Gio.DBusConnection.new_for_address_sync(
        os.environ["AT_SPI_BUS_ADDRESS"],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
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
    pruefe(warte(p.meldungen), "keine Meldung")
    gleich(p.text(p.alter), "4x", "Alter")
    gleich(len(p.zeilen()), 2000 * 4, "Zeilen der Kartenliste")


def textattribute(p):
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


FAELLE = [rollen_und_namen, zwei_presses_schnell, texte_beim_press, viele_presses, fehlerbox_modal,
          nichts_vor_der_fehlerbox, textattribute]


def main():
    auswahl = sys.argv[2:]
    fehler = 0
    for fall in FAELLE:
        if auswahl and fall.__name__ not in auswahl:
            continue
        p = None
        try:
            p = Programm()
            fall(p)
            print(f"PASS {fall.__name__}", flush=True)
        except Exception as e:
            fehler += 1
            print(f"FAIL {fall.__name__}: {e}", flush=True)
            if not isinstance(e, Fehlschlag):
                traceback.print_exc()
        finally:
            if p is not None:
                p.ende()
    return 1 if fehler else 0


if __name__ == "__main__":
    sys.exit(main())
