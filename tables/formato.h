#pragma once
// Writing new table files (and their production index), and file names as
// they appear in messages.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/reloj.h"
#include "tables/tabla.h"

namespace tablas::formato {

// Code page mark written in byte 29 of every header (Windows-1252).
inline constexpr unsigned char kMarcaPaginaCodigos = 0x03;
// Language driver named in level 7 headers (Windows-1252, Western European).
inline constexpr const char* kControladorIdioma = "DBWINWE0";


// Throws ErrorTabla when the schema cannot be stored (names, types, widths).
void ComprobarEsquema(const Esquema& esquema);

// The bytes of an empty table file with this schema.
std::string CabeceraVacia(const Esquema& esquema, const core::FechaHora& fecha);

// The bytes of the empty production index of this schema (one tag).
std::string IndiceVacio(const Esquema& esquema, const core::FechaHora& fecha);

// Writes <carpeta>/<nombre>.DBF (and .MDX when the schema has an index).
void CrearTabla(const std::filesystem::path& carpeta, const Esquema& esquema, const core::Reloj& reloj);

// Writes a new file with these bytes: one that does not exist yet (ErrorTabla
// naming it if it does), in a folder of the caller's own.
void CrearArchivoNuevo(const std::filesystem::path& ruta, const std::string& bytes);

// The rows the header of a table file announces, read without opening the
// table (for a table this program has just written and closed). Throws
// ErrorTabla naming the file when its header cannot be read.
std::uint32_t FilasDeCabecera(const std::filesystem::path& archivo);

}  // namespace tablas::formato
