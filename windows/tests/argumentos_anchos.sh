#!/usr/bin/env bash
# The batch tool takes its arguments as wide text: a copy of mirveldra.exe
# whose manifest sets no code page (as Windows before 10 version 1903 reads
# every manifest) converts a document in a folder named with "Año" and "€",
# into a working folder named so too, and shows a table from there. And its
# help talks about Windows only.
# Called as: bash argumentos_anchos.sh WINDOWS_BIN SOURCE_DIR
set -uo pipefail
BIN=$1
SRC=$2
[ -x "$BIN/mirveldra_sin_pagina" ] || { echo "Falta $BIN/mirveldra_sin_pagina"; exit 1; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fallos=0
falla() { echo "FALLO: $*"; fallos=$((fallos + 1)); }

CARPETA=$(printf 'Centro A\u00f1o 2025 \u20ac')  # UTF-8
mkdir -p "$T/$CARPETA/MTEMP"
cp "$SRC/examples/horario_ies_ejemplo.xml" "$T/$CARPETA/horario.xml"
corre() { "$@" >"$T/out" 2>"$T/err" </dev/null || falla "$*: $(cat "$T/out" "$T/err")"; }

corre "$BIN/mirveldra_sin_pagina" to-tables "$T/$CARPETA/horario.xml" --workdir "$T/$CARPETA/MTEMP" \
  --reference "$BIN/NIVELLARI.DBF" --frame ORD
[ "$(head -n 1 "$T/out")" = "Proceso finalizado" ] || falla "to-tables dice: $(cat "$T/out" "$T/err")"
[ -f "$T/$CARPETA/MTEMP/PROFT.DBF" ] || falla "no se escribieron las tablas en $CARPETA/MTEMP"
corre "$BIN/mirveldra_sin_pagina" show "$T/$CARPETA/MTEMP/PROFT.DBF"
grep -q '^GGA,"García Gómez, Ana María",' "$T/out" || falla "show: $(head -3 "$T/out")"
# An unknown option is quoted back as it was typed.
"$BIN/mirveldra_sin_pagina" check "$T/$CARPETA/horario.xml" "--$CARPETA" >"$T/out" 2>"$T/err" </dev/null
grep -qF "opción desconocida '--$CARPETA'" "$T/err" || falla "opcion desconocida: $(cat "$T/err")"

corre "$BIN/mirveldra" --help
grep -q 'C:\\MTEMP' "$T/out" || falla "--help no nombra C:\\MTEMP"
! grep -q 'WINEPREFIX' "$T/out" || falla "--help habla de WINEPREFIX en Windows"

echo "$fallos fallos"
[ "$fallos" = 0 ]
