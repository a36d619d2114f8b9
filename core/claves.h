#pragma once
// The one scheme for lookup keys made of several texts: each part is written
// as its length in decimal, ':' and its bytes, so that no two different lists
// of parts give the same key ("A","BC" and "AB","C" differ) whatever bytes
// the texts hold.
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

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
    clave.clear();
    AgregarParteClave(clave, a);
    AgregarParteClave(clave, b);
    return clave;
}

inline std::string ClaveDoble(std::string_view a, std::string_view b) {
    std::string clave;
    clave.reserve(a.size() + b.size() + 8);
    return ClaveDoble(clave, a, b);
}

}  // namespace core
