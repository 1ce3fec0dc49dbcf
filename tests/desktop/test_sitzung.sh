#!/usr/bin/env bash
# What the desktop tests rely on in sitzung.sh: the command's exit status
# comes through, a component that does not start fails the session with its
# name and its log, and when the session ends, by itself or by CTest's TERM,
# its components and whatever the command left running are gone.
#   test_sitzung.sh
set -uo pipefail
hier=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$hier/../hilfe/warten.sh"
sitzung=$hier/sitzung.sh

fehler=0
fehlschlag() { echo "FEHLER: $*"; fehler=1; }
ok() { echo "ok: $*"; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kartei-test-sitzung.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

gone() { ! kill -0 "$1" 2>/dev/null; }

# The status of the command.
bash "$sitzung" --x11 -- bash -c 'exit 7' >/dev/null 2>&1
status=$?
[[ $status -eq 7 ]] && ok "der Status des Befehls kommt durch" || fehlschlag "Status $status statt 7"

# A component that does not start.
aus=$(KARTEI_WESTON_MODULE=$tmp/gibt-es-nicht.so bash "$sitzung" --weston -- touch "$tmp/gelaufen" 2>&1)
status=$?
if [[ $status -eq 0 || -e $tmp/gelaufen ]]; then
  fehlschlag "ohne sein Modul startet Weston nicht, und doch läuft der Befehl (Status $status)"
elif [[ $aus != *"sitzung.sh: weston startet nicht"* || $aus != *"gibt-es-nicht.so"* ]]; then
  fehlschlag "die Meldung nennt Weston oder sein Protokoll nicht:"; printf '%s\n' "$aus" | tail -n 5
else
  ok "ein Teil, der nicht startet, lässt die Sitzung mit Namen und Protokoll scheitern"
fi

# Components and leftovers end with the session. The command notes the X
# display and a process it leaves behind.
bash "$sitzung" --openbox --dbus -- bash -c \
  "echo \$DISPLAY >'$tmp/anzeige'; echo \$DBUS_SESSION_BUS_ADDRESS >'$tmp/bus'; sleep 600 & echo \$! >'$tmp/rest'" \
  >/dev/null 2>&1
anzeige=$(<"$tmp/anzeige") bus=$(<"$tmp/bus") rest=$(<"$tmp/rest")
warten 10 "der zurückgelassene Prozess endet mit der Sitzung" gone "$rest" ||
  fehlschlag "der zurückgelassene Prozess läuft weiter"
warten 10 "Xvfb endet mit der Sitzung" bash -c "! xprop -display '$anzeige' -root >/dev/null 2>&1" ||
  fehlschlag "die Anzeige $anzeige besteht nach der Sitzung weiter"
warten 10 "der Sitzungsbus endet mit der Sitzung" bash -c "! dbus-send --bus='$bus' --dest=org.freedesktop.DBus / org.freedesktop.DBus.Peer.Ping" ||
  fehlschlag "der Sitzungsbus besteht nach der Sitzung weiter"
((fehler == 0)) && ok "Teile und Reste enden mit der Sitzung"

# CTest's TERM at a timeout: the session ends at once, with everything in it.
bash "$sitzung" --x11 -- bash -c "echo \$DISPLAY >'$tmp/anzeige2'; exec sleep 600" >/dev/null 2>&1 &
pid=$!
warten 20 "die Sitzung läuft" test -s "$tmp/anzeige2" || fehlschlag "die Sitzung startet nicht"
kill -TERM "$pid"
wait "$pid"
status=$?
anzeige=$(<"$tmp/anzeige2")
if [[ $status -ne 143 ]]; then
  fehlschlag "nach TERM Status $status statt 143"
elif ! warten 10 "Xvfb endet nach TERM" bash -c "! xprop -display '$anzeige' -root >/dev/null 2>&1"; then
  fehlschlag "nach TERM besteht die Anzeige $anzeige weiter"
else
  ok "TERM beendet die Sitzung mit allem darin"
fi
exit $fehler
