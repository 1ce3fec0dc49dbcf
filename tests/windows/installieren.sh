#!/usr/bin/env bash
# The installer as a Windows user meets it, under Wine in a fresh prefix on
# the X server and window manager of a sitzung.sh session:
#   install /qn: every file of the folder in Program Files\Kartei and nothing
#   else, the Start-menu shortcut "Kartei", one entry under installed apps
#   (name, publisher, version, icon); the shortcut starts the installed
#   program and its window "Form1" appears; the same version installed again
#   and a newer version installed over it leave one entry; uninstall /qn
#   leaves no file, folder, shortcut, entry or key behind.
# Leaves a screenshot of the program started from the shortcut.
#   installieren.sh WINE.SH MSI.SH KARTEI.WXS SYMBOL.ico MAPPE KARTEI.msi VERSION BILD.png
set -euo pipefail
wine_sh=$1 msi_sh=$2 wxs=$3 symbol=$4 mappe=$5 msi=$6 version=$7 bild=$8
: "${KARTEI_SITZUNG:?installieren.sh läuft in sitzung.sh --openbox}"
# shellcheck source=/dev/null
source "${KARTEI_OBERFLAECHE:?KARTEI_OBERFLAECHE nennt den Ordner mit oberflaeche.sh}/oberflaeche.sh"
tmp=$KARTEI_SITZUNG/installieren
mkdir -p "$tmp"
export KARTEI_WINEPREFIX=$tmp/prefix KARTEI_NUR_MAPPE=1
programm=
aufraeumen() {
  if [ -n "$programm" ]; then kill "$programm" 2>/dev/null || true; fi
  bash "$wine_sh" --ende 2>/dev/null || true
}
trap aufraeumen EXIT
schritt=
fehler() {
  echo "FEHLER beim Schritt „$schritt“: $*" >&2
  exit 1
}
# Runs a step's command with its output in the step's log, shown if it fails.
ausfuehren() {
  local log=$tmp/log.$RANDOM
  "$@" >"$log" 2>&1 || { local s=$?; cat "$log" >&2; fehler "$* endet mit Status $s"; }
}
wine() { bash "$wine_sh" "$@"; }

