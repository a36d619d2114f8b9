#!/usr/bin/env python3
"""The compiled help files beside the program, read back as the help viewer
reads them:

    ayuda_chm.py CARPETA_AYUDA ARCHIVO.chm...

In each file, context 3 (the topic F1 asks for) names "/topic3.html", a page
the file holds, byte for byte as in the help folder, with the contents
(ayuda.hhc) and the start page. Reads the files with extract_chmLib.
"""
import os
import struct
import subprocess
import sys
import tempfile

fallos = []


def comprobar(cierto, mensaje):
    if not cierto:
        fallos.append(mensaje)
        print("FALLO: " + mensaje, flush=True)


def main():
    ayuda, archivos = sys.argv[1], sys.argv[2:]
    for chm in archivos:
        nombre = os.path.basename(chm)
        with tempfile.TemporaryDirectory() as d:
            r = subprocess.run(["extract_chmLib", chm, d], stdout=subprocess.DEVNULL)
            comprobar(r.returncode == 0, "%s: extract_chmLib termino con %d" % (nombre, r.returncode))

            def leer(interno):
                ruta = os.path.join(d, interno)
                return open(ruta, "rb").read() if os.path.isfile(ruta) else None

            ivb, cadenas = leer("#IVB"), leer("#STRINGS")
            comprobar(ivb is not None and cadenas is not None, "%s: faltan #IVB o #STRINGS" % nombre)
            if ivb is None or cadenas is None:
                continue
            alias = {}
            for pos in range(4, 4 + struct.unpack_from("<I", ivb, 0)[0], 8):
                contexto, desde = struct.unpack_from("<II", ivb, pos)
                alias[contexto] = cadenas[desde:cadenas.index(0, desde)].decode("cp1252")
            comprobar(alias.get(3) == "/topic3.html",
                      "%s: el contexto 3 lleva a %r, se esperaba '/topic3.html'" % (nombre, alias.get(3)))
            for pagina in ("topic3.html", "index.html", "estilo.css", "ayuda.hhc"):
                original = open(os.path.join(ayuda, pagina), "rb").read()
                comprobar(leer(pagina) == original, "%s: %s falta o no es la de la ayuda" % (nombre, pagina))
    return 1 if fallos else 0


if __name__ == "__main__":
    sys.exit(main())
