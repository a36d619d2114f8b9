#pragma once
// The document-to-tables conversion: an exchange document in, the working
// tables out.
#include <chrono>
#include <filesystem>
#include <vector>

#include "core/interaccion.h"
#include "core/reloj.h"
#include "core/resultado.h"
#include "exchange/documento.h"
#include "tables/traslado.h"

namespace to_tables {

struct OpcionesConversion {
    std::filesystem::path carpetaTrabajo;    // the working folder (C:\MTEMP)
    std::filesystem::path tablaReferencia;   // NIVELLARI.DBF beside the program
    const core::Reloj* reloj = nullptr;      // dates the table headers; system clock when null
    // How long to wait for another conversion that is using the working folder.
    std::chrono::milliseconds esperaCerrojo = tablas::CerrojoCarpeta::kEspera;
    tablas::OperacionesArchivo* operaciones = nullptr;  // the system's when null (tests replace them)
    // The document as the caller already loaded it (Documento::CargarBloques
    // with BloquesLeidos(), or with every block), so that the run does not read it
    // again; the run loads it itself when null.
    const exchange::Documento* documentoCargado = nullptr;
};

// A block the steps (or the frame choice) read, with the positions of the
// values they read, and what the working tables lack when the document brings
// no record of it ("PROFT queda vacía").
struct BloqueDeDatos {
    exchange::BloqueLeido leido;
    const char* sinRegistros;
};
// Every block the run reads, in the order it reads them.
const std::vector<BloqueDeDatos>& BloquesDeDatos();
// The same blocks as a load takes them: what a run keeps of its document.
const std::vector<exchange::BloqueLeido>& BloquesLeidos();

// Checks the document and the reference table, loads the document, runs the
// seven steps and replaces the working tables with theirs. `ui` is asked only
// for the frame choice. All-or-nothing: whenever the result is not Finalizado
// the working folder is as it was before. Never throws.
core::Resultado ConvertirDocumentoATablas(const std::filesystem::path& documento, core::Interaccion& ui,
                                          const OpcionesConversion& opciones);

}  // namespace to_tables
