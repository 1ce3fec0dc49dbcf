#!/usr/bin/env bash
# Builds everything and runs every test headless: once with AddressSanitizer
# and UBSan, a short fuzzing run with clang, and once as shipped (with the
# package checks and benchmark smoke runs). Installs what is missing first.
# The last lines are CTest's summary.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/pakete.sh $(sed -n 's/^\(bauen\|testen\): //p' scripts/pakete.txt)

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKARTEI_WERROR=ON -DKARTEI_SANITIZE=ON -DKARTEI_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARTEI_WERROR=ON >/dev/null
cmake --build build/test -j"$jobs"
fuzz=false
if command -v clang++ >/dev/null; then
  fuzz=true
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARTEI_WERROR=ON -DKARTEI_FUZZ=ON \
    -DKARTEI_GUI=OFF -DKARTEI_BENCH=OFF >/dev/null
  cmake --build build/fuzz -j"$jobs"
fi

echo "== Tests mit AddressSanitizer und UBSan =="
ctest --test-dir build/asan --output-on-failure -j"$jobs"
if $fuzz; then
  echo "== Fuzzing (kurz) und Tests mit clang =="
  ctest --test-dir build/fuzz --output-on-failure -j"$jobs"
fi
echo "== Tests =="
ctest --test-dir build/test --output-on-failure -j"$jobs"
