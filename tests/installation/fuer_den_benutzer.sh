#!/usr/bin/env bash
# Installs a build for one user, into a prefix under a fresh home folder, as
# the README says (cmake --install BUILD --prefix ~/.local), and checks what
# the desktop meets there: GLib, through which GNOME reads menu entries,
# finds the entry with a PATH that lacks ~/.local/bin, and it names the
# installed program; the icon it names is in the user's icon theme.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
home=$tmp/home

cmake --install "$build" --prefix "$home/.local" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; exit 1; }
eintrag=$home/.local/share/applications/de.kartei.Kartei.desktop
[ -f "$eintrag" ] || { echo "FEHLT nach der Installation: $eintrag"; exit 1; }

programm=$(env -i HOME="$home" XDG_DATA_HOME="$home/.local/share" PATH=/usr/bin:/bin /usr/bin/python3 - "$eintrag" <<'PY'
import sys
from gi.repository import Gio
try:
    print(Gio.DesktopAppInfo.new_from_filename(sys.argv[1]).get_executable())
except TypeError:  # GLib does not take the entry
    print("")
PY
)
[ -n "$programm" ] || { echo "GLib lässt den Menüeintrag aus: er nennt kein Programm, das es findet"; cat "$eintrag"; exit 1; }
[ "$programm" = "$home/.local/bin/kartei" ] ||
  { echo "Der Menüeintrag startet $programm, nicht das installierte $home/.local/bin/kartei"; exit 1; }
[ -x "$programm" ] || { echo "$programm ist nicht ausführbar"; exit 1; }

symbol=$(sed -n 's/^Icon=//p' "$eintrag")
compgen -G "$home/.local/share/icons/hicolor/*/apps/$symbol.[ps][nv]g" >/dev/null ||
  { echo "Das Symbol $symbol fehlt in $home/.local/share/icons/hicolor"; exit 1; }
echo "Installation für den Benutzer in Ordnung"
