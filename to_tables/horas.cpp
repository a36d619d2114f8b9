/*
 * Converts slot times from document text to whole minutes, and from minutes to hh:mm.
 */
#include "to_tables/horas.h"

#include "core/errores.h"

namespace to_tables {

int Minutos(const std::string& texto) {
    return core::ConvertirEntero(texto.size() < 4 ? "0" + texto : texto);
}

std::string FormatoHora(std::int64_t minutos) {
    std::int64_t h = minutos / 60, m = minutos % 60;
    // Keeps m in 0..59: -30 gives h -1 and m 30, shown as "-1:30".
    if (m < 0) { m += 60; h -= 1; }
    std::string hh = std::to_string(h), mm = std::to_string(m);
    if (hh.size() < 2) hh = "0" + hh;
    if (mm.size() < 2) mm = "0" + mm;
    return hh + ":" + mm;
}

}  // namespace to_tables
