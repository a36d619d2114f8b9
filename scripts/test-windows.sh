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
. cmake/wine.sh
terminar_wine() { WINEPREFIX="$B/wine" timeout 30 "$servidor" -k >/dev/null 2>&1 || true; }
trap terminar_wine EXIT
# One Wine server for the prefix of the test programs, kept for the whole run:
# a server that ends between two tests can turn away the first connection of
# the next ("recvmsg: Connection reset by peer"), failing a test at random.
# Wine's own background processes start here, away from the tests' output
# (a test whose output they held open would never end).
if [ -n "$wine" ]; then
  (set +e; export WINEPREFIX="$B/wine"; crear_prefijo; "$servidor" -p
   timeout 120 "$wine" cmd /c exit </dev/null >/dev/null 2>&1) || true
fi

cd "$B"
ctest --output-on-failure --no-tests=error -j"$(nproc)" --timeout 600 -E '^windows\.instalador$'
# The installer's test waits for every process of the prefix to end: the
# server kept above ends first.
terminar_wine
ctest --output-on-failure --no-tests=error --timeout 600 -R '^windows\.instalador$'
