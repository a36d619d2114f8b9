#!/usr/bin/env bash
# mirveldra check: the example passes, a document with several problems lists
# them all with their places and exits 1 (with --informe also as JSON), usage
# errors exit 2, and no folder is touched. Called as: bash test_check.sh MIRVELDRA SOURCE_DIR
set -uo pipefail
MIRVELDRA=$1
SRC=$2
T=$(mktemp -d)
I=$(mktemp -d)  # the JSON reports, outside the folder that must stay untouched
trap 'rm -rf "$T" "$I"' EXIT
fallos=0
falla() { echo "FALLO: $*"; fallos=$((fallos + 1)); }
corre() { "$MIRVELDRA" check "$@" >"$T/out" 2>"$T/err" </dev/null; rc=$?; }

cp "$SRC/examples/horario_ies_ejemplo.xml" "$T/horario.xml"
corre "$T/horario.xml"
[ "$rc" = 0 ] && grep -q "el proceso terminaría" "$T/out" || falla "ejemplo: $rc $(cat "$T/out" "$T/err")"

cat >"$T/mal.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<SERVICIO><BLOQUE_DATOS>
<grupo_datos seq="CURSOS_DEL_CENTRO">
  <grupo_datos><dato>6001</dato><dato>1º ESO</dato></grupo_datos>
  <grupo_datos><dato>60O2</dato><dato>2º ESO</dato></grupo_datos>
</grupo_datos>
<grupo_datos seq="EMPLEADOS">
  <grupo_datos><dato>E1</dato><dato></dato><dato></dato><dato>ANA</dato><dato>GIL</dato><dato>RUIZ</dato></grupo_datos>
  <grupo_datos><dato>E1</dato><dato></dato><dato></dato><dato>LUIS</dato><dato>PAZ</dato><dato>SOL</dato></grupo_datos>
</grupo_datos>
<grupo_datos seq="JORNADAS_ESCOLARES">
  <grupo_datos><dato>ORD</dato><dato>Ordinaria</dato><dato>01/09/2025</dato><dato>30/06/2026</dato></grupo_datos>
</grupo_datos>
<grupo_datos seq="TRAMOS_HORARIOS">
  <grupo_datos><dato>T1</dato><dato>1ª</dato><dato>8:00</dato><dato>535</dato><dato>ORD</dato></grupo_datos>
  <grupo_datos><dato>T2</dato><dato>2ª</dato><dato>1500</dato><dato>1555</dato><dato>ORD</dato></grupo_datos>
</grupo_datos>
</BLOQUE_DATOS></SERVICIO>
XML
# What lies in the folder, but the command's own output files: names, sizes
# and modification times (the folder entries themselves change with other tests).
contenido() { find "$T" -mindepth 1 ! -name out ! -name err -printf '%P %s %T@\n' | sort; }
antes=$(contenido)
corre "$T/mal.xml"
[ "$rc" = 1 ] || falla "documento con problemas: estado $rc"
for esperado in "ERROR CURSOS_DEL_CENTRO, registro 2, línea 5:" "'60O2' no es un valor entero válido" \
                "AVISO EMPLEADOS, registro 2, línea 9: la clave 'E1' ya está en el registro 1" \
                "ERROR TRAMOS_HORARIOS, registro 1, línea 15: el inicio '8:00'" \
                "AVISO TRAMOS_HORARIOS, registro 2, línea 16: el inicio 1500 no es una hora del día" \
                "AVISO MATERIAS: el documento no trae registros de MATERIAS" \
                "AVISO DEPENDENCIAS: el documento no trae registros de DEPENDENCIAS: AULAT" \
                "AVISO UNIDADES: el documento no trae registros de UNIDADES: GRUPOST" \
                "2 errores y 7 avisos: el proceso se detendría."; do
  grep -qF "$esperado" "$T/out" || falla "falta '$esperado' en: $(cat "$T/out")"
done
[ "$(contenido)" = "$antes" ] || falla "check escribió algo"

