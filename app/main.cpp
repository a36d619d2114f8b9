// transmirantelveldra: the desktop program.
#include "app/interaccion_qt.h"
#include "app/programa.h"

int main(int argc, char** argv) {
    return app::EjecutarPrograma(argc, argv, [](QWidget* ventana) { return app::CrearInteraccionQt(ventana); });
}
