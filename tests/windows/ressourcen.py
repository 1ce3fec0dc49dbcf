"""What Explorer reads from kartei.exe: version information, icon sizes and
the manifest, read under Wine with the calls Windows' shell itself uses
(dateiinfo.exe).

    ressourcen.py WINE.SH DATEIINFO.exe KARTEI.exe VERSION
"""
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

WINE_SH, DATEIINFO, KARTEI, VERSION = sys.argv[1:5]

ASM1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
KOMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
# Windows 10 and Windows 11 share this id.
WINDOWS_10_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def lesen():
    lauf = subprocess.run(["bash", WINE_SH, DATEIINFO, KARTEI], capture_output=True, timeout=120)
    if lauf.returncode != 0:
        raise AssertionError(f"dateiinfo.exe endet mit {lauf.returncode}: {lauf.stderr.decode(errors='replace')}")
    text = lauf.stdout.decode("utf-8").replace("\r", "")
    kopf, _, manifest = text.partition("Manifest:\n")
    werte = dict(z.split(": ", 1) for z in kopf.splitlines() if ": " in z)
    return werte, manifest.strip()


class Ressourcen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.werte, cls.manifest = lesen()

    def test_versionsinformation(self):
        erwartet = {
            "Dateiversion (Zahlen)": VERSION + ".0",
            "Dateityp": "Anwendung",
            "Sprache": "040704b0",  # German (Germany), Unicode
            "Sprache der Ressource": "0407",
            "FileDescription": "Kartei",
            "ProductName": "Kartei",
            "FileVersion": VERSION,
            "ProductVersion": VERSION,
            "OriginalFilename": "kartei.exe",
            "CompanyName": "Kartei-Entwickler",
            "LegalCopyright": "© 2026 Kartei-Entwickler, MIT-Lizenz",
        }
        for name, wert in erwartet.items():
            with self.subTest(name):
                self.assertEqual(self.werte.get(name), wert, f"Versionsinformation {name}")

    def test_symbol_in_allen_groessen(self):
        # Each size loads as an icon at its own size; none is scaled.
        self.assertEqual(self.werte.get("Symbol"), "16 20 24 32 40 48 64 256",
                         "Die Symbolgruppe von kartei.exe hat nicht alle Größen")

    def test_manifest(self):
        self.assertTrue(self.manifest and self.manifest != "keins", "kartei.exe hat kein Manifest")
        wurzel = ET.fromstring(self.manifest)
        ebene = wurzel.find(f"{ASM3}trustInfo/{ASM3}security/{ASM3}requestedPrivileges/{ASM3}requestedExecutionLevel")
        self.assertIsNotNone(ebene, "Manifest: keine requestedExecutionLevel")
        self.assertEqual(ebene.get("level"), "asInvoker", "Manifest: Ausführungsebene")
        systeme = {s.get("Id") for s in wurzel.iter(f"{KOMPAT}supportedOS")}
        self.assertIn(WINDOWS_10_11, systeme, "Manifest: Windows 10/11 fehlt in supportedOS")
        einstellungen = {e.tag.split("}")[1]: (e.text or "").strip()
                         for e in wurzel.iter() if e.tag.endswith(("}dpiAware", "}dpiAwareness"))}
        self.assertEqual(einstellungen.get("dpiAwareness"), "PerMonitorV2", "Manifest: DPI-Modus")
        self.assertEqual(einstellungen.get("dpiAware"), "true/pm", "Manifest: DPI-Modus älterer Systeme")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
