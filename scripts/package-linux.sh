#!/usr/bin/env bash
# The Debian package, by one command: builds the programs with Debian's
# build flags into build-paquete/ (or $BUILD_DIR_PAQUETE; extra arguments go
# to cmake), installs them with the standard layout under /usr into a staging
# root, and writes
#   build-paquete/paquete/transmirantelveldra_VERSION_ARCH.deb
# whose Depends are computed from the libraries the programs use.
# Install it with "apt install ./transmirantelveldra_VERSION_ARCH.deb".
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
umask 022
B=${BUILD_DIR_PAQUETE:-build-paquete}
VERSION=$(sed -n 's/^project(TransMirantelVeldra VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
FECHA=$(sed -n 's/^set(TMV_FECHA \([0-9-]*\))/\1/p' CMakeLists.txt)
ARQUITECTURA=$(dpkg --print-architecture)

# Debian's flags: hardening, and paths of the build tree left out of the programs.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$B" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DTMV_BUILD_TESTS=OFF -DTMV_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" "$@" >/dev/null
# Only what the package holds (the tools and test programs are left out).
cmake --build "$B" -j"$(nproc)" --target mirveldra transmirantelveldra nivellari

B=$(cd "$B" && pwd)
RAIZ=$B/raiz
P=$B/paquete
rm -rf "$RAIZ" "$P"
mkdir -p "$P"
DESTDIR=$RAIZ cmake --install "$B" --strip >/dev/null
# (as Debian's own packages: without the compiler's notes either)
for p in "$RAIZ"/usr/bin/*; do strip --remove-section=.comment --remove-section=.note "$p"; done

# What Debian asks of every package: the copyright, a changelog, compressed
# manual pages and changelog.
DOC=$RAIZ/usr/share/doc/transmirantelveldra
mkdir -p "$DOC"
cp packaging/linux/debian/copyright "$DOC/"
sed -e "s/@VERSION@/$VERSION/" -e "s/@FECHA@/$(LC_ALL=C date -R -u -d "$FECHA 12:00")/" \
  packaging/linux/debian/changelog.in | gzip -9n >"$DOC/changelog.gz"
find "$RAIZ/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +

# The control file: Depends from the programs' libraries (dpkg-shlibdeps reads
# the package list of a debian/control), plus the toolkit's platform plugins,
# which the window loads at run time.
TRABAJO=$B/control
rm -rf "$TRABAJO"
mkdir -p "$TRABAJO/debian"
printf 'Source: transmirantelveldra\n\nPackage: transmirantelveldra\nArchitecture: any\n' >"$TRABAJO/debian/control"
programas=()
for p in "$RAIZ"/usr/bin/*; do programas+=("-e$p"); done
DEPENDS=$(cd "$TRABAJO" && dpkg-shlibdeps -O "${programas[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$DEPENDS" ] || { echo "dpkg-shlibdeps no dio las dependencias"; exit 1; }
if [ -x "$RAIZ/usr/bin/transmirantelveldra" ]; then DEPENDS="$DEPENDS, qt6-qpa-plugins"; fi
TAMANIO=$(du -sk --apparent-size "$RAIZ" | cut -f1)
mkdir -p "$RAIZ/DEBIAN"
sed -e "s/@VERSION@/$VERSION/" -e "s/@ARQUITECTURA@/$ARQUITECTURA/" -e "s/@TAMANIO@/$TAMANIO/" \
  -e "s/@DEPENDS@/$DEPENDS/" packaging/linux/debian/control.in >"$RAIZ/DEBIAN/control"
(cd "$RAIZ" && find usr -type f -printf '%P\n' | sort | sed 's|^|usr/|' | xargs md5sum >DEBIAN/md5sums)

DEB=$P/transmirantelveldra_${VERSION}_${ARQUITECTURA}.deb
dpkg-deb --root-owner-group -Zxz --build "$RAIZ" "$DEB" >/dev/null
echo "Paquete de Debian: $DEB ($(du -k "$DEB" | cut -f1) KiB)"
echo "Depends: $DEPENDS"
