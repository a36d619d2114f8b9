#!/usr/bin/env bash
# The Linux build's tests: builds into build/ (or $BUILD_DIR) and runs every
# test through CTest, with a private Xvfb when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

# The desktop program's tests need an X display: start a private Xvfb when
# there is none.
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then break; fi
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  trap 'kill $XVFB_PID 2>/dev/null || true' EXIT
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

cd "${BUILD_DIR:-build}"
ctest --output-on-failure --no-tests=error -j"$(nproc)" --timeout 600
