# The one bounded wait of the shell tests. Sourced; sitzung.sh exports it to
# the command it runs.
#
#   warten SEKUNDEN "was erwartet wird" CMD ARGS...
#
# Runs CMD every tenth of a second until it succeeds, and returns 0 then. If it
# has not succeeded within SEKUNDEN (whole seconds), it says so once in German
# and returns 1. CMD's own output is not shown.
# A wait for the same thing that already timed out in this session (the same
# text, noted in $KARTEI_SITZUNG) fails at once: a missing window costs its
# bound once, not once for every step that would look at it.
warten() {
  local sekunden=$1 was=$2
  shift 2
  local notiz=${KARTEI_SITZUNG:+$KARTEI_SITZUNG/ausgeblieben}
  if [[ -n $notiz && -f $notiz ]] && grep -qxF -- "$was" "$notiz"; then
    echo "Zeitüberschreitung (schon zuvor ausgeblieben): $was" >&2
    return 1
  fi
  local ende=$(( ${EPOCHREALTIME/./} + sekunden * 1000000 ))
  while true; do
    if "$@" >/dev/null 2>&1; then return 0; fi
    (( ${EPOCHREALTIME/./} < ende )) || break
    sleep 0.1
  done
  echo "Zeitüberschreitung nach $sekunden s: $was" >&2
  [[ -n $notiz ]] && printf '%s\n' "$was" >>"$notiz"
  return 1
}
