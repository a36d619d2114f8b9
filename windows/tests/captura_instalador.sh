#!/usr/bin/env bash
# Picture of the installer's directory page proposing the timetable program's
# folder, taken under Wine, for docs/:
#   windows/tests/captura_instalador.sh [BUILD_DIR]   (default: build-windows)
# The installer comes from BUILD_DIR/paquete (scripts/package-windows.sh). It
# runs on a private display (win/tests/con_pantalla.sh) in a prefix of its own
# inside the build folder, where C:\Mirantel holds the timetable program. A
# batch file on that display tells this script the display's name and runs
# the installer; this script goes past the welcome page, takes the picture
# with xwd and turns it into a PNG.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build-windows}" && pwd)
instalador=$(ls "$build"/paquete/*-instalador.exe 2>/dev/null | head -n 1)
[ -n "$instalador" ] || { echo "Falta el instalador: ejecute antes scripts/package-windows.sh" >&2; exit 1; }
prefijo=$build/wine-instalador
salida=$(pwd)/docs/instalador_carpeta_windows.png
. cmake/wine.sh
# Wine's own fonts (Marlett draws the caption buttons, MS Sans Serif the
# dialog font) go into the prefix's font folder.
if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ ! -f "$prefijo/drive_c/windows/Fonts/marlett.ttf" ]; then
  mkdir -p "$prefijo/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/marlett.ttf /usr/share/wine/fonts/ms_sans_serif.ttf "$prefijo/drive_c/windows/Fonts/"
fi
mkdir -p "$prefijo/drive_c/Mirantel"
printf 'MZ\r\n' >"$prefijo/drive_c/Mirantel/Mirantel.exe"
printf '[Transformadores]\r\n' >"$prefijo/drive_c/Mirantel/Mirantel.ini"
temporal=$(mktemp -d)
ventanas() { local r=${1//\//\\}; echo "Z:$r"; }
printf '%s\r\n' '@echo off' "echo %DISPLAY%>$(ventanas "$temporal/pantalla")" \
  "start /wait \"\" \"$(ventanas "$instalador")\"" >"$temporal/captura.bat"
bash win/tests/con_pantalla.sh "$prefijo" "$temporal/captura.bat" &
pantalla=$!
terminar() { WINEPREFIX=$prefijo "$servidor" -k 2>/dev/null; wait "$pantalla"; rm -rf "$temporal"; }
trap terminar EXIT

ventana=""
for _ in $(seq 300); do
  if [ -s "$temporal/pantalla" ]; then
    export DISPLAY=$(tr -d '\r\n' <"$temporal/pantalla")
    ventana=$(xdotool search --onlyvisible --name '^Instalación de TransMirantelVeldra' 2>/dev/null | head -n 1) || true
    [ -n "$ventana" ] && break
  fi
  sleep 0.5
done
[ -n "$ventana" ] || { echo "No apareció la ventana del instalador" >&2; exit 1; }
sleep 2
# "Siguiente >" is the default button of the welcome page.
xdotool windowfocus --sync "$ventana" key Return
sleep 3
# The folder readable, not selected.
xdotool key End
sleep 1
# The screen, cut to the window: the only thing on the black screen (Wine
# draws the window where it likes, not always where X says it is).
xwd -silent -root -out "$temporal/pantalla.xwd"
python3 - "$temporal/pantalla.xwd" "$temporal/pagina.bmp" <<'PY'
# XWD of a true-colour screen to a 24-bit BMP (win/tests/bmp_a_png.py makes
# the PNG), cut to what is not black.
import struct, sys
datos = open(sys.argv[1], 'rb').read()
cabecera = struct.unpack_from('>25I', datos)
tamano, ancho, alto, orden, bits, paso, colores = (cabecera[0], cabecera[4], cabecera[5], cabecera[7],
                                                   cabecera[11], cabecera[12], cabecera[19])
n = paso // ancho  # bytes per point: 4 on Xvfb's 24-bit screen
if n not in (3, 4):
    sys.exit(f'{bits} bits por punto: no se sabe leer')
inicio = tamano + colores * 12
negro = bytes(ancho * n)
usadas = [y for y in range(alto) if datos[inicio + y * paso: inicio + y * paso + ancho * n] != negro]
if not usadas:
    sys.exit('la pantalla está vacía')
y0, y1 = usadas[0], usadas[-1] + 1
columnas = [x for x in range(ancho)
            if any(datos[inicio + y * paso + x * n: inicio + y * paso + x * n + 3] != b'\0\0\0' for y in range(y0, y1, 4))]
x0, ancho = columnas[0], columnas[-1] + 1 - columnas[0]
paso_bmp = (ancho * 3 + 3) // 4 * 4
filas = []
for y in reversed(range(y0, y1)):  # a BMP starts at the bottom row
    fila = datos[inicio + y * paso + x0 * n: inicio + y * paso + (x0 + ancho) * n]
    bgr = bytearray(paso_bmp)
    if orden == 0:  # least significant byte first: B G R (x)
        bgr[0:ancho * 3:3], bgr[1:ancho * 3:3], bgr[2:ancho * 3:3] = fila[0::n], fila[1::n], fila[2::n]
    else:           # (x) R G B
        bgr[0:ancho * 3:3], bgr[1:ancho * 3:3], bgr[2:ancho * 3:3] = fila[n - 1::n], fila[n - 2::n], fila[n - 3::n]
    filas.append(bytes(bgr))
pixeles = b''.join(filas)
with open(sys.argv[2], 'wb') as f:
    f.write(b'BM' + struct.pack('<IHHI', 54 + len(pixeles), 0, 0, 54) +
            struct.pack('<IiiHHIIiiII', 40, ancho, y1 - y0, 1, 24, 0, len(pixeles), 2835, 2835, 0, 0) + pixeles)
PY
python3 win/tests/bmp_a_png.py "$temporal/pagina.bmp" "$salida"
echo docs/instalador_carpeta_windows.png
