#!/usr/bin/env bash
# mirveldra to-tables: usage and exit statuses, the frame options, the example
# document read back with `mirveldra show` and an independent dBase reader,
# and a failed run that leaves the working folder byte-for-byte as it was.
# Called as: bash test_to_tables.sh MIRVELDRA SOURCE_DIR
set -uo pipefail
MIRVELDRA=$1
SRC=$2
PY=/usr/bin/python3
T=$(mktemp -d)
trap 'chmod -R u+w "$T" 2>/dev/null; rm -rf "$T"' EXIT
fallos=0
falla() { echo "FALLO: $*"; fallos=$((fallos + 1)); }

# Runs the tool (stdin not a terminal); status in $rc, output in $T/out and $T/err.
corre() { "$MIRVELDRA" to-tables "$@" >"$T/out" 2>"$T/err" </dev/null; rc=$?; }
huella() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }

EJ="$T/horario.xml"
cp "$SRC/examples/horario_ies_ejemplo.xml" "$EJ"
W="$T/MTEMP"
mkdir -p "$W"

# Usage errors: 2, with a hint on stderr.
for args in "" "--workdir" "$EJ --bogus" "a.xml b.xml" "$EJ --frame ORD --frame RED --frame ORD" "-x"; do
  # shellcheck disable=SC2086
  corre $args --workdir "$W"
  [ "$rc" = 2 ] || falla "uso '$args': estado $rc"
  grep -q "to-tables --help" "$T/err" || falla "uso '$args': sin indicación en stderr"
done
corre "$EJ" --workdir "$W" --frame NOCHE
[ "$rc" = 2 ] && grep -q "'NOCHE'" "$T/err" && grep -q "'ORD', 'RED'" "$T/err" ||
  falla "marco inexistente: $rc $(cat "$T/err")"
corre --help
[ "$rc" = 0 ] && grep -q "Uso: mirveldra to-tables" "$T/out" && grep -q -- "--frame" "$T/out" || falla "--help"
[ -z "$(ls -A "$W")" ] || falla "un error de uso escribió en la carpeta de trabajo"

# Run stops: 1, the system's message on stderr in UTF-8.
corre "$T/no_existe.xml" --workdir "$W"
[ "$rc" = 1 ] && grep -qx "No existe archivo: '$T/no_existe.xml'" "$T/err" || falla "documento inexistente: $rc $(cat "$T/err")"
corre "$EJ" --workdir "$W" --reference "$T/NIVELLARI.DBF" --frame ORD
[ "$rc" = 1 ] && grep -qx "ATENCIÓN - NIVELLARI.DBF No encontrado - Reinstale ZEZERIVIVUZIRARA" "$T/err" ||
  falla "sin tabla de referencia: $rc $(cat "$T/err")"
corre "$EJ" --workdir "$T/no_existe"
[ "$rc" = 1 ] && grep -q "no_existe" "$T/err" || falla "carpeta de trabajo inexistente: $rc $(cat "$T/err")"
[ ! -e "$T/no_existe" ] || falla "se creó la carpeta de trabajo"
# What stands at the document's path and is no file: 1, a message that says
# what it is, never a wait (also when --frame reads the document first).
mkdir "$T/carpeta.xml"
casos=("carpeta.xml|es una carpeta, no un archivo")
if [ ! -e "$MIRVELDRA.exe" ]; then  # named pipes, devices and sockets as Linux has them
  mkfifo "$T/tuberia.xml"
  "$PY" -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$T/enchufe.xml"
  casos+=("tuberia.xml|es una tubería con nombre (FIFO), no un archivo" "/dev/null|es un dispositivo, no un archivo"
          "enchufe.xml|es un socket, no un archivo")
fi
for caso in "${casos[@]}"; do
  doc=${caso%%|*}; [ "${doc#/}" = "$doc" ] && doc="$T/$doc"
  for marco in "" "--frame ORD"; do
    # shellcheck disable=SC2086
    timeout 60 "$MIRVELDRA" to-tables "$doc" --workdir "$W" $marco >"$T/out" 2>"$T/err" </dev/null; rc=$?
    [ "$rc" = 1 ] && grep -qF "${caso#*|}" "$T/err" || falla "no es un archivo '$doc' $marco: $rc $(cat "$T/err")"
  done
done
[ -z "$(ls -A "$W" | grep -vx '\.tmv-cerrojo')" ] || falla "un documento que no es un archivo escribió en la carpeta de trabajo"
# Several frames, no --frame, no terminal: the codes are listed.
corre "$EJ" --workdir "$W"
[ "$rc" = 1 ] && grep -q "'ORD', 'RED'" "$T/err" || falla "varios marcos sin --frame: $rc $(cat "$T/err")"
# (Its lock file, which runs leave and never remove, aside.)
[ -z "$(ls -A "$W" | grep -vx '\.tmv-cerrojo')" ] || falla "una ejecución detenida escribió en la carpeta de trabajo"

