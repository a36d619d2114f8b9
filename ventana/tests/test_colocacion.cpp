// A window keeps its place when it fits the work area and is otherwise moved
// just enough to lie inside it.
#include <gtest/gtest.h>

#include <climits>

#include "ventana/colocacion.h"

namespace {

using ventana::Rectangulo;

std::string Texto(const Rectangulo& r) {
    return std::to_string(r.izquierda) + "," + std::to_string(r.arriba) + " " + std::to_string(r.ancho) + "x" +
           std::to_string(r.alto);
}

TEST(Colocacion, DentroDelAreaDeTrabajo) {
    // A 1366x768 screen with a 40-pixel task bar at the bottom; the frame
    // dialog's layout position 424,285 at 96, 120 and 144 DPI.
    const Rectangulo portatil{0, 0, 1366, 728};
    struct Caso {
        const char* nombre;
        Rectangulo ventana, area, esperado;
    };
    const Caso casos[] = {
        {"cabe: se queda", {424, 285, 378, 315}, portatil, {424, 285, 378, 315}},
        {"a 120 ppp cabe justo", {530, 356, 472, 372}, portatil, {530, 356, 472, 372}},
        {"a 144 ppp sube lo justo", {636, 427, 567, 472}, portatil, {636, 256, 567, 472}},
        {"toca el borde inferior: se queda", {0, 428, 100, 300}, portatil, {0, 428, 100, 300}},
        {"un pixel de mas abajo", {0, 429, 100, 300}, portatil, {0, 428, 100, 300}},
        {"sale por la derecha", {1300, 10, 200, 100}, portatil, {1166, 10, 200, 100}},
        {"sale por arriba y la izquierda", {-50, -20, 200, 100}, portatil, {0, 0, 200, 100}},
        {"mas ancha que el area: a la izquierda", {300, 10, 1400, 100}, portatil, {0, 10, 1400, 100}},
        {"mas alta que el area: arriba", {10, 300, 100, 900}, portatil, {10, 0, 100, 900}},
        {"tan alta como el area", {10, 300, 100, 728}, portatil, {10, 0, 100, 728}},
        // A task bar at the top or on the left moves the work area's origin;
        // a second monitor left of the primary one has negative coordinates.
        {"barra arriba", {100, 10, 200, 100}, {0, 40, 1366, 728}, {100, 40, 200, 100}},
        {"barra a la izquierda", {10, 10, 200, 100}, {60, 0, 1306, 768}, {60, 10, 200, 100}},
        {"monitor a la izquierda", {-100, 900, 300, 200}, {-1920, 0, 1920, 1040}, {-300, 840, 300, 200}},
        {"en otro monitor, cabe", {-1500, 100, 300, 200}, {-1920, 0, 1920, 1040}, {-1500, 100, 300, 200}},
        {"valores extremos", {INT_MAX - 10, INT_MIN, 100, 100}, portatil, {1266, 0, 100, 100}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Texto(ventana::DentroDelArea(c.ventana, c.area)), Texto(c.esperado)) << c.nombre;
}

TEST(Colocacion, CentradaEnLaPantallaYDentroDelArea) {
    const Rectangulo pantalla{0, 0, 1366, 768};
    // Centred on the whole screen while that fits the work area.
    EXPECT_EQ(Texto(ventana::CentradoEn(pantalla, {0, 0, 1366, 728}, 640, 300)), Texto({363, 234, 640, 300}));
    // A tall window centred on the screen would reach under a task bar at
    // the bottom: it rises just enough.
    EXPECT_EQ(Texto(ventana::CentradoEn(pantalla, {0, 0, 1366, 728}, 960, 720)), Texto({203, 8, 960, 720}));
    // A window larger than the screen: its top-left corner at the work area's.
    EXPECT_EQ(Texto(ventana::CentradoEn(pantalla, {0, 40, 1366, 728}, 1500, 800)), Texto({0, 40, 1500, 800}));
}

}  // namespace
