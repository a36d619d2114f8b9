#pragma once
// The run's report on a SOLUC that cannot be the timetable the user means:
// rows past the header's count (never read, as no dBase reader reads them),
// rows none of which is a teacher's of PROFT, or no placed lesson at all.
// Each is one warning naming the table and the counts; the run still writes
// what it found.
#include <cstdint>

#include "core/informe.h"

namespace to_document {

struct CuentasSoluc {
    std::uint64_t cabecera = 0;     // rows the header counts
    std::uint64_t segunTamano = 0;  // whole rows the file's size holds
    std::uint64_t vivas = 0;        // rows read that are not deleted
    std::uint64_t halladas = 0;     // ...of a teacher of PROFT
    std::uint64_t colocadas = 0;    // ...placed (written)
};

void AvisarSoluc(core::Informe& informe, const CuentasSoluc& c);

}  // namespace to_document
