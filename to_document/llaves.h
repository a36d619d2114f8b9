#pragma once
// Keys of fixed-width fields, numbered in order of arrival in the system's
// keyed container (core::TablaClaves): the lookups and the SOLUC reader meet
// each key in millions of rows and must not build a text for each.
//
// - ClavesFijas keeps the keys of a table read once: the texts of one or two
//   fields, each without trailing blanks and padded with blanks to a width
//   no key of the table exceeds, so that two keys are equal exactly when
//   their texts are. A key is put together in the object's scratch (Llave),
//   then looked up (Buscar) or inserted (Insertar).
// - LlaveCruda numbers the raw bytes of some fields of a row as they are
//   stored, loaded as 64-bit words straight from the row. Keys that differ
//   only in their padding get two numbers; the caller maps each number to
//   what its key's text means, once. Rows near each other share keys: the
//   last keys seen stay in a small table in the processor's cache.
// Neither ever removes a key; past 2^32 - 1 keys they throw std::bad_alloc.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/copia.h"
#include "core/tabla_claves.h"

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
    static constexpr std::size_t kNinguna = core::TablaClaves::kNinguna;

    // The fields' widths (`ancho2` 0 for a key of one field) and room for
    // `filas` keys.
    void Preparar(std::size_t ancho1, std::size_t ancho2, std::size_t filas) {
        ancho1_ = ancho1;
        ancho2_ = ancho2;
        llave_.assign(ancho1 + ancho2, ' ');
        claves_ = core::TablaClaves(ancho1 + ancho2);
        claves_.Reservar(filas);
    }
    // Puts the key of `texto1` (and `texto2`), without trailing blanks,
    // together; false when a text is longer than its width, which no key
    // of the table can then equal.
    bool Llave(std::string_view texto1, std::string_view texto2 = {}) {
        texto1 = SinBlancosDer(texto1);
        texto2 = SinBlancosDer(texto2);
        if (texto1.size() > ancho1_ || texto2.size() > ancho2_) return false;
        char* k = llave_.data();
        core::CopiarCorto(k, texto1.data(), texto1.size());
        core::RellenarCorto(k + texto1.size(), ' ', ancho1_ - texto1.size());
        core::CopiarCorto(k + ancho1_, texto2.data(), texto2.size());
        core::RellenarCorto(k + ancho1_ + texto2.size(), ' ', ancho2_ - texto2.size());
        return true;
    }
    // The number of the key put together, or kNinguna.
    std::size_t Buscar() const { return claves_.Buscar(llave_); }
    // The number of the key put together, given it when new.
    std::size_t Insertar(bool& nueva) { return claves_.Insertar(llave_, &nueva); }
    // Starts fetching the slot of the key put together.
    void Anticipar() const { claves_.Anticipar(llave_); }
    // Whether the table has outgrown the processor's nearer caches (only
    // then is fetching ahead worth its cost).
    bool Grande() const { return claves_.Grande(); }
    std::size_t Tamano() const { return claves_.Tamano(); }

private:
    std::size_t ancho1_ = 0, ancho2_ = 0;
    std::string llave_;   // the key put together
    core::TablaClaves claves_;
};

// The raw key of some fixed-width fields of a row: the fields' bytes, read
// straight from the row's, fields side by side as one piece, each piece in
// 8-byte words, its last word overlapping the one before it; a piece shorter
// than 8 bytes is taken from 8 bytes of the row around it, the bytes outside
// it masked away. Two keys are thus equal exactly when their pieces' bytes are.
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
            return Buscar(k, nueva);
        } else {
            // Rows near each other share keys: the last keys seen, by hash, in
            // a small table that stays in the processor's cache.
            Reciente& r = recientes_[h >> (64 - kBitsRecientes)];
            if (r.hash == h && IgualesDe<W>(r.clave, k)) {
                nueva = false;
                return r.numero;
            }
            const std::uint32_t n = Buscar(k, nueva);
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
    // Out of line: most keys are found among the recent ones.
    [[gnu::noinline]] std::uint32_t Buscar(const std::uint64_t* k, bool& nueva);
    template <std::size_t W>
    std::uint64_t Hash(const std::uint64_t* k) const {
        // Each word times its own odd constant: the sum's high bits, which
        // every bit of the key reaches, place it among the recent keys.
        static constexpr std::uint64_t kFactores[] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull,
                                                      0x94D049BB133111EBull, 0xFF51AFD7ED558CCDull};
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < (W ? W : palabras_); ++i) h += k[i] * kFactores[i % 4];
        return h;
    }

    std::vector<Carga> cargas_;
    Carga fijas_[kPalabrasRecientes] = {};   // the same, for keys of the table of recent keys
    std::size_t palabras_ = 0;
    std::vector<std::uint64_t> llave_;    // the key of NumeroDe<0>
    core::TablaClaves claves_;            // the keys' words, as bytes
    std::vector<Reciente> recientes_;
};

}  // namespace to_document
