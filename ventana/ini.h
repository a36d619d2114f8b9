#pragma once
// A small editor for Windows INI settings files that changes one value and
// leaves every other byte of the file as it was.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace ventana {

// Returns `contenido` with `clave` of `seccion` set to `valor`. Section and key
// names match ignoring the case of A-Z and surrounding blanks; the first
// matching section and the first matching key in it are used. A key that is
// missing is added after the last entry of its section; a missing
// section is added at the end of the file. New lines take the file's own line
// ending (CRLF for an empty text or one without line breaks).
std::string EscribirValorIni(std::string_view contenido, std::string_view seccion,
                             std::string_view clave, std::string_view valor);

// The value of `clave` in `seccion` (matched as EscribirValorIni does), blanks
// around it removed; nullopt when the section or key is missing.
std::optional<std::string> LeerValorIni(std::string_view contenido, std::string_view seccion,
                                        std::string_view clave);
// The same from a file; nullopt also when it cannot be read.
std::optional<std::string> LeerValorIniArchivo(const std::filesystem::path& archivo, std::string_view seccion,
                                               std::string_view clave);

// Writes the value into the file at `archivo`, creating it when missing: the
// new text goes to a temporary file beside it that then replaces the
// original. Where the folder takes no new file but the file itself can be
// written (a standard user in a program's folder), the file is rewritten in
// place instead, and given its old bytes back when that fails. The error, or
// none; after an error the file is as it was. A file marked read-only is
// never written.
std::error_code EscribirValorIniArchivo(const std::filesystem::path& archivo, std::string_view seccion,
                                        std::string_view clave, std::string_view valor);

}  // namespace ventana
