/*
 * Keeps a set of distinct byte strings, numbering each in the order of its first insertion, in an
 * open-addressed table with linear probing. The text of all keys lies back to back in claves_.
 * Each slot in ranuras_ holds a key's offset, length, number and full hash, so a lookup compares
 * hash and length before any bytes. Slot counts stay powers of two and the table stays at most
 * half full, which keeps the mask valid and guarantees that Posicion meets an empty slot. When
 * ancho_ is nonzero, every key must have that length.
 */
#include "core/tabla_claves.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace core {

namespace {

// Eight bytes at a time, each word mixed by a multiplication; the low bits
// (which pick the slot) depend on every byte. The last bytes are read as one
// word that overlaps the ones before, or two halves for a short key.
std::uint64_t Palabra(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
std::uint32_t Mitad(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

[[gnu::always_inline]] inline std::uint32_t HashClave(std::string_view s) {
    const char* p = s.data();
    const std::size_t n = s.size();
    // Mixing n into the seed lets keys of different lengths differ even when the words read from
    // them match.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        h = (h ^ Palabra(p + i)) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    // An empty key skips this and reads no byte. For n from 1 to 3, bytes 0, n/2 and n-1 cover
    // every byte: n = 3 reads bytes 0, 1 and 2.
    if (i < n) {
        std::uint64_t w;
        if (n >= 8)
            w = Palabra(p + n - 8);
        else if (n >= 4)
            w = Mitad(p) | std::uint64_t(Mitad(p + n - 4)) << 32;
        else
            w = std::uint64_t(static_cast<unsigned char>(p[0])) |
                std::uint64_t(static_cast<unsigned char>(p[n / 2])) << 8 |
                std::uint64_t(static_cast<unsigned char>(p[n - 1])) << 16;
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    }
    h ^= h >> 29;
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Whether `n` bytes at a and b are equal; a short key without a call.
[[gnu::always_inline]] inline bool Iguales(const char* a, const char* b, std::size_t n) {
    // From 8 to 16 bytes, two possibly overlapping words cover the whole key: for n = 12, bytes
    // 0-7 and 4-11.
    if (n >= 8 && n <= 16)
        return ((Palabra(a) ^ Palabra(b)) | (Palabra(a + n - 8) ^ Palabra(b + n - 8))) == 0;
    if (n >= 4 && n < 8) return ((Mitad(a) ^ Mitad(b)) | (Mitad(a + n - 4) ^ Mitad(b + n - 4))) == 0;
    // Two empty keys are equal without any read.
    if (n < 4) return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
    return std::memcmp(a, b, n) == 0;
}

}  // namespace

[[gnu::always_inline]] inline std::size_t TablaClaves::Posicion(std::string_view clave, std::uint32_t hash) const {
    const std::size_t mascara = ranuras_.size() - 1;
    // The loop always ends, because Insertar and Reservar keep at least half the slots empty.
    for (std::size_t i = hash & mascara;; i = (i + 1) & mascara) {
        const Ranura& r = ranuras_[i];
        // An empty slot ends the search: the key is absent, and this is where it would go.
        if (r.largo == kVacia) return i;
        if (r.hash == hash && r.largo == clave.size() && Iguales(claves_.data() + r.inicio, clave.data(), clave.size()))
            return i;
    }
}

void TablaClaves::Anticipar(std::string_view clave) const {
    // Only fetches the key's home slot into the cache ahead of use; the table is not changed.
    if (!ranuras_.empty()) __builtin_prefetch(&ranuras_[HashClave(clave) & (ranuras_.size() - 1)]);
}

void TablaClaves::Reservar(std::size_t n) {
    std::size_t tam = std::max<std::size_t>(16, ranuras_.size());
    while ((n + 1) * 2 > tam) tam *= 2;
    if (tam > ranuras_.size()) Crecer(tam);
}

void TablaClaves::Crecer(std::size_t tam) {
    VectorGrande<Ranura> viejas(tam);
    // After the swap, ranuras_ holds the tam new slots and viejas the old ones. The old slots are
    // placed again by their stored hash, without reading the key bytes.
    viejas.swap(ranuras_);
    const std::size_t mascara = ranuras_.size() - 1;
    for (const Ranura& r : viejas) {
        if (r.largo == kVacia) continue;
        std::size_t i = r.hash & mascara;
        while (ranuras_[i].largo != kVacia) i = (i + 1) & mascara;
        ranuras_[i] = r;
    }
}

std::size_t TablaClaves::Buscar(std::string_view clave) const {
    // When ancho_ is set, a key of another width cannot be present, so it is refused without
    // hashing.
    if (ranuras_.empty() || (ancho_ && clave.size() != ancho_)) return kNinguna;
    const Ranura& r = ranuras_[Posicion(clave, HashClave(clave))];
    return r.largo == kVacia ? kNinguna : r.numero;
}

std::size_t TablaClaves::Insertar(std::string_view clave, bool* nueva) {
    if (ancho_ && clave.size() != ancho_) throw std::length_error("clave de otro ancho");
    // The table grows before the new key would pass half full: with 8 keys in 16 slots, (8+1)*2 =
    // 18 > 16, so it grows to 32. This holds even when the key is already present.
    if ((cuantas_ + 1) * 2 > ranuras_.size()) Crecer(std::max<std::size_t>(16, ranuras_.size() * 2));
    const std::uint32_t hash = HashClave(clave);
    Ranura& r = ranuras_[Posicion(clave, hash)];
    if (nueva) *nueva = r.largo == kVacia;
    if (r.largo != kVacia) return r.numero;
    // Offsets are 32 bits: four gigabytes of distinct keys is beyond any school.
    if (claves_.size() + clave.size() >= kVacia || cuantas_ >= kVacia) throw std::bad_alloc();
    r.inicio = static_cast<std::uint32_t>(claves_.size());
    r.largo = static_cast<std::uint32_t>(clave.size());
    r.numero = static_cast<std::uint32_t>(cuantas_);
    r.hash = hash;
    // Slots store offsets, not pointers, so moving claves_ as it grows leaves every inicio valid.
    PrepararCrecimiento(claves_, clave.size());
    claves_.insert(claves_.end(), clave.begin(), clave.end());
    return cuantas_++;
}

void TablaClaves::Vaciar() {
    claves_.clear();
    // With zero slots, Buscar answers kNinguna and the next Insertar grows to 16.
    ranuras_.clear();
    cuantas_ = 0;
}

}  // namespace core
