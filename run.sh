#!/usr/bin/env bash
# Builds Kartei and starts it on this desktop. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/pakete.sh $(sed -n 's/^bauen: //p' scripts/pakete.txt)
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKARTEI_BENCH=OFF >/dev/null
cmake --build build/run --target kartei -j"$(nproc)"
exec build/run/ui/kartei "$@"