# The example with one frame.
corre "$EJ" --workdir "$W" --frame ORD
[ "$rc" = 0 ] && [ "$(head -n 1 "$T/out")" = "Proceso finalizado" ] && [ ! -s "$T/err" ] ||
  falla "ejemplo: $rc $(cat "$T/out" "$T/err")"
"$MIRVELDRA" show "$W/PROFT.DBF" >"$T/proft.csv" 2>"$T/err" || falla "show PROFT: $(cat "$T/err")"
grep -q '^GGA,"García Gómez, Ana María",' "$T/proft.csv" || falla "show PROFT: $(head -3 "$T/proft.csv")"
grep -q '^GGA1,"Gil Gutiérrez, Alberto",' "$T/proft.csv" || falla "show PROFT: mismas iniciales"

"$PY" - "$W" <<'PYEOF' || falla "lectura independiente del ejemplo"
import sys, os
from dbfread import DBF
w = sys.argv[1]
def t(n):
    return list(DBF(os.path.join(w, n + ".DBF"), encoding="cp1252", char_decode_errors="strict"))
ok = True
def check(cond, what):
    global ok
    if not cond:
        print("  no se cumple:", what); ok = False
prof = t("PROFT")
check(len(prof) == 12, "12 profesores")
abrev = [r["ABREV"] for r in prof]
check(abrev[:3] == ["GGA", "GGA1", "GGÁ"], "iniciales repetidas: %r" % abrev[:3])
check(any(r["NOMBRE"] == "Núñez Ortega, Lucía" for r in prof), "nombre con tildes")
check(all(r["DEPART"] == "" and r["DNI"] is None for r in prof), "DEPART y DNI vacíos")
aulas = t("AULAT")
check([r["ABREV"] for r in aulas][:7] == ["A101", "A102", "A103", "A201", "A202", "bora", "ora1"],
      "aulas: %r" % [r["ABREV"] for r in aulas][:7])
cursos = {r["CLAVE"]: r for r in t("CURSOST")}
check(len(cursos) == 7, "7 cursos")
check(cursos["9901"]["NIVEL"] == "Niv" and cursos["9901"]["ESTUD"] == "", "curso fuera de la referencia")
check(cursos["6001"]["NIVEL"] != "Niv" and cursos["6001"]["ESTUD"] != "", "curso de la referencia")
grupos = t("GRUPOST")
check(len(grupos) == 9, "9 grupos")
enlace = [g for g in grupos if g["CLAVE"] == "23009"][0]
check(enlace["DESCRIP"] == " Niv A e", "descripción sin estudio: %r" % enlace["DESCRIP"])
check([g for g in grupos if g["CLAVE"] == "23007"][0]["ABREV"] == "1ºBACHILLA", "código de grupo")
asig = t("ASIGNOMT")
tareas = [r for r in asig if r["ESTAREA"]]
check(len(tareas) == 6 and all(r["COD"] == r["CODTAREA"] for r in tareas), "tareas")
check(all(not r["ESTAREA"] for r in asig[: len(asig) - 6]), "materias antes de las tareas")
asig2 = t("ASIGNOMT2")
check(len(asig2) == 58, "una fila de ASIGNOMT2 por materia ofertada: %d" % len(asig2))
asigt = t("ASIGT")
check(all(r["HORAS"] == 4 and r["SESIONES"] == "1111" for r in asigt), "carga fija")
check(len(asigt) > 0 and len(asigt) == sum(
    sum(1 for g in grupos if g["CLAVECURSO"] == m["OFERTAMATRI"]) for m in asig2), "una fila por materia y grupo")
tramos = t("DIASHORAST")
check(len(tramos) == 49, "7 tramos x 7 días: %d" % len(tramos))
check([r["DIHO"] for r in tramos[:8]] == ["11", "12", "13", "14", "15", "16", "17", "21"], "DIHO")
check(tramos[0]["HORADESDE"] == "08:15" and tramos[0]["HORAHASTA"] == "09:10" and tramos[0]["MINUTOS"] == "55",
      "horas")
check(all(r["MARCO"] == "0" and r["MARCOXML"] == "ORD" for r in tramos), "marco")
check([(r["CJORNADA"], r["FECINI"]) for r in t("PERIODOS")] == [("ORD", "15/09/2025")], "PERIODOS")
check(len(t("DIASHORAST2")) == 0, "DIASHORAST2 vacía")
sys.exit(0 if ok else 1)
PYEOF
[ -f "$W/DIASHORAST2.MDX" ] || falla "falta DIASHORAST2.MDX"

