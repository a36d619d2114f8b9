#!/usr/bin/env python3
"""Converts the 24-bit BMP pictures of prueba_ventanas into PNG (standard library only).

usage: bmp_a_png.py ENTRADA.bmp SALIDA.png
"""
import struct
import sys
import zlib


def main(entrada, salida):
    datos = open(entrada, 'rb').read()
    if datos[:2] != b'BM':
        sys.exit(f'{entrada}: no es un BMP')
    inicio = struct.unpack_from('<I', datos, 10)[0]
    ancho, alto, _, bits = struct.unpack_from('<iiHH', datos, 18)
    if bits != 24:
        sys.exit(f'{entrada}: se esperaban 24 bits por punto')
    paso = (ancho * 3 + 3) // 4 * 4
    filas = []
    for y in range(abs(alto)):
        fila = alto - 1 - y if alto > 0 else y
        bgr = datos[inicio + fila * paso: inicio + fila * paso + ancho * 3]
        rgb = bytearray(len(bgr))
        rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
        filas.append(b'\x00' + bytes(rgb))

    def trozo(tipo, contenido):
        return (struct.pack('>I', len(contenido)) + tipo + contenido +
                struct.pack('>I', zlib.crc32(tipo + contenido) & 0xffffffff))

    png = (b'\x89PNG\r\n\x1a\n' +
           trozo(b'IHDR', struct.pack('>IIBBBBB', ancho, abs(alto), 8, 2, 0, 0, 0)) +
           trozo(b'IDAT', zlib.compress(b''.join(filas), 9)) + trozo(b'IEND', b''))
    open(salida, 'wb').write(png)


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
