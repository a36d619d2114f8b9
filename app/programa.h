#pragma once
// The desktop program from start to end, with the interaction it is given:
// the real program passes the Qt one; a test program passes its own.
#include "app/mform.h"

namespace app {

// Sets up the application (title, icon, help file, the toolkit's texts in
// Spanish), shows the main window on the command line's arguments and runs
// until it closes. `argumentos(todos)` may take out arguments of its own
// before the window sees them. Returns the process's exit status.
int EjecutarPrograma(int argc, char** argv, FabricaInteraccion interaccion,
                     std::function<QStringList(QStringList)> argumentos = {});

}  // namespace app
