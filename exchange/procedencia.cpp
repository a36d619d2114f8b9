/*
 * Tells a result document apart by whether its load met the timetables block, and builds the
 * Spanish refusal a run gives for one, naming the file and that block.
 */
#include "exchange/procedencia.h"

#include "core/sistema.h"
#include "exchange/documento.h"

namespace exchange {

bool EsDocumentoResultado(const Documento& doc) { return doc.TieneBloque(kBloqueHorarios); }

std::string TextoDocumentoResultado(const std::filesystem::path& documento) {
    // \xED is í.
    return "El documento '" + core::TextoRuta(documento) +
           "' no trae datos para Mirantel: es un documento de resultado (lleva los horarios en " +
           kBloqueHorarios +
           "), el archivo que se env\xED" "a a VELDRA, no uno recibido de VELDRA. Elija el documento XML "
           "exportado de VELDRA.";
}

}  // namespace exchange
