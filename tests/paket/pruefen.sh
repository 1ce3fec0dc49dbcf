#!/usr/bin/env bash
# Builds the Debian package from a build folder, has Debian's own checker
# look at it, unpacks it into a scratch root and checks that everything landed
# where a desktop, man and a debugger look for it.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/out/kartei_*.deb)
echo "Paket: $(basename "$deb")"

# Not one error or warning from lintian (its informational tags are shown).
lintian --fail-on error,warning --info "$deb" >"$tmp/lintian.log" 2>&1 || {
  grep -v 'running with root privileges' "$tmp/lintian.log"; echo "lintian beanstandet das Paket"; exit 1; }
grep -v 'running with root privileges' "$tmp/lintian.log" || true

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for paket in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 qt6-qpa-plugins qt6-translations-l10n fonts-wine; do
  grep -q "$paket" <<<"$depends" || { echo "FEHLT in Depends: $paket"; exit 1; }
done
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
grep -qw qt6-wayland <<<"$recommends" || { echo "FEHLT in Recommends: qt6-wayland"; exit 1; }

dpkg -x "$deb" "$tmp/root"
for datei in usr/bin/kartei \
             usr/share/applications/de.kartei.Kartei.desktop \
             usr/share/icons/hicolor/scalable/apps/de.kartei.Kartei.svg \
             usr/share/metainfo/de.kartei.Kartei.metainfo.xml \
             usr/share/man/man1/kartei.1.gz \
             usr/share/doc/kartei/copyright \
             usr/share/doc/kartei/changelog.gz; do
  [ -s "$tmp/root/$datei" ] || { echo "FEHLT im Paket: $datei"; exit 1; }
done
[ -x "$tmp/root/usr/bin/kartei" ] || { echo "kartei ist nicht ausführbar"; exit 1; }
# Only the program's own files, nothing of the tests or benchmarks.
unerwartet=$(cd "$tmp/root" && find . -type f | grep -v -e '^./usr/bin/kartei$' -e '^./usr/share/' || true)
[ -z "$unerwartet" ] || { echo "Unerwartet im Paket: $unerwartet"; exit 1; }

# The installed program finds all its libraries.
if ldd "$tmp/root/usr/bin/kartei" | grep -q 'not found'; then ldd "$tmp/root/usr/bin/kartei"; exit 1; fi

desktop-file-validate "$tmp/root/usr/share/applications/de.kartei.Kartei.desktop"
appstreamcli validate --no-net "$tmp/root/usr/share/metainfo/de.kartei.Kartei.metainfo.xml"

# What a software centre follows from the AppStream file, and a menu from the
# desktop entry, must be in the package: the launchable's desktop file, the
# entry's icon in the icon theme.
metainfo=$tmp/root/usr/share/metainfo/de.kartei.Kartei.metainfo.xml
startbar=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -n "$startbar" ] || { echo "Die AppStream-Datei nennt keinen Desktop-Eintrag (launchable)"; exit 1; }
[ -f "$tmp/root/usr/share/applications/$startbar" ] ||
  { echo "Die AppStream-Datei nennt $startbar, das Paket hat es nicht in usr/share/applications"; exit 1; }
symbol=$(sed -n 's/^Icon=//p' "$tmp/root/usr/share/applications/$startbar")
[ -n "$symbol" ] || { echo "Der Desktop-Eintrag nennt kein Symbol"; exit 1; }
compgen -G "$tmp/root/usr/share/icons/hicolor/*/apps/$symbol.[ps][nv]g" >/dev/null ||
  { echo "Der Desktop-Eintrag nennt das Symbol $symbol, das Paket hat es nicht in usr/share/icons/hicolor"; exit 1; }

# The licence the AppStream file names is the one the package carries.
lizenz=$(sed -n 's|.*<project_license>\(.*\)</project_license>.*|\1|p' "$metainfo")
[ "$lizenz" = MIT ] || { echo "AppStream-Lizenz ist '$lizenz', nicht MIT"; exit 1; }
grep -qx 'License: Expat' "$tmp/root/usr/share/doc/kartei/copyright" ||
  { echo "copyright nennt nicht die MIT-Lizenz (Expat)"; exit 1; }

# The changelog's newest entry is the version of the package.
version=$(dpkg-deb -f "$deb" Version)
neueste=$(zcat "$tmp/root/usr/share/doc/kartei/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$neueste" = "$version" ] || { echo "Changelog beginnt mit $neueste, das Paket ist $version"; exit 1; }

# man kartei shows the German page, without complaints from groff.
seite=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$tmp/root/usr/share/man/man1/kartei.1.gz" 2>"$tmp/man.log")
[ ! -s "$tmp/man.log" ] || { cat "$tmp/man.log"; echo "groff beanstandet die Handbuchseite"; exit 1; }
grep -q 'Personenkartei' <<<"$seite" || { echo "Die Handbuchseite zeigt nicht, was kartei ist:"; echo "$seite"; exit 1; }

# The program is stripped; a debugger finds its symbols by build id in the
# dbgsym package, where Debian keeps them.
grep -q ', stripped' < <(file "$tmp/root/usr/bin/kartei") || { echo "usr/bin/kartei ist nicht gestrippt"; exit 1; }
kennung=$(readelf -n "$tmp/root/usr/bin/kartei" | sed -n 's/^ *Build ID: //p')
[ -n "$kennung" ] || { echo "usr/bin/kartei hat keine Build-ID"; exit 1; }
ddeb=$(ls "$tmp"/out/kartei-dbgsym_*.ddeb 2>/dev/null) || { echo "Kein Paket kartei-dbgsym"; exit 1; }
dpkg -x "$ddeb" "$tmp/dbg"
symbole=$tmp/dbg/usr/lib/debug/.build-id/${kennung:0:2}/${kennung:2}.debug
[ -f "$symbole" ] || { echo "kartei-dbgsym hat keine Symbole für Build-ID $kennung"; exit 1; }
grep -q 'DW_AT_name.*ui/Unit1\.cpp' < <(objdump --dwarf=info "$symbole" 2>/dev/null) ||
  { echo "Die Symbole in kartei-dbgsym kennen ui/Unit1.cpp nicht"; exit 1; }
echo "Paket in Ordnung"
