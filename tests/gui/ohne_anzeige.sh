#!/usr/bin/env bash
# Started where there is no window system to show a window on, the program
# says so in one German line and ends with status 1: no abort, no core dump,
# none of Qt's own messages.
set -u
kartei=$1
fehler=0
pruefen() {
  local was=$1; shift
  local aus rc
  aus=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$kartei" 2>&1 </dev/null)
  rc=$?
  if [ "$rc" -ne 1 ] || [ "$aus" != "kartei: Keine grafische Sitzung erreichbar. Kartei braucht einen Desktop mit X11 oder Wayland." ]; then
    echo "FEHLER ($was): Status $rc, Ausgabe:"; printf '%s\n' "$aus"; fehler=1
  else
    echo "ok ($was)"
  fi
}
leer=$(mktemp -d)
trap 'rm -rf "$leer"' EXIT
pruefen "nichts gesetzt" XDG_RUNTIME_DIR="$leer"
pruefen "X11-Anzeige fehlt" DISPLAY=:4711 QT_QPA_PLATFORM=xcb
pruefen "Wayland-Socket fehlt" XDG_RUNTIME_DIR="$leer" WAYLAND_DISPLAY=keiner QT_QPA_PLATFORM=wayland
exit $fehler
