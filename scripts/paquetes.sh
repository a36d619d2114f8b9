# Sourced by the scripts that install what they need from Debian's packages:
#   instalar_paquetes [--actualizar] TEXTO PAQUETE...
# installs those of the packages that are not installed yet, after an
# apt-get update, saying "TEXTO: the packages" first; does nothing when all
# are there. --actualizar updates the package lists even then (new package
# sources). As root, or through sudo.
instalar_paquetes() {
  local actualizar=0
  if [ "${1:-}" = --actualizar ]; then
    actualizar=1
    shift
  fi
  local texto=$1 p
  shift
  local faltan=()
  for p in "$@"; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || faltan+=("$p")
  done
  if ((${#faltan[@]} == 0 && actualizar == 0)); then return 0; fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  local apt=(apt-get -o DPkg::Lock::Timeout=900)
  "${sudo[@]}" "${apt[@]}" update -qq
  if ((${#faltan[@]} == 0)); then return 0; fi
  echo "$texto: ${faltan[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" "${apt[@]}" install -y -qq --no-install-recommends \
    "${faltan[@]}" >/dev/null
}
