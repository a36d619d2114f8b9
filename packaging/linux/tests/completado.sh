#!/usr/bin/env bash
# The bash completion of mirveldra, sourced into a plain bash: it registers
# itself, and completes commands, each command's options and its documents.
# Called as: bash completado.sh COMPLETION_FILE
set -uo pipefail
COMPLETADO=$(realpath "$1")
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fallos=0
falla() { echo "FALLO: $*"; fallos=$((fallos + 1)); }

bash -c ". '$COMPLETADO' && complete -p mirveldra" | grep -q -- '-F _mirveldra mirveldra' ||
  falla "complete -p mirveldra no muestra la función"

mkdir -p "$T/docs/sub"
touch "$T/docs/horario.xml" "$T/docs/HORARIO2.XML" "$T/docs/notas.txt" "$T/docs/PROFT.DBF"

# What completing the last word of LINE offers, sorted, on one line.
ofrece() {
  (cd "$T/docs" && bash -c '. "$1"; read -ra COMP_WORDS <<<"$2"; [[ $2 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _mirveldra; printf "%s\n" "${COMPREPLY[@]}" | sort | xargs' \
    _ "$COMPLETADO" "$1")
}

casos=(
  "mirveldra |--help --version check show to-document to-tables"
  "mirveldra to|to-document to-tables"
  "mirveldra to-tables --|--frame --help --informe --reference --workdir"
  "mirveldra to-document --|--help --informe --workdir"
  "mirveldra check --f|--frame"
  "mirveldra to-tables |HORARIO2.XML horario.xml sub"
  "mirveldra show |PROFT.DBF sub"
  "mirveldra to-tables horario.xml --workdir |sub"
  "mirveldra to-tables horario.xml --frame |"
)
for caso in "${casos[@]}"; do
  linea=${caso%%|*}
  esperado=${caso#*|}
  obtenido=$(ofrece "$linea")
  [ "$obtenido" = "$esperado" ] || falla "'$linea': '$obtenido' en lugar de '$esperado'"
done

echo "$fallos fallos"
[ "$fallos" = 0 ]
