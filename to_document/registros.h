#pragma once
// The regular timetable records: one teacher record per PROFT row, each with
// one activity record per placed lesson of the teacher in SOLUC.
//
//   1. SOLUC is read in one pass (to_document/soluc.h) while the lookup
//      tables are read on a thread of their own (to_document/busquedas.h);
//      `solucLeida` is called once SOLUC has been read.
//   2. For each PROFT row in stored order: <grupo_datos
//      seq="HORARIO_REGULAR_PROFESOR_n" registros="placed lessons"> with
//      X_EMPLEADO and F_TOMAPOS, then <grupo_datos seq="ACTIVIDAD_m"> per
//      placed lesson, in SOLUC's order, with the eleven values of
//      ResolverLeccion (to_document/leccion.h). A lesson not placed (DIA 0)
//      is counted and reported, not written.
//   3. Each distinct part of the lessons (slot, room, subject and group,
//      task) is resolved once, through ResolverLeccion on the first lesson
//      written with it, and its lines are kept in the output's encoding for
//      every later lesson that has it.
// The records are children of the element the writer has open (the
// HORARIOS_REGULARES group). Throws core::ErrorEjecucion (tablas::ErrorTabla,
// core::ErrorConversion).
#include <functional>
#include <string_view>

#include "core/informe.h"
#include "exchange/escritor.h"
#include "tables/tabla.h"
#include "to_document/busquedas.h"

namespace to_document {

// The open tables the records are read from.
struct TablasHorario {
    tablas::Tabla& PROFT;
    tablas::Tabla& SOLUC;
    TablasBusqueda busqueda;
};

// `informe`, when given, gets the counts (teachers, lessons written, lessons
// not placed) and a warning for every lesson not placed, every lookup that
// found nothing (with the lesson's SOLUC row) and every teacher without lessons.
void EscribirHorariosRegulares(exchange::EscritorXML& escritor, std::string_view fechaInicio,
                               std::string_view fechaFin, TablasHorario& tablas, core::Informe* informe,
                               const std::function<void()>& solucLeida);

}  // namespace to_document