# Both frames, given in the other order: taken in the document's order.
corre "$EJ" --workdir "$W" --frame RED --frame ORD
[ "$rc" = 0 ] || falla "dos marcos: $rc $(cat "$T/err")"
"$PY" - "$W" <<'PYEOF' || falla "dos marcos"
import sys, os
from dbfread import DBF
w = sys.argv[1]
per = [r["CJORNADA"] for r in DBF(os.path.join(w, "PERIODOS.DBF"), encoding="cp1252")]
tr = list(DBF(os.path.join(w, "DIASHORAST.DBF"), encoding="cp1252"))
rangos = {(r["MARCOXML"], r["MARCO"]) for r in tr}
ok = per == ["ORD", "RED"] and len(tr) == 7 * 13 and rangos == {("ORD", "0"), ("RED", "1")}
print(per, len(tr), rangos) if not ok else None
sys.exit(0 if ok else 1)
PYEOF

# All or nothing: old tables and the files a run deletes or keeps, then a
# document that fails in its last step.
printf 'viejo' >"$W/JORNADAS.DBF"
printf 'indice' >"$W/JORNADAS.MDX"
printf 'suelto' >"$W/ASIGT.MDX"
printf 'periodos' >"$W/PERIODOS.DBF"
antes=$(huella "$W")
sed 's|<dato nombre_dato="N_INICIO">550</dato>|<dato nombre_dato="N_INICIO">8:30</dato>|' "$EJ" >"$T/roto.xml"
corre "$T/roto.xml" --workdir "$W" --frame ORD
[ "$rc" = 1 ] && grep -qx "'8:30' no es un valor entero válido" "$T/err" || falla "8:30: $rc $(cat "$T/err")"
[ "$antes" = "$(huella "$W")" ] || falla "la ejecución fallida cambió la carpeta de trabajo"
[ "$(ls -A "$T" | grep -c tmv)" = 0 ] || falla "se escribió junto a la carpeta de trabajo: $(ls -A "$T")"
# A damaged document: 1, nothing changed.
printf '<SERVICIO><BLOQUE_DATOS>' >"$T/danado.xml"
corre "$T/danado.xml" --workdir "$W"
[ "$rc" = 1 ] && [ -s "$T/err" ] || falla "documento dañado: $rc"
[ "$antes" = "$(huella "$W")" ] || falla "el documento dañado cambió la carpeta de trabajo"
# Documents with no data for the timetable program: 1, the document named,
# nothing changed. The program's own result document (the example run both
# ways) is called what it is, with or without --frame.
R="$T/ida"
mkdir -p "$R/MTEMP"
cp "$EJ" "$R/horario_ies_ejemplo.xml"
"$MIRVELDRA" to-tables "$R/horario_ies_ejemplo.xml" --workdir "$R/MTEMP" --frame ORD >/dev/null 2>&1 &&
  "$(dirname "$MIRVELDRA")/mirantel-simulado" "$R/MTEMP" --semilla 7 >/dev/null 2>&1 &&
  "$MIRVELDRA" to-document "$R/horario_ies_ejemplo.xml" --workdir "$R/MTEMP" >/dev/null 2>&1 ||
  falla "ida y vuelta del ejemplo"
printf '<SERVICIO><BLOQUE_DATOS><grupo_datos seq="ANNO_ACADEMICO"><dato>2025</dato></grupo_datos>%s</BLOQUE_DATOS></SERVICIO>\n' \
  '<grupo_datos seq="MATERIAS" registros="0"></grupo_datos>' >"$T/vacio.xml"
for caso in "$T/vacio.xml||Exporte de nuevo" "$R/ResultadoMiranhorario_ies_ejemplo.xml||se envía a VELDRA" \
            "$R/ResultadoMiranhorario_ies_ejemplo.xml|--frame ORD|se envía a VELDRA"; do
  IFS='|' read -r doc opcion fragmento <<<"$caso"
  # shellcheck disable=SC2086
  corre "$doc" --workdir "$W" $opcion
  [ "$rc" = 1 ] && grep -q "'[^']*$(basename "$doc")' no trae datos para Mirantel" "$T/err" && grep -qF "$fragmento" "$T/err" &&
    grep -q "No se ha cambiado nada" "$T/err" || falla "$(basename "$doc") $opcion: $rc $(cat "$T/err")"
  [ "$antes" = "$(huella "$W")" ] || falla "$(basename "$doc") $opcion cambió la carpeta de trabajo"
