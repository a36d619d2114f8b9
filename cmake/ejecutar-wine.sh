#!/usr/bin/env bash
# Runs a Windows program under Wine, headless and quiet, in a private prefix:
#   ejecutar-wine.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# The prefix is created on first use (one process creates it, the others wait).
# TMV_WINEPREFIX in the environment overrides PREFIX; TMV_WINE_TIEMPO bounds the
# run in seconds (600 unless given), so a program that hangs cannot hang a test.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/wine.sh"
# Wine refuses a prefix that belongs to someone else; HOME decides nothing here.
export WINEPREFIX=${TMV_WINEPREFIX:-$1}
shift
unset DISPLAY WAYLAND_DISPLAY
crear_prefijo

exec timeout --kill-after=10 "${TMV_WINE_TIEMPO:-600}" "$wine" "$@"
