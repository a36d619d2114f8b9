#!/usr/bin/env bash
# The round trip of the README on the Windows build, under Wine, against the
# Linux build: the example document in a folder named with "Año" and "€",
# the working tables in C:\MTEMP (no --workdir), NIVELLARI.DBF found beside
# mirveldra.exe (no --reference), the stand-in timetable program, and the
# document back. Every table and the output document (its `fecha` aside) must
# be byte for byte the Linux build's.
# Called as: bash ida_y_vuelta.sh WINDOWS_BIN LINUX_BIN SOURCE_DIR WINEPREFIX
# Exit 77 (skipped) when the Linux build is not there to compare with.
set -uo pipefail
WIN=$1
LIN=$2
SRC=$3
PREFIJO=$4
if [ ! -x "$LIN/mirveldra" ] || [ ! -x "$LIN/mirantel-simulado" ]; then
  echo "No hay compilación de Linux en $LIN con la que comparar."
  exit 77
fi
T=$(mktemp -d)
MTEMP="$PREFIJO/drive_c/MTEMP"
trap 'rm -rf "$T" "$MTEMP"' EXIT
fallos=0
falla() { echo "FALLO: $*"; fallos=$((fallos + 1)); }

CARPETA="Horarios A\u00f1o 2025 \u20ac"
CARPETA=$(printf "$CARPETA")  # UTF-8
mkdir -p "$T/win/$CARPETA" "$T/lin/$CARPETA" "$T/lin/MTEMP"
cp "$SRC/examples/horario_ies_ejemplo.xml" "$T/win/$CARPETA/horario.xml"
cp "$SRC/examples/horario_ies_ejemplo.xml" "$T/lin/$CARPETA/horario.xml"
rm -rf "$MTEMP"
mkdir -p "$MTEMP"

# Windows: C:\MTEMP and the reference table beside the program.
corre() { "$@" >"$T/out" 2>"$T/err" </dev/null || falla "$*: $(cat "$T/out" "$T/err")"; }
corre "$WIN/mirveldra" to-tables "$T/win/$CARPETA/horario.xml" --frame ORD
[ "$(head -n 1 "$T/out")" = "Proceso finalizado" ] || falla "to-tables dice: $(cat "$T/out")"
corre "$WIN/mirveldra" show 'C:\MTEMP\PROFT.DBF'
grep -q '^GGA,"García Gómez, Ana María",' "$T/out" || falla "show: $(head -3 "$T/out")"
corre "$WIN/mirantel-simulado"
corre "$WIN/mirveldra" to-document "$T/win/$CARPETA/horario.xml"

# Linux: the same steps with the same inputs.
corre "$LIN/mirveldra" to-tables "$T/lin/$CARPETA/horario.xml" --workdir "$T/lin/MTEMP" --frame ORD
corre "$LIN/mirantel-simulado" "$T/lin/MTEMP"
corre "$LIN/mirveldra" to-document "$T/lin/$CARPETA/horario.xml" --workdir "$T/lin/MTEMP"

# The same files, byte for byte.
(cd "$MTEMP" && ls) >"$T/win.lista"
(cd "$T/lin/MTEMP" && ls) >"$T/lin.lista"
cmp -s "$T/win.lista" "$T/lin.lista" || falla "otras tablas: $(diff "$T/win.lista" "$T/lin.lista" | tr '\n' ' ')"
[ "$(wc -l <"$T/win.lista")" -ge 11 ] || falla "faltan tablas: $(cat "$T/win.lista" | tr '\n' ' ')"
while read -r f; do
  cmp -s "$MTEMP/$f" "$T/lin/MTEMP/$f" || falla "$f difiere de la de Linux"
done <"$T/win.lista"
SALIDA=ResultadoMiranhorario.xml
if [ -f "$T/win/$CARPETA/$SALIDA" ] && [ -f "$T/lin/$CARPETA/$SALIDA" ]; then
  sin_fecha() { sed 's/fecha="[^"]*"/fecha=""/' "$1"; }
  cmp -s <(sin_fecha "$T/win/$CARPETA/$SALIDA") <(sin_fecha "$T/lin/$CARPETA/$SALIDA") ||
    falla "$SALIDA difiere de la de Linux"
  grep -q 'fecha="[^"]' "$T/win/$CARPETA/$SALIDA" || falla "$SALIDA sin fecha"
else
  falla "falta $SALIDA: $(ls "$T/win/$CARPETA" "$T/lin/$CARPETA" | tr '\n' ' ')"
fi
[ "$(ls "$T/win/$CARPETA" | wc -l)" = 2 ] || falla "restos junto al documento: $(ls "$T/win/$CARPETA" | tr '\n' ' ')"

echo "$fallos fallos"
[ "$fallos" = 0 ]
