#pragma once
// Where a window goes on the screen. A window keeps the position it was
// given whenever it lies wholly inside the work area (the monitor without
// task bars and docked panels); otherwise it is moved, keeping its size, just
// enough to lie inside it. One larger than the work area is put at the work
// area's top-left corner, so that its title bar and its first controls can be
// reached. Positions and sizes are in the same units as the work area
// (physical pixels on a screen of any DPI); the front-ends read the work area
// of the monitor the window is on and apply the result.
namespace ventana {

struct Rectangulo {
    int izquierda = 0, arriba = 0;
    int ancho = 0, alto = 0;

    friend bool operator==(const Rectangulo&, const Rectangulo&) = default;
};

// `ventana` moved the least distance that puts it inside `area`.
Rectangulo DentroDelArea(const Rectangulo& ventana, const Rectangulo& area);

// A window of the given size centred on `pantalla`, then kept inside `area`.
Rectangulo CentradoEn(const Rectangulo& pantalla, const Rectangulo& area, int ancho, int alto);

}  // namespace ventana
