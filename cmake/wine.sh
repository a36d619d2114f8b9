# Sourced by the scripts that run Windows programs under Wine. Finds Wine
# (`wine`, empty when it is missing, and `servidor`, its server), makes it
# quiet (no Mono or Gecko downloads, no menu entries on the host), and defines
#   crear_prefijo [AJUSTES]
# which creates the prefix $WINEPREFIX on first use (one process creates it,
# the others wait) and then runs the function AJUSTES, when given, in it.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine) || wine=""
servidor=/usr/lib/wine/wineserver64
[ -x "$servidor" ] || servidor=$(command -v wineserver64 || command -v wineserver) || servidor=wineserver
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

crear_prefijo() {
  local ajustes=${1:-}
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout --kill-after=10 300 "$wine" wineboot --init >/dev/null 2>&1
    if [ -n "$ajustes" ]; then "$ajustes"; fi
    # The registry reaches the disk when the prefix's server ends.
    timeout 60 "$servidor" -w 2>/dev/null || true
  fi
  flock -u 9
  exec 9>&-
}
