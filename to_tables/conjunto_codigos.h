#pragma once
// The set of codes a step has already given, compared as the step's table
// demands: exactly, or with every letter of Windows-1252 taken without
// regard to case ('ñ' matches 'Ñ', 'á' matches 'Á'). Protocol: Agregar adds
// a code (true when it was new), Contiene asks; a code longer than every one
// added is never contained (LargoMaximo), which the code rules use to skip
// lookups. The codes live in one keyed container (core/tabla_claves.h).
#include <cstddef>
#include <string>
#include <string_view>

#include "core/tabla_claves.h"

namespace to_tables {

enum class Comparacion {
    Exacta,          // case-sensitive
    IgnorarCase,     // every letter of Windows-1252: 'ñ' matches 'Ñ', 'á' matches 'Á'
};

class ConjuntoCodigos {
public:
    explicit ConjuntoCodigos(Comparacion c) : comparacion_(c) {}
    bool Contiene(std::string_view codigo) const;
    // Adds the code; true when it was not contained (no effect otherwise).
    bool Agregar(std::string_view codigo);
    void Vaciar() {
        claves_.Vaciar();
        largoMaximo_ = 0;
    }
    std::size_t Tamano() const { return claves_.Tamano(); }
    void Reservar(std::size_t n) { claves_.Reservar(n); }
    void Anticipar(std::string_view codigo) const { claves_.Anticipar(Clave(codigo)); }
    bool Grande() const { return claves_.Grande(); }
    // The length of the longest code added (0 when empty): a longer code is
    // never contained.
    std::size_t LargoMaximo() const { return largoMaximo_; }
private:
    // The key compared: the code itself, or its letters in capitals.
    std::string_view Clave(std::string_view codigo) const;

    Comparacion comparacion_;
    core::TablaClaves claves_;
    std::size_t largoMaximo_ = 0;
    mutable std::string clave_;     // scratch for folded keys...
    mutable char claveCorta_[32];   // ...and for short ones
};

}  // namespace to_tables
