#!/usr/bin/env bash
# Installs what building, running and testing need, from Debian's packages,
# only when something is missing. Run as root (or with sudo available).
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libexpat1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev libxcb1-dev
  fonts-liberation
  python3 python3-dbfread shapelib
  xvfb xauth x11-apps x11-utils xdotool
  desktop-file-utils
  librsvg2-bin dpkg-dev lintian appstream man-db
)

. "$(dirname "${BASH_SOURCE[0]}")/paquetes.sh"
instalar_paquetes "Instalando" "${PACKAGES[@]}"
