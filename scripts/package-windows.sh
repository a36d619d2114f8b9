#!/usr/bin/env bash
# The Windows package, by one command: builds the Windows edition
# (scripts/build-windows.sh; extra arguments go to cmake), then makes in
# build-windows/paquete/ (or $BUILD_DIR_WINDOWS/paquete/):
#   TransMirantelVeldra-VERSION/                    the program folder, ready to copy
#   TransMirantelVeldra-VERSION-windows-x64.zip     the same folder as a zip
#   TransMirantelVeldra-VERSION-instalador.exe      the installer (NSIS, 64-bit)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh "$@"
B=${BUILD_DIR_WINDOWS:-build-windows}
VERSION=$(sed -n 's/^project(TransMirantelVeldra VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
NOMBRE=TransMirantelVeldra-$VERSION
P=$(mkdir -p "$B/paquete" && cd "$B/paquete" && pwd)
D=$P/$NOMBRE
rm -rf "$P"/*
mkdir -p "$D"

# The program folder: the programs stripped, the reference table beside them,
# the help, the LÉEME (UTF-8 with a byte-order mark and CRLF, for Notepad).
x86_64-w64-mingw32-strip -o "$D/mirveldra.exe" "$B/bin/mirveldra.exe"
ventana=()
if [ -f "$B/bin/transmirantelveldra.exe" ]; then
  x86_64-w64-mingw32-strip -o "$D/transmirantelveldra.exe" "$B/bin/transmirantelveldra.exe"
  # Its compiled help beside it (F1 and "F1 Ayuda").
  cp "$B/bin/VLDRA.chm" "$B/bin/VELDRA.chm" "$D/"
  ventana=(-DVENTANA)
fi
cp "$B/bin/NIVELLARI.DBF" "$D/"
# The HTML guide, which the help falls back to without the compiled help.
mkdir -p "$D/help"
cp app/help/*.html app/help/*.css "$D/help/"
{
  printf '\xEF\xBB\xBF'
  sed -e "s/@VERSION@/$VERSION/g" -e 's/$/\r/' packaging/windows/LEEME.txt.in
} >"$D/LÉEME.txt"

# The zip, with UTF-8 names marked as such.
/usr/bin/python3 - "$P" "$NOMBRE" <<'PY'
import os, sys, zipfile
raiz, nombre = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(os.path.join(raiz, nombre + "-windows-x64.zip"), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for carpeta, subcarpetas, archivos in os.walk(os.path.join(raiz, nombre)):
        subcarpetas.sort()
        for a in sorted(archivos):
            ruta = os.path.join(carpeta, a)
            z.write(ruta, os.path.relpath(ruta, raiz))
PY

# The installer; its uninstaller deletes the guide's files one by one.
AYUDA=$P/ayuda-desinstalar.nsh
for f in "$D"/help/*; do
  printf '  Delete "$INSTDIR\\help\\%s"\n' "$(basename "$f")"
done >"$AYUDA"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$VERSION" -DORIGEN="$D" -DAYUDA="$AYUDA" \
  -DSALIDA="$P/$NOMBRE-instalador.exe" "${ventana[@]}" packaging/windows/instalador.nsi
rm -f "$AYUDA"

echo "Paquete de Windows en $P:"
(cd "$P" && du -b "$NOMBRE"/*.exe "$NOMBRE-windows-x64.zip" "$NOMBRE-instalador.exe" | awk '{ printf "  %-48s %8.1f KiB\n", $2, $1 / 1024 }')
