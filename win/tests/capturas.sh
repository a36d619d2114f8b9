#!/usr/bin/env bash
# Pictures of both Windows windows, taken under Wine, for docs/:
#   win/tests/capturas.sh [BUILD_DIR]        (default: build-windows)
# Wine draws the window frames itself (there is no window manager on the
# private display), in a prefix of its own inside the build folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-windows}
bin=$build/bin
for f in transmirantelveldra.exe prueba_ventanas.exe NIVELLARI.DBF; do
  [ -f "$bin/$f" ] || { echo "Falta $bin/$f: compile antes la edicion de Windows" >&2; exit 1; }
done
# Wine's own fonts (Marlett draws the caption buttons, MS Sans Serif the
# dialog font) go into the prefix's font folder.
prefijo=$(pwd)/$build/wine-capturas
if [ -d /usr/share/wine/fonts ] && [ ! -f "$prefijo/drive_c/windows/Fonts/marlett.ttf" ]; then
  mkdir -p "$prefijo/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/marlett.ttf /usr/share/wine/fonts/ms_sans_serif.ttf "$prefijo/drive_c/windows/Fonts/"
fi
salida=$(mktemp -d)
trap 'rm -rf "$salida"' EXIT
bash win/tests/con_pantalla.sh "$prefijo" "$(pwd)/$bin/prueba_ventanas.exe" \
  captura "$(pwd)/$bin/transmirantelveldra.exe" "$(pwd)/examples/horario_ies_ejemplo.xml" "$salida"
for nombre in ventana_principal_windows dialogo_marcos_windows mensaje_final_windows hospedado_wine \
              resultado_no_escrito_windows; do
  python3 win/tests/bmp_a_png.py "$salida/$nombre.bmp" "docs/$nombre.png"
  echo "docs/$nombre.png"
done
