"""Writes LIZENZEN.txt of the Windows folder: Kartei's licence, Qt's (where
its source is, how to relink), every third-party part of Qt that the build
put into the shipped DLLs (as qt_bestandteile.py found them) with its
copyright and licence texts, and the MinGW runtime DLLs with the Debian
copyright files of the packages they come from. Windows line ends.

    hinweise.py AUSGABE KARTEI-LICENSE VERSION QT-LIZENZEN QT-DATEIEN DATEI=PFAD...

QT-DATEIEN: the Qt files of the folder, separated by ','. DATEI=PFAD: a
further file of the folder and where the build took it from.
"""
import json
import os
import subprocess
import sys


def lesen(pfad):
    with open(pfad, encoding="utf-8", errors="replace") as f:
        return f.read().replace("\r\n", "\n").rstrip("\n")


def paket_von(pfad):
    aus = subprocess.run(["dpkg-query", "-S", os.path.realpath(pfad)], capture_output=True, text=True)
    if aus.returncode != 0:
        sys.exit(f"hinweise: kein Debian-Paket enthält {pfad}")
    paket = aus.stdout.split(":")[0].strip()
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", paket], capture_output=True,
                             text=True, check=True).stdout
    return paket, version


def main():
    ausgabe, kartei_lizenz, version, qt_lizenzen, qt_dateien, *weitere = sys.argv[1:]
    with open(os.path.join(qt_lizenzen, "bestandteile.json"), encoding="utf-8") as f:
        bestandteile = json.load(f)
    qt_quelle = lesen(os.path.join(qt_lizenzen, "quelle.txt"))
    qt_paket, qt_version = qt_quelle.split()
    teile = []

    def abschnitt(titel):
        teile.append(f"\n\n{'=' * 78}\n{titel}\n{'=' * 78}\n")

    teile.append(f"Kartei {version}: Lizenzen und Hinweise\n\n"
                 "Dieser Ordner enthält Kartei und alles, was kartei.exe unter Windows braucht. Hier stehen\n"
                 "die Lizenzen aller Teile, ihre Urheber und wo die Quellen sind.\n\n"
                 "  1. Kartei\n  2. Qt\n  3. Bestandteile von Qt\n  4. Laufzeitbibliotheken von MinGW-w64 und Qts Übersetzung\n"
                 "  5. Lizenztexte: GNU LGPL 3, GNU GPL 3, GNU GPL 2")

    abschnitt("1. Kartei (kartei.exe)")
    teile.append("Lizenz: MIT\n\n" + lesen(kartei_lizenz))

    abschnitt("2. Qt")
    dateien = "\n".join("  " + d for d in qt_dateien.split(","))
    teile.append(
        f"Diese Dateien sind Teil von Qt {qt_version.split('+')[0]}:\n\n{dateien}\n\n"
        "Copyright (C) The Qt Company Ltd. und andere Mitwirkende.\n"
        "Lizenz: GNU Lesser General Public License Version 3 (LGPL-3.0-only), die auf der GNU\n"
        "General Public License Version 3 aufbaut; beide Texte stehen in Abschnitt 5.\n\n"
        f"Quelle: Debians Quellpaket {qt_paket}, Version {qt_version}, unverändert; auf Debian 12\n"
        f"zu holen mit\n\n  apt-get source {qt_paket}={qt_version}\n\n"
        "Gebaut mit MinGW-w64 (GCC, posix-Threads) durch windows.sh aus Karteis Quellen, das\n"
        "alle Optionen des Baus nennt.\n\n"
        "Gegen ein anderes Qt binden: kartei.exe lädt Qt zur Laufzeit aus den DLLs dieses Ordners.\n"
        "Ein geändertes oder anderes Qt derselben Version (6.4), mit demselben Compiler gebaut,\n"
        "ersetzt sie: die DLLs und Plugins oben durch die eigenen ersetzen und kartei.exe neu\n"
        "starten. Karteis Quellen (MIT) lassen sich auch ganz neu gegen ein eigenes Qt bauen:\n"
        "KARTEI_QT_WINDOWS=<Ordner des eigenen Qt> ./windows.sh")

    abschnitt("3. Bestandteile von Qt")
    teile.append("Teile fremder Herkunft, deren Code beim Bau in die Qt-Dateien oben einging (laut den\n"
                 "Dateien qt_attribution.json der Quelle):")
    schon_gezeigt = {}
    for b in bestandteile:
        kopf = f"\n\n--- {b['Name']}" + (f" {b['Version']}" if b["Version"] else "") + " ---\n"
        zeilen = []
        if b["QtUsage"]:
            zeilen.append(f"Verwendung: {b['QtUsage']}")
        zeilen.append(f"Lizenz: {b['License']}" + (f" ({b['LicenseId']})" if b["LicenseId"] else ""))
        if b["Copyright"]:
            zeilen.append("Copyright:\n" + "\n".join("  " + z.strip() for z in b["Copyright"].splitlines()))
        for t in b["Texte"]:
            text = lesen(os.path.join(qt_lizenzen, "texte", t["Datei"]))
            # Parts that share a licence file (FreeType's, Unicode's) print it once.
            if text in schon_gezeigt:
                zeilen.append(f"\n[{t['Quelle']}]: derselbe Text wie bei {schon_gezeigt[text]} oben")
            else:
                schon_gezeigt[text] = b["Name"]
                zeilen.append(f"\n[{t['Quelle']}]\n" + text)
        teile.append(kopf + "\n".join(zeilen))

    abschnitt("4. Laufzeitbibliotheken von MinGW-w64 und Qts Übersetzung")
    teile.append("Diese Dateien kommen aus Debian-Paketen; Lizenz und Urheber stehen in der copyright-Datei\n"
                 "des Pakets, hier vollständig. Texte, auf die sie unter /usr/share/common-licenses\n"
                 "verweisen (GPL-2, GPL-3, LGPL-3), stehen in Abschnitt 5.")
    for eintrag in weitere:
        datei, pfad = eintrag.split("=", 1)
        paket, paketversion = paket_von(pfad)
        teile.append(f"\n\n--- {datei}: Debian-Paket {paket}, Version {paketversion} ---\n"
                     + lesen(f"/usr/share/doc/{paket}/copyright"))

    abschnitt("5. Lizenztexte")
    for name, datei in (("GNU Lesser General Public License Version 3", "LGPL-3.0-only.txt"),
                        ("GNU General Public License Version 3", "GPL-3.0-only.txt"),
                        ("GNU General Public License Version 2", "GPL-2.0-only.txt")):
        teile.append(f"\n\n--- {name} ---\n" + lesen(os.path.join(qt_lizenzen, "qt", datei)))

    with open(ausgabe, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("".join(teile) + "\n")


main()
