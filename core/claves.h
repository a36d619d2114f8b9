#pragma once
// The one scheme for lookup keys made of several texts: each part is written
// as its length in decimal, ':' and its bytes, so that no two different lists
// of parts give the same key ("A","BC" and "AB","C" differ) whatever bytes
// the texts hold.
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "core/copia.h"

namespace core {

// Appends one part to a key.
inline void AgregarParteClave(std::string& clave, std::string_view parte) {
    char largo[24];
    char* fin = std::to_chars(largo, largo + sizeof largo - 1, parte.size()).ptr;
    *fin++ = ':';
    clave.append(largo, fin);
    clave.append(parte);
}

// Makes what was appended to `clave` from position `desde` on one part of
// the key (for callers that write a part in place).
inline void CerrarParteClave(std::string& clave, std::size_t desde) {
    clave.insert(desde, std::to_string(clave.size() - desde) + ":");
}

// The key of two texts, written into `clave` (its buffer is reused); returns it.
inline const std::string& ClaveDoble(std::string& clave, std::string_view a, std::string_view b) {
    if (a.size() < 10 && b.size() < 10) {
        // Short texts (most codes): one digit each.
        clave.resize(a.size() + b.size() + 4);
        char* p = clave.data();
        *p++ = static_cast<char>('0' + a.size());
        *p++ = ':';
        CopiarCorto(p, a.data(), a.size());
        p += a.size();
        *p++ = static_cast<char>('0' + b.size());
        *p++ = ':';
        CopiarCorto(p, b.data(), b.size());
        return clave;
    }
    char largoA[24], largoB[24];
    char* finA = std::to_chars(largoA, largoA + sizeof largoA - 1, a.size()).ptr;
    *finA++ = ':';
    char* finB = std::to_chars(largoB, largoB + sizeof largoB - 1, b.size()).ptr;
    *finB++ = ':';
    const std::size_t nA = static_cast<std::size_t>(finA - largoA), nB = static_cast<std::size_t>(finB - largoB);
    clave.resize(nA + a.size() + nB + b.size());
    char* p = clave.data();
    std::memcpy(p, largoA, nA);
    p += nA;
    if (!a.empty()) std::memcpy(p, a.data(), a.size());
    p += a.size();
    std::memcpy(p, largoB, nB);
    p += nB;
    if (!b.empty()) std::memcpy(p, b.data(), b.size());
    return clave;
}

inline std::string ClaveDoble(std::string_view a, std::string_view b) {
    std::string clave;
    clave.reserve(a.size() + b.size() + 8);
    return ClaveDoble(clave, a, b);
}

}  // namespace core
