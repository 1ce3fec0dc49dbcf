#!/usr/bin/env bash
# Runs a command on a desktop of its own, built from real components:
#
#   sitzung.sh [--x11] [--openbox] [--dbus] [--atspi] [--weston] [--kwin] [--gnome] [--orca] -- COMMAND ARGS...
#
#   --x11      an X server (Xvfb, 1024x768); exports DISPLAY
#   --openbox  the window manager openbox on it (implies --x11)
#   --dbus     a private session bus; exports DBUS_SESSION_BUS_ADDRESS
#   --atspi    the accessibility bus and its registry (implies --dbus);
#              exports KARTEI_AT_SPI_BUS, its address, for the test's client
#   --weston   a headless Weston (1024x768, pixman, --debug for screenshots
#              and the scene graph); exports WAYLAND_DISPLAY. If
#              KARTEI_WESTON_MODULE names a module (tastatur.so), Weston
#              loads it and the session waits until it reports its seat.
#   --kwin     KWin on Wayland (kwin_wayland --virtual, 1024x768, implies
#              --dbus); exports WAYLAND_DISPLAY. Its screenshot interface is
#              open to every client. If KARTEI_KWIN_EINGABE names a program,
#              KWin grants it the fake-input protocol (pointer and keys as a
#              user's). KARTEI_KWIN_DEKORATION=keine: KWin draws no title
#              bars, so that Qt draws its own (as on GNOME).
#   --gnome    a headless GNOME Shell on Wayland (1024x768) on a private
#              system bus and the session bus (implies --dbus), with the
#              test extension of gnome-erweiterung/ (Eval, screenshots,
#              virtual keyboard and pointer); exports WAYLAND_DISPLAY and
#              XDG_CURRENT_DESKTOP=GNOME, as a GNOME session has it
#   --orca     the screen reader Orca (implies --x11 and --atspi); exports
#              KARTEI_ORCA_PROTOKOLL, its log of what it says
#
# Everything lives in a fresh folder, exported as KARTEI_SITZUNG: HOME, the
# XDG folders and one log per component (<name>.log). The components start in
# a fixed order, whatever the order of the options, and end in reverse order
# when the command ends, also when it fails or CTest ends the session. The
# exit status is the command's. A component that does not start fails the
# session with a message naming it, followed by its log; when the command
# fails, every component's log is printed. The command runs in a process
# group of its own: whatever it leaves running ends with the session.
#
# The bash function `warten` (tests/hilfe/warten.sh) is exported to the
# command. QT_QPA_PLATFORM is left as it is: each test says which platform
# the program it starts should use.
#
# A new component is one function starte_<name> (it starts the component
# with `im_hintergrund <name> PROGRAM ARGS...`, waits with `warten` until it
# is usable, exports what clients need, and calls `gescheitert <name> TEXT`
# if it cannot), one entry in `reihenfolge` and one option below.
set -euo pipefail

hier=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../hilfe/warten.sh
source "$hier/../hilfe/warten.sh"

# The order in which components start; they end in reverse.
reihenfolge=(xvfb openbox dbus atspi weston kwin gnome orca)

melden() { echo "sitzung.sh: $*" >&2; }

nutzung() {
  melden "Aufruf: sitzung.sh [--x11] [--openbox] [--dbus] [--atspi] [--weston] [--kwin] [--gnome] [--orca] -- BEFEHL ARGUMENTE..."
  exit 2
}

declare -A gewuenscht=()
while (($#)); do
  case $1 in
    --x11) gewuenscht[xvfb]=1 ;;
    --openbox) gewuenscht[openbox]=1 gewuenscht[xvfb]=1 ;;
    --dbus) gewuenscht[dbus]=1 ;;
    --atspi) gewuenscht[atspi]=1 gewuenscht[dbus]=1 ;;
    --weston) gewuenscht[weston]=1 ;;
    --kwin) gewuenscht[kwin]=1 gewuenscht[dbus]=1 ;;
    --gnome) gewuenscht[gnome]=1 gewuenscht[dbus]=1 ;;
    --orca) gewuenscht[orca]=1 gewuenscht[xvfb]=1 gewuenscht[atspi]=1 gewuenscht[dbus]=1 ;;
    --) shift; break ;;
    *) melden "unbekannte Option: $1"; nutzung ;;
  esac
  shift
