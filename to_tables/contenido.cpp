/*
 * Decides whether a loaded document has data for the run: ExaminarContenido notes whether it is
 * the program's own result document and which read blocks have no records, in BloquesDeDatos
 * order; TextoSinDatos turns "every block empty" into the stop message, and
 * TextoBloqueSinRegistros words the warning for one empty block.
 */
#include "to_tables/contenido.h"

#include "exchange/documento.h"
#include "exchange/procedencia.h"
#include "core/sistema.h"

namespace to_tables {

ContenidoDocumento ExaminarContenido(const exchange::Documento& doc) {
    ContenidoDocumento c;
    c.resultado = exchange::EsDocumentoResultado(doc);
    for (const BloqueDeDatos& b : BloquesDeDatos())
        if (exchange::LeerBloque(doc, b.leido.nombre).empty()) c.sinRegistros.push_back(&b);
    return c;
}

std::optional<std::string> TextoSinDatos(const ContenidoDocumento& contenido, const std::filesystem::path& documento) {
    if (!contenido.SinDatos()) return std::nullopt;
    // A result document fed back gets its own message instead of the list of empty blocks.
    if (contenido.resultado) return exchange::TextoDocumentoResultado(documento);
    std::string bloques;
    // Joins the names Spanish-style: blocks A, B, C give "A, B ni C"; a single block gives just
    // "A".
    for (std::size_t i = 0; i < contenido.sinRegistros.size(); ++i)
        bloques += (i == 0 ? "" : i + 1 == contenido.sinRegistros.size() ? " ni " : ", ") +
                   contenido.sinRegistros[i]->leido.nombre;
    // \xFA is ú.
    return "El documento '" + core::TextoRuta(documento) +
           "' no trae datos para Mirantel: no tiene ning\xFAn registro de " + bloques +
           ". Exporte de nuevo los datos desde VELDRA y elija ese documento.";
}

std::string TextoBloqueSinRegistros(const BloqueDeDatos& bloque) {
    return "el documento no trae registros de " + bloque.leido.nombre + ": " + bloque.sinRegistros + ".";
}

}  // namespace to_tables
