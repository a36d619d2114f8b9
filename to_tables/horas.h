#pragma once
// The times of the time slots. A slot's start and end in the document are
// whole numbers of minutes after midnight; the tables show them as hh:mm.
// The conversion step and the document check read them through Minutos, so
// that both agree on every value.
#include <cstdint>
#include <string>

namespace to_tables {

// A start or end time: shorter than 4 characters gets one "0" in front, so
// that an empty time reads as 0. core::ErrorConversion when the text is not
// a whole number.
int Minutos(const std::string& texto);

// Minutes after midnight as hh:mm (hours rounded down).
std::string FormatoHora(std::int64_t minutos);

}  // namespace to_tables
