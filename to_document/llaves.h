#pragma once
// Keys of fixed-width fields, numbered in order of arrival: the lookups and
// the SOLUC reader meet each key in millions of rows and must not build a
// text for each.
//
// Both tables handle a key as 64-bit words, so that two keys are equal
// exactly when their words are:
// - ClavesFijas keeps the keys of a table read once: the texts of one or two
//   fields, each without trailing blanks and padded with blanks to a width
//   no key of the table exceeds. A key is put together in the table's
//   scratch (Llave), then looked up (Buscar) or inserted (Insertar).
// - LlaveCruda numbers the raw bytes of some fields of a row as they are
//   stored. Keys that differ only in their padding get two numbers; the
//   caller maps each number to what its key's text means, once.
// Neither ever removes a key; both grow by doubling and throw std::bad_alloc
// past 2^32 - 1 keys.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string_view>
#include <vector>

#include "core/copia.h"
#include "core/memoria.h"

namespace to_document {

// "No such key or row", in the 32-bit numbers the run keeps.
inline constexpr std::uint32_t kNada = 0xFFFFFFFFu;

// A field's stored bytes without trailing blanks (and NULs): a character
// field's text as read, and its key as a table's index compares it.
inline std::string_view SinBlancosDer(std::string_view v) {
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
    return v;
}

class ClavesFijas {
public:
    static constexpr std::size_t kNinguna = static_cast<std::size_t>(-1);

    // The fields' widths (`ancho2` 0 for a key of one field) and room for
    // `filas` keys.
    void Preparar(std::size_t ancho1, std::size_t ancho2, std::size_t filas);
    // Puts the key of `texto1` (and `texto2`), without trailing blanks,
    // together; false when a text is longer than its width, which no key
    // of the table can then equal.
    bool Llave(std::string_view texto1, std::string_view texto2 = {}) {
        texto1 = SinBlancosDer(texto1);
        texto2 = SinBlancosDer(texto2);
        if (texto1.size() > ancho1_ || texto2.size() > ancho2_) return false;
        std::uint64_t* k = llave_.data();
        for (std::size_t i = 0; i < palabras_; ++i) k[i] = vacia_[i];
        char* b = reinterpret_cast<char*>(k);
        core::CopiarCorto(b, texto1.data(), texto1.size());
        core::CopiarCorto(b + ancho1_, texto2.data(), texto2.size());
        hash_ = HashDe(k);
        return true;
    }
    // The number of the key put together, or kNinguna.
    std::size_t Buscar() const {
        if (huecos_.empty()) return kNinguna;
        const Hueco& x = huecos_[Posicion()];
        return x.numero == kNada ? kNinguna : x.numero;
    }
    // The number of the key put together, given it when new.
    std::size_t Insertar(bool& nueva) {
        if ((std::size_t(cuantos_) + 1) * 2 > huecos_.size()) Crecer();
        Hueco& x = huecos_[Posicion()];
        nueva = x.numero == kNada;
        if (!nueva) return x.numero;
        if (cuantos_ == kNada - 1) throw std::bad_alloc();
        x = {static_cast<std::uint32_t>(hash_), cuantos_};
        claves_.insert(claves_.end(), llave_.begin(), llave_.end());
        return cuantos_++;
    }
    // Starts fetching the slot of the key put together.
    void Anticipar() const {
        if (!huecos_.empty()) __builtin_prefetch(&huecos_[hash_ >> desplazamiento_]);
    }
    // Whether the table has outgrown the processor's nearer caches (only
    // then is fetching ahead worth its cost).
    bool Grande() const { return huecos_.size() > (std::size_t(1) << 17); }
    std::size_t Tamano() const { return cuantos_; }

private:
    struct Hueco {
        std::uint32_t hash = 0;        // the low half of the key's (its high bits place it)
        std::uint32_t numero = kNada;  // kNada: free
    };
    std::size_t Posicion() const {
        const std::size_t mascara = huecos_.size() - 1;
        const auto bajo = static_cast<std::uint32_t>(hash_);
        for (std::size_t i = hash_ >> desplazamiento_;; i = (i + 1) & mascara) {
            const Hueco& x = huecos_[i];
            if (x.numero == kNada) return i;
            if (x.hash == bajo && Igual(claves_.data() + std::size_t(x.numero) * palabras_)) return i;
        }
    }
    bool Igual(const std::uint64_t* clave) const {
        for (std::size_t i = 0; i < palabras_; ++i)
            if (clave[i] != llave_[i]) return false;
        return true;
    }
    std::uint64_t HashDe(const std::uint64_t* k) const {
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < palabras_; ++i) h = (h + k[i]) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    }
    void Crecer();

    std::size_t ancho1_ = 0, ancho2_ = 0, palabras_ = 0;
    std::vector<std::uint64_t> llave_;     // the key put together
    std::vector<std::uint64_t> vacia_;     // a key of empty texts: blanks, then zeros
    std::uint64_t hash_ = 0;               // its hash
    std::uint32_t cuantos_ = 0;
    core::VectorGrande<Hueco> huecos_;     // a power of two long, at most half full
    int desplazamiento_ = 64;              // a hash's position in huecos_: its high bits
    core::VectorGrande<std::uint64_t> claves_;   // key n at n * palabras_
};

