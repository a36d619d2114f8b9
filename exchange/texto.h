#pragma once
// Text rules that clean values and build codes. All work on 8-bit
// Windows-1252 text, character by character; positions count from 1. Only the
// space (32) and the capitals A-Z are special.
#include <string>
#include <string_view>
#include <cstdint>
#include <vector>

#include "core/mayusculas.h"
#include "core/memoria.h"

namespace exchange {

std::string QuitarEspaciosDer(std::string_view texto);
std::string QuitarEspaciosIzq(std::string_view texto);
std::string QuitarEspacios(std::string_view texto);
// QuitarEspacios as a view into `texto`.
inline std::string_view QuitarEspaciosVista(std::string_view texto) {
    while (!texto.empty() && texto.back() == ' ') texto.remove_suffix(1);
    while (!texto.empty() && texto.front() == ' ') texto.remove_prefix(1);
    return texto;
}
std::string Izquierda(std::string_view texto, int n);
std::string Derecha(std::string_view texto, int n);
std::string SoloMayusculas(std::string_view texto);
std::string LetrasTrasEspacio(std::string_view texto);
std::string AcortarCodigo(std::string_view codigo);

// Upper/lower-casing outside the code sets: a-z and A-Z only (core/mayusculas.h).
using core::MayusculasAZ;
using core::MinusculasAZ;

enum class Comparacion {
    Exacta,          // case-sensitive
    IgnorarCase,     // every letter of Windows-1252: 'ñ' matches 'Ñ', 'á' matches 'Á'
};

// Distinct texts, numbered in the order they were first inserted: the texts
// lie in one arena and a flat open-addressing table points at them, so that
// a million names cost no allocation each. Compares exactly.
class TablaTextos {
public:
    static constexpr std::size_t kNinguno = static_cast<std::size_t>(-1);
    // The number of `texto`, or kNinguno.
    std::size_t Buscar(std::string_view texto) const;
    // The number of `texto`, inserting it when new; `nuevo` tells which.
    std::size_t Insertar(std::string_view texto, bool* nuevo = nullptr);
    std::size_t Tamano() const { return cuantos_; }
    void Vaciar();
    // Room for `n` texts without growing again.
    void Reservar(std::size_t n);
    // Starts fetching the slot where `texto` is looked for, for a lookup
    // soon after (a large table is slow to reach at random).
    void Anticipar(std::string_view texto) const;
    // Whether the table has outgrown the processor's nearer caches (only
    // then is fetching ahead worth its cost).
    bool Grande() const { return ranuras_.size() > (std::size_t(1) << 16); }

private:
    struct Ranura {
        std::uint32_t inicio = 0;       // offset of the text in textos_
        std::uint32_t largo = kVacia;   // kVacia: a free slot
        std::uint32_t numero = 0;
        std::uint32_t hash = 0;
    };
    static constexpr std::uint32_t kVacia = 0xFFFFFFFFu;
    // Its slot, or the free one where it would go.
    std::size_t Posicion(std::string_view texto, std::uint32_t hash) const;
    void Crecer(std::size_t tam);  // to `tam` slots, a power of two

    core::VectorGrande<char> textos_;
    core::VectorGrande<Ranura> ranuras_;   // a power of two long, at most half full
    std::size_t cuantos_ = 0;
};

// A map from texts to values on a TablaTextos.
template <class T>
class MapaTextos {
public:
    void Anticipar(std::string_view clave) const { claves_.Anticipar(clave); }
    bool Grande() const { return claves_.Grande(); }
    T* Buscar(std::string_view clave) {
        const std::size_t i = claves_.Buscar(clave);
        return i == TablaTextos::kNinguno ? nullptr : &valores_[i];
    }
    // The value of `clave`, made from `valor` when the key is new.
    T& Emplazar(std::string_view clave, T valor = T{}) {
        bool nuevo = false;
        const std::size_t i = claves_.Insertar(clave, &nuevo);
        if (nuevo) valores_.push_back(std::move(valor));
        return valores_[i];
    }
    std::size_t Tamano() const { return valores_.size(); }
    void Reservar(std::size_t n) {
        claves_.Reservar(n);
        valores_.reserve(n);
    }

private:
    TablaTextos claves_;
    std::vector<T> valores_;
};

// A set of codes already given, with the comparison it was made for.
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
    TablaTextos claves_;
    std::size_t largoMaximo_ = 0;
    mutable std::string clave_;     // scratch for folded keys...
    mutable char claveCorta_[32];   // ...and for short ones
};

// The base when the set lacks it, else the first of base+"1", base+"2", ...
// that the set lacks. Neither shortens nor adds.
std::string CodigoUnico(std::string_view base, const ConjuntoCodigos& conjunto);

}  // namespace exchange
