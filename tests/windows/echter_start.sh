#!/usr/bin/env bash
# One real start of kartei.exe from the ready-to-run folder under Wine, with
# Qt's windows platform plugin on a private Xvfb. What a user does and sees:
# the window "Form1" appears; an invalid age typed into the age box and
# "Eintragen" clicked open the box titled "kartei", whose text (copied with
# Ctrl+C, read back from the X clipboard) is the message with its full stop;
# Return closes the box; closing the window ends the program with status 0.
# Leaves a screenshot with the box open. Runs in a sitzung.sh --x11
# session (its X server, its bounded `warten`); the window's names, places
# and texts come from $KARTEI_OBERFLAECHE/oberflaeche.sh (from ui/Unit1.ui).
#   echter_start.sh WINE.SH MAPPE BILD.png WINEPREFIX
set -euo pipefail
wine_sh=$1 mappe=$2 bild=$3
# A prefix of its own: Wine's desktop process picks its display once, when
# the server starts, and the other tests run without one.
export KARTEI_WINEPREFIX=$4
export KARTEI_NUR_MAPPE=1
: "${KARTEI_SITZUNG:?echter_start.sh läuft in sitzung.sh --x11}"
# shellcheck source=/dev/null
source "${KARTEI_OBERFLAECHE:?KARTEI_OBERFLAECHE nennt den Ordner mit oberflaeche.sh}/oberflaeche.sh"
tmp=$KARTEI_SITZUNG/echter_start
mkdir -p "$tmp"

programm=
aufraeumen() {
  if [ -n "$programm" ]; then kill "$programm" 2>/dev/null || true; fi
  bash "$wine_sh" --ende 2>/dev/null || true
}
trap aufraeumen EXIT
schritt="Vorbereitung"
fehler() {
  echo "FEHLER beim Schritt „$schritt“: $*" >&2
  if [ -s "$tmp/ausgabe" ]; then echo "--- Ausgabe von kartei.exe:" >&2; cat "$tmp/ausgabe" >&2; fi
  exit 1
}
# Whatever else fails under set -e still names its step.
trap 'fehler "Zeile $LINENO: $BASH_COMMAND endet mit Status $?"' ERR
laeuft() { kill -0 "$programm" 2>/dev/null; }
# The id of the visible window with exactly this title, once it is there.
fenster() {
  warten 120 "ein Fenster mit dem Titel $1 erscheint" \
    eval "xdotool search --onlyvisible --name '^$1\$' >/dev/null || ! laeuft" || return 1
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}
# Clicks at a point of the window's client area, inside Wine's frame.
# X delivers pointer and key events in order, so the keys typed next reach
# what this click focused.
klick() {
  local WIDTH HEIGHT rand
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
  rand=$(((WIDTH - FENSTER_B) / 2))
  xdotool mousemove --sync --window "$1" $((rand + $2)) $((HEIGHT - FENSTER_H - rand + $3)) click 1
}

schritt="Wine ohne Fenstermanager einstellen"
# No window manager here: Wine draws the frames and title bars itself, as
# Windows would, so that they are on the screenshot too.
bash "$wine_sh" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >"$tmp/reg.log" 2>&1 ||
  { cat "$tmp/reg.log" >&2; fehler "reg add endet mit Status $?"; }

schritt="kartei.exe starten"
bash "$wine_sh" "$mappe/kartei.exe" >"$tmp/ausgabe" 2>&1 &
programm=$!
form=$(fenster "$FENSTER_TITEL") && [ -n "$form" ] || fehler "das Fenster $FENSTER_TITEL erscheint nicht"
# Wine gives its window the keyboard once Windows would call it active.
warten 30 "$FENSTER_TITEL hat den Tastaturfokus" eval "xdotool getwindowfocus | grep -qx $form" ||
  fehler "$FENSTER_TITEL bekommt den Tastaturfokus nicht"

schritt="ungültiges Alter eintragen"
klick "$form" $((EDIT3_X + EDIT3_B / 2)) $((EDIT3_Y + EDIT3_H / 2))          # into the age box
xdotool type --delay 30 '4 2'
klick "$form" $((BUTTON1_X + BUTTON1_B / 2)) $((BUTTON1_Y + BUTTON1_H / 2))  # Eintragen
box=$(fenster "$BOX_TITEL") && [ -n "$box" ] || fehler "kein Fenster mit dem Titel $BOX_TITEL"

schritt="Meldung mit Strg+C kopieren"
linie=---------------------------
erwartet=$(printf '%s\n' "$linie" "$BOX_TITEL" "$linie" "${MELDUNG_ALTER//%1/4 2}" "$linie" "OK   " "$linie")
kopiert() { timeout 5 xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true; }
# Ctrl+C copies once the box takes keys; pressed again until the text is
# there, as a user would.
kopieren() {
  [ "$(kopiert)" = "$erwartet" ] && return 0
  xdotool key ctrl+c
  return 1
}
if ! warten 60 "die Meldung steht in der Zwischenablage" kopieren; then
  printf 'kopiert:\n%s\nerwartet:\n%s\n' "$(kopiert)" "$erwartet" >&2
  fehler "das Fehlerfenster zeigt nicht die Meldung"
fi
# The box has taken keys, so it is drawn: the screenshot shows it.
import -display "$DISPLAY" -window root "$bild"
echo "Bild: $bild"

schritt="Fehlerfenster mit Return schließen"
xdotool key Return
warten 30 "das Fehlerfenster schließt" eval "! xdotool search --onlyvisible --name '^$BOX_TITEL\$' >/dev/null" ||
  fehler "das Fehlerfenster schließt nicht"

schritt="Fenster schließen"
form=$(fenster "$FENSTER_TITEL") && [ -n "$form" ] || fehler "das Fenster $FENSTER_TITEL ist fort"
# An empty spot: below Anzeigen, halfway to the window's lower edge.
klick "$form" $((BUTTON2_X + BUTTON2_B / 2)) $(((BUTTON2_Y + BUTTON2_H + FENSTER_H) / 2))
xdotool key alt+F4
warten 60 "kartei.exe endet mit dem Fenster" eval "! laeuft" || fehler "das Programm endet nicht mit dem Fenster"
status=0
wait "$programm" || status=$?
programm=
[ "$status" -eq 0 ] || fehler "Exit-Status $status"
echo "kartei.exe: Form1, Fehlerfenster mit Meldung, Ende mit Status 0"
