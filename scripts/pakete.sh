#!/usr/bin/env bash
# Installs whichever of the given Debian packages are missing, as root or
# through sudo. Does nothing (and needs no network) when all are there.
set -euo pipefail

fehlend=()
for paket in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$paket" 2>/dev/null | grep -q 'install ok installed'; then
    fehlend+=("$paket")
  fi
done
[ ${#fehlend[@]} -eq 0 ] && exit 0

als_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Bitte als root ausführen oder sudo installieren: ${fehlend[*]}" >&2; exit 1; }
  als_root=(sudo)
fi
echo "Installiere: ${fehlend[*]}"
export DEBIAN_FRONTEND=noninteractive
"${als_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${als_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${fehlend[@]}" </dev/null
