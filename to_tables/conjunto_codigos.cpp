#include "to_tables/conjunto_codigos.h"

#include <array>

namespace to_tables {

namespace {

// The capital of a Windows-1252 letter; every other byte unchanged. Covers
// a-z, the accented letters 0xE0-0xFE (but not the division sign 0xF7) and
// the four lower-case letters of the 0x80-0x9F row.
constexpr unsigned char MayusculaAnsi(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    switch (c) {
        case 0x9A: return 0x8A;  // š Š
        case 0x9C: return 0x8C;  // œ Œ
        case 0x9E: return 0x8E;  // ž Ž
        case 0xFF: return 0x9F;  // ÿ Ÿ
        default: return c;
    }
}

// MayusculaAnsi of every byte.
constexpr std::array<unsigned char, 256> kMayusculasAnsi = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = MayusculaAnsi(static_cast<unsigned char>(c));
    return t;
}();

}  // namespace

std::string_view ConjuntoCodigos::Clave(std::string_view codigo) const {
    if (comparacion_ == Comparacion::Exacta) return codigo;
    // Most codes are short: folded into a fixed buffer.
    char* d = codigo.size() <= sizeof claveCorta_ ? claveCorta_ : (clave_.resize(codigo.size()), clave_.data());
    for (std::size_t i = 0; i < codigo.size(); ++i) d[i] = static_cast<char>(kMayusculasAnsi[static_cast<unsigned char>(codigo[i])]);
    return std::string_view(d, codigo.size());
}

bool ConjuntoCodigos::Contiene(std::string_view codigo) const {
    if (codigo.size() > largoMaximo_) return false;  // no key is that long
    return claves_.Buscar(Clave(codigo)) != core::TablaClaves::kNinguna;
}

bool ConjuntoCodigos::Agregar(std::string_view codigo) {
    bool nuevo = false;
    claves_.Insertar(Clave(codigo), &nuevo);
    if (codigo.size() > largoMaximo_) largoMaximo_ = codigo.size();
    return nuevo;
}

}  // namespace to_tables
