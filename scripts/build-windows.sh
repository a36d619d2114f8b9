#!/usr/bin/env bash
# Cross-builds the Windows edition into build-windows/ (or $BUILD_DIR_WINDOWS):
# the core, the batch tool, the tools, the benchmarks and every test program,
# as static 64-bit .exe files. Installs what is missing first, then builds the
# dependencies for MinGW from Debian's source packages into a folder outside
# the source tree ($TMV_DEPS_WINDOWS, by default ~/.cache/transmirantelveldra/
# mingw-w64), once. Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
RAIZ=$(pwd)
BUILD_DIR=${BUILD_DIR_WINDOWS:-build-windows}
DEPS=${TMV_DEPS_WINDOWS:-${XDG_CACHE_HOME:-$HOME/.cache}/transmirantelveldra/mingw-w64}
TOOLCHAIN=$RAIZ/cmake/mingw-w64.cmake
JOBS=${JOBS:-$(nproc)}
CODENAME=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")

bash scripts/setup-windows.sh

mkdir -p "$DEPS/fuentes" "$DEPS/obj"
# Configures one CMake project for MinGW, to be installed into $DEPS.
configurar_dep() {
  local nombre=$1 fuente=$2
  shift 2
  cmake -S "$fuente" -B "$DEPS/obj/$nombre" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DTMV_DEPS_WINDOWS="$DEPS" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$DEPS" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$DEPS/obj/$nombre.log" 2>&1 || fallo_dep "$nombre"
}
# Builds and installs a configured project.
instalar_dep() {
  local nombre=$1
  { cmake --build "$DEPS/obj/$nombre" -j"$JOBS" && cmake --install "$DEPS/obj/$nombre"; } \
    >>"$DEPS/obj/$nombre.log" 2>&1 || fallo_dep "$nombre"
  touch "$DEPS/obj/$nombre.hecho"
}
fallo_dep() {
  tail -n 40 "$DEPS/obj/$1.log"
  echo "No se pudo compilar $1 para Windows" >&2
  exit 1
}
# Unpacks Debian's source package NAME into $DEPS/fuentes and prints its folder.
fuente_debian() {
  local nombre=$1
  (
    cd "$DEPS/fuentes"
    local carpeta
    carpeta=$(find . -maxdepth 1 -type d -name "$nombre-[0-9]*" | head -n 1)
    if [ -z "$carpeta" ]; then
      # The newest version first; a mirror without the security updates'
      # sources still has the release's.
      local version
      for version in "$nombre" "$nombre/$CODENAME-updates" "$nombre/$CODENAME"; do
        rm -rf ./"$nombre"[-_]*
        timeout 600 apt-get source -qq "$version" >"$nombre.log" 2>&1 && break
      done
      carpeta=$(find . -maxdepth 1 -type d -name "$nombre-[0-9]*" | head -n 1)
      [ -n "$carpeta" ] ||
        { cat "$nombre.log" >&2; echo "No se pudo obtener el paquete fuente $nombre" >&2; exit 1; }
    fi
    echo "$DEPS/fuentes/${carpeta#./}"
  )
}
falta() { [ ! -f "$DEPS/obj/$1.hecho" ]; }  # NAME still has to be built

if falta expat; then
  echo "Dependencia para Windows: expat"
  src=$(fuente_debian expat)
  [ -f "$src/CMakeLists.txt" ] || src="$src/expat"
  configurar_dep expat "$src" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF
  # Debian builds expat with its configure script, which defines XML_DTD as 1,
  # and its security patches test "XML_DTD == 1"; the CMake build defines it
  # empty. Same value as Debian's own build.
  sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$DEPS/obj/expat/expat_config.h"
  instalar_dep expat
fi
# Only while the document layer still reads with pugixml.
if grep -qs 'pugixml' CMakeLists.txt exchange/CMakeLists.txt && falta pugixml; then
  echo "Dependencia para Windows: pugixml"
  configurar_dep pugixml "$(fuente_debian pugixml)" -DPUGIXML_BUILD_TESTS=OFF
  instalar_dep pugixml
fi
if falta googletest; then
  echo "Dependencia para Windows: GoogleTest"
  configurar_dep googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  instalar_dep googletest
fi
if falta benchmark; then
  echo "Dependencia para Windows: Google Benchmark"
  configurar_dep benchmark "$(fuente_debian benchmark)" -DGIT_VERSION=1.7.1 \
    -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON \
    -DBENCHMARK_INSTALL_DOCS=OFF -DBENCHMARK_ENABLE_LTO=OFF
  instalar_dep benchmark
fi

cmake -S . -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DTMV_DEPS_WINDOWS="$DEPS" \
  -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} -DTMV_BUILD_APP=OFF "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS"
