#pragma once
// What a document brings for the document-to-tables run, looked at once it
// is loaded and before anything is written. The run, the check and the
// front-ends take the same answer from here:
//   - a document without a record in any block the run reads (an empty
//     export, or the program's own result document fed back) has no data for
//     the working tables: the run stops, the check counts it as an error;
//   - each block the run reads that the document lacks or leaves without
//     records, when others bring data, is a warning naming what stays empty.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "to_tables/conversion.h"

namespace exchange {
class Documento;
}

namespace to_tables {

struct ContenidoDocumento {
    bool resultado = false;                      // the program's own result document
    std::vector<const BloqueDeDatos*> sinRegistros;  // blocks read without records, in the run's order
    bool SinDatos() const { return sinRegistros.size() == BloquesDeDatos().size(); }
};

// `doc` loaded with at least the blocks BloquesLeidos() names.
ContenidoDocumento ExaminarContenido(const exchange::Documento& doc);

// The stop for a document without data for the run (Spanish, Windows-1252;
// names the file and what to do); none when the document has data.
std::optional<std::string> TextoSinDatos(const ContenidoDocumento& contenido, const std::filesystem::path& documento);

// The warning for a block without records: "el documento no trae registros
// de EMPLEADOS: PROFT queda vacía."
std::string TextoBloqueSinRegistros(const BloqueDeDatos& bloque);

}  // namespace to_tables
