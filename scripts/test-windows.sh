#!/usr/bin/env bash
# The Windows build's tests: cross-builds and packages into build-windows/ (or
# $BUILD_DIR_WINDOWS) and runs every test program under Wine, in parallel, in a
# private prefix inside the build folder, created without a display; then the
# installer's install, run and uninstall, alone.
set -euo pipefail
cd "$(dirname "$0")/.."
# Builds and packages (the installer test installs the package). The round
# trip compares with the Linux build of the stage before.
bash scripts/package-windows.sh -DTMV_BIN_LINUX="$(pwd)/${BUILD_DIR:-build}/bin"
B=$(cd "${BUILD_DIR_WINDOWS:-build-windows}" && pwd)

# The prefix's server ends with the stage, whatever happens.
terminar_wine() { WINEPREFIX="$B/wine" timeout 30 wineserver -k >/dev/null 2>&1 || true; }
trap terminar_wine EXIT

cd "$B"
ctest --output-on-failure --no-tests=error -j"$(nproc)" --timeout 600
