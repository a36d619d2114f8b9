#!/usr/bin/env python3
"""Builds a compiled help file (.chm) from the project's help folder.

    ayuda_chm.py CARPETA_AYUDA SALIDA.chm TRABAJO

Copies the help (the .hhp project, its contents file and pages) into the
working folder TRABAJO, names the output in the project, and compiles it
with chmcmd. chmcmd writes the target of each context alias ([ALIAS] and
[MAP] of the project) as the absolute path of the page in the folder it
compiled in ("/home/.../topic3.html"), which the help viewer looks for inside
the file and never finds: F1 would open nothing. So the string table
(#STRINGS) is then rewritten with each such target as the page's path inside
the file ("/topic3.html"), padded with NUL bytes to its old length so that
every other offset into the table stays valid, and stored uncompressed
(section 0, appended at the end of the file); the directory entry of
#STRINGS is pointed at it. The compressed copy chmcmd wrote stays unused.

Reading the table back needs extract_chmLib (Debian package libchm-bin).
Exit status 1 with a message when anything fails; the output is then not
left behind.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile


def fallo(mensaje):
    sys.exit("ayuda_chm: " + mensaje)


# --- ENCINT: 7 bits per byte, most significant first, high bit on all but the last.

def leer_encint(datos, pos):
    valor = 0
    while True:
        b = datos[pos]
        pos += 1
        valor = (valor << 7) | (b & 0x7F)
        if not b & 0x80:
            return valor, pos


def encint(valor):
    partes = [valor & 0x7F]
    valor >>= 7
    while valor:
        partes.append(0x80 | (valor & 0x7F))
        valor >>= 7
    return bytes(reversed(partes))


# --- The archive: header, directory chunks, section 0.

class Chm:
    def __init__(self, datos):
        if datos[:4] != b"ITSF":
            fallo("no es un archivo de ayuda compilada (falta ITSF)")
        self.datos = bytearray(datos)
        version = struct.unpack_from("<I", datos, 4)[0]
        self.sec0, _, self.dir, largo_dir = struct.unpack_from("<QQQQ", datos, 0x38)
        self.contenido = struct.unpack_from("<Q", datos, 0x58)[0] if version >= 3 else self.dir + largo_dir
        if datos[self.dir:self.dir + 4] != b"ITSP":
            fallo("directorio no reconocido (falta ITSP)")
        (_, largo_cab, _, self.trozo, self.densidad, _, _, _, _, _, self.trozos) = \
            struct.unpack_from("<IIIIIiiiiiI", datos, self.dir + 4)
        self.primero = self.dir + largo_cab

    def trozos_pmgl(self):
        for i in range(self.trozos):
            inicio = self.primero + i * self.trozo
            if self.datos[inicio:inicio + 4] == b"PMGL":
                yield inicio

    @staticmethod
    def entradas(trozo):
        libre = struct.unpack_from("<I", trozo, 4)[0]
        fin = len(trozo) - libre
        pos, lista = 20, []
        while pos < fin:
            largo, pos = leer_encint(trozo, pos)
            nombre = bytes(trozo[pos:pos + largo])
            pos += largo
            seccion, pos = leer_encint(trozo, pos)
            desde, pos = leer_encint(trozo, pos)
            tam, pos = leer_encint(trozo, pos)
            lista.append([nombre, seccion, desde, tam])
        return lista

    def reescribir_trozo(self, inicio, lista):
        """Writes a PMGL chunk anew: its entries, then free space, then the
        quick-reference offsets of every (1 + 2^density)-th entry and the
        count of entries at its end."""
        cabecera = bytes(self.datos[inicio:inicio + 20])
        cuerpo, offsets = bytearray(), []
        paso = 1 + (1 << self.densidad)
        for i, (nombre, seccion, desde, tam) in enumerate(lista):
            if i and i % paso == 0:
                offsets.append(20 + len(cuerpo))
            cuerpo += encint(len(nombre)) + nombre + encint(seccion) + encint(desde) + encint(tam)
        cola = b"".join(struct.pack("<H", o) for o in reversed(offsets)) + struct.pack("<H", len(lista))
        libre = self.trozo - 20 - len(cuerpo)
        if libre < len(cola):
            fallo("el directorio no tiene sitio para la entrada reescrita")
        trozo = bytearray(cabecera) + cuerpo + bytes(libre - len(cola)) + cola
        struct.pack_into("<I", trozo, 4, libre)
        self.datos[inicio:inicio + self.trozo] = trozo

    def buscar(self, nombre):
        for inicio in self.trozos_pmgl():
            lista = self.entradas(self.datos[inicio:inicio + self.trozo])
            for e in lista:
                if e[0] == nombre:
                    return inicio, lista, e
        fallo("falta %s en el archivo" % nombre.decode())

    def sustituir(self, nombre, nuevo):
        """Stores `nuevo` as the file `nombre`, uncompressed, at the end of
        section 0 (which runs to the end of the archive)."""
        inicio, lista, entrada = self.buscar(nombre)
        desde = len(self.datos) - self.contenido
        self.datos += nuevo
        entrada[1:] = [0, desde, len(nuevo)]
        self.reescribir_trozo(inicio, lista)
        struct.pack_into("<Q", self.datos, self.sec0 + 8, len(self.datos))


def leer_interno(chm, nombre):
    with tempfile.TemporaryDirectory() as d:
        r = subprocess.run(["extract_chmLib", chm, d], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        ruta = os.path.join(d, nombre)
        if r.returncode != 0 or not os.path.isfile(ruta):
            fallo("no se pudo leer %s de %s (extract_chmLib: %s)" % (nombre, chm, r.stderr.decode().strip()))
        with open(ruta, "rb") as f:
            return f.read()


def corregir_alias(chm, carpeta):
    """Every alias target under `carpeta` (absolute, as chmcmd wrote it)
    becomes the page's path inside the file."""
    ivb = leer_interno(chm, "#IVB")
    cadenas = bytearray(leer_interno(chm, "#STRINGS"))
    prefijo = carpeta.rstrip("/").encode() + b"/"
    largo = struct.unpack_from("<I", ivb, 0)[0]
    cambiadas = 0
    for pos in range(4, 4 + largo, 8):
        _, desde = struct.unpack_from("<II", ivb, pos)
        fin = cadenas.index(0, desde)
        destino = bytes(cadenas[desde:fin])
        if destino.startswith(prefijo):
            nuevo = b"/" + destino[len(prefijo):]
            cadenas[desde:fin] = nuevo + bytes(len(destino) - len(nuevo))
            cambiadas += 1
    with open(chm, "rb") as f:
        archivo = Chm(f.read())
    archivo.sustituir(b"/#STRINGS", bytes(cadenas))
    with open(chm, "wb") as f:
        f.write(archivo.datos)
    return cambiadas