c=$KARTEI_WINEPREFIX/drive_c
ordner="$c/Program Files/Kartei"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# The uninstall entries named Kartei, as "key|DisplayVersion|Publisher|DisplayIcon".
eintraege() {
  wine reg query "$uninstall" /s 2>/dev/null | tr -d '\r' | awk '
    /^HKEY_/ { if (name == "Kartei") print schluessel "|" version "|" herausgeber "|" symbol
               schluessel = $0; name = version = herausgeber = symbol = ""; next }
    $1 == "DisplayName" { sub(/^ *DisplayName +REG_SZ +/, ""); name = $0 }
    $1 == "DisplayVersion" { sub(/^ *DisplayVersion +REG_SZ +/, ""); version = $0 }
    $1 == "Publisher" { sub(/^ *Publisher +REG_SZ +/, ""); herausgeber = $0 }
    $1 == "DisplayIcon" { sub(/^ *DisplayIcon +REG_SZ +/, ""); symbol = $0 }
    END { if (name == "Kartei") print schluessel "|" version "|" herausgeber "|" symbol }'
}
# Where a shortcut named Kartei lies in any Start menu (per machine; Wine
# puts it into the user's).
verknuepfungen() {
  find "$c" -path '*/Start Menu/Programs/*' -iname 'Kartei.lnk' 2>/dev/null || true
}
# A Windows path of the prefix as a path here.
unix_pfad() {
  local p=${1//\\//}
  p=${p#[Cc]:}
  echo "$c$p"
}
einmal_eingetragen() {  # VERSION
  local zeilen v herausgeber eintragssymbol
  zeilen=$(eintraege)
  [ "$(grep -c . <<<"$zeilen")" -eq 1 ] || fehler "$(grep -c . <<<"$zeilen") Einträge „Kartei“ unter Apps statt einem: $zeilen"
  IFS='|' read -r _ v herausgeber eintragssymbol <<<"$zeilen"
  [ "$v" = "$1" ] || fehler "der Eintrag nennt Version „$v“ statt $1"
  [ "$herausgeber" = Kartei-Entwickler ] || fehler "der Eintrag nennt den Herausgeber „$herausgeber“"
  # "PATH,INDEX": the program's first icon, which is kartei.ico.
  [ "$eintragssymbol" = 'C:\Program Files\Kartei\kartei.exe,0' ] && [ -s "$(unix_pfad "${eintragssymbol%,0}")" ] ||
    fehler "der Eintrag nennt als Symbol „$eintragssymbol“ statt kartei.exe,0"
}

schritt="Wine-Präfix anlegen"
ausfuehren wine wineboot --init

schritt="Installieren mit msiexec /i /qn"
ausfuehren wine msiexec /i "$(realpath "$msi")" /qn
[ -d "$ordner" ] || fehler "kein Ordner Program Files\\Kartei"
erwartet=$(cd "$mappe" && find . -type f | LC_ALL=C sort)
da=$(cd "$ordner" && find . -type f | LC_ALL=C sort)
[ "$da" = "$erwartet" ] || fehler "Program Files\\Kartei hat nicht die Dateien des Ordners: $(diff <(echo "$erwartet") <(echo "$da") || true)"
cmp -s "$mappe/kartei.exe" "$ordner/kartei.exe" || fehler "das installierte kartei.exe ist nicht das gebaute"
lnk=$(verknuepfungen)
[ "$(grep -c . <<<"$lnk")" -eq 1 ] || fehler "statt einer Verknüpfung Kartei im Startmenü: „$lnk“"
# The shortcut points at the installed program and carries the program's icon.
ziel=$(strings -a "$lnk"; strings -a -el "$lnk")
grep -qxF 'C:\Program Files\Kartei\kartei.exe' <<<"$ziel" || fehler "die Verknüpfung zeigt nicht auf C:\Program Files\Kartei\kartei.exe: $ziel"
lnk_symbol=$(grep -o '[A-Z]:\\.*\.ico' <<<"$ziel" | head -n1 || true)
[ -n "$lnk_symbol" ] && cmp -s "$(unix_pfad "$lnk_symbol")" "$symbol" ||
  fehler "die Verknüpfung hat nicht das Symbol der Kartei („$lnk_symbol“)"
einmal_eingetragen "$version"

schritt="Kartei aus dem Startmenü starten"
wine start /unix "$lnk" >"$tmp/start.log" 2>&1 &
programm=$!
warten 120 "das Fenster $FENSTER_TITEL erscheint" xdotool search --onlyvisible --name "^$FENSTER_TITEL\$" ||
  { cat "$tmp/start.log" >&2; fehler "das Fenster $FENSTER_TITEL erscheint nicht"; }
form=$(xdotool search --onlyvisible --name "^$FENSTER_TITEL\$" | head -n1)
# The window's own process is the installed one.
pid=$(xprop -id "$form" _NET_WM_PID 2>/dev/null | sed -n 's/.* = //p')
[ -n "$pid" ] && grep -qa 'Program Files/Kartei/kartei.exe\|Program Files\\Kartei\\kartei.exe' "/proc/$pid/cmdline" ||
  fehler "$FENSTER_TITEL gehört nicht zum installierten kartei.exe ($(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null || true))"
warten 30 "openbox hat $FENSTER_TITEL aktiviert" eval "xdotool getactivewindow | grep -qx $form" || xdotool windowactivate "$form"
import -display "$DISPLAY" -window root "$bild"
echo "Bild: $bild"
xdotool windowactivate --sync "$form" key alt+F4
warten 60 "kartei.exe endet mit dem Fenster" eval "! kill -0 $pid 2>/dev/null" || fehler "kartei.exe endet nicht"
wait "$programm" || true
programm=

schritt="dieselbe Version noch einmal installieren"
ausfuehren wine msiexec /i "$(realpath "$msi")" /qn
einmal_eingetragen "$version"

schritt="eine neuere Version darüber installieren"
IFS=. read -r haupt neben flick <<<"$version"
neuer=$haupt.$neben.$((flick + 1))
ausfuehren bash "$msi_sh" "$mappe" "$wxs" "$symbol" "$neuer" "$tmp/kartei-$neuer.msi"
ausfuehren wine msiexec /i "$tmp/kartei-$neuer.msi" /qn
einmal_eingetragen "$neuer"
[ -s "$ordner/kartei.exe" ] || fehler "nach dem Update fehlt kartei.exe"
[ "$(grep -c . <<<"$(verknuepfungen)")" -eq 1 ] || fehler "nach dem Update nicht genau eine Verknüpfung: $(verknuepfungen)"

schritt="Deinstallieren mit msiexec /x /qn"
ausfuehren wine msiexec /x "$tmp/kartei-$neuer.msi" /qn
[ ! -e "$ordner" ] || fehler "Program Files\\Kartei bleibt: $(cd "$ordner" && find . | head)"
[ -z "$(verknuepfungen)" ] || fehler "die Verknüpfung bleibt: $(verknuepfungen)"
[ -z "$(eintraege)" ] || fehler "der Eintrag unter Apps bleibt: $(eintraege)"
if wine reg query 'HKLM\Software\Kartei-Entwickler' >/dev/null 2>&1; then
  fehler "der Schlüssel HKLM\\Software\\Kartei-Entwickler bleibt"
fi
echo "Installation, Start aus dem Startmenü, Update und Deinstallation in Ordnung"
