#!/usr/bin/env bash
# The installer under Wine: a silent install into Program Files, the installed
# mirveldra.exe converting the example with the reference table beside it, and
# a silent uninstall that removes every file, the Start-menu entries and the
# registry keys it made, and nothing else (a file of the timetable program in
# the same folder stays).
# Called as: bash instalador.sh PAQUETE_DIR EJECUTAR_WINE PREFIX SOURCE_DIR
# Exit 77 (skipped) when the package has not been built.
set -uo pipefail
PAQUETE=$1
WINE=$2
PREFIJO=$3
SRC=$4
INSTALADOR=$(ls "$PAQUETE"/*-instalador.exe 2>/dev/null | head -n 1)
if [ -z "$INSTALADOR" ]; then
  echo "No hay instalador en $PAQUETE (scripts/package-windows.sh lo crea)."
  exit 77
fi
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fallos=0
falla() { echo "FALLO: $*"; fallos=$((fallos + 1)); }
w() { "$WINE" "$PREFIJO" "$@"; }
# The uninstaller hands over to a copy of itself: wait for the prefix's
# processes to end.
esperar() { WINEPREFIX=$PREFIJO timeout 120 wineserver -w; }

D="$PREFIJO/drive_c/Program Files/TransMirantelVeldra"
MENU="$PREFIJO/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/TransMirantelVeldra"
CLAVE='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TransMirantelVeldra'

w "$INSTALADOR" /S || falla "el instalador terminó con $?"
esperar
for f in mirveldra.exe transmirantelveldra.exe NIVELLARI.DBF LÉEME.txt Desinstalar.exe help/index.html; do
  [ -f "$D/$f" ] || falla "no se instaló $f"
done
# The desktop program's entry beside the others.
[ -f "$MENU/TransMirantelVeldra.lnk" ] && [ -f "$MENU/LÉEME.lnk" ] && [ -f "$MENU/Desinstalar TransMirantelVeldra.lnk" ] ||
  falla "menú Inicio: $(ls "$MENU" 2>&1 | tr '\n' ' ')"
w reg query "$CLAVE" /v UninstallString >"$T/reg" 2>&1 || falla "sin entrada de desinstalación: $(cat "$T/reg")"

# The installed program, with NIVELLARI.DBF found beside it.
mkdir -p "$T/MTEMP"
cp "$SRC/examples/horario_ies_ejemplo.xml" "$T/horario.xml"
w "$D/mirveldra.exe" to-tables "$T/horario.xml" --workdir "$T/MTEMP" --frame ORD >"$T/out" 2>&1 </dev/null ||
  falla "mirveldra instalado: $(cat "$T/out")"
[ "$(head -n 1 "$T/out")" = "Proceso finalizado" ] && [ -f "$T/MTEMP/PROFT.DBF" ] ||
  falla "mirveldra instalado: $(cat "$T/out")"

# A file of the timetable program beside the converter stays.
printf '[Transformadores]\r\nTransformado=1\r\n' >"$D/Mirantel.ini"
w "$D/Desinstalar.exe" /S || falla "el desinstalador terminó con $?"
esperar
[ "$(ls -A "$D" 2>&1)" = "Mirantel.ini" ] || falla "tras desinstalar queda: $(ls -A "$D" 2>&1 | tr '\n' ' ')"
rm -rf "$D"
[ ! -e "$MENU" ] || falla "queda el menú Inicio: $(ls "$MENU" | tr '\n' ' ')"
if w reg query "$CLAVE" >/dev/null 2>&1; then falla "queda la entrada de desinstalación"; fi
if w reg query 'HKLM\Software\TransMirantelVeldra' >/dev/null 2>&1; then falla "queda la clave del programa"; fi

echo "$fallos fallos"
[ "$fallos" = 0 ]
