#!/usr/bin/env bash
# Runs a command on a desktop of its own that a screen reader would meet: a
# private X server (Xvfb), a private D-Bus session bus and the accessibility
# bus with its registry (at-spi2-core). Everything lives in a fresh temporary
# folder and is ended when the command ends, also on failure. If any part
# cannot start, this fails.
#   atspi.sh COMMAND ARGS...
set -euo pipefail

fehler() { echo "atspi.sh: $*" >&2; exit 1; }

basis=$(mktemp -d "${TMPDIR:-/tmp}/kartei-atspi.XXXXXX")
pids=()
aufraeumen() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf "$basis"
}
trap aufraeumen EXIT
trap 'exit 130' INT TERM

export XDG_RUNTIME_DIR=$basis/run HOME=$basis/home XDG_CONFIG_HOME=$basis/home/.config
export XDG_CACHE_HOME=$basis/home/.cache XDG_DATA_HOME=$basis/home/.local/share
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset DISPLAY WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS

# X server: it picks a free display number and writes it to us.
command -v Xvfb >/dev/null || fehler "Xvfb fehlt (Paket xvfb)"
Xvfb -displayfd 9 -nolisten tcp -screen 0 1024x768x24 9>"$basis/anzeige" >"$basis/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $basis/anzeige ]] && break; kill -0 "${pids[0]}" 2>/dev/null || break; sleep 0.1; done
[[ -s $basis/anzeige ]] || { cat "$basis/xvfb.log" >&2; fehler "Xvfb startet nicht"; }
export DISPLAY=:$(head -n1 "$basis/anzeige")

# Session bus. It starts no services of its own: with the system's service
# files, the first question to org.a11y.Bus would start a second bus
# launcher next to ours, and program and client could end up on different
# accessibility buses.
command -v dbus-daemon >/dev/null || fehler "dbus-daemon fehlt (Paket dbus)"
cat >"$basis/session.conf" <<KONF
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
dbus-daemon --config-file="$basis/session.conf" --nofork --nopidfile \
  --print-address=8 8>"$basis/bus" >"$basis/dbus.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $basis/bus ]] && break; kill -0 "${pids[1]}" 2>/dev/null || break; sleep 0.1; done
[[ -s $basis/bus ]] || { cat "$basis/dbus.log" >&2; fehler "dbus-daemon startet nicht"; }
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$basis/bus")

# Accessibility bus and registry.
launcher=/usr/libexec/at-spi-bus-launcher
[[ -x $launcher ]] || fehler "$launcher fehlt (Paket at-spi2-core)"
"$launcher" --launch-immediately --a11y=1 >"$basis/launcher.log" 2>&1 &
pids+=($!)
adresse=
for _ in $(seq 100); do
  kill -0 "${pids[2]}" 2>/dev/null || break
  if dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true; then
    adresse=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')
  fi
  [[ -n $adresse ]] && break
  sleep 0.1
done
[[ -n $adresse ]] || { cat "$basis/launcher.log" >&2; fehler "at-spi-bus-launcher startet nicht"; }
# The registry is started on the accessibility bus when first asked for.
registry=
for _ in $(seq 100); do
  if dbus-send --bus="$adresse" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
       org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible string:ChildCount >/dev/null 2>&1; then
    registry=ja; break
  fi
  sleep 0.1
done
[[ -n $registry ]] || { cat "$basis/launcher.log" >&2; fehler "at-spi2-registryd startet nicht"; }
# Where the client finds that bus. Not as AT_SPI_BUS_ADDRESS: with that set,
# Qt 6.4 connects to the bus but never turns its bridge on (it announces
# the bus before anyone listens), so the program has to find the bus the
# way it does on a desktop, through the session bus.
export KARTEI_AT_SPI_BUS=$adresse

# The accessibility bus says it is enabled (--a11y=1), as a screen reader
# would make it, so Qt turns its bridge on by itself.
export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
if ((status != 0)); then
  for log in xvfb dbus launcher; do
    [[ -s $basis/$log.log ]] && { echo "--- $log:"; cat "$basis/$log.log"; } >&2
  done
fi
exit "$status"
