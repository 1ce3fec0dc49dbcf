#!/usr/bin/env bash
# One real start of kartei.exe from the ready-to-run folder under Wine, with
# Qt's windows platform plugin on a private Xvfb. What a user does and sees:
# the window "Form1" appears; an invalid age typed into the age box and
# "Eintragen" clicked open the box titled "kartei", whose text (copied with
# Ctrl+C, read back from the X clipboard) is the message with its full stop;
# Return closes the box; closing the window ends the program with status 0.
# Leaves a screenshot with the box open.
#   echter_start.sh WINE.SH MAPPE BILD.png WINEPREFIX
set -euo pipefail
wine_sh=$1 mappe=$2 bild=$3
# A prefix of its own: Wine's desktop process picks its display once, when
# the server starts, and the other tests run without one.
export KARTEI_WINEPREFIX=$4
export KARTEI_NUR_MAPPE=1

tmp=$(mktemp -d)
xvfb=
programm=
aufraeumen() {
  if [ -n "$programm" ]; then kill "$programm" 2>/dev/null || true; fi
  bash "$wine_sh" --ende 2>/dev/null || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap aufraeumen EXIT
fehler() {
  echo "FEHLER: $*" >&2
  if [ -s "$tmp/ausgabe" ]; then echo "--- Ausgabe von kartei.exe:" >&2; cat "$tmp/ausgabe" >&2; fi
  exit 1
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$tmp/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; fehler "Xvfb startet nicht"; }
  sleep 0.1
done
[ -s "$tmp/display" ] || fehler "Xvfb meldet keine Anzeige"
export DISPLAY=:$(cat "$tmp/display")

# No window manager here: Wine draws the frames and title bars itself, as
# Windows would, so that they are on the screenshot too.
bash "$wine_sh" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
bash "$wine_sh" "$mappe/kartei.exe" >"$tmp/ausgabe" 2>&1 &
programm=$!

# The id of the visible window with exactly this title, once it is there.
fenster() {
  local id
  for _ in $(seq 1200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    kill -0 "$programm" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# Clicks at a point of Form1's client area (412 x 336), inside Wine's frame.
klick() {
  local WIDTH HEIGHT rand
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
  rand=$(((WIDTH - 412) / 2))
  xdotool mousemove --window "$1" $((rand + $2)) $((HEIGHT - 336 - rand + $3)) click 1
  sleep 0.3
}

form=$(fenster Form1) || fehler "das Fenster Form1 erscheint nicht"
sleep 1
klick "$form" 112 186          # into the age box
xdotool type --delay 30 '4 2'
klick "$form" 64 48            # Eintragen

fenster kartei >/dev/null || fehler "kein Fenster mit dem Titel kartei"
sleep 1
import -display "$DISPLAY" -window root "$bild"
echo "Bild: $bild"

xdotool key ctrl+c
sleep 0.5
kopiert=$(timeout 10 xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true)
linie=---------------------------
erwartet=$(printf '%s\n' "$linie" kartei "$linie" "'4 2' ist kein gültiger Integerwert." "$linie" "OK   " "$linie")
if [ "$kopiert" != "$erwartet" ]; then
  printf 'kopiert:\n%s\nerwartet:\n%s\n' "$kopiert" "$erwartet" >&2
  fehler "das Fehlerfenster zeigt nicht die Meldung"
fi

xdotool key Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^kartei$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^kartei$' >/dev/null 2>&1 && fehler "das Fehlerfenster schließt nicht"

form=$(fenster Form1) || fehler "das Fenster Form1 ist fort"
klick "$form" 100 310          # an empty spot of the window
xdotool key alt+F4
status=0
timeout 60 tail --pid="$programm" -f /dev/null || fehler "das Programm endet nicht mit dem Fenster"
wait "$programm" || status=$?
programm=
[ "$status" -eq 0 ] || fehler "Exit-Status $status"
echo "kartei.exe: Form1, Fehlerfenster mit Meldung, Ende mit Status 0"
