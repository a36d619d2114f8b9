#!/usr/bin/env bash
# The Linux build's tests: builds into build/ (or $BUILD_DIR) and runs every
# test through CTest, with a private Xvfb when there is no display; then
# builds the Debian package and checks it (scripts/test-paquete-linux.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
FUENTES=$(pwd)
bash scripts/build.sh

# The desktop program's tests need an X display: start a private Xvfb when
# there is none. The server itself picks a free display number and reports it
# only once it accepts connections (-displayfd); it never resets between
# clients (-noreset). A server that does not come up is started again, and
# its own messages are shown if it still fails.
if [ -z "${DISPLAY:-}" ]; then
  XVFB_DIR=$(mktemp -d)
  XVFB_PID=""
  trap '[ -n "$XVFB_PID" ] && kill $XVFB_PID 2>/dev/null; rm -rf "$XVFB_DIR"' EXIT
  for intento in 1 2 3; do
    : >"$XVFB_DIR/pantalla"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
      3>"$XVFB_DIR/pantalla" >"$XVFB_DIR/registro" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 600); do
      grep -q '^[0-9][0-9]*$' "$XVFB_DIR/pantalla" && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    if grep -q '^[0-9][0-9]*$' "$XVFB_DIR/pantalla" && kill -0 "$XVFB_PID" 2>/dev/null; then
      export DISPLAY=":$(head -n1 "$XVFB_DIR/pantalla")"
      break
    fi
    echo "Xvfb no arranco (intento $intento):"; cat "$XVFB_DIR/registro"
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  done
  [ -n "${DISPLAY:-}" ] || { echo "No se pudo arrancar Xvfb"; exit 1; }
  echo "Pantalla de pruebas: $DISPLAY"
fi

cd "${BUILD_DIR:-build}"
estado=0
ctest --output-on-failure --no-tests=error -j"$(nproc)" --timeout 600 || estado=$?
if [ "$estado" -ne 0 ] && [ -n "${XVFB_DIR:-}" ]; then
  kill -0 "$XVFB_PID" 2>/dev/null || echo "Xvfb termino durante las pruebas."
  echo "--- mensajes de Xvfb:"; cat "$XVFB_DIR/registro"
fi
# (The sanitizer stage reuses this script for its own build: the package is
# checked once, here, for the plain build.)
if [ "$estado" -eq 0 ] && [ "${TMV_SIN_PAQUETE:-0}" != 1 ]; then
  cd "$FUENTES"
  echo "== El paquete de Debian"
  bash scripts/test-paquete-linux.sh || estado=$?
fi
exit "$estado"
