#pragma once
// Files in the working folder, whose names are matched without regard to case
// (as on the platform where the timetable program runs).
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tablas {

// The working folder when the command line names none, the same for every
// program: the folder in the environment variable TMV_CARPETA_TRABAJO when it
// is set, else C:\MTEMP on Windows and ${WINEPREFIX:-$HOME/.wine}/drive_c/MTEMP
// elsewhere (where the timetable program runs under Wine).
std::filesystem::path CarpetaTrabajoPredeterminada();

// Throws ErrorTabla with a Spanish message naming the folder when it is
// missing or not a folder. Never creates it.
void ComprobarCarpetaTrabajo(const std::filesystem::path& carpeta);

// The file in `carpeta` whose name equals `nombre` ignoring the case of A-Z,
// preferring the exact spelling; nullopt when there is none.
std::optional<std::filesystem::path> BuscarArchivo(const std::filesystem::path& carpeta,
                                                   std::string_view nombre);

bool ExisteArchivo(const std::filesystem::path& carpeta, std::string_view nombre);

// The files of a folder (folders left out) listed once, then found by name
// as BuscarArchivo finds them: for a run that looks for several tables.
class ArchivosCarpeta {
public:
    explicit ArchivosCarpeta(const std::filesystem::path& carpeta);
    std::optional<std::filesystem::path> Buscar(std::string_view nombre) const;
    // Every file named `nombre` ignoring case; the exact spelling first.
    std::vector<std::filesystem::path> Coincidencias(std::string_view nombre) const;

private:
    std::map<std::string, std::vector<std::filesystem::path>> porNombre_;  // upper-case A-Z name
};

// Deletes every file in `carpeta` named `nombre` ignoring case; a file that
// cannot be deleted is passed over. Returns whether anything was deleted.
bool BorrarSiExiste(const std::filesystem::path& carpeta, std::string_view nombre);

// Deletes the files of `carpeta` named `nombre` ignoring case but spelled
// otherwise, so that the exact spelling is the only one left.
void BorrarOtrasGrafias(const std::filesystem::path& carpeta, std::string_view nombre);

// The folder of the running executable.
std::filesystem::path CarpetaPrograma();

// A file or folder delivered with the programs (NIVELLARI.DBF, help): beside
// the executable (a build tree, the Windows folder) or, in an installed
// layout (bin/ and share/), in ../share/transmirantelveldra. A file's name is
// matched ignoring the case of A-Z. When neither place holds it, the path
// beside the executable, for the message that says it is missing.
std::filesystem::path ArchivoDelPrograma(std::string_view nombre);

}  // namespace tablas