done
(($#)) || nutzung

KARTEI_SITZUNG=$(mktemp -d "${TMPDIR:-/tmp}/kartei-sitzung.XXXXXX")
export KARTEI_SITZUNG

# name of each started component, and its process, in start order
gestartet=()
declare -A pid_von=()
befehl_pid= befehl_gruppe=

logs_zeigen() {
  local name
  for name in "$@"; do
    if [[ -s $KARTEI_SITZUNG/$name.log ]]; then
      echo "--- Protokoll von $name ($KARTEI_SITZUNG/$name.log):"
      cat "$KARTEI_SITZUNG/$name.log"
    fi
  done >&2
}

beenden() {
  local pid i name
  # The command's own process group: the command, if still running, and
  # whatever it started and left behind.
  if [[ -n $befehl_gruppe ]] && kill -TERM -- "-$befehl_gruppe" 2>/dev/null; then
    warten 5 "der Befehl endet" eval "! kill -0 -- -$befehl_gruppe 2>/dev/null" 2>/dev/null ||
      kill -KILL -- "-$befehl_gruppe" 2>/dev/null || true
  fi
  for ((i = ${#gestartet[@]} - 1; i >= 0; i--)); do
    name=${gestartet[i]}
    pid=${pid_von[$name]}
    kill -TERM "$pid" 2>/dev/null || continue
    # A component that does not end within 5 s is killed.
    warten 5 "$name endet" eval "! kill -0 $pid 2>/dev/null" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$KARTEI_SITZUNG"
}
trap beenden EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Starts PROGRAM in the background with its output in <name>.log.
im_hintergrund() {
  local name=$1
  shift
  "$@" >"$KARTEI_SITZUNG/$name.log" 2>&1 &
  pid_von[$name]=$!
  gestartet+=("$name")
}

laeuft() { kill -0 "${pid_von[$1]}" 2>/dev/null; }

gescheitert() {
  local name=$1
  shift
  melden "$name startet nicht: $*"
  logs_zeigen "$name"
  exit 1
}

brauche() {  # PROGRAM PACKAGE COMPONENT
  command -v "$1" >/dev/null || gescheitert "$3" "$1 fehlt (Paket $2)"
}

# What a desktop session has, fresh: no settings of the user's, nothing of
# the desktop this runs in.
export HOME=$KARTEI_SITZUNG/home
export XDG_RUNTIME_DIR=$KARTEI_SITZUNG/laufzeit
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
export XDG_DATA_HOME=$HOME/.local/share XDG_STATE_HOME=$HOME/.local/state
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET WAYLAND_DEBUG AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS \
  XDG_SESSION_TYPE XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION SESSION_MANAGER

# ----------------------------------------------------------------- components

starte_xvfb() {
  brauche Xvfb xvfb xvfb
  # Xvfb picks a free display itself and writes its number once it takes
  # connections.
  im_hintergrund xvfb Xvfb -displayfd 9 -nolisten tcp -noreset -screen 0 1024x768x24 9>"$KARTEI_SITZUNG/anzeige"
  warten 20 "Xvfb meldet seine Anzeige" eval "[[ -s $KARTEI_SITZUNG/anzeige ]] || ! laeuft xvfb" || true
  [[ -s $KARTEI_SITZUNG/anzeige ]] || gescheitert xvfb "keine Anzeige gemeldet"
  DISPLAY=:$(head -n1 "$KARTEI_SITZUNG/anzeige")
  export DISPLAY
}

starte_openbox() {
  brauche openbox openbox openbox
  brauche xprop x11-utils openbox
  im_hintergrund openbox openbox --sm-disable
  warten 20 "openbox verwaltet die Anzeige" \
    eval "! laeuft openbox || xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || true
  laeuft openbox && xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    gescheitert openbox "verwaltet die Anzeige nicht"
}

starte_dbus() {
  brauche dbus-daemon dbus dbus
  # The bus starts no services of its own: with the system's service files,
  # the first question to org.a11y.Bus would start a second bus launcher next
  # to the session's, and program and test could end up on different
  # accessibility buses.
  cat >"$KARTEI_SITZUNG/dbus.conf" <<KONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$XDG_RUNTIME_DIR/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
KONF
  im_hintergrund dbus dbus-daemon --config-file="$KARTEI_SITZUNG/dbus.conf" --nofork --nopidfile \
    --print-address=8 8>"$KARTEI_SITZUNG/bus"
  warten 20 "dbus-daemon meldet seine Adresse" eval "[[ -s $KARTEI_SITZUNG/bus ]] || ! laeuft dbus" || true
  [[ -s $KARTEI_SITZUNG/bus ]] || gescheitert dbus "keine Adresse gemeldet"
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$KARTEI_SITZUNG/bus")
  export DBUS_SESSION_BUS_ADDRESS
}

atspi_adresse() {
  dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
    tr -d ' ' >"$KARTEI_SITZUNG/atspi-adresse"
  [[ -s $KARTEI_SITZUNG/atspi-adresse ]]
}

starte_atspi() {
  local launcher=/usr/libexec/at-spi-bus-launcher
  [[ -x $launcher ]] || gescheitert atspi "$launcher fehlt (Paket at-spi2-core)"
  brauche dbus-send dbus-bin atspi
  # Enabled (--a11y=1) as a screen reader makes it, so that Qt turns its
  # bridge on by itself.
  im_hintergrund atspi "$launcher" --launch-immediately --a11y=1
  warten 20 "der Bildschirmleser-Bus meldet seine Adresse" eval "atspi_adresse || ! laeuft atspi" || true
  laeuft atspi && [[ -s $KARTEI_SITZUNG/atspi-adresse ]] || gescheitert atspi "at-spi-bus-launcher meldet keinen Bus"
  local adresse
  adresse=$(<"$KARTEI_SITZUNG/atspi-adresse")
  # The registry starts on that bus when first asked for.
  warten 20 "at-spi2-registryd antwortet" \
    dbus-send --bus="$adresse" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
    org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible string:ChildCount ||
    gescheitert atspi "at-spi2-registryd antwortet nicht"
  # Not as AT_SPI_BUS_ADDRESS: with that set, Qt 6.4 connects to the bus but
  # never turns its bridge on (it announces the bus before anyone listens).
  # The program finds the bus as on a desktop, through the session bus; the
  # test's client takes it from here.
  export KARTEI_AT_SPI_BUS=$adresse
}

starte_weston() {
  brauche weston weston weston
  local module=()
  # Weston looks for a relative name in its own module folder.
  [[ -n ${KARTEI_WESTON_MODULE-} ]] && module=("--modules=$(readlink -f "$KARTEI_WESTON_MODULE")")
  # --use-pixman: without a renderer there is nothing to take a screenshot
  # of. --debug lets the test's helpers (weston-screenshooter, weston-debug)
  # in. --no-config keeps out any weston.ini of the machine.
  im_hintergrund weston weston --backend=headless-backend.so --use-pixman --socket=wayland-kartei \
    --width=1024 --height=768 --idle-time=0 --no-config --debug "${module[@]}"
  bereit_weston() {
    [[ -S $XDG_RUNTIME_DIR/wayland-kartei ]] &&
      { [[ -z ${KARTEI_WESTON_MODULE-} ]] || grep -q 'tastatur: Sitz mit Tastatur' "$KARTEI_SITZUNG/weston.log"; }
  }
  warten 20 "Weston nimmt Clients an" eval "bereit_weston || ! laeuft weston" || true
  laeuft weston && bereit_weston || gescheitert weston "nimmt keine Clients an"
  export WAYLAND_DISPLAY=wayland-kartei
}

starte_kwin() {
  brauche kwin_wayland kwin-wayland kwin
  brauche dbus-send dbus-bin kwin
  # The packaged binary carries a file capability (cap_sys_resource) that a
  # container without it refuses to execute ("Operation not permitted"); a
  # copy carries none and runs. KWin only does without what the capability
  # gives (a higher limit of open files). The copy keeps the name: KWin's
  # built-in platform plugin works only in a program called kwin_wayland.
  mkdir -p "$KARTEI_SITZUNG/kwin"
  cp "$(command -v kwin_wayland)" "$KARTEI_SITZUNG/kwin/kwin_wayland"
  # KWin grants fake input to a program whose desktop entry, found by the
  # program's path, lists the protocol; it reads the entries when it starts.
  if [[ -n ${KARTEI_KWIN_EINGABE-} ]]; then
    mkdir -p "$XDG_DATA_HOME/applications"
    cat >"$XDG_DATA_HOME/applications/de.kartei.Eingabe.desktop" <<EINTRAG
[Desktop Entry]
Type=Application
Name=Kartei-Testeingabe
Exec=$KARTEI_KWIN_EINGABE
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
EINTRAG
  fi
  if [[ ${KARTEI_KWIN_DEKORATION-} == keine ]]; then
    printf '[org.kde.kdecoration2]\nNoPlugin=true\n' >"$XDG_CONFIG_HOME/kwinrc"
  fi
  im_hintergrund kwin env KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$KARTEI_SITZUNG/kwin/kwin_wayland" --virtual \
    --width 1024 --height 768 --socket wayland-kartei-kwin --no-lockscreen --no-global-shortcuts --no-kactivities
  # Ready once clients can connect and its scripting answers on the bus
  # (KWin takes its bus name before its interfaces are there).
  bereit_kwin() {
    [[ -S $XDG_RUNTIME_DIR/wayland-kartei-kwin ]] &&
      dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.isScriptLoaded \
        string:kartei-bereit
  }
  warten 30 "KWin nimmt Clients an" eval "bereit_kwin || ! laeuft kwin" || true
  laeuft kwin && bereit_kwin >/dev/null 2>&1 || gescheitert kwin "nimmt keine Clients an"
  export WAYLAND_DISPLAY=wayland-kartei-kwin
}

# The shell answers Eval once the test extension is on and start-up is over.
gnome_bereit() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell --method org.gnome.Shell.Eval \
    '!Main.layoutManager._startingUp && !Main.overview.visible && global.kartei !== undefined' 2>/dev/null |
    grep -qF "(true, 'true')"
}

starte_gnome() {
  brauche gnome-shell gnome-shell gnome
  brauche gdbus libglib2.0-bin gnome
  # A system bus of its own: the shell asks it for logind, accounts and
  # network, finds none of them and goes on without.
  sed -e 's/<type>session</<type>system</' -e "s|$XDG_RUNTIME_DIR/bus|$XDG_RUNTIME_DIR/systembus|" \
    "$KARTEI_SITZUNG/dbus.conf" >"$KARTEI_SITZUNG/systembus.conf"
  im_hintergrund systembus dbus-daemon --config-file="$KARTEI_SITZUNG/systembus.conf" --nofork --nopidfile \
    --print-address=8 8>"$KARTEI_SITZUNG/systembus"
  warten 20 "der Systembus meldet seine Adresse" eval "[[ -s $KARTEI_SITZUNG/systembus ]] || ! laeuft systembus" || true
  [[ -s $KARTEI_SITZUNG/systembus ]] || gescheitert systembus "keine Adresse gemeldet"
  export DBUS_SYSTEM_BUS_ADDRESS
  DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$KARTEI_SITZUNG/systembus")
  # The test extension, switched on in the shell's settings (a key file:
  # no dconf service on this bus).
  local uuid=kartei-test@kartei.example.org
  mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions/$uuid" "$XDG_CONFIG_HOME/glib-2.0/settings"
  cp "$hier/gnome-erweiterung/metadata.json" "$hier/gnome-erweiterung/extension.js" \
    "$XDG_DATA_HOME/gnome-shell/extensions/$uuid/"
  printf "[org/gnome/shell]\nenabled-extensions=['%s']\n" "$uuid" >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
  # XDG_CURRENT_DESKTOP=GNOME: GNOME's own settings for its session apply
  # (modal dialogs attached to their windows, as on every GNOME desktop).
  im_hintergrund gnome env XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=keyfile \
    gnome-shell --headless --wayland --no-x11 --virtual-monitor 1024x768 --wayland-display=wayland-kartei
  warten 60 "GNOME Shell nimmt Clients an und antwortet" eval "gnome_bereit || ! laeuft gnome" || true
  laeuft gnome && gnome_bereit || gescheitert gnome "nimmt keine Clients an oder antwortet nicht auf Eval"
  export WAYLAND_DISPLAY=wayland-kartei XDG_CURRENT_DESKTOP=GNOME
}

# The screen reader. orca.log holds what Orca says: its debug output, one
# line per event and per utterance ("SPEECH OUTPUT: '...'"), written as it
# happens. Orca speaks English there, whatever the session's locale, so that
# a test can expect its words.
starte_orca() {
  brauche orca orca orca
  local python=/usr/bin/python3
  [[ -x $python ]] || gescheitert orca "$python fehlt (Paket python3)"
  # Orca 43 refuses to start next to another Orca of the same user, in any
  # session (it asks pgrep).
  local andere=
  command -v pgrep >/dev/null && andere=$(pgrep -u "$(id -u)" -x orca | tr '\n' ' ' || true)
  [[ -z $andere ]] || gescheitert orca "es läuft schon ein Orca dieses Benutzers (PID $andere)"
  # No speech server: Orca still logs every utterance, and a speech-dispatcher
  # it started would outlive the session. No braille display either: Orca
  # would look for one at every message.
  mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher"
  echo DisableAutoSpawn >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
  # Orca's own --debug-file is written through a block buffer: a test would
  # read it behind what Orca has said, and what Orca says while it ends may
  # never reach the disk. Here its debug output goes to its standard error,
  # line by line. And Orca ends on SIGTERM in a Python handler, which Python
  # runs only when Orca's GLib main loop next calls into Python, seconds
  # later; a wake-up pipe in that loop brings the signal in at once.
  im_hintergrund orca env LC_ALL=C.UTF-8 LANGUAGE= "$python" -c '
import os, runpy, signal, sys
from gi.repository import GLib
from orca import debug
sys.stderr.reconfigure(line_buffering=True)
debug.debugFile = sys.stderr
debug.debugLevel = debug.LEVEL_ALL
lesen, schreiben = os.pipe()
os.set_blocking(schreiben, False)
signal.set_wakeup_fd(schreiben)
GLib.unix_fd_add_full(GLib.PRIORITY_HIGH, lesen, GLib.IOCondition.IN, lambda fd, _: bool(os.read(fd, 64)))
sys.argv = ["orca", "--disable", "braille"]
runpy.run_path("/usr/bin/orca", run_name="__main__")
'
  bereit_orca() { grep -qF "SPEECH OUTPUT: 'Screen reader on.'" "$KARTEI_SITZUNG/orca.log"; }
  warten 30 "Orca sagt, dass er läuft" eval "bereit_orca || ! laeuft orca" || true
  laeuft orca && bereit_orca || gescheitert orca "sagt nicht „Screen reader on.“"
  export KARTEI_ORCA_PROTOKOLL=$KARTEI_SITZUNG/orca.log
}

for name in "${reihenfolge[@]}"; do
  [[ -n ${gewuenscht[$name]-} ]] && "starte_$name"
done

# ----------------------------------------------------------------- the command

export -f warten
# In the background, so that a TERM from CTest reaches the trap at once; in
# a process group of its own, so that what it leaves running ends with the
# session.
setsid "$@" &
befehl_pid=$! befehl_gruppe=$!
status=0
wait "$befehl_pid" || status=$?
befehl_pid=
for name in "${gestartet[@]}"; do
  laeuft "$name" || melden "$name hat sich während des Befehls beendet"
done
if ((status != 0)); then
  logs_zeigen "${gestartet[@]}"
fi
exit "$status"
