#!/usr/bin/env bash
# The window's tests that depend on what the ready-to-run folder brings (Qt's
# German texts), run from a copy of that folder with only the test program,
# QtTest and the offscreen plugin added.
#   aus_der_mappe.sh WINE.SH MAPPE TEST.exe QT-BIN QT-PLUGINS SCHRIFTEN TESTFUNKTION…
set -euo pipefail
wine_sh=$1 mappe=$2 test=$3 qt_bin=$4 qt_plugins=$5 schriften=$6
shift 6
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$mappe" "$tmp/kartei"
cp "$test" "$qt_bin/Qt6Test.dll" "$tmp/kartei/"
cp "$qt_plugins/platforms/qoffscreen.dll" "$tmp/kartei/platforms/"
export KARTEI_NUR_MAPPE=1 QT_QPA_PLATFORM=offscreen QT_QPA_FONTDIR=$schriften
bash "$wine_sh" "$tmp/kartei/$(basename "$test")" "$@"
