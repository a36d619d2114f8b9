// Start-up of every Windows program of the system, before main(): standard
// output and standard error carry bytes unchanged, as on Linux, so that a
// pipe or a file receives the same UTF-8 text with the same line ends on both
// systems. (A console gets its text through the console API: core/consola.h.)
#include <fcntl.h>
#include <io.h>
#include <cstdio>

namespace {

struct SalidaBinaria {
    SalidaBinaria() {
        if (_fileno(stdout) >= 0) _setmode(_fileno(stdout), _O_BINARY);
        if (_fileno(stderr) >= 0) _setmode(_fileno(stderr), _O_BINARY);
    }
};

// Constructed before main() because the object is always linked in.
const SalidaBinaria salidaBinaria;

}  // namespace
