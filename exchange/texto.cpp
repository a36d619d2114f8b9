#include "exchange/texto.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <functional>

#include <string>

namespace exchange {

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

std::string QuitarEspaciosDer(std::string_view texto) {
    std::size_t n = texto.size();
    while (n > 0 && texto[n - 1] == ' ') --n;
    return std::string(texto.substr(0, n));
}

std::string QuitarEspaciosIzq(std::string_view texto) {
    std::size_t i = 0;
    while (i < texto.size() && texto[i] == ' ') ++i;
    return std::string(texto.substr(i));
}

std::string QuitarEspacios(std::string_view texto) { return std::string(QuitarEspaciosVista(texto)); }

std::string Izquierda(std::string_view texto, int n) {
    if (n <= 0) return {};
    return std::string(texto.substr(0, static_cast<std::size_t>(n)));
}

std::string Derecha(std::string_view texto, int n) {
    if (n <= 0) return {};
    const std::size_t k = static_cast<std::size_t>(n);
    if (k >= texto.size()) return std::string(texto);
    return std::string(texto.substr(texto.size() - k));
}

std::string SoloMayusculas(std::string_view texto) {
    std::string r;
    for (char c : texto)
        if (c >= 'A' && c <= 'Z') r += c;
    return r;
}

std::string LetrasTrasEspacio(std::string_view texto) {
    std::string r;
    for (std::size_t i = 0; i + 1 < texto.size(); ++i)
        if (texto[i] == ' ') r += texto[i + 1];
    return r;
}

std::string AcortarCodigo(std::string_view codigo) {
    if (codigo.size() <= 10) return std::string(codigo);
    std::string r(codigo.substr(0, 8));
    r += codigo.substr(codigo.size() - 2);
    return r;
}

namespace {

// Eight bytes at a time, each word mixed by a multiplication; the low bits
// (which pick the slot) depend on every byte. The last bytes are read as one
// word that overlaps the ones before, or two halves for a short text.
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

[[gnu::always_inline]] inline std::uint32_t HashTexto(std::string_view s) {
    const char* p = s.data();
    const std::size_t n = s.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        h = (h ^ Palabra(p + i)) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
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

// Whether `n` bytes at a and b are equal; a short text without a call.
[[gnu::always_inline]] inline bool Iguales(const char* a, const char* b, std::size_t n) {
    if (n >= 8 && n <= 16)
        return ((Palabra(a) ^ Palabra(b)) | (Palabra(a + n - 8) ^ Palabra(b + n - 8))) == 0;
    if (n >= 4 && n < 8) return ((Mitad(a) ^ Mitad(b)) | (Mitad(a + n - 4) ^ Mitad(b + n - 4))) == 0;
    if (n < 4) return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
    return std::memcmp(a, b, n) == 0;
}

}  // namespace

[[gnu::always_inline]] inline std::size_t TablaTextos::Posicion(std::string_view texto, std::uint32_t hash) const {
    const std::size_t mascara = ranuras_.size() - 1;
    for (std::size_t i = hash & mascara;; i = (i + 1) & mascara) {
        const Ranura& r = ranuras_[i];
        if (r.largo == kVacia) return i;
        if (r.hash == hash && r.largo == texto.size() && Iguales(textos_.data() + r.inicio, texto.data(), texto.size()))
            return i;
    }
}

void TablaTextos::Anticipar(std::string_view texto) const {
    if (!ranuras_.empty()) __builtin_prefetch(&ranuras_[HashTexto(texto) & (ranuras_.size() - 1)]);
}

void TablaTextos::Reservar(std::size_t n) {
    std::size_t tam = std::max<std::size_t>(16, ranuras_.size());
    while ((n + 1) * 2 > tam) tam *= 2;
    if (tam > ranuras_.size()) Crecer(tam);
}

void TablaTextos::Crecer(std::size_t tam) {
    core::VectorGrande<Ranura> viejas(tam);
    viejas.swap(ranuras_);
    const std::size_t mascara = ranuras_.size() - 1;
    for (const Ranura& r : viejas) {
        if (r.largo == kVacia) continue;
        std::size_t i = r.hash & mascara;
        while (ranuras_[i].largo != kVacia) i = (i + 1) & mascara;
        ranuras_[i] = r;
    }
}

std::size_t TablaTextos::Buscar(std::string_view texto) const {
    if (ranuras_.empty()) return kNinguno;
    const Ranura& r = ranuras_[Posicion(texto, HashTexto(texto))];
    return r.largo == kVacia ? kNinguno : r.numero;
}

std::size_t TablaTextos::Insertar(std::string_view texto, bool* nuevo) {
    if ((cuantos_ + 1) * 2 > ranuras_.size()) Crecer(std::max<std::size_t>(16, ranuras_.size() * 2));
    const std::uint32_t hash = HashTexto(texto);
    Ranura& r = ranuras_[Posicion(texto, hash)];
    if (nuevo) *nuevo = r.largo == kVacia;
    if (r.largo != kVacia) return r.numero;
    // Offsets are 32 bits: four gigabytes of distinct texts is beyond any school.
    if (textos_.size() + texto.size() >= kVacia || cuantos_ >= kVacia) throw std::bad_alloc();
    r.inicio = static_cast<std::uint32_t>(textos_.size());
    r.largo = static_cast<std::uint32_t>(texto.size());
    r.numero = static_cast<std::uint32_t>(cuantos_);
    r.hash = hash;
    core::PrepararCrecimiento(textos_, texto.size());
    textos_.insert(textos_.end(), texto.begin(), texto.end());
    return cuantos_++;
}

void TablaTextos::Vaciar() {
    textos_.clear();
    ranuras_.clear();
    cuantos_ = 0;
}

std::string_view ConjuntoCodigos::Clave(std::string_view codigo) const {
    if (comparacion_ == Comparacion::Exacta) return codigo;
    // Most codes are short: folded into a fixed buffer.
    char* d = codigo.size() <= sizeof claveCorta_ ? claveCorta_ : (clave_.resize(codigo.size()), clave_.data());
    for (std::size_t i = 0; i < codigo.size(); ++i) d[i] = static_cast<char>(kMayusculasAnsi[static_cast<unsigned char>(codigo[i])]);
    return std::string_view(d, codigo.size());
}

bool ConjuntoCodigos::Contiene(std::string_view codigo) const {
    if (codigo.size() > largoMaximo_) return false;  // no key is that long
    return claves_.Buscar(Clave(codigo)) != TablaTextos::kNinguno;
}

bool ConjuntoCodigos::Agregar(std::string_view codigo) {
    bool nuevo = false;
    claves_.Insertar(Clave(codigo), &nuevo);
    if (codigo.size() > largoMaximo_) largoMaximo_ = codigo.size();
    return nuevo;
}

std::string CodigoUnico(std::string_view base, const ConjuntoCodigos& conjunto) {
    if (!conjunto.Contiene(base)) return std::string(base);
    std::string candidato;
    // The set is finite, so some suffix up to its size + 1 is free.
    for (unsigned long long k = 1;; ++k) {
        candidato.assign(base);
        candidato += std::to_string(k);
        if (!conjunto.Contiene(candidato)) return candidato;
    }
}

}  // namespace exchange
