#pragma once
// The tables-to-document conversion: the finished timetable (SOLUC and the
// working tables) in, an exchange document of regular timetables out.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/informe.h"
#include "core/reloj.h"
#include "core/resultado.h"
#include "exchange/escritor.h"
#include "tables/cerrojo.h"
#include "tables/tabla.h"

namespace to_document {

struct OpcionesExportacion {
    std::filesystem::path carpetaTrabajo;          // the working folder (C:\MTEMP)
    const core::Reloj* reloj = nullptr;            // system clock when null
    const core::FormatoFecha* formato = nullptr;   // Spanish defaults when null
    // How long to wait for another conversion that is changing the working folder.
    std::chrono::milliseconds esperaCerrojo = tablas::CerrojoCarpeta::kEspera;
};

// Reads the working tables and SOLUC and writes "ResultadoMiran" + the
// file name of `documento` beside it, whole or not at all; `documento` gives
// the prolog and the academic year. Never throws.
core::Resultado ConvertirTablasADocumento(const std::filesystem::path& documento,
                                          const OpcionesExportacion& opciones);

// The open tables the regular timetable records are read from.
struct TablasHorario {
    tablas::Tabla& PROFT;
    tablas::Tabla& SOLUC;
    tablas::Tabla& ASIGT;
    tablas::Tabla& ASIGNOMT;
    tablas::Tabla& ASIGNOMT2;
    tablas::Tabla& DIASHORAST;
    tablas::Tabla& GRUPOST;
};

// Writes one teacher record per PROFT row, each with one activity record per
// placed lesson of the teacher in SOLUC, as children of the element the writer
// has open (the HORARIOS_REGULARES group). Leaves SOLUC filtered on the last
// teacher. Throws core::ErrorEjecucion (ErrorTabla, ErrorConversion).
// `informe`, when given, gets the counts (teachers, lessons written, lessons
// not placed) and a warning for every lesson not placed, every lookup that
// found nothing (with the lesson's SOLUC row) and every teacher without lessons.
void EscribirHorariosRegulares(exchange::EscritorXML& escritor, std::string_view fechaInicio,
                               std::string_view fechaFin, TablasHorario& tablas,
                               core::Informe* informe = nullptr);

// "hh:mm" (or "h:mm", "hhmm") as minutes after midnight, in decimal; an empty
// time gives "0". Throws core::ErrorConversion when a part is not a whole number.
std::string MinutosDelDia(std::string_view hora);

}  // namespace to_document
