#!/usr/bin/env bash
# The run report in the batch tool: printed after "Proceso finalizado" (which
# stays the first line), written as JSON with --informe for both conversions
# and for a run that stops, never in the working folder nor over a file the
# run uses. Called as: bash test_informe.sh MIRVELDRA SOURCE_DIR
set -uo pipefail
MIRVELDRA=$1
SRC=$2
PY=/usr/bin/python3
B=$(dirname "$MIRVELDRA")
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fallos=0
falla() { echo "FALLO: $*"; fallos=$((fallos + 1)); }

mkdir -p "$T/MTEMP" "$T/docs" "$T/informes"
EJ="$T/docs/horario.xml"
cp "$SRC/examples/horario_ies_ejemplo.xml" "$EJ"

"$MIRVELDRA" to-tables "$EJ" --workdir "$T/MTEMP" --frame ORD --informe "$T/informes/a.json" >"$T/out" 2>"$T/err" </dev/null
rc=$?
[ "$rc" = 0 ] || falla "to-tables: $rc $(cat "$T/err")"
[ "$(head -n 1 "$T/out")" = "Proceso finalizado" ] || falla "la primera línea no es 'Proceso finalizado'"
for esperado in "Filas escritas en PROFT: 12" "Marcos Horarios aplicados: 'ORD'" \
                "EMPLEADOS, registro 2: PROFT.ABREV 'GGA' - ya estaba dado: se usa 'GGA1'" \
                "CURSOS_DEL_CENTRO, registro 7: CURSOST.NIVEL '9901'"; do
  grep -qF "$esperado" "$T/out" || falla "falta '$esperado' en el informe: $(cat "$T/out")"
done
$PY - "$T/informes/a.json" <<'PY' || falla "JSON de to-tables"
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert d["conversion"] == "to-tables" and d["resultado"] == "finalizado", d
assert d["cuentas"]["PROFT"] == 12 and d["cuentas"]["DIASHORAST2"] == 0, d["cuentas"]
assert d["marcos"] == ["ORD"]
tipos = {a["tipo"] for a in d["avisos"]}
assert {"codigo_cambiado", "curso_sin_nivel"} <= tipos, tipos
assert any(a["bloque"] == "EMPLEADOS" and a["numero"] == 2 and a["valor"] == "GGA" for a in d["avisos"])
assert sum(d["avisos_por_tipo"].values()) == len(d["avisos"]) + d["avisos_no_listados"]
PY

"$B/mirantel-simulado" "$T/MTEMP" >/dev/null || falla "mirantel-simulado"
"$MIRVELDRA" to-document "$EJ" --workdir "$T/MTEMP" --informe "$T/informes/d.json" >"$T/out" 2>"$T/err" </dev/null
rc=$?
[ "$rc" = 0 ] && [ "$(head -n 1 "$T/out")" = "Proceso finalizado" ] || falla "to-document: $rc $(cat "$T/err")"
grep -q "^  Profesores escritos: 12$" "$T/out" || falla "to-document: sin cuenta de profesores"
$PY - "$T/informes/d.json" <<'PY' || falla "JSON de to-document"
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
c = d["cuentas"]
assert d["conversion"] == "to-document" and c["profesores"] == 12, d
assert c["sin_colocar"] == d["avisos_por_tipo"].get("leccion_sin_colocar", 0) > 0, d
assert all(a["bloque"] == "SOLUC" and a["numero"] > 0 for a in d["avisos"] if a["tipo"] == "leccion_sin_colocar")
PY

# A run that stops still writes its JSON; the exit status stays 1.
"$MIRVELDRA" to-tables "$T/docs/no_existe.xml" --workdir "$T/MTEMP" --informe "$T/informes/n.json" >/dev/null 2>&1 </dev/null
[ "$?" = 1 ] || falla "documento inexistente: estado"
$PY -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["resultado"]=="sin_documento" and not d["avisos"]' \
  "$T/informes/n.json" || falla "JSON de un proceso detenido"

# Never in the working folder, nor over the document or the output; nothing converted then.
antes=$(cd "$T" && find . -type f | sort | xargs sha256sum)
for destino in "$T/MTEMP/i.json" "$EJ" "$T/docs/ResultadoMiranhorario.xml" "$T/no/hay/carpeta.json"; do
  "$MIRVELDRA" to-document "$EJ" --workdir "$T/MTEMP" --informe "$destino" >/dev/null 2>&1 </dev/null
  [ "$?" = 2 ] || falla "to-document --informe $destino aceptado"
done
"$MIRVELDRA" to-tables "$EJ" --workdir "$T/MTEMP" --frame ORD --informe "$T/MTEMP/../MTEMP/i.json" >/dev/null 2>&1 </dev/null
[ "$?" = 2 ] || falla "to-tables --informe en la carpeta de trabajo aceptado"
[ "$(cd "$T" && find . -type f | sort | xargs sha256sum)" = "$antes" ] || falla "un --informe rechazado cambió algo"

"$MIRVELDRA" to-document --help >"$T/ayuda.txt"; grep -q "avisos_por_tipo" "$T/ayuda.txt" || falla "--help no documenta las claves"

[ "$fallos" = 0 ] && echo "informe: correcto"
exit $((fallos > 0))
