#!/usr/bin/env bash
# The Debian package as a technician gets it: built by scripts/package-linux.sh,
# unpacked into a clean root and checked there: its files and nothing else,
# its Depends, the menu entry, the AppStream description, the manual pages,
# lintian; the unpacked programs run from PATH (the example both ways, the
# window's --help and --version without a display) and the completion
# registers itself. Needs the Linux build (build/, or $BUILD_DIR) for the
# stand-in timetable program.
set -uo pipefail
cd "$(dirname "$0")/.."
SRC=$(pwd)
BUILD=$(cd "${BUILD_DIR:-build}" && pwd)
fallos=0
falla() { echo "FALLO: $*"; fallos=$((fallos + 1)); }

bash scripts/package-linux.sh >/tmp/tmv-paquete-$$.log 2>&1 || { cat /tmp/tmv-paquete-$$.log; exit 1; }
rm -f /tmp/tmv-paquete-$$.log
DEB=$(ls "${BUILD_DIR_PAQUETE:-build-paquete}"/paquete/transmirantelveldra_*.deb)
DEB=$(realpath "$DEB")
echo "Paquete: $DEB"
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
R=$T/raiz
dpkg-deb -x "$DEB" "$R"

# The files: exactly these, all under /usr (the guide's pages from the source).
{
  printf '%s\n' usr/bin/mirveldra usr/bin/transmirantelveldra \
    usr/share/transmirantelveldra/NIVELLARI.DBF \
    usr/share/applications/transmirantelveldra.desktop \
    usr/share/metainfo/org.example.transmirantelveldra.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/transmirantelveldra.svg \
    usr/share/man/man1/mirveldra.1.gz usr/share/man/man1/transmirantelveldra.1.gz \
    usr/share/bash-completion/completions/mirveldra \
    usr/share/doc/transmirantelveldra/copyright usr/share/doc/transmirantelveldra/changelog.gz
  for lado in 16 32 48 64 128 256; do echo "usr/share/icons/hicolor/${lado}x${lado}/apps/transmirantelveldra.png"; done
  # The help pages (the compiled help's project files are for Windows only).
  for f in app/help/*.html app/help/*.css; do echo "usr/share/transmirantelveldra/help/$(basename "$f")"; done
} | sort >"$T/esperados"
(cd "$R" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$T/hallados"
diff "$T/esperados" "$T/hallados" >"$T/dif" || falla "archivos del paquete (< falta, > sobra): $(cat "$T/dif")"

# Each PNG icon has the size of its folder.
for lado in 16 32 48 64 128 256; do
  png=$R/usr/share/icons/hicolor/${lado}x${lado}/apps/transmirantelveldra.png
  medida=$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
  [ "$medida" = "${lado}x${lado}" ] || falla "icono de $lado: mide $medida"
done

# Depends: computed, and naming what the programs load.
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
for p in libc6 libstdc++6 libexpat1 libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins; do
  [[ ", $DEPENDS," =~ ", "${p//+/\\+}[\ ,] ]] || falla "Depends sin $p: $DEPENDS"
done
grep -q "libc6 (>= " <<<"$DEPENDS" || falla "Depends sin versión mínima de libc6: $DEPENDS"

desktop-file-validate "$R/usr/share/applications/transmirantelveldra.desktop" || falla "desktop-file-validate"
grep -qx 'Exec=transmirantelveldra %f' "$R/usr/share/applications/transmirantelveldra.desktop" || falla "Exec"
appstreamcli validate --no-net "$R/usr/share/metainfo/org.example.transmirantelveldra.metainfo.xml" >"$T/as" 2>&1 ||
  falla "appstreamcli validate: $(cat "$T/as")"
for m in mirveldra transmirantelveldra; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$R/usr/share/man/man1/$m.1.gz" >"$T/man" 2>"$T/man-err"
  grep -q "CARPETA DE TRABAJO" "$T/man" && grep -q "TMV_CARPETA_TRABAJO" "$T/man" && [ ! -s "$T/man-err" ] ||
    falla "man $m: $(head -c 300 "$T/man-err")"
done

# lintian: no error; its warnings are listed.
if command -v lintian >/dev/null; then
  lintian --fail-on error --tag-display-limit 0 "$DEB" >"$T/lintian" 2>&1 || falla "lintian: $(cat "$T/lintian")"
  grep -v 'running with root privileges' "$T/lintian" >"$T/lintian-avisos"
  if [ -s "$T/lintian-avisos" ]; then echo "lintian:"; sed 's/^/  /' "$T/lintian-avisos"; fi
else
  falla "lintian no está instalado"
fi

# The unpacked programs from PATH, far from the source and build trees: the
# reference table and the guide are found in share/, the working folder by
# --workdir or TMV_CARPETA_TRABAJO.
export PATH="$R/usr/bin:$PATH"
[ "$(command -v mirveldra)" = "$R/usr/bin/mirveldra" ] || falla "mirveldra no está en PATH"
mkdir -p "$T/trabajo/MTEMP" "$T/docs"
cp "$SRC/examples/horario_ies_ejemplo.xml" "$T/docs/horario.xml"
cd "$T/trabajo"
mirveldra to-tables "$T/docs/horario.xml" --workdir MTEMP --frame ORD >"$T/out" 2>&1 && [ -f MTEMP/PROFT.DBF ] ||
  falla "mirveldra to-tables: $(cat "$T/out")"
"$BUILD/bin/mirantel-simulado" MTEMP >/dev/null 2>&1 || falla "mirantel-simulado"
TMV_CARPETA_TRABAJO=$T/trabajo/MTEMP mirveldra to-document "$T/docs/horario.xml" >"$T/out" 2>&1 &&
  [ -s "$T/docs/ResultadoMiranhorario.xml" ] || falla "mirveldra to-document: $(cat "$T/out")"
cd "$SRC"
for opcion in --help --version; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM transmirantelveldra $opcion >"$T/out" 2>&1 ||
    falla "transmirantelveldra $opcion: estado $?"
done
grep -q "^transmirantelveldra (TransMirantelVeldra) [0-9]" "$T/out" || falla "--version: $(cat "$T/out")"

# The completion, as bash-completion loads it.
bash -c ". '$R/usr/share/bash-completion/completions/mirveldra' && complete -p mirveldra" | grep -q _mirveldra ||
  falla "complete -p mirveldra"

echo "$fallos fallos"
[ "$fallos" = 0 ]
