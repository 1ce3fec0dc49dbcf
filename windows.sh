#!/usr/bin/env bash
# Builds Kartei for 64-bit Windows on this Debian machine, with MinGW-w64 and
# a Qt cross-built from Debian's own source package.
#
#   ./windows.sh        kartei.exe, a ready-to-run folder, a zip of it and
#                       the installer kartei-VERSION.msi
#   ./windows.sh test   the same, then the tests under Wine
#
# Installs what is missing first. Qt is built once, outside the repository, in
# a folder named after its version (KARTEI_QT_WINDOWS overrides it), and reused.
set -euo pipefail
cd "$(dirname "$0")"
quelle=$PWD

modus=${1:-}
case "$modus" in
  "" | test) ;;
  *) echo "Aufruf: $0 [test]" >&2; exit 2 ;;
esac

bash scripts/pakete.sh $(sed -n 's/^\(bauen\|windows\): //p' scripts/pakete.txt)
command -v wine >/dev/null || { echo "wine fehlt" >&2; exit 1; }

jobs=${KARTEI_JOBS:-$(nproc)}
toolchain=$quelle/cmake/mingw-w64.cmake
host_cmake=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)/cmake
# The host tools (moc, uic, rcc) come from the Linux Qt; the Windows Qt is
# built from the same Debian source version so that the two match.
qt_paket=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
qt_version=${qt_paket%%+*}
qt_version=${qt_version%%-*}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kartei
# -2: the second recipe, which also keeps what the licence notices need. A
# new name, so that a build of the first recipe in use elsewhere stays.
qt=${KARTEI_QT_WINDOWS:-$cache/qt-$qt_version-mingw64-2}
fertig=$qt/.kartei-fertig

# Debian's source of qt6-base, from the mirror this machine already uses. The
# deb-src entry lives in a private apt folder; the system's apt configuration
# and lists stay untouched.
qt_quelle_holen() {
  local apt=$1/apt codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  {
    # deb822 files: every stanza for the release itself, as deb-src.
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] || continue
      awk -v rel="$codename" '
        BEGIN { RS = ""; ORS = "\n\n" }
        {
          n = split($0, z, "\n"); treffer = 0
          for (i = 1; i <= n; i++) if (z[i] ~ /^Suites:/) {
            m = split(z[i], s, /[ \t]+/)
            for (j = 2; j <= m; j++) if (s[j] == rel) treffer = 1
          }
          if (!treffer) next
          out = ""
          for (i = 1; i <= n; i++) {
            if (z[i] ~ /^#/) continue
            if (z[i] ~ /^Types:/) z[i] = "Types: deb-src"
            out = out z[i] "\n"
          }
          printf "%s\n", out
        }' "$f"
    done
  } >"$apt/sources.list.d/kartei.sources"
  # One-line format: the deb lines for the release itself.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    awk -v rel="$codename" '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i == rel) { $1 = "deb-src"; print; next } }' "$f"
  done >"$apt/sources.list.d/kartei.list"
  if ! grep -qs . "$apt/sources.list.d/kartei.sources" "$apt/sources.list.d/kartei.list"; then
    echo "Kein Debian-Spiegel für $codename in /etc/apt gefunden" >&2
    exit 1
  fi
  local optionen=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
  apt-get "${optionen[@]}" update -qq
  (cd "$1" && apt-get "${optionen[@]}" source -qq "qt6-base=$qt_paket")
}

qt_bauen() {
  local arbeit=$qt.arbeit
  rm -rf "$arbeit" "$qt"
  mkdir -p "$arbeit"
  echo "== Qt $qt_version für Windows aus Debians Quellen ($qt_paket) =="
  qt_quelle_holen "$arbeit"
  local src
  src=$(find "$arbeit" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
  [ -n "$src" ] || { echo "Qt-Quellen nicht entpackt" >&2; exit 1; }
  # Only what Kartei and its tests use: Core, Gui, Widgets, Test, the windows
  # and offscreen platform plugins and the windows styles. The source package
  # lacks the tablet header, hence no tablet events; without Direct2D the
  # windows plugin needs DirectWrite 3 off as well. The windows plugin does
  # not build without OpenGL; offscreen on Windows needs FreeType.
  # Qt's thousands of lines of output go to a log, shown when a step fails.
  local log=$arbeit/bau.log
  echo "Qt konfigurieren (Protokoll: $log)"
  time cmake -S "$src" -B "$arbeit/bau" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
    -DCMAKE_INSTALL_PREFIX="$qt" \
    -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF \
    -DFEATURE_dbus=OFF -DFEATURE_icu=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_fontconfig=OFF -DFEATURE_harfbuzz=ON \
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_zstd=OFF \
    -DFEATURE_testlib_selfcover=OFF -DFEATURE_itemmodeltester=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF \
    >"$log" 2>&1 || { tail -n 60 "$log" >&2; exit 1; }
  echo "Qt bauen mit $jobs Kernen"
  time cmake --build "$arbeit/bau" -j"$jobs" >>"$log" 2>&1 || { grep -A 20 '^FAILED' "$log" | head -n 80 >&2; tail -n 20 "$log" >&2; exit 1; }
  cmake --install "$arbeit/bau" >>"$log" 2>&1 || { tail -n 60 "$log" >&2; exit 1; }
  # What the notices of the Windows folder need, taken from this build: the
  # third-party parts of Qt whose code went into the DLLs that are shipped,
  # their licence texts, and Qt's own licences.
  echo "Lizenzen der Bestandteile von Qt sammeln"
  python3 "$quelle/cmake/qt_bestandteile.py" "$src" "$arbeit/bau" "$qt/kartei-lizenzen" "$qt_paket" \
    bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll \
    plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll || exit 1
  echo "$qt_paket" >"$fertig"
  # KARTEI_QT_ARBEIT=behalten keeps the sources and the build for a look.
  [ "${KARTEI_QT_ARBEIT:-}" = behalten ] || rm -rf "$arbeit"
}

if [ ! -f "$fertig" ]; then
  qt_bauen
fi
# Qt's German texts, where the Windows Qt looks for them (the tests use them
# from there; the folder gets its own copy).
mkdir -p "$qt/translations"
cp -u /usr/share/qt6/translations/qtbase_de.qm "$qt/translations/"
echo "== Qt für Windows: $qt =="

bau=build/windows
optionen=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$qt" -DCMAKE_FIND_ROOT_PATH="$qt"
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake"
  -DCMAKE_BUILD_TYPE=Release -DKARTEI_BENCH=OFF -DKARTEI_WERROR=ON)
if [ "$modus" = test ]; then
  optionen+=(-DBUILD_TESTING=ON)
else
  optionen+=(-DBUILD_TESTING=OFF)
fi
# A build made against another Qt starts afresh: CMake keeps the Qt it found.
if [ -f "$bau/CMakeCache.txt" ] && ! grep -q "^Qt6_DIR:PATH=$qt/" "$bau/CMakeCache.txt"; then
  rm -rf "$bau/CMakeCache.txt" "$bau/CMakeFiles"
fi
cmake -S . -B "$bau" "${optionen[@]}" >/dev/null
cmake --build "$bau" -j"$jobs"
ls -l "$bau/kartei.zip" "$bau"/kartei-*.msi

if [ "$modus" = test ]; then
  echo "== Tests unter Wine =="
  trap 'bash "$bau/wine.sh" --ende 2>/dev/null || true' EXIT
  ctest --test-dir "$bau" --output-on-failure -j"$jobs"
fi