def main():
    if len(sys.argv) != 4:
        fallo("uso: ayuda_chm.py CARPETA_AYUDA SALIDA.chm TRABAJO")
    origen, salida, trabajo = sys.argv[1:]
    nombre = os.path.basename(salida)
    if os.path.exists(trabajo):
        shutil.rmtree(trabajo)
    shutil.copytree(origen, trabajo)
    trabajo = os.path.realpath(trabajo)
    proyectos = [p for p in os.listdir(trabajo) if p.endswith(".hhp")]
    if len(proyectos) != 1:
        fallo("se esperaba un proyecto .hhp en %s" % origen)
    proyecto = os.path.join(trabajo, proyectos[0])
    with open(proyecto, encoding="cp1252") as f:
        texto = f.read()
    texto = texto.replace("[OPTIONS]\n", "[OPTIONS]\nCompiled file=%s\n" % nombre, 1)
    with open(proyecto, "w", encoding="cp1252", newline="\r\n") as f:
        f.write(texto)
    r = subprocess.run(["chmcmd", "--no-html-scan", os.path.basename(proyecto)], cwd=trabajo,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    compilado = os.path.join(trabajo, nombre)
    mensajes = r.stdout.decode(errors="replace")
    if r.returncode != 0 or not os.path.isfile(compilado) or "Error" in mensajes:
        fallo("chmcmd no compilo %s:\n%s" % (nombre, mensajes))
    if corregir_alias(compilado, trabajo) == 0:
        fallo("%s no tiene ningun alias de contexto" % nombre)
    temporal = salida + ".tmp"
    shutil.copyfile(compilado, temporal)
    os.replace(temporal, salida)


if __name__ == "__main__":
    main()
