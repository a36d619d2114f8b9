// transmirantelveldra: the desktop program.
#include "app/interaccion_qt.h"
#include "app/programa.h"
#include "core/memoria.h"

// ConservarMemoriaLiberada is called before anything else; every window gets its interaction from
// the Qt factory.
int main(int argc, char** argv) {
    core::ConservarMemoriaLiberada();
    return app::EjecutarPrograma(argc, argv, [](QWidget* ventana) { return app::CrearInteraccionQt(ventana); });
}
