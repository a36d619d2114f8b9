#pragma once
// The tables-to-document conversion: the finished timetable (SOLUC and the
// working tables) in, an exchange document of regular timetables out,
// written beside the chosen document.
//
//   1. The working folder is checked and held for reading to the end: no
//      document-to-tables run moves the tables meanwhile (waiting up to
//      `esperaCerrojo` for one that is running).
//   2. The nine tables are opened exclusively (SOLUC, GRUPOST, CURSOST,
//      PROFT, AULAT, ASIGNOMT, ASIGNOMT2, DIASHORAST, ASIGT); PERIODOS gives
//      the dates of the first period.
//   3. The chosen document is read on a thread of its own
//      (to_document/carga.h); it gives the prolog, the output's encoding and
//      the academic year, and nothing else.
//   4. The output (RutaSalida) is written into a temporary file: the prolog,
//      then <SERVICIO> with the academic year and the regular timetable
//      records (to_document/registros.h). Should the document turn out to
//      hold nodes after its root that were not known when writing began (it
//      changed while it was read), the output is written again.
//   5. Only once the whole document has proved well-formed does the output
//      replace an earlier one, whole; on any stop nothing is published and
//      every table is closed as it was.
#include <chrono>
#include <filesystem>

#include "core/reloj.h"
#include "core/resultado.h"
#include "tables/cerrojo.h"

namespace to_document {

struct OpcionesTablasADocumento {
    std::filesystem::path carpetaTrabajo;          // the working folder (C:\MTEMP)
    const core::Reloj* reloj = nullptr;            // system clock when null
    const core::FormatoFecha* formato = nullptr;   // Spanish defaults when null
    // How long to wait for another conversion that is changing the working folder.
    std::chrono::milliseconds esperaCerrojo = tablas::CerrojoCarpeta::kEspera;
};

// The output of the conversion of `documento`: "ResultadoMiran" followed by
// its file name, in its folder.
std::filesystem::path RutaSalida(const std::filesystem::path& documento);

// Reads the working tables and SOLUC and writes RutaSalida(documento), whole
// or not at all. Never throws: every stop is in the result.
core::Resultado ConvertirTablasADocumento(const std::filesystem::path& documento,
                                          const OpcionesTablasADocumento& opciones);

}  // namespace to_document
