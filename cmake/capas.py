#!/usr/bin/env python3
"""Checks the layers of the source tree: every #include "FOLDER/..." between
folders must be an allowed edge of CAPAS below, and must be declared as a link
dependency in the including folder's CMakeLists.txt; the Qt toolkit may appear
only in app/; the allowed edges form no cycle.

    python3 cmake/capas.py SOURCE_DIR             check; exit 1 naming every fault
    python3 cmake/capas.py SOURCE_DIR --dibujar   print the edges found (folder -> folders)
    python3 cmake/capas.py SOURCE_DIR --plantar FILE=FOLDER/x.h
                                                  check as if FILE also included "FOLDER/x.h"
                                                  (or <Header> when written so)
"""
import os
import re
import sys

# Which folders each layer may include, besides itself. Lower layers first.
CAPAS = {
    "core": [],
    "exchange": ["core"],
    "tables": ["core"],
    "to_tables": ["core", "exchange", "tables"],
    "to_document": ["core", "exchange", "tables"],
    "ventana": ["core", "exchange", "tables", "to_tables", "to_document"],
    "app": ["core", "exchange", "ventana"],
    "win": ["core", "exchange", "tables", "ventana"],
    "cli": ["core", "exchange", "tables", "to_tables", "to_document"],
}
# Folders that may use any layer (never used by one): tools, data, benchmarks,
# fuzz targets, the shared test support. Every tests/ folder is free as well.
LIBRES = {"tools", "data", "bench", "fuzz", "pruebas"}
# The only layer where the Qt toolkit may appear.
CAPA_QT = "app"

INCLUSION = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
FUENTES = (".h", ".hpp", ".cpp", ".cc")


def archivos(raiz, carpeta):
    """The sources of a folder that belong to its layer (tests/ excluded)."""
    base = os.path.join(raiz, carpeta)
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames[:] = [d for d in dirnames if d not in ("tests", "help")]
        for f in sorted(filenames):
            if f.endswith(FUENTES):
                yield os.path.relpath(os.path.join(dirpath, f), raiz).replace(os.sep, "/")


def inclusiones(raiz, archivo, plantadas):
    with open(os.path.join(raiz, archivo), encoding="utf-8", errors="replace") as f:
        texto = f.read()
    for m in INCLUSION.finditer(texto):
        yield m.group(1), m.group(2)
    for incluida in plantadas.get(archivo, []):
        if incluida.startswith("<"):
            yield "<", incluida.strip("<>")
        else:
            yield '"', incluida


def dependencias_declaradas(raiz, carpeta):
    """The folders whose libraries the folder's CMakeLists.txt links."""
    ruta = os.path.join(raiz, carpeta, "CMakeLists.txt")
    if not os.path.exists(ruta):
        return None
    with open(ruta, encoding="utf-8") as f:
        texto = re.sub(r"#.*", "", f.read())
    nombres = set(re.findall(r"\btmv_(\w+)", texto))
    # Library names are tmv_FOLDER; tmv_biblioteca/tmv_exponer are functions.
    return {n for n in nombres if n in CAPAS or n in LIBRES}


def sin_ciclos():
    visitando, hechos, fallos = set(), set(), []

    def visitar(c, camino):
        if c in hechos:
            return
        if c in visitando:
            fallos.append(" -> ".join(camino + [c]))
            return
        visitando.add(c)
        for d in CAPAS.get(c, []):
            visitar(d, camino + [c])
        visitando.discard(c)
        hechos.add(c)

    for c in CAPAS:
        visitar(c, [])
    return fallos


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    raiz = argv[1]
    dibujar = "--dibujar" in argv
    plantadas = {}
    if "--plantar" in argv:
        archivo, incluida = argv[argv.index("--plantar") + 1].split("=", 1)
        plantadas.setdefault(archivo, []).append(incluida)

    fallos = ["ciclo en las capas permitidas: " + c for c in sin_ciclos()]
    aristas = {}
    carpetas = sorted(d for d in os.listdir(raiz) if os.path.isdir(os.path.join(raiz, d)))
    for carpeta in carpetas:
        if carpeta not in CAPAS:
            continue
        declaradas = dependencias_declaradas(raiz, carpeta)
        usadas = set()
        for archivo in archivos(raiz, carpeta):
            for tipo, incluida in inclusiones(raiz, archivo, plantadas):
                primera = incluida.split("/")[0]
                if tipo == "<" and re.match(r"Q[A-Za-z]|Qt", primera) and carpeta != CAPA_QT:
                    fallos.append("%s incluye <%s>: el toolkit Qt solo puede aparecer en %s/"
                                  % (archivo, incluida, CAPA_QT))
                if tipo != '"' or "/" not in incluida or primera == carpeta:
                    continue
                if primera not in CAPAS and primera not in LIBRES:
                    continue
                usadas.add(primera)
                if primera not in CAPAS.get(carpeta, []):
                    fallos.append('%s incluye "%s": %s/ no puede usar %s/ (permitidas: %s)'
                                  % (archivo, incluida, carpeta, primera,
                                     ", ".join(CAPAS[carpeta]) or "ninguna"))
                elif declaradas is not None and primera not in declaradas:
                    fallos.append('%s incluye "%s", pero %s/CMakeLists.txt no enlaza tmv_%s'
                                  % (archivo, incluida, carpeta, primera))
        aristas[carpeta] = sorted(usadas)

    if dibujar:
        for carpeta in CAPAS:
            if carpeta in aristas:
                print("%-12s -> %s" % (carpeta + "/", " ".join(d + "/" for d in aristas[carpeta]) or "(nada)"))
    for f in fallos:
        print("capas: " + f)
    if not fallos and not dibujar:
        print("capas: %d carpetas comprobadas, ninguna inclusion prohibida" % len(aristas))
    return 1 if fallos else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
