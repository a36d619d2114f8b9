#pragma once
// The document-to-tables conversion: an exchange document in, the working
// tables out.
#include <chrono>
#include <filesystem>

#include "core/interaccion.h"
#include "core/reloj.h"
#include "core/resultado.h"
#include "tables/traslado.h"

namespace exchange {
class Documento;
}

namespace to_tables {

struct OpcionesConversion {
    std::filesystem::path carpetaTrabajo;    // the working folder (C:\MTEMP)
    std::filesystem::path tablaReferencia;   // NIVELLARI.DBF beside the program
    const core::Reloj* reloj = nullptr;      // dates the table headers; system clock when null
    // How long to wait for another conversion that is using the working folder.
    std::chrono::milliseconds esperaCerrojo = tablas::CerrojoCarpeta::kEspera;
    tablas::OperacionesArchivo* operaciones = nullptr;  // the system's when null (tests replace them)
    // The document as the caller already loaded it (Documento::Cargar with
    // every block the run reads), so that the run does not read it again;
    // the run loads it itself when null.
    const exchange::Documento* documentoCargado = nullptr;
};

// Checks the document and the reference table, loads the document, runs the
// seven steps and replaces the working tables with theirs. `ui` is asked only
// for the frame choice. All-or-nothing: whenever the result is not Finalizado
// the working folder is as it was before. Never throws.
core::Resultado ConvertirDocumentoATablas(const std::filesystem::path& documento, core::Interaccion& ui,
                                          const OpcionesConversion& opciones);

}  // namespace to_tables
