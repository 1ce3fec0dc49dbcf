#!/usr/bin/env bash
# What Qt says while the program starts reaches the program's stderr, as it
# would without the program in between: an unknown style given with -style
# is reported there, and the window comes up all the same.
set -u
# shellcheck source=../hilfe/warten.sh
source "$(dirname "$0")/../hilfe/warten.sh"
kartei=$1
lauf=$(mktemp -d)
pid=
aufraeumen() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$lauf"
}
trap aufraeumen EXIT
chmod 700 "$lauf"
XDG_RUNTIME_DIR="$lauf" QT_QPA_PLATFORM=offscreen "$kartei" -style nichtda >"$lauf/aus" 2>"$lauf/err" </dev/null &
pid=$!
erwartet="invalid style override 'nichtda'"
# Bounded: the line comes once Qt has started, well within this; a program
# that ended has nothing more to say.
warten 30 "Qts Meldung zum unbekannten Stil" \
  eval "grep -qF \"\$erwartet\" \"\$lauf/err\" || ! kill -0 \$pid 2>/dev/null" || true
fehler=0
if ! grep -qF "$erwartet" "$lauf/err"; then
  echo "FEHLER: Qts Meldung zum unbekannten Stil fehlt auf stderr"; fehler=1
fi
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"; echo "FEHLER: das Programm lief nicht weiter (Status $?)"; pid=; fehler=1
fi
if grep -qF "$erwartet" "$lauf/aus"; then
  echo "FEHLER: Qts Meldung steht auf stdout"; fehler=1
fi
if [ "$fehler" -ne 0 ]; then
  echo "stderr:"; cat "$lauf/err"; echo "stdout:"; cat "$lauf/aus"
else
  echo "ok: $(grep -F "$erwartet" "$lauf/err")"
fi
exit $fehler
