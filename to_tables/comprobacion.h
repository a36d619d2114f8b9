#pragma once
// Checks an exchange document before a document-to-tables run: lists, all at
// once, everything that would stop the run or weaken its result, each with
// its place in the document. Touches no folder and writes nothing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace to_tables {

enum class Gravedad {
    Error,   // the run would stop
    Aviso,   // the run would finish, with a weaker result
};

struct Problema {
    Gravedad gravedad = Gravedad::Aviso;
    std::string bloque;         // the block ("EMPLEADOS"); empty for the document as a whole
    std::int64_t registro = 0;  // the record of the block, from 1; 0 when none
    std::size_t linea = 0;      // the line in the file, from 1; 0 when not known
    std::string texto;          // Spanish, Windows-1252
};

struct OpcionesComprobacion {
    std::filesystem::path tablaReferencia;   // NIVELLARI.DBF
    std::vector<std::string> marcos;         // frame codes the run will be given (Windows-1252); may be empty
};

struct Comprobacion {
    std::vector<Problema> problemas;   // in document order within each kind of check
    std::size_t Errores() const;
    std::size_t Avisos() const { return problemas.size() - Errores(); }
    bool Detendria() const { return Errores() > 0; }
};

// Never throws for anything a document or a reference table can hold.
Comprobacion ComprobarDocumento(const std::filesystem::path& documento, const OpcionesComprobacion& opciones);

// "CURSOS_DEL_CENTRO, registro 3, línea 40" (the parts that are known).
std::string LugarProblema(const Problema& problema);

// The check as one JSON object (Windows-1252 text with every character above
// 127 left as it is: convert to UTF-8 when writing it). Keys: version (1),
// conversion ("check"), resultado ("terminaria" or "se_detendria"), errores,
// avisos, problemas [{gravedad ("error" or "aviso"), bloque, registro, linea,
// lugar, texto}] in the order listed.
std::string JsonComprobacion(const Comprobacion& comprobacion);

}  // namespace to_tables
