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


// What this engine reads faithfully: tables of version 0x03 (dBase III and
// IV without memo) and 0x04 (level 7 without memo), with character, numeric,
// float, logical and date fields. Memo, binary, general and the other binary
// types (whose bytes lie elsewhere or in a layout each dialect spells its
// own way) are refused, not read as text.
//
// Why a table whose header's first byte is `version` cannot be read; empty
// when it can. `conocida` tells a dBase dialect's version (refused) from a
// byte no dBase file begins with (a damaged file).
std::string VersionIlegible(unsigned char version, bool& conocida);
// Why a field of type `tipo` cannot be read; empty when it can.
std::string TipoIlegible(char tipo);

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
