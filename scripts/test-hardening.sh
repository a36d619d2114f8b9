#!/usr/bin/env bash
# Hardening stage: the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer and warnings as errors; the unit tests run once
# more as an ordinary user (root ignores file permissions, so the tests of
# read-only files and folders only run that way); and a short, fixed run of
# every fuzz target, failing on any crash. A longer fuzzing run: fuzz/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
RAIZ=$(pwd)
ASAN_DIR=${ASAN_DIR:-build-asan}
FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
FUZZ_SEGUNDOS=${FUZZ_SEGUNDOS:-45}
# The parts to run (all by default): sanitizers, usuario, fuzz.
PARTES=" ${HARDENING_PARTES:-sanitizers usuario fuzz} "

# clang and its libFuzzer runtime, from Debian's packages.
. scripts/paquetes.sh
instalar_paquetes "Instalando" clang libclang-rt-14-dev

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$RAIZ/scripts/lsan.supp:print_suppressions=0

if [[ $PARTES == *" sanitizers "* || $PARTES == *" usuario "* ]]; then
  echo "== sanitizers: build"
  # Warnings are errors, except the flow-dependent ones that the sanitizers'
  # instrumentation makes gcc report falsely.
  cmake -S . -B "$ASAN_DIR" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1 -Werror -Wno-error=maybe-uninitialized -Wno-error=stringop-overflow -Wno-error=array-bounds -Wno-error=restrict" \
    -DTMV_SANITIZE=ON -DTMV_BUILD_BENCH=OFF >/dev/null
  cmake --build "$ASAN_DIR" -j"$(nproc)"
fi
if [[ $PARTES == *" sanitizers "* ]]; then
  echo "== sanitizers: tests"
  BUILD_DIR=$ASAN_DIR BUILD_TYPE=None TMV_SIN_PAQUETE=1 bash scripts/test-linux.sh
fi

if [[ $PARTES == *" usuario "* ]]; then
echo "== tests as an ordinary user"
if [ "$(id -u)" -eq 0 ]; then
  id tmvprueba >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin tmvprueba
  PRUEBA=$(mktemp -d)
  trap 'rm -rf "$PRUEBA"' EXIT
  mkdir -p "$PRUEBA/bin" "$PRUEBA/tmp"
  cp -p "$ASAN_DIR"/bin/*_tests "$ASAN_DIR"/bin/NIVELLARI.DBF "$PRUEBA/bin/"
  chmod 755 "$PRUEBA" "$PRUEBA/bin"
  chown tmvprueba "$PRUEBA/tmp"
  for t in "$PRUEBA"/bin/*_tests; do
    echo "-- $(basename "$t")"
    (cd "$PRUEBA/bin" && setpriv --reuid=tmvprueba --regid="$(id -g tmvprueba)" --clear-groups \
      env HOME="$PRUEBA/tmp" TMPDIR="$PRUEBA/tmp" "$t" --gtest_brief=1 </dev/null)
  done
else
  echo "(ya se ejecutan como usuario normal)"
fi
fi

if [[ $PARTES == *" fuzz "* ]]; then
echo "== fuzzing: ${FUZZ_SEGUNDOS} s per target"
CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -DTMV_BUILD_FUZZ=ON -DTMV_BUILD_APP=OFF -DTMV_BUILD_TESTS=OFF \
  -DTMV_BUILD_BENCH=OFF >/dev/null
objetivos=(documento tabla conversion to_document ini)
cmake --build "$FUZZ_DIR" -j"$(nproc)" --target "${objetivos[@]/#/fuzz_}"
# The targets write each input (and a run's working folder) to a temporary
# folder: in memory where the machine has a tmpfs for it.
TEMPORAL_FUZZ=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then TEMPORAL_FUZZ=/dev/shm; fi
for o in "${objetivos[@]}"; do
  corpus=$(mktemp -d)
  echo "-- fuzz_$o"
  # A crash, a leak, a timeout or running out of memory fails the stage.
  if ! TMPDIR=$TEMPORAL_FUZZ "$FUZZ_DIR/bin/fuzz_$o" -max_total_time="$FUZZ_SEGUNDOS" -timeout=10 -rss_limit_mb=2560 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$FUZZ_DIR/fallo-$o-" \
      "$corpus" "fuzz/semillas/$o" >"$FUZZ_DIR/fuzz_$o.log" 2>&1; then
    tail -60 "$FUZZ_DIR/fuzz_$o.log"
    rm -rf "$corpus"
    echo "FALLO: fuzz_$o"
    exit 1
  fi
  grep -E "DONE|stat::number_of_executed_units" "$FUZZ_DIR/fuzz_$o.log" || true
  rm -rf "$corpus"
done
fi
echo "== hardening: correcto"
