#pragma once
// The one reading of a whole number from text: an optional sign '+' or '-'
// and decimal digits, nothing else (no blanks, no point), within 32 bits.
// ConvertirEntero (core/errores.h) is this with the system's message when
// the text is anything else; readers that fall back to a slower road on
// failure call it directly.
#include <cstdint>
#include <string_view>

namespace core {

// False, leaving `valor` alone, when `texto` is not such a number.
inline bool LeerEntero(std::string_view texto, int& valor) {
    const char* p = texto.data();
    const char* fin = p + texto.size();
    bool negativo = false;
    if (p != fin && (*p == '+' || *p == '-')) {
        negativo = (*p == '-');
        ++p;
    }
    if (p == fin) return false;
    std::int64_t v = 0;
    for (; p != fin; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        if (v > 2147483648LL) return false;
    }
    if (negativo) v = -v;
    if (v > 2147483647LL) return false;
    valor = static_cast<int>(v);
    return true;
}

}  // namespace core
