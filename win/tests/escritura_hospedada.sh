#!/usr/bin/env bash
# Hosted runs from a folder a standard user meets in a program's folder:
#   escritura_hospedada.sh BIN PREFIX
# BIN holds transmirantelveldra.exe, prueba_ventanas.exe and NIVELLARI.DBF.
# For each case a folder with the program, NIVELLARI.DBF and Mirantel.ini,
# writable or not as the case says, and prueba_ventanas checks the run from
# there (see its "escritura"). Root ignores file permissions, so as root the
# runs go as the ordinary user tmvprueba (made when missing, as the hardening
# stage does), in a Wine prefix of that user's own (PREFIX).
set -uo pipefail
BIN=$(cd "$1" && pwd)
PREFIJO=$2
AQUI=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for f in transmirantelveldra.exe prueba_ventanas.exe NIVELLARI.DBF; do
  [ -f "$BIN/$f" ] || { echo "Falta $BIN/$f"; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Falta Xvfb: prueba omitida"; exit 77; }

T=$(mktemp -d)
trap 'chmod -R u+w "$T" 2>/dev/null; rm -rf "$T"' EXIT
como=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "Falta setpriv: prueba omitida"; exit 77; }
  # The displays' socket folder, made by root as the X server expects.
  mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
  id tmvprueba >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin tmvprueba
  # The prefix, and beside it the lock file of its creation, in a folder of the user's.
  mkdir -p "$(dirname "$PREFIJO")"
  chown tmvprueba "$(dirname "$PREFIJO")" "$T"
  como=(setpriv --reuid=tmvprueba --regid="$(id -g tmvprueba)" --clear-groups env HOME="$T")
fi
chmod 755 "$T"
# What the user runs: a copy the user can read.
cp "$BIN/prueba_ventanas.exe" "$T/"
chmod 755 "$T/prueba_ventanas.exe"

fallos=0
for caso in escribible archivo_escribible solo_lectura_copia solo_lectura anfitrion_se_va; do
  carpeta=$T/$caso
  mkdir "$carpeta"
  cp "$BIN/transmirantelveldra.exe" "$BIN/NIVELLARI.DBF" "$carpeta/"
  printf '; ajustes de Mirantel\r\n[General]\r\nIdioma=es\r\n\r\n[Transformadores]\r\nOtro=5\r\nTransformado=7\r\n\r\n[Final]\r\nx=1\r\n' \
    >"$carpeta/Mirantel.ini"
  [ ${#como[@]} -gt 0 ] && chown -R tmvprueba "$carpeta"
  case $caso in
    archivo_escribible) chmod 555 "$carpeta" ;;
    solo_lectura*) chmod 444 "$carpeta/Mirantel.ini"; chmod 555 "$carpeta" ;;
  esac
  echo "-- $caso"
  if ! "${como[@]}" bash "$AQUI/con_pantalla.sh" "$PREFIJO" "$T/prueba_ventanas.exe" escritura "$caso" "$carpeta"; then
    fallos=$((fallos + 1))
  fi
done
echo "$fallos casos fallidos"
[ "$fallos" = 0 ]
