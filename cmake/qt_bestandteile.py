"""Finds the third-party parts of Qt whose code went into the given files of
a Qt build, from the build's own record of what each object was compiled
from (ninja's deps log: every source and header read), matched against the
qt_attribution.json files of Qt's source. Writes, for the Windows folder's
notices:

    ZIEL/bestandteile.json   the attribution entries of those parts
    ZIEL/texte/...           their licence and copyright files
    ZIEL/qt/...              Qt's own licence texts (LGPL-3, GPL-3, GPL-2)
    ZIEL/quelle.txt          the Debian source package and version

    qt_bestandteile.py QUELLE BAU ZIEL PAKETVERSION DATEI...

DATEI: what is shipped, as the build names it (bin/Qt6Core.dll).
"""
import json
import os
import shutil
import subprocess
import sys


def ninja(bau, *argumente):
    return subprocess.run(["ninja", "-C", bau, "-t", *argumente], check=True, capture_output=True,
                          text=True).stdout


def gelesene_dateien(bau, ziele):
    """Every file read to compile the objects that end up in the targets."""
    eingaben = ninja(bau, "inputs", *ziele).split()
    objekte = [e for e in eingaben if e.endswith((".obj", ".o"))]
    if not objekte:
        sys.exit(f"qt_bestandteile: keine Objektdateien für {' '.join(ziele)} in {bau}")
    gelesen = set()
    for zeile in ninja(bau, "deps", *objekte).splitlines():
        if zeile.startswith("    "):
            gelesen.add(os.path.realpath(os.path.join(bau, zeile.strip())))
    return gelesen


def attributionen(quelle):
    """(folder, entry) for every attribution entry of Qt's own code."""
    for wurzel, ordner, dateien in os.walk(quelle):
        ordner[:] = [o for o in ordner if not (wurzel == quelle and o in ("tests", "examples", "debian", "util"))]
        if "qt_attribution.json" not in dateien:
            continue
        with open(os.path.join(wurzel, "qt_attribution.json"), encoding="utf-8") as f:
            # Qt's files hold line breaks inside strings.
            daten = json.loads(f.read(), strict=False)
        for eintrag in daten if isinstance(daten, list) else [daten]:
            yield wurzel, eintrag


def pfade(ordner, eintrag):
    """What the entry covers: its Path or Files, or else its folder."""
    if "Path" in eintrag:
        return [os.path.realpath(os.path.join(ordner, eintrag["Path"]))]
    if "Files" in eintrag:
        return [os.path.realpath(os.path.join(ordner, d)) for d in eintrag["Files"].split()]
    return [os.path.realpath(ordner)]


def main():
    quelle, bau, ziel, paketversion, *ziele = sys.argv[1:]
    quelle, bau = os.path.realpath(quelle), os.path.realpath(bau)
    gelesen = gelesene_dateien(bau, ziele)
    shutil.rmtree(ziel, ignore_errors=True)
    os.makedirs(os.path.join(ziel, "texte"))
    bestandteile = []
    for ordner, eintrag in attributionen(quelle):
        abgedeckt = pfade(ordner, eintrag)
        benutzt = sorted(d for d in gelesen if any(d == p or d.startswith(p + os.sep) for p in abgedeckt))
        if not benutzt:
            continue
        texte = []
        for schluessel in ("LicenseFile", "CopyrightFile"):
            if schluessel in eintrag:
                datei = os.path.join(ordner, eintrag[schluessel])
                name = f"{eintrag['Id']}-{os.path.basename(datei)}"
                shutil.copyfile(datei, os.path.join(ziel, "texte", name))
                texte.append({"Art": schluessel, "Datei": name, "Quelle": os.path.relpath(datei, quelle)})
        bestandteile.append({
            "Id": eintrag["Id"],
            "Name": eintrag["Name"],
            "Version": eintrag.get("Version", ""),
            "QtUsage": eintrag.get("QtUsage", ""),
            "License": eintrag.get("License", ""),
            "LicenseId": eintrag.get("LicenseId", ""),
            "Copyright": eintrag.get("Copyright", ""),
            "Texte": texte,
            "Beispiel": os.path.relpath(benutzt[0], quelle),
        })
    bestandteile.sort(key=lambda b: b["Name"].lower())
    with open(os.path.join(ziel, "bestandteile.json"), "w", encoding="utf-8") as f:
        json.dump(bestandteile, f, ensure_ascii=False, indent=1)
    os.makedirs(os.path.join(ziel, "qt"))
    for text in ("LGPL-3.0-only.txt", "GPL-3.0-only.txt", "GPL-2.0-only.txt"):
        shutil.copyfile(os.path.join(quelle, "LICENSES", text), os.path.join(ziel, "qt", text))
    with open(os.path.join(ziel, "quelle.txt"), "w", encoding="utf-8") as f:
        f.write(f"qt6-base {paketversion}\n")
    print(f"{len(bestandteile)} Bestandteile: {', '.join(b['Id'] for b in bestandteile)}")


main()
