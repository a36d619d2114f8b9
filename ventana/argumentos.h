#pragma once
// The command line of the desktop program. Exactly two arguments select hosted
// mode: the run to start ("exportar" or "importar") and the host window's
// handle in hexadecimal. One argument that is not an option names a document
// to open (a desktop entry's "%f"). "--help" and "--version" answer on the
// terminal without a window; any other option is refused. Other counts open
// the window stand-alone, with a notice on the terminal that the arguments
// were not used.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ventana {

enum class RunPedida { Ninguna, Exportar, Importar };

// The run named by the first argument: "exportar" or "importar" in any case of A-Z.
RunPedida RunDelArgumento(std::string_view argumento);

// Hexadecimal digits without prefix (either case) as a 32-bit number; a value
// written with more digits is accepted while it fits. nullopt for anything
// else (empty, sign, prefix, blanks, other characters, overflow).
std::optional<std::uint32_t> LeerHexadecimal32(std::string_view texto);

enum class PeticionLinea {
    Ventana,     // open the window (stand-alone, with a document, or hosted)
    Ayuda,       // print `texto` on standard output, exit 0
    Version,     // print `texto` on standard output, exit 0
    Incorrecta,  // print `texto` on standard error, exit 2, no window
};

struct LineaDeOrdenes {
    PeticionLinea peticion = PeticionLinea::Ventana;
    bool documento = false;  // the only argument is the document for the left button
    std::string texto;       // Windows-1252; for Ventana a notice for standard error, or empty
};

// What the command line (without the program, Windows-1252) asks for.
LineaDeOrdenes InterpretarLinea(const std::vector<std::string>& argumentos);

}  // namespace ventana
