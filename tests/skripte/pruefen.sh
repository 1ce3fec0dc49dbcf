#!/usr/bin/env bash
# The two commands of the README, as a developer runs them, on a copy of the
# sources in a fresh folder:
#
#   pruefen.sh run QUELLEN   ./run.sh --nur-bauen builds the program for real
#                            and does not start it; ./run.sh starts it; a
#                            step that fails stops it.
#   pruefen.sh test QUELLEN  ./test.sh, with cmake and ctest stood in for by a
#                            recorder: it makes the three builds the README
#                            names, runs every test of each, and stops at
#                            whichever step fails.
#
# Both install nothing: scripts/pakete.sh in the copy only records what it is
# asked for.
set -uo pipefail

modus=$1
quellen=$(cd "$2" && pwd)

fehler=0
fehlschlag() { echo "FEHLER: $*"; fehler=1; }
ok() { echo "ok: $*"; }

basis=$(mktemp -d "${TMPDIR:-/tmp}/kartei-skripte.XXXXXX")
trap 'rm -rf "$basis"' EXIT
kopie=$basis/quellen
mkdir "$kopie"
tar -C "$quellen" --exclude=./build --exclude=./.git -cf - . | tar -C "$kopie" -xf - ||
  { echo "FEHLER: die Quellen lassen sich nicht kopieren"; exit 1; }

# Every call of scripts/pakete.sh, cmake and ctest is one line of the record,
# numbered from 1; the call numbered $KARTEI_SCHEITERN_BEI fails.
export KARTEI_PROTOKOLL=$basis/protokoll
mkdir "$basis/bin"
cat >"$basis/bin/schritt" <<'SCHRITT'
#!/usr/bin/env bash
name=$1
shift
printf '%s\n' "$name $*" >>"$KARTEI_PROTOKOLL"
[[ $(wc -l <"$KARTEI_PROTOKOLL") -eq ${KARTEI_SCHEITERN_BEI:-0} ]] && exit 1
exit 0
SCHRITT
chmod +x "$basis/bin/schritt"
printf '#!/usr/bin/env bash\nexec "%s" pakete.sh "$@"\n' "$basis/bin/schritt" >"$kopie/scripts/pakete.sh"

# The packages the scripts must ask for, with the word before the colon.
pakete() { sed -n "s/^\($1\): //p" "$quellen/scripts/pakete.txt" | sort; }
gefragt() { sed -n 's/^pakete.sh //p' "$KARTEI_PROTOKOLL" | head -n1 | tr ' ' '\n' | sed '/^$/d' | sort; }

ohne_anzeige() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
keine_sitzung="Keine grafische Sitzung erreichbar"

run_pruefen() {
  cd "$kopie" || exit 1
  local aus rc

  : >"$KARTEI_PROTOKOLL"
  aus=$(ohne_anzeige ./run.sh --nur-bauen 2>&1 </dev/null)
  rc=$?
  if [[ $rc -ne 0 ]]; then
    fehlschlag "./run.sh --nur-bauen endet mit Status $rc:"; printf '%s\n' "$aus" | tail -n 30
  elif [[ $aus == *"$keine_sitzung"* ]]; then
    fehlschlag "./run.sh --nur-bauen startet das Programm:"; printf '%s\n' "$aus" | tail -n 5
  elif [[ $(tail -n1 <<<"$aus") != "Gebaut: build/run/ui/kartei" || ! -x build/run/ui/kartei ]]; then
    fehlschlag "./run.sh --nur-bauen sagt nicht, dass build/run/ui/kartei gebaut ist:"; printf '%s\n' "$aus" | tail -n 5
  else
    ok "./run.sh --nur-bauen baut build/run/ui/kartei und startet es nicht"
  fi
  if [[ $(gefragt) != "$(pakete bauen)" ]]; then
    fehlschlag "./run.sh fragt nicht nach genau den Paketen zum Bauen: $(gefragt | tr '\n' ' ')"
  else
    ok "./run.sh installiert, was zum Bauen fehlt"
  fi

  # Without the option it starts the program: here, without a desktop, the
  # program's own line about that.
  aus=$(ohne_anzeige XDG_RUNTIME_DIR="$basis" ./run.sh 2>&1 </dev/null)
  rc=$?
  if [[ $rc -ne 1 || $aus != *"$keine_sitzung"* ]]; then
    fehlschlag "./run.sh startet das Programm nicht (Status $rc):"; printf '%s\n' "$aus" | tail -n 5
  else
    ok "./run.sh startet das Programm"
  fi

  # A build that fails stops the script: no "Gebaut", and the program built
  # before is not started either.
  echo '#error "absichtlich kaputt"' >>ui/Project1.cpp
  for argumente in --nur-bauen ""; do
    aus=$(ohne_anzeige XDG_RUNTIME_DIR="$basis" ./run.sh $argumente 2>&1 </dev/null)
    rc=$?
    if [[ $rc -eq 0 || $aus == *"Gebaut:"* || $aus == *"$keine_sitzung"* ]]; then
      fehlschlag "./run.sh $argumente läuft nach einem gescheiterten Bau weiter (Status $rc):"
      printf '%s\n' "$aus" | tail -n 5
    else
      ok "./run.sh $argumente hält an, wenn der Bau scheitert"
    fi
  done
}