done
# Success replaces the old files.
corre "$EJ" --workdir "$W" --frame ORD
[ "$rc" = 0 ] && [ ! -e "$W/JORNADAS.DBF" ] && [ ! -e "$W/ASIGT.MDX" ] && [ -e "$W/JORNADAS.MDX" ] ||
  falla "reemplazo: $rc $(ls "$W")"

# A document with some of the blocks converts; the report warns about each
# block without records, naming the table that stays empty.
"$PY" - "$EJ" "$T/parcial.xml" <<'PYEOF' || falla "documento parcial"
import re, sys
t = open(sys.argv[1], encoding="utf-8").read()
for b in ("MATERIAS", "DEPENDENCIAS"):
    t = re.sub(r'<grupo_datos seq="%s".*?\n    </grupo_datos>\n' % b, "", t, count=1, flags=re.S)
    assert 'seq="%s"' % b not in t, b
open(sys.argv[2], "w", encoding="utf-8").write(t)
PYEOF
corre "$T/parcial.xml" --workdir "$W" --frame ORD --informe "$T/parcial.json"
[ "$rc" = 0 ] && grep -q "DEPENDENCIAS: AULAT queda vacía" "$T/out" || falla "documento parcial: $rc $(cat "$T/out" "$T/err")"
"$PY" - "$T/parcial.json" <<'PYEOF' || falla "documento parcial: JSON"
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
v = {a["bloque"]: a["accion"] for a in d["avisos"] if a["tipo"] == "bloque_sin_registros"}
assert sorted(v) == ["DEPENDENCIAS", "MATERIAS"] and "AULAT" in v["DEPENDENCIAS"] and "ASIGT" in v["MATERIAS"], v
assert d["cuentas"]["AULAT"] == 0 and d["cuentas"]["PROFT"] == 12, d["cuentas"]
PYEOF

# A read-only working folder (meaningless as root, who writes anyway).
if [ "$(id -u)" != 0 ]; then
  antes=$(huella "$W")
  chmod a-w "$W"
  corre "$EJ" --workdir "$W" --frame ORD
  chmod u+w "$W"
  [ "$rc" = 1 ] && grep -q "$W" "$T/err" || falla "carpeta de solo lectura: $rc $(cat "$T/err")"
  [ "$antes" = "$(huella "$W")" ] || falla "la carpeta de solo lectura cambió"
fi

# The default working folder under Wine. (The Windows build, run under Wine,
# uses C:\MTEMP of its own prefix: its round trip tests it.)
if [ ! -e "$MIRVELDRA.exe" ]; then
  mkdir -p "$T/wine/drive_c/MTEMP"
  env -u TMV_CARPETA_TRABAJO WINEPREFIX="$T/wine" "$MIRVELDRA" to-tables "$EJ" --frame RED >"$T/out" 2>"$T/err" </dev/null
  [ $? = 0 ] && [ -f "$T/wine/drive_c/MTEMP/PROFT.DBF" ] || falla "carpeta predeterminada: $(cat "$T/err")"

  # The same rule as the window's: --workdir, else TMV_CARPETA_TRABAJO, else
  # the default; a folder named by the variable that is missing is said so.
  for caso in "variable|$T/variable||$T/variable" "opcion|$T/variable|$T/opcion|$T/opcion"; do
    IFS='|' read -r nombre variable opcion esperada <<<"$caso"
    rm -rf "$T/variable" "$T/opcion" && mkdir -p "$T/variable" "$T/opcion"
    rm -f "$T/wine/drive_c/MTEMP/"*
    TMV_CARPETA_TRABAJO="$variable" WINEPREFIX="$T/wine" "$MIRVELDRA" to-tables "$EJ" --frame RED \
      ${opcion:+--workdir "$opcion"} >"$T/out" 2>"$T/err" </dev/null
    [ $? = 0 ] && [ -f "$esperada/PROFT.DBF" ] && [ -z "$(ls -A "$T/wine/drive_c/MTEMP" | grep -vx '\.tmv-cerrojo')" ] &&
      [ "$(ls "$T/variable" "$T/opcion" | grep -c DBF)" = 10 ] || falla "carpeta por $nombre: $(cat "$T/err")"
  done
  TMV_CARPETA_TRABAJO="$T/no-existe" "$MIRVELDRA" to-tables "$EJ" --frame RED >"$T/out" 2>"$T/err" </dev/null
  [ $? = 1 ] && grep -q "No existe la carpeta de trabajo.*no-existe" "$T/err" || falla "variable sin carpeta: $(cat "$T/err")"
fi

echo "$fallos fallos"
[ "$fallos" = 0 ]
