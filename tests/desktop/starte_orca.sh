# The screen reader Orca for sitzung.sh (--orca): needs the X server and the
# accessibility bus, started before it. Sourced; uses the launcher's
# im_hintergrund, laeuft, brauche, gescheitert and warten.
#
# orca.log holds what Orca says: its debug output, one line per event and
# per utterance ("SPEECH OUTPUT: '...'"), written as it happens. Orca speaks
# English there, whatever the locale of the session, so that a test can
# expect its words.
starte_orca() {
  brauche orca orca orca
  local python=/usr/bin/python3
  [[ -x $python ]] || gescheitert orca "$python fehlt (Paket python3)"
  # Orca 43 refuses to start next to another Orca of the same user, in any
  # session.
  local andere
  andere=$(pgrep -u "$(id -u)" -x orca | tr '\n' ' ' || true)
  [[ -z $andere ]] || gescheitert orca "es läuft schon ein Orca dieses Benutzers (PID $andere)"
  # No speech server: Orca still writes every utterance to its log, and a
  # speech-dispatcher it started would outlive the session.
  mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher"
  echo DisableAutoSpawn >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
  # No braille display either (Orca would look for one at every message).
  # Orca's --debug-file is written through a block buffer, so a test would
  # read it behind what Orca has said, and what Orca says while it ends after
  # SIGTERM may never reach the disk. Here Orca writes its debug output to
  # its standard error, line by line.
  im_hintergrund orca env LC_ALL=C.UTF-8 LANGUAGE= "$python" -c '
import runpy, sys
from orca import debug
sys.stderr.reconfigure(line_buffering=True)
debug.debugFile = sys.stderr
debug.debugLevel = debug.LEVEL_ALL
sys.argv = ["orca", "--disable", "braille"]
runpy.run_path("/usr/bin/orca", run_name="__main__")
'
  bereit_orca() { grep -qF "SPEECH OUTPUT: 'Screen reader on.'" "$KARTEI_SITZUNG/orca.log"; }
  warten 30 "Orca sagt, dass er läuft" eval "bereit_orca || ! laeuft orca" || true
  laeuft orca && bereit_orca || gescheitert orca "sagt nicht „Screen reader on.“"
  export KARTEI_ORCA_PROTOKOLL=$KARTEI_SITZUNG/orca.log
}