test_pruefen() {
  cd "$kopie" || exit 1
  local b name
  for name in cmake ctest clang++; do
    printf '#!/usr/bin/env bash\nexec "%s" %s "$@"\n' "$basis/bin/schritt" "$name" >"$basis/bin/$name"
    chmod +x "$basis/bin/$name"
  done
  export PATH=$basis/bin:$PATH

  : >"$KARTEI_PROTOKOLL"
  if ! ./test.sh >"$basis/ausgabe" 2>&1 </dev/null; then
    fehlschlag "./test.sh scheitert, obwohl kein Schritt scheitert:"; tail -n 20 "$basis/ausgabe"
    return
  fi
  local protokoll
  protokoll=$(<"$KARTEI_PROTOKOLL")
  [[ $(gefragt) == "$(pakete 'bauen\|testen')" ]] && ok "./test.sh installiert, was zum Bauen und Testen fehlt" ||
    fehlschlag "./test.sh fragt nicht nach genau den Paketen zum Bauen und Testen: $(gefragt | tr '\n' ' ')"

  # The three builds of the README: with the sanitizers, for fuzzing, as
  # shipped. Each one is built, and all its tests run: no filter.
  local -A art=()
  while read -r zeile; do
    [[ $zeile =~ -B\ ([^ ]+) ]] || continue
    b=${BASH_REMATCH[1]}
    if [[ $zeile == *-DKARTEI_SANITIZE=ON* ]]; then art[asan]=$b
    elif [[ $zeile == *-DKARTEI_FUZZ=ON* ]]; then art[fuzz]=$b
    else art[ausgeliefert]=$b
    fi
  done < <(grep '^cmake -S' <<<"$protokoll")
  for name in asan fuzz ausgeliefert; do
    b=${art[$name]-}
    if [[ -z $b ]]; then
      fehlschlag "./test.sh legt den Bau '$name' nicht an"
      continue
    fi
    grep -qx -- "cmake --build $b .*" <<<"$protokoll" || fehlschlag "./test.sh baut $b nicht"
    local laeufe
    laeufe=$(grep -- "^ctest --test-dir $b " <<<"$protokoll")
    if [[ -z $laeufe ]]; then
      fehlschlag "./test.sh führt die Tests von $b nicht aus"
    elif grep -qE -- ' (-R|-E|-L|-LE|-I|-U|--tests-regex|--exclude-regex|--label-regex|--label-exclude|--tests-information)( |$)' <<<"$laeufe"; then
      fehlschlag "./test.sh führt nur einen Teil der Tests von $b aus: $laeufe"
    else
      ok "./test.sh baut $b ($name) und führt alle seine Tests aus"
    fi
  done

  # Whichever step fails, the script stops there with a failure.
  local schritte i
  schritte=$(wc -l <<<"$protokoll")
  for ((i = 1; i <= schritte; i++)); do
    : >"$KARTEI_PROTOKOLL"
    local schritt
    schritt=$(sed -n "${i}p" <<<"$protokoll")
    if KARTEI_SCHEITERN_BEI=$i ./test.sh >"$basis/ausgabe" 2>&1 </dev/null; then
      fehlschlag "./test.sh endet mit Status 0, obwohl Schritt $i scheitert: $schritt"
    elif [[ $(wc -l <"$KARTEI_PROTOKOLL") -ne $i ]]; then
      fehlschlag "./test.sh macht weiter, nachdem Schritt $i gescheitert ist: $schritt"
    else
      ok "./test.sh hält an, wenn Schritt $i scheitert: ${schritt:0:60}"
    fi
  done
}

case $modus in
  run) run_pruefen ;;
  test) test_pruefen ;;
  *) echo "Aufruf: pruefen.sh run|test QUELLEN" >&2; exit 2 ;;
esac
exit $fehler
