"""The licence notices as someone who passes the zip on reads them:
LIZENZEN.txt and LIESMICH.txt in the folder and, the same, in the zip; every
file of the folder is named; Kartei's MIT licence, LGPL-3 and the GPL-3 it
builds on, the GCC Runtime Library Exception; where Qt's source is (the
version Debian has here); and every third-party part of Qt that the build put
into the DLLs, with its copyright and licence texts.

    hinweise.py MAPPE ZIP QT-LIZENZEN LICENSE WINDOWS.SH
"""
import json
import os
import re
import subprocess
import sys
import unittest
import zipfile

MAPPE, ZIP, QT_LIZENZEN, LICENSE, WINDOWS_SH = sys.argv[1:6]


def lesen(pfad):
    with open(pfad, encoding="utf-8", errors="replace") as f:
        return f.read()


def einzeilig(text):
    """Whitespace folded, so that line ends and indentation do not count."""
    return " ".join(text.split())


class Hinweise(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.text = einzeilig(lesen(os.path.join(MAPPE, "LIZENZEN.txt")))
        with open(os.path.join(QT_LIZENZEN, "bestandteile.json"), encoding="utf-8") as f:
            cls.bestandteile = json.load(f)

    def test_im_ordner_und_im_zip(self):
        with zipfile.ZipFile(ZIP) as z:
            for name in ("LIZENZEN.txt", "LIESMICH.txt"):
                with self.subTest(name):
                    with open(os.path.join(MAPPE, name), "rb") as f:
                        self.assertEqual(z.read(f"kartei/{name}"), f.read(), f"{name} im zip ist nicht die des Ordners")
        # Notepad on older Windows needs CR LF.
        for name in ("LIZENZEN.txt", "LIESMICH.txt"):
            with open(os.path.join(MAPPE, name), "rb") as f:
                roh = f.read()
            self.assertFalse(b"\n" in roh.replace(b"\r\n", b""), f"{name} hat Zeilenenden ohne CR")
        liesmich = lesen(os.path.join(MAPPE, "LIESMICH.txt"))
        for wort in ("kartei.exe", "LIZENZEN.txt", "MIT-Lizenz", "LGPL"):
            self.assertIn(wort, liesmich, f"LIESMICH.txt sagt nichts von {wort}")

    def test_jede_datei_des_ordners_genannt(self):
        for wurzel, _, dateien in os.walk(MAPPE):
            for d in dateien:
                if d.endswith((".dll", ".qm")):
                    with self.subTest(d):
                        self.assertTrue(d in self.text, f"LIZENZEN.txt nennt {d} nicht")

    def test_lizenztexte(self):
        texte = {
            "MIT-Lizenz der Kartei": lesen(LICENSE),
            "LGPL-3": "GNU LESSER GENERAL PUBLIC LICENSE Version 3, 29 June 2007",
            "Ende der LGPL-3": "a copy of the Library already present on the user's computer system",
            "GPL-3": "GNU GENERAL PUBLIC LICENSE Version 3, 29 June 2007",
            "Ende der GPL-3": "consider it more useful to permit linking proprietary applications",
            "GCC Runtime Library Exception": "GCC RUNTIME LIBRARY EXCEPTION Version 3.1, 31 March 2009",
        }
        for name, auszug in texte.items():
            with self.subTest(name):
                self.assertTrue(einzeilig(auszug) in self.text, f"LIZENZEN.txt hat den Text {name} nicht")

    def test_quelle_von_qt(self):
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "qt6-base-dev-tools"],
                                 capture_output=True, text=True, check=True).stdout
        self.assertTrue(f"apt-get source qt6-base={version}" in self.text,
                        f"LIZENZEN.txt sagt nicht, wo Qts Quelle ist (apt-get source qt6-base={version})")

    def test_bestandteile_von_qt(self):
        self.assertGreater(len(self.bestandteile), 0, "keine Bestandteile von Qt gesammelt")
        for b in self.bestandteile:
            with self.subTest(b["Id"]):
                self.assertTrue(einzeilig(b["Name"]) in self.text, f"LIZENZEN.txt nennt {b['Name']} nicht")
                for zeile in b["Copyright"].splitlines():
                    self.assertTrue(einzeilig(zeile) in self.text, f"{b['Name']}: Copyright fehlt: {zeile}")
                self.assertTrue(b["Texte"] or b["License"], f"{b['Name']}: keine Lizenz")
                for t in b["Texte"]:
                    text = einzeilig(lesen(os.path.join(QT_LIZENZEN, "texte", t["Datei"])))
                    self.assertTrue(text in self.text, f"{b['Name']}: Lizenztext {t['Quelle']} fehlt")

    def test_gebuendelte_bibliotheken(self):
        # What windows.sh builds into Qt from Qt's own copies instead of the
        # system's, independently of how the notices were gathered.
        optionen = lesen(WINDOWS_SH)
        kennung = {"zlib": "zlib", "png": "libpng", "pcre2": "pcre2", "harfbuzz": "harfbuzz-ng",
                   "doubleconversion": "doubleconversion", "freetype": "freetype"}
        gebuendelt = set(re.findall(r"-DFEATURE_system_(\w+)=OFF", optionen))
        self.assertTrue(gebuendelt, "windows.sh baut keine Bibliothek aus Qts Kopien?")
        ids = {b["Id"] for b in self.bestandteile}
        for merkmal in sorted(gebuendelt):
            with self.subTest(merkmal):
                self.assertIn(merkmal, kennung, f"unbekanntes Merkmal system_{merkmal}")
                self.assertIn(kennung[merkmal], ids, f"{kennung[merkmal]} ist eingebaut, fehlt aber in den Hinweisen")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
