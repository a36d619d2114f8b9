#pragma once
// The file a document is read from: what stands at its path, and opening it
// for reading.
//
// A run looks at the path before it opens anything: only a regular file
// (also through a link) is a document. A folder, a named pipe, a device or
// a socket is refused with a message that says what it is; opening a named
// pipe or a device would wait for a writer forever. Opening checks the
// same again on what was opened, so that a file swapped for a pipe in the
// meantime never blocks the run either.
#include <cstdio>
#include <filesystem>
#include <string>

namespace exchange {

enum class ClaseOrigen {
    Archivo,    // a regular file: it can be read
    NoExiste,   // nothing at the path (an empty path counts as missing)
    Otro,       // something that is not a document, or that cannot be looked at
};

struct RevisionOrigen {
    ClaseOrigen clase = ClaseOrigen::NoExiste;
    // For Otro: the whole message, "No se puede leer el documento 'X': es
    // una carpeta, no un archivo." (Windows-1252).
    std::string mensaje;
};

RevisionOrigen RevisarOrigen(const std::filesystem::path& archivo);

// Opens `archivo` for reading in binary mode. Empty when it is open in `f`;
// otherwise the reason, in words that follow "No se puede leer el documento
// 'X': " ("es una carpeta, no un archivo"), and `f` is null.
std::string AbrirOrigen(const std::filesystem::path& archivo, std::FILE*& f);

// The folder a document lies in ("." for a bare file name): where the
// output is written beside it.
std::filesystem::path CarpetaDe(const std::filesystem::path& archivo);

// "No se puede leer el documento 'X': <motivo>." for the file named `nombre`
// (a path as core::TextoRuta gives it).
std::string MensajeIlegible(const std::string& nombre, const std::string& motivo);

}  // namespace exchange
