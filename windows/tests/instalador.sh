#!/usr/bin/env bash
# The installer under Wine.
# - The folder it proposes (its /PROPUESTA switch writes it with the directory
#   page's text), for each way of finding the timetable program's folder, for
#   none, and for an earlier install.
# - A silent install where nothing is found (Program Files), the installed
#   mirveldra.exe converting the example with the reference table beside it,
#   and the uninstall entry.
# - A silent install without /D= into the timetable program's folder found on
#   disk, which holds its own different NIVELLARI.DBF: the earlier install is
#   moved there (one copy), the table kept aside, a help file of the same name
#   as ours left alone; an update in place; the uninstall leaves the timetable
#   program's files byte for byte as they were and removes every file,
#   Start-menu entry and registry key it made.
# - A silent install with /D= into a folder whose NIVELLARI.DBF equals ours:
#   it stays after the uninstall.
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
NIVELLARI=$(ls "$PAQUETE"/*/NIVELLARI.DBF | head -n 1)
# The compiled help, when the package has it.
CHM=$(ls "$PAQUETE"/*/VELDRA.chm 2>/dev/null | head -n 1)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fallos=0
falla() { echo "FALLO: $*"; fallos=$((fallos + 1)); }
w() { "$WINE" "$PREFIJO" "$@"; }
# The uninstaller hands over to a copy of itself: wait for the prefix's
# processes to end.
esperar() { WINEPREFIX=$PREFIJO timeout 120 wineserver -w; }
# Windows path of a Linux one.
ventanas() { local r=${1//\//\\}; echo "Z:$r"; }

C="$PREFIJO/drive_c"
D="$C/Program Files/TransMirantelVeldra"
MENU="$C/ProgramData/Microsoft/Windows/Start Menu/Programs/TransMirantelVeldra"
DESINSTALAR='Software\Microsoft\Windows\CurrentVersion\Uninstall'
CLAVE="HKLM\\$DESINSTALAR\\TransMirantelVeldra"
PRODUCTO='HKLM\Software\TransMirantelVeldra'
APARTADO=NIVELLARI.DBF.antes-de-TransMirantelVeldra

# --- The proposed folder -------------------------------------------------

# Each case starts from a machine without the timetable program or this one.
printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
  "[-HKEY_LOCAL_MACHINE\\$DESINSTALAR\\PruebaMirantel]" \
  "[-HKEY_LOCAL_MACHINE\\${DESINSTALAR/Software/Software\\Wow6432Node}\\PruebaMirantel]" \
  "[-HKEY_CURRENT_USER\\$DESINSTALAR\\PruebaMirantel]" \
  "[-${PRODUCTO/HKLM/HKEY_LOCAL_MACHINE}]" "[-${CLAVE/HKLM/HKEY_LOCAL_MACHINE}]" >"$T/limpiar.reg"
limpiar() {
  rm -rf "$C/Mirantel" "$C/Program Files (x86)/Mirantel" "$C/Program Files/Mirantel" "$C/Horarios" "$C/Conversor" \
    "$D" "$MENU"
  w reg import "$(ventanas "$T/limpiar.reg")" >/dev/null 2>&1 || falla "reg import"
}
# entrada ROOT VIEW VALUE DATA...: an uninstall entry of the timetable program.
entrada() {
  local raiz=$1 vista=$2
  shift 2
  while [ $# -gt 0 ]; do
    w reg add "$raiz\\$DESINSTALAR\\PruebaMirantel" /v "$1" /d "$2" /f /reg:"$vista" >/dev/null 2>&1 ||
      falla "reg add $1"
    shift 2
  done
}
# carpeta DIR FILES...: a folder (under drive C:) holding the files.
carpeta() {
  local d="$C/$1"
  shift
  mkdir -p "$d"
  for f in "$@"; do printf 'de Mirantel\r\n' >"$d/$f"; done
}

instalado_hklm() {
  carpeta "Horarios/Mirantel 2025" Mirantel.exe
  entrada HKLM 64 DisplayName "Mirantel 2025" InstallLocation 'C:\Horarios\Mirantel 2025\'
}
icono_hkcu_32() {
  carpeta Horarios/Mir Mirantel.exe
  entrada HKCU 32 DisplayName "Mirantel" DisplayIcon '"C:\Horarios\Mir\Mirantel.exe",0'
}
desinstalador_hklm_32() {
  carpeta Horarios/Mir unins000.exe
  entrada HKLM 32 DisplayName "Mirantel Horarios" InstallLocation 'C:\No existe' \
    UninstallString '"C:\Horarios\Mir\unins000.exe" /SILENT'
}
entrada_antes_que_carpetas() { instalado_hklm; carpeta Mirantel Mirantel.exe; }
en_c() { carpeta Mirantel Mirantel.ini; }
en_archivos_32() { carpeta "Program Files (x86)/Mirantel" Mirantel.exe; }
en_archivos() { carpeta "Program Files/Mirantel" Mirantel.exe; }
carpetas_en_orden() { en_archivos; en_archivos_32; en_c; }
# Neither counts: an entry of another program, a Mirantel folder without it.
nada() {
  carpeta Mirantel LEAME.txt
  entrada HKLM 64 DisplayName "Visor de Mirantel" InstallLocation 'C:\Horarios'
  carpeta Horarios
}
instalacion_anterior() {
  carpeta Conversor Desinstalar.exe
  w reg add "$PRODUCTO" /v Carpeta /d 'C:\Conversor' /f >/dev/null 2>&1 || falla "reg add Carpeta"
}
anterior_y_mirantel() { instalacion_anterior; en_c; }
anterior_junto_a_mirantel() { instalacion_anterior; carpeta Conversor Mirantel.ini; carpetas_en_orden; }

# case | preparation | folder proposed | text of the page that shows it
CASOS=(
  'entrada de desinstalación (HKLM, 64 bits): InstallLocation|instalado_hklm|C:\Horarios\Mirantel 2025|Se propone la carpeta de Mirantel encontrada'
  'entrada de desinstalación (HKCU, 32 bits): DisplayIcon|icono_hkcu_32|C:\Horarios\Mir|Se propone la carpeta de Mirantel encontrada'
  'entrada de desinstalación (HKLM, 32 bits): UninstallString|desinstalador_hklm_32|C:\Horarios\Mir|Se propone la carpeta de Mirantel encontrada'
  'la entrada antes que las carpetas|entrada_antes_que_carpetas|C:\Horarios\Mirantel 2025|Se propone'
  'C:\Mirantel con Mirantel.ini|en_c|C:\Mirantel|Se propone la carpeta de Mirantel encontrada'
  'Program Files (x86)\Mirantel|en_archivos_32|C:\Program Files (x86)\Mirantel|Se propone la carpeta de Mirantel encontrada'
  'Program Files\Mirantel|en_archivos|C:\Program Files\Mirantel|Se propone la carpeta de Mirantel encontrada'
  'C:\Mirantel antes que Program Files|carpetas_en_orden|C:\Mirantel|Se propone'
  'nada encontrado|nada|C:\Program Files\TransMirantelVeldra|No se ha encontrado Mirantel en este equipo: elija su carpeta'
  'instalación anterior|instalacion_anterior|C:\Conversor|Se actualizará la instalación anterior de esta carpeta'
  'instalación anterior y Mirantel en otra carpeta|anterior_y_mirantel|C:\Mirantel|Hay una instalación anterior en C:\Conversor: se quitará de allí'
  'instalación anterior junto a Mirantel|anterior_junto_a_mirantel|C:\Conversor|Se actualizará la instalación anterior'
)
# One server for these short runs.
WINEPREFIX=$PREFIJO wineserver -p
for caso in "${CASOS[@]}"; do
  IFS='|' read -r nombre preparar esperada texto <<<"$caso"
  limpiar
  "$preparar"
  rm -f "$T/propuesta"
  w "$INSTALADOR" /PROPUESTA="$(ventanas "$T/propuesta")" || falla "$nombre: el instalador terminó con $?"
  iconv -f UTF-16 -t UTF-8 "$T/propuesta" 2>/dev/null | tr -d '\r' >"$T/propuesta.txt"
  [ "$(head -n 1 "$T/propuesta.txt")" = "$esperada" ] ||
    falla "$nombre: propone «$(head -n 1 "$T/propuesta.txt")», no «$esperada»"
  grep -qF "$texto" "$T/propuesta.txt" || falla "$nombre: el texto no dice «$texto»: $(cat "$T/propuesta.txt")"
  # Every page says where the converter belongs, and why.
  grep -qF 'Instale TransMirantelVeldra en la carpeta del programa de horarios Mirantel' "$T/propuesta.txt" &&
    grep -qF 'lee el resultado en el Mirantel.ini de esa carpeta' "$T/propuesta.txt" ||
    falla "$nombre: falta la explicación: $(cat "$T/propuesta.txt")"
done
limpiar
WINEPREFIX=$PREFIJO wineserver -k
esperar

echo "$(date +%T) propuestas"
# --- Nothing found: Program Files -----------------------------------------

w "$INSTALADOR" /S || falla "el instalador terminó con $?"
esperar
for f in mirveldra.exe transmirantelveldra.exe NIVELLARI.DBF LÉEME.txt Desinstalar.exe help/index.html \
  ${CHM:+VLDRA.chm VELDRA.chm}; do
  [ -f "$D/$f" ] || falla "no se instaló $f"
done
# The desktop program's entry beside the others.
[ -f "$MENU/TransMirantelVeldra.lnk" ] && [ -f "$MENU/LÉEME.lnk" ] && [ -f "$MENU/Desinstalar TransMirantelVeldra.lnk" ] ||
  falla "menú Inicio: $(ls "$MENU" 2>&1 | tr '\n' ' ')"
w reg query "$CLAVE" >"$T/reg" 2>&1 || falla "sin entrada de desinstalación: $(cat "$T/reg")"
grep -q 'UninstallString.*Desinstalar.exe' "$T/reg" && grep -q 'Publisher *REG_SZ *[^ ]' "$T/reg" ||
  falla "entrada de desinstalación: $(cat "$T/reg")"
tamano=$(sed -n 's/.*EstimatedSize *REG_DWORD *0x\([0-9a-f]*\).*/\1/p' "$T/reg")
[ -n "$tamano" ] && [ $((16#$tamano)) -gt 100 ] || falla "EstimatedSize: «$tamano»"

# The installed program, with NIVELLARI.DBF found beside it.
mkdir -p "$T/MTEMP"
cp "$SRC/examples/horario_ies_ejemplo.xml" "$T/horario.xml"
w "$D/mirveldra.exe" to-tables "$T/horario.xml" --workdir "$T/MTEMP" --frame ORD >"$T/out" 2>&1 </dev/null ||
  falla "mirveldra instalado: $(cat "$T/out")"
[ "$(head -n 1 "$T/out")" = "Proceso finalizado" ] && [ -f "$T/MTEMP/PROFT.DBF" ] ||
  falla "mirveldra instalado: $(cat "$T/out")"

echo "$(date +%T) Program Files"
# --- Into the timetable program's folder, then out again -------------------

M="$C/Mirantel"
mkdir -p "$M" "$T/antes"
printf 'MZ de Mirantel\r\n' >"$M/Mirantel.exe"
printf '[Transformadores]\r\nTransformado=0\r\n' >"$M/Mirantel.ini"
head -c 3000 "$NIVELLARI" >"$M/NIVELLARI.DBF"
# A help file of the same name as one of ours stays the timetable program's.
printf 'ITSF de Mirantel' >"$M/VLDRA.chm"
cp -p "$M"/* "$T/antes/"
# Silent, without /D=: the folder found, and the copy in Program Files moved.
w "$INSTALADOR" /S || falla "el instalador terminó con $?"
esperar
for f in mirveldra.exe transmirantelveldra.exe LÉEME.txt Desinstalar.exe help/index.html; do
  [ -f "$M/$f" ] || falla "no se instaló $f en la carpeta de Mirantel"
done
[ ! -e "$D" ] || falla "queda la instalación anterior: $(ls -A "$D" | tr '\n' ' ')"
cmp -s "$M/VLDRA.chm" "$T/antes/VLDRA.chm" || falla "se cambió el VLDRA.chm que había"
[ -z "$CHM" ] || cmp -s "$M/VELDRA.chm" "$CHM" || falla "no se instaló VELDRA.chm"
cmp -s "$M/NIVELLARI.DBF" "$NIVELLARI" || falla "no se instaló NIVELLARI.DBF"
cmp -s "$M/$APARTADO" "$T/antes/NIVELLARI.DBF" || falla "no se apartó el NIVELLARI.DBF de Mirantel"
w reg query "$CLAVE" /v InstallLocation 2>&1 | grep -qF 'C:\Mirantel' || falla "la entrada no apunta a C:\\Mirantel"
# Again: updated in place, the table kept aside stays the timetable program's.
w "$INSTALADOR" /S || falla "el instalador terminó con $?"
esperar
cmp -s "$M/$APARTADO" "$T/antes/NIVELLARI.DBF" && cmp -s "$M/NIVELLARI.DBF" "$NIVELLARI" ||
  falla "la actualización cambió los NIVELLARI"
w "$M/Desinstalar.exe" /S || falla "el desinstalador terminó con $?"
esperar
[ "$(ls -A "$M" | tr '\n' ' ')" = "Mirantel.exe Mirantel.ini NIVELLARI.DBF VLDRA.chm " ] ||
  falla "tras desinstalar queda: $(ls -A "$M" 2>&1 | tr '\n' ' ')"
for f in Mirantel.exe Mirantel.ini NIVELLARI.DBF VLDRA.chm; do
  cmp -s "$M/$f" "$T/antes/$f" || falla "tras desinstalar cambió $f"
done
[ ! -e "$MENU" ] || falla "queda el menú Inicio: $(ls "$MENU" | tr '\n' ' ')"
if w reg query "$CLAVE" >/dev/null 2>&1; then falla "queda la entrada de desinstalación"; fi
if w reg query "$PRODUCTO" >/dev/null 2>&1; then falla "queda la clave del programa"; fi
rm -rf "$M"

echo "$(date +%T) Mirantel"
# --- /D=, with a NIVELLARI.DBF equal to ours: it stays ---------------------

O="$C/OtraCarpeta"
mkdir -p "$O"
cp "$NIVELLARI" "$O/"
printf '[Transformadores]\r\n' >"$O/Mirantel.ini"
w "$INSTALADOR" /S '/D=C:\OtraCarpeta' || falla "el instalador terminó con $?"
esperar
[ -f "$O/mirveldra.exe" ] && [ ! -e "$O/$APARTADO" ] || falla "/D=: $(ls -A "$O" | tr '\n' ' ')"
w "$O/Desinstalar.exe" /S || falla "el desinstalador terminó con $?"
esperar
[ "$(ls -A "$O" | tr '\n' ' ')" = "Mirantel.ini NIVELLARI.DBF " ] && cmp -s "$O/NIVELLARI.DBF" "$NIVELLARI" ||
  falla "/D=, tras desinstalar: $(ls -A "$O" 2>&1 | tr '\n' ' ')"
rm -rf "$O"

echo "$fallos fallos"
[ "$fallos" = 0 ]
