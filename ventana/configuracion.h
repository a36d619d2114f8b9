#pragma once
// The main window's set-up in an installed program, shared by every desktop
// front-end: both conversions on the working folder, the reference table
// "NIVELLARI.DBF" and the settings file "Mirantel.ini" beside the program.
#include <string>
#include <vector>

#include "ventana/ventana_principal.h"

namespace ventana {

// `argumentos`: the command line without the program, Windows-1252. The
// working folder is C:\MTEMP (its Wine equivalent elsewhere), or the folder
// named by the environment variable TMV_CARPETA_TRABAJO when it is set.
ConfiguracionVentana ConfiguracionPredeterminada(std::vector<std::string> argumentos);

}  // namespace ventana