# The same list as JSON, for scripts; the exit status stays that of the check.
corre "$T/mal.xml" --informe "$I/c.json"
[ "$rc" = 1 ] || falla "--informe: estado $rc $(cat "$T/err")"
/usr/bin/python3 - "$I/c.json" <<'PY' || falla "JSON de check"
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert d["conversion"] == "check" and d["resultado"] == "se_detendria", d
assert (d["errores"], d["avisos"]) == (2, 7), d
p = d["problemas"]
assert len(p) == 9 and sum(x["gravedad"] == "error" for x in p) == 2, p
v = [x for x in p if x["bloque"] == "ACTIVIDADES"]
assert len(v) == 1 and v[0]["registro"] == 0 and "ASIGNOMT" in v[0]["texto"], v
e = next(x for x in p if x["bloque"] == "EMPLEADOS")
assert (e["gravedad"], e["registro"], e["linea"]) == ("aviso", 2, 9), e
assert e["lugar"] == "EMPLEADOS, registro 2, línea 9" and "ya está en el registro 1" in e["texto"], e
assert any(x["bloque"] == "CURSOS_DEL_CENTRO" and "'60O2' no es un valor entero" in x["texto"] for x in p), p
PY
corre "$T/horario.xml" --informe="$I/ok.json"
[ "$rc" = 0 ] && /usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["resultado"]=="terminaria" and d["errores"]==0' \
  "$I/ok.json" || falla "JSON de un documento sin errores: $rc"
# Refused before checking: the report over the document, or in a folder that is not there.
for destino in "$T/mal.xml" "$I/no/c.json" ""; do
  corre "$T/mal.xml" --informe "$destino"
  [ "$rc" = 2 ] || falla "--informe '$destino': estado $rc"
done

# Documents with no data for the timetable program: one error naming the
# document; the program's own result document is called what it is.
printf '<SERVICIO><BLOQUE_DATOS><grupo_datos seq="ANNO_ACADEMICO"><dato>2025</dato></grupo_datos>%s</BLOQUE_DATOS></SERVICIO>\n' \
  '<grupo_datos seq="EMPLEADOS" registros="0"></grupo_datos>' >"$T/vacio.xml"
printf '<SERVICIO><BLOQUE_DATOS><grupo_datos seq="ANNO_ACADEMICO"><dato>2025</dato></grupo_datos>%s</BLOQUE_DATOS></SERVICIO>\n' \
  '<grupo_datos seq="HORARIOS_REGULARES" registros="1"><grupo_datos><dato>E1</dato><dato>ORD</dato></grupo_datos></grupo_datos>' \
  >"$T/ResultadoMiranhorario.xml"
for caso in "vacio.xml|Exporte de nuevo" "ResultadoMiranhorario.xml|se envía a VELDRA"; do
  IFS='|' read -r nombre fragmento <<<"$caso"
  corre "$T/$nombre"
  [ "$rc" = 1 ] && grep -q "^ERROR .*'[^']*$nombre' no trae datos para Mirantel" "$T/out" && grep -qF "$fragmento" "$T/out" &&
    grep -q "1 error y 0 avisos" "$T/out" || falla "$nombre: $rc $(cat "$T/out")"
done

corre "$T/no_existe.xml"
[ "$rc" = 1 ] && grep -q "No existe archivo: '.*no_existe.xml'" "$T/out" || falla "inexistente: $rc $(cat "$T/out")"
# What stands at the document's path and is no file: 1, a message that says what it is, never a wait.
mkdir "$T/carpeta.xml"
casos=("$T/carpeta.xml|es una carpeta, no un archivo")
if [ ! -e "$MIRVELDRA.exe" ]; then
  mkfifo "$I/tuberia.xml"
  casos+=("$I/tuberia.xml|es una tubería con nombre (FIFO), no un archivo" "/dev/zero|es un dispositivo, no un archivo")
fi
for caso in "${casos[@]}"; do
  timeout 60 "$MIRVELDRA" check "${caso%%|*}" >"$T/out" 2>"$T/err" </dev/null; rc=$?
  [ "$rc" = 1 ] && grep -qF "${caso#*|}" "$T/out" || falla "no es un archivo '${caso%%|*}': $rc $(cat "$T/out" "$T/err")"
done
corre "$T/horario.xml" --reference "$T/NIVELLARI.DBF"
[ "$rc" = 1 ] && grep -q "NIVELLARI.DBF No encontrado" "$T/out" || falla "sin referencia: $rc"
for args in "" "--bogus $T/horario.xml" "$T/a.xml $T/b.xml" "$T/horario.xml --frame"; do
  # shellcheck disable=SC2086
  corre $args
  [ "$rc" = 2 ] && grep -q "check --help" "$T/err" || falla "uso '$args': estado $rc"
done
corre --help
[ "$rc" = 0 ] && grep -q "Uso: mirveldra check" "$T/out" || falla "--help"

[ "$fallos" = 0 ] && echo "check: correcto"
exit $((fallos > 0))
