#pragma once
// The main window's set-up in an installed program, shared by every desktop
// front-end: both conversions on the working folder, the reference table
// "NIVELLARI.DBF" delivered with the program and the settings file
// "Mirantel.ini" beside the program.
#include <filesystem>
#include <string>
#include <vector>

#include "ventana/ventana_principal.h"

namespace ventana {

// `argumentos`: the command line without the program, Windows-1252. The
// working folder is TMV_CARPETA_TRABAJO when it is set, else C:\MTEMP (its
// Wine equivalent elsewhere); NIVELLARI.DBF is the one delivered with the
// program (beside it, or in share/transmirantelveldra when installed). On
// Windows the settings file's VirtualStore copy is that of the user's local
// application data (LOCALAPPDATA).
ConfiguracionVentana ConfiguracionPredeterminada(std::vector<std::string> argumentos);

// The folder of the HTML help guide delivered with the program ("help").
std::filesystem::path CarpetaGuiaAyuda();

// Where Windows keeps a user's redirected copy of the file at `archivo` (an
// absolute path) for a legacy program: the path without its drive under
// `datosLocales`\VirtualStore. Empty when either is missing or `archivo` is
// not absolute.
std::filesystem::path CopiaVirtualStore(const std::filesystem::path& archivo,
                                        const std::filesystem::path& datosLocales);

}  // namespace ventana
