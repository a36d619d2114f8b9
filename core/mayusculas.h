#pragma once
// The one set of case helpers for names the outside programs treat without
// regard to case (file and table names, field names, encoding names, command
// words, settings keys): only the letters A-Z and a-z change; every other
// byte, accented letters included, stays as it is.
#include <cstddef>
#include <string>
#include <string_view>

namespace core {

constexpr char MayusculaAZ(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char MinusculaAZ(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string MayusculasAZ(std::string_view texto) {
    std::string r(texto);
    for (char& c : r) c = MayusculaAZ(c);
    return r;
}

inline std::string MinusculasAZ(std::string_view texto) {
    std::string r(texto);
    for (char& c : r) c = MinusculaAZ(c);
    return r;
}

// Equal once A-Z and a-z are taken as the same letters.
constexpr bool IgualesSinMayusculasAZ(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (MayusculaAZ(a[i]) != MayusculaAZ(b[i])) return false;
    return true;
}

}  // namespace core
