#!/usr/bin/env bash
# Builds Kartei and starts it on this desktop. Installs what is missing first.
# With --nur-bauen it builds and stops there, for cmake --install.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/pakete.sh $(sed -n 's/^bauen: //p' scripts/pakete.txt)
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKARTEI_BENCH=OFF >/dev/null
cmake --build build/run --target kartei -j"$(nproc)"
if [ "${1-}" = "--nur-bauen" ]; then
  echo "Gebaut: build/run/ui/kartei"
  exit 0
fi
exec build/run/ui/kartei "$@"
