#include "ventana/colocacion.h"

namespace ventana {

namespace {

// The start of a span of `largo` moved into [inicio, inicio + espacio): kept
// when it fits, else moved to the nearer edge; a span longer than the room
// starts where the room starts. Computed in 64 bits, so that no position or
// size a system reports can overflow.
int Ajustar(int desde, int largo, int inicio, int espacio) {
    const long long d = desde, l = largo, i = inicio, e = espacio;
    if (l >= e || d < i) return inicio;
    if (d + l > i + e) return static_cast<int>(i + e - l);
    return desde;
}

}  // namespace

Rectangulo DentroDelArea(const Rectangulo& ventana, const Rectangulo& area) {
    Rectangulo r = ventana;
    r.izquierda = Ajustar(ventana.izquierda, ventana.ancho, area.izquierda, area.ancho);
    r.arriba = Ajustar(ventana.arriba, ventana.alto, area.arriba, area.alto);
    return r;
}

Rectangulo CentradoEn(const Rectangulo& pantalla, const Rectangulo& area, int ancho, int alto) {
    const long long x = pantalla.izquierda + (static_cast<long long>(pantalla.ancho) - ancho) / 2;
    const long long y = pantalla.arriba + (static_cast<long long>(pantalla.alto) - alto) / 2;
    return DentroDelArea({static_cast<int>(x), static_cast<int>(y), ancho, alto}, area);
}

}  // namespace ventana
