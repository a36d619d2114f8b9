#pragma once
// The one keyed container of the system: a set of distinct keys, each a run
// of bytes, numbered 0, 1, 2... in the order they were first inserted.
//
// Protocol:
// - Insertar(clave) gives the key's number, a new one when the key is new;
//   inserting a key again gives its first number, so a lookup built over
//   rows in stored order finds the first row with the key.
// - Buscar(clave) gives the number, or kNinguna.
// - Numbers never change and are never reused until Vaciar; the values of
//   the keys live beside the set, in an array indexed by the number
//   (MapaClaves below does that).
// - Two kinds of keys. Text keys (TablaClaves()): any length. Fixed-width
//   keys (TablaClaves(ancho)): every key exactly `ancho` bytes, padded by
//   the caller; a key of another width is never contained, and inserting
//   one throws std::length_error.
// - Limits: 2^32 - 1 keys and 4 GB of key bytes; past them std::bad_alloc.
//
// Inside: the keys lie side by side in one arena (a million names cost no
// allocation each) and a flat open-addressing table, at most half full,
// points at them; each slot keeps its key's hash so that a probe compares
// bytes only when the hashes agree. Lookups never scan.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/memoria.h"

namespace core {

class TablaClaves {
public:
    static constexpr std::size_t kNinguna = static_cast<std::size_t>(-1);

    // Keys of any length.
    TablaClaves() = default;
    // Keys of exactly `ancho` bytes.
    explicit TablaClaves(std::size_t ancho) : ancho_(ancho) {}

    // The number of `clave`, or kNinguna.
    std::size_t Buscar(std::string_view clave) const;
    // The number of `clave`, inserting it when new; `nueva` tells which.
    std::size_t Insertar(std::string_view clave, bool* nueva = nullptr);
    std::size_t Tamano() const { return cuantas_; }
    // Forgets every key (the width stays).
    void Vaciar();
    // Room for `n` keys without growing again.
    void Reservar(std::size_t n);
    // Starts fetching the slot where `clave` is looked for, for a lookup
    // soon after (a large table is slow to reach at random).
    void Anticipar(std::string_view clave) const;
    // Whether the table has outgrown the processor's nearer caches (only
    // then is fetching ahead worth its cost).
    bool Grande() const { return ranuras_.size() > (std::size_t(1) << 16); }

private:
    struct Ranura {
        std::uint32_t inicio = 0;       // offset of the key in claves_
        std::uint32_t largo = kVacia;   // kVacia: a free slot
        std::uint32_t numero = 0;
        std::uint32_t hash = 0;
    };
    static constexpr std::uint32_t kVacia = 0xFFFFFFFFu;
    // Its slot, or the free one where it would go.
    std::size_t Posicion(std::string_view clave, std::uint32_t hash) const;
    void Crecer(std::size_t tam);  // to `tam` slots, a power of two

    std::size_t ancho_ = 0;     // 0: keys of any length
    VectorGrande<char> claves_;
    VectorGrande<Ranura> ranuras_;   // a power of two long, at most half full
    std::size_t cuantas_ = 0;
};

// A value per key: a TablaClaves and the values indexed by the keys' numbers.
template <class T>
class MapaClaves {
public:
    MapaClaves() = default;
    explicit MapaClaves(std::size_t ancho) : claves_(ancho) {}

    T* Buscar(std::string_view clave) {
        const std::size_t i = claves_.Buscar(clave);
        return i == TablaClaves::kNinguna ? nullptr : &valores_[i];
    }
    const T* Buscar(std::string_view clave) const {
        const std::size_t i = claves_.Buscar(clave);
        return i == TablaClaves::kNinguna ? nullptr : &valores_[i];
    }
    // The value of `clave`, made from `valor` when the key is new (`nueva`
    // tells which); a key's first value stays.
    T& Emplazar(std::string_view clave, T valor = T{}, bool* nueva = nullptr) {
        bool nuevaAqui = false;
        const std::size_t i = claves_.Insertar(clave, &nuevaAqui);
        if (nuevaAqui) valores_.push_back(std::move(valor));
        if (nueva) *nueva = nuevaAqui;
        return valores_[i];
    }
    std::size_t Tamano() const { return valores_.size(); }
    void Vaciar() {
        claves_.Vaciar();
        valores_.clear();
    }
    void Reservar(std::size_t n) {
        claves_.Reservar(n);
        valores_.reserve(n);
    }
    void Anticipar(std::string_view clave) const { claves_.Anticipar(clave); }
    bool Grande() const { return claves_.Grande(); }

private:
    TablaClaves claves_;
    std::vector<T> valores_;
};

}  // namespace core
