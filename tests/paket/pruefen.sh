#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a scratch
# root and checks that everything landed where a desktop looks for it.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/out/kartei_*.deb)
echo "Paket: $(basename "$deb")"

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
             usr/share/metainfo/de.kartei.Kartei.metainfo.xml; do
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
echo "Paket in Ordnung"