// The raw key of some fixed-width fields of a row: the fields' bytes, read
// straight from the row's, fields side by side as one piece, each piece in
// 8-byte words, its last word overlapping the one before it; a piece shorter
// than 8 bytes is taken from 8 bytes of the row around it, the bytes outside
// it masked away.
class LlaveCruda {
public:
    // A field's place in the row's bytes.
    struct Lugar {
        std::size_t desde, ancho;
    };
    // The fields, in the order they stand in the row; `largoFila`: the bytes
    // of a row, at least 8.
    LlaveCruda(std::initializer_list<Lugar> campos, std::size_t largoFila);

    // The number of the key in the row's bytes `fila`; `nueva` tells
    // whether it was given now.
    [[gnu::always_inline]] std::uint32_t Numero(const char* fila, bool& nueva) {
        switch (palabras_) {
            case 1: return NumeroDe<1>(fila, nueva);
            case 2: return NumeroDe<2>(fila, nueva);
            case 3: return NumeroDe<3>(fila, nueva);
            case 4: return NumeroDe<4>(fila, nueva);
            default: return NumeroDe<0>(fila, nueva);
        }
    }

private:
    struct Carga {   // a word: the 8 bytes at `desde`, the bytes outside the key masked out
        std::size_t desde;
        std::uint64_t mascara;
    };
    struct Hueco {
        std::uint64_t hash = 0;
        std::uint32_t numero = kNada;
    };
    static constexpr std::size_t kPalabrasRecientes = 4;
    static constexpr int kBitsRecientes = 12;
    static constexpr std::size_t kRecientes = std::size_t(1) << kBitsRecientes;
    struct Reciente {
        std::uint64_t hash = 0;
        std::uint32_t numero = kNada;
        std::uint64_t clave[kPalabrasRecientes] = {};
    };

    // Numero for keys of W words (0: of any number, without the table of
    // recent keys).
    template <std::size_t W>
    [[gnu::always_inline]] std::uint32_t NumeroDe(const char* fila, bool& nueva) {
        std::uint64_t propia[W ? W : 1];
        std::uint64_t* k = W ? propia : llave_.data();
        const Carga* cargas = W ? fijas_ : cargas_.data();
        for (std::size_t i = 0; i < (W ? W : palabras_); ++i) {
            std::uint64_t x;
            std::memcpy(&x, fila + cargas[i].desde, 8);
            k[i] = x & cargas[i].mascara;
        }
        const std::uint64_t h = Hash<W>(k);
        if constexpr (W == 0) {
            return Buscar(k, h, nueva);
        } else {
            // Rows near each other share keys: the last keys seen, by hash, in
            // a small table that stays in the processor's cache.
            Reciente& r = recientes_[h >> (64 - kBitsRecientes)];
            if (r.hash == h && IgualesDe<W>(r.clave, k)) {
                nueva = false;
                return r.numero;
            }
            const std::uint32_t n = Buscar(k, h, nueva);
            r.hash = h;
            r.numero = n;
            for (std::size_t i = 0; i < W; ++i) r.clave[i] = k[i];
            return n;
        }
    }
    template <std::size_t W>
    static bool IgualesDe(const std::uint64_t* a, const std::uint64_t* b) {
        std::uint64_t d = 0;
        for (std::size_t i = 0; i < W; ++i) d |= a[i] ^ b[i];
        return d == 0;
    }
    bool Iguales(const std::uint64_t* a, const std::uint64_t* b) const {
        for (std::size_t i = 0; i < palabras_; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    // Out of line: most keys are found among the recent ones.
    [[gnu::noinline]] std::uint32_t Buscar(const std::uint64_t* k, std::uint64_t h, bool& nueva);
    template <std::size_t W>
    std::uint64_t Hash(const std::uint64_t* k) const {
        // Each word times its own odd constant: the sum's high bits, which
        // every bit of the key reaches, are the tables' positions.
        static constexpr std::uint64_t kFactores[] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull,
                                                      0x94D049BB133111EBull, 0xFF51AFD7ED558CCDull};
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < (W ? W : palabras_); ++i) h += k[i] * kFactores[i % 4];
        return h;
    }
    void Crecer();

    std::vector<Carga> cargas_;
    Carga fijas_[kPalabrasRecientes] = {};   // the same, for keys of the table of recent keys
    std::size_t palabras_ = 0;
    std::vector<std::uint64_t> llave_;    // the key of NumeroDe<0>
    std::uint32_t cuantos_ = 0;
    core::VectorGrande<Hueco> huecos_;    // a power of two long, at most half full
    int desplazamiento_ = 64;             // a hash's position in huecos_: its high bits
    core::VectorGrande<std::uint64_t> claves_;   // key n at n * palabras_
    std::vector<Reciente> recientes_;
};

}  // namespace to_document
