#!/usr/bin/env bash
# Installs what is missing, builds only what it runs, fills a demonstration
# folder and opens the desktop program on it. Without a display it does the
# main job on the terminal instead: the example goes through the batch tool
# into the demonstration working folder and back.
#
# The demonstration folder ($TMPDIR/tmv-demo, /tmp/tmv-demo by default) holds
#   MTEMP/       a working folder as Mirantel leaves it: the example converted
#                and a timetable (SOLUC.DBF) from the stand-in mirantel-simulado,
#                so that both buttons work at once;
#   documentos/  the example document (the open dialog starts there) and,
#                after the right-hand button, ResultadoMiranhorario_ies_ejemplo.xml;
#   config/      the program's own settings for the demonstration.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
B="$(pwd)/$BUILD_DIR/bin"
pantalla=""
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then pantalla=1; fi

# Only the programs this script runs (the tests and benchmarks are for scripts/test.sh).
objetivos=(mirveldra mirantel-simulado nivellari)
if [ -n "$pantalla" ]; then objetivos+=(transmirantelveldra); fi
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${objetivos[@]}"

RAIZ=${TMPDIR:-/tmp}/tmv-demo
DEMO=${TMV_CARPETA_TRABAJO:-$RAIZ/MTEMP}
DOCS=$RAIZ/documentos
EJEMPLO=horario_ies_ejemplo.xml
mkdir -p "$DEMO" "$DOCS" "$RAIZ/config/TransMirantelVeldra"
cp examples/$EJEMPLO "$DOCS/$EJEMPLO"

# The working folder as Mirantel leaves it, unless it already holds a timetable.
if [ ! -e "$DEMO/SOLUC.DBF" ]; then
  echo "== Carpeta de demostración: $RAIZ"
  "$B/mirveldra" to-tables "$DOCS/$EJEMPLO" --workdir "$DEMO" --frame ORD
  "$B/mirantel-simulado" "$DEMO"
fi

if [ -n "$pantalla" ]; then
  # The open dialog starts in the demonstration's documents.
  printf '[TransMirantelVeldra]\nCarpetaDocumento=%s\n' "$DOCS" \
    >"$RAIZ/config/TransMirantelVeldra/preferencias.ini"
  echo "Abriendo TransMirantelVeldra (carpeta de trabajo: $DEMO; documento: $DOCS/$EJEMPLO)"
  TMV_CARPETA_TRABAJO="$DEMO" XDG_CONFIG_HOME="$RAIZ/config" exec "$B/transmirantelveldra"
fi

echo "No hay pantalla: se convierte el ejemplo con la herramienta por lotes."
echo "Carpeta de trabajo: $DEMO"
echo
echo "== Veldra -> Mirantel"
"$B/mirveldra" check "$DOCS/$EJEMPLO" --frame ORD || true
"$B/mirveldra" to-tables "$DOCS/$EJEMPLO" --workdir "$DEMO" --frame ORD
echo "-- PROFT.DBF (primeras filas)"
"$B/mirveldra" show "$DEMO/PROFT.DBF" | head -n 6
echo
echo "== Mirantel -> Veldra (horario del sustituto del programa de horarios)"
"$B/mirantel-simulado" "$DEMO"
"$B/mirveldra" to-document "$DOCS/$EJEMPLO" --workdir "$DEMO" --informe "$RAIZ/informe.json"
resultado="$DOCS/ResultadoMiran$EJEMPLO"
echo "-- $resultado (principio)"
head -c 1200 "$resultado"; echo
echo "-- Informe JSON: $RAIZ/informe.json"
