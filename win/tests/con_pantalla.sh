#!/usr/bin/env bash
# Runs a Windows test program under Wine on a private X display:
#   con_pantalla.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# Starts its own Xvfb, creates the Wine prefix PREFIX on first use (quietly,
# without a browser or .NET download), turns Linux paths among the arguments
# into Windows ones (Z:\...), and afterwards waits for the prefix's Wine
# server to end and stops the display. Exit status 77 (skipped) when Xvfb or
# Wine is missing. There is no window manager on the display: Wine manages
# the windows itself (it draws their frames, and does not wait for a window
# manager each time a window is hidden). TMV_PPP=N creates the prefix with a
# screen of N dots per inch (96 unless given); TMV_PANTALLA=WIDTHxHEIGHT sets
# the size of the display (1280x1024 unless given).
set -uo pipefail
prefijo=$1
shift

command -v Xvfb >/dev/null || { echo "Falta Xvfb: prueba omitida"; exit 77; }
. "$(dirname "${BASH_SOURCE[0]}")/../../cmake/wine.sh"
[ -n "$wine" ] || { echo "Falta Wine: prueba omitida"; exit 77; }
export WINEPREFIX=$prefijo
unset WAYLAND_DISPLAY

temporal=$(mktemp -d)
xvfb=""
terminar() {
  # The prefix's processes end with its server; then the display goes.
  timeout 60 "$servidor" -w 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$temporal"
}
trap terminar EXIT

Xvfb -displayfd 3 -screen 0 "${TMV_PANTALLA:-1280x1024}x24" -nolisten tcp 3>"$temporal/pantalla" 2>"$temporal/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$temporal/pantalla" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
pantalla=$(head -n 1 "$temporal/pantalla" 2>/dev/null)
[ -n "$pantalla" ] || { echo "Xvfb no arranco:"; cat "$temporal/xvfb.log"; exit 1; }
export DISPLAY=:$pantalla

# Wine manages the windows itself, on a screen of TMV_PPP dots per inch.
ajustes() {
  timeout 60 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  if [ -n "${TMV_PPP:-}" ]; then
    timeout 60 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$TMV_PPP" /f >/dev/null 2>&1
  fi
}
crear_prefijo ajustes

argumentos=()
for a in "$@"; do
  if [[ $a == /* ]]; then a="Z:${a//\//\\}"; fi
  argumentos+=("$a")
done
timeout --kill-after=10 "${TMV_WINE_TIEMPO:-280}" "$wine" "${argumentos[@]}"
