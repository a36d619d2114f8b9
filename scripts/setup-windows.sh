#!/usr/bin/env bash
# Installs what the Windows build needs, from Debian's packages, only when
# something is missing: the MinGW-w64 cross compiler (posix threads), Wine to
# run the result, Xvfb for the window tests (and Wine's own fonts for their
# pictures, win/tests/capturas.sh), NSIS for the installer, and an
# entry for Debian's source packages (the dependencies are built for MinGW
# from them), and chmcmd and chmlib's tools for the compiled help files. Run as root (or with sudo available).
set -euo pipefail

PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  binutils-mingw-w64-x86-64
  wine wine64
  nsis
  fp-utils libchm-bin
  dpkg-dev
  cmake make zip unzip
  googletest
  xvfb fonts-wine
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
. "$(dirname "${BASH_SOURCE[0]}")/paquetes.sh"

# Source packages: a deb-src entry for every Debian deb entry the machine has.
# deb822 files (*.sources) get a twin with "Types: deb-src"; one-line lists
# get their "deb" lines repeated as "deb-src".
fuentes=/etc/apt/sources.list.d/tmv-fuentes-debian.sources
hay_fuentes() {
  grep -rhsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' \
    /etc/apt/sources.list /etc/apt/sources.list.d/ >/dev/null
}
actualizar=()
if ! hay_fuentes; then
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    # Only the paragraphs that point at Debian and are of type deb.
    awk 'BEGIN { RS=""; ORS="\n\n" }
         /URIs:[^\n]*debian/ && /Types:[[:space:]]*deb([[:space:]]|$)/ {
           sub(/Types:[[:space:]]*deb/, "Types: deb-src"); print }' "$f" >>"$tmp"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    grep -E '^[[:space:]]*deb[[:space:]].*debian' "$f" |
      sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >>"$tmp" || true
  done
  if [ -s "$tmp" ]; then
    if grep -q '^deb-src ' "$tmp"; then
      $SUDO install -m 0644 "$tmp" /etc/apt/sources.list.d/tmv-fuentes-debian.list
    else
      $SUDO install -m 0644 "$tmp" "$fuentes"
    fi
    actualizar=(--actualizar)
  fi
  rm -f "$tmp"
fi

instalar_paquetes "${actualizar[@]}" "Instalando (Windows)" "${PACKAGES[@]}"
