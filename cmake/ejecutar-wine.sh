#!/usr/bin/env bash
# Runs a Windows program under Wine, headless and quiet, in a private prefix:
#   ejecutar-wine.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The prefix is created on first use (one process creates it, the others wait).
# TMV_WINEPREFIX in the environment overrides PREFIX; TMV_WINE_TIEMPO bounds the
# run in seconds (600 unless given), so a program that hangs cannot hang a test.
set -uo pipefail
prefijo=${TMV_WINEPREFIX:-$1}
shift
export WINEPREFIX=$prefijo
export WINEDEBUG=-all
# No Mono or Gecko downloads, no menu entries on the host.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# Wine refuses a prefix that belongs to someone else; HOME decides nothing here.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)

if [ ! -f "$prefijo/system.reg" ]; then
  mkdir -p "$(dirname "$prefijo")"
  exec 9>"$prefijo.lock"
  flock 9
  if [ ! -f "$prefijo/system.reg" ]; then
    timeout --kill-after=10 300 "$wine" wineboot --init >/dev/null 2>&1
    # The registry reaches the disk when the prefix's server ends.
    timeout 60 wineserver -w 2>/dev/null || true
  fi
  flock -u 9
  exec 9>&-
fi

exec timeout --kill-after=10 "${TMV_WINE_TIEMPO:-600}" "$wine" "$@"
