#include "to_document/llaves.h"

#include <algorithm>
#include <bit>

namespace to_document {

void ClavesFijas::Preparar(std::size_t ancho1, std::size_t ancho2, std::size_t filas) {
    ancho1_ = ancho1;
    ancho2_ = ancho2;
    palabras_ = (ancho1 + ancho2 + 7) / 8;
    llave_.assign(palabras_, 0);
    vacia_.assign(palabras_, 0);
    std::memset(vacia_.data(), ' ', ancho1 + ancho2);
    std::size_t huecos = 64;
    while (huecos < 2 * (filas + 1)) huecos *= 2;
    huecos_.assign(huecos, Hueco{});
    desplazamiento_ = 64 - std::countr_zero(huecos);
    claves_.reserve(filas * palabras_);
}

void ClavesFijas::Crecer() {
    core::VectorGrande<Hueco> viejos(huecos_.size() * 2);
    viejos.swap(huecos_);
    const std::size_t mascara = huecos_.size() - 1;
    desplazamiento_ = 64 - std::countr_zero(huecos_.size());
    for (const Hueco& x : viejos) {
        if (x.numero == kNada) continue;
        // The position comes from the whole hash, which is not kept: the
        // key's words give it again.
        std::size_t i = HashDe(claves_.data() + std::size_t(x.numero) * palabras_) >> desplazamiento_;
        while (huecos_[i].numero != kNada) i = (i + 1) & mascara;
        huecos_[i] = x;
    }
}

LlaveCruda::LlaveCruda(std::initializer_list<Lugar> campos, std::size_t largoFila) {
    std::vector<Lugar> piezas;
    for (const Lugar& c : campos) {
        if (!piezas.empty() && piezas.back().desde + piezas.back().ancho == c.desde)
            piezas.back().ancho += c.ancho;
        else
            piezas.push_back(c);
    }
    // A word whose bytes [a, a + ancho) are the piece's.
    const auto cargar = [&](std::size_t desde, std::size_t a, std::size_t ancho) {
        unsigned char bytes[8] = {};
        std::memset(bytes + a, 0xFF, ancho);
        Carga x{desde, 0};
        std::memcpy(&x.mascara, bytes, 8);
        cargas_.push_back(x);
    };
    for (const Lugar& x : piezas) {
        if (x.ancho >= 8) {
            for (std::size_t i = 0; i + 8 <= x.ancho; i += 8) cargar(x.desde + i, 0, 8);
            if (x.ancho % 8) cargar(x.desde + x.ancho - 8, 0, 8);
        } else if (x.ancho > 0) {
            const std::size_t desde = std::min(x.desde, largoFila - 8);
            cargar(desde, x.desde - desde, x.ancho);
        }
    }
    palabras_ = cargas_.size();
    llave_.resize(palabras_);
    if (palabras_ <= kPalabrasRecientes) {
        // An empty entry's hash cannot be one that leads to it.
        recientes_.resize(kRecientes);
        for (std::size_t i = 0; i < kRecientes; ++i) recientes_[i].hash = std::uint64_t(i ^ 1) << (64 - kBitsRecientes);
        std::copy(cargas_.begin(), cargas_.end(), fijas_);
    }
}

std::uint32_t LlaveCruda::Buscar(const std::uint64_t* k, std::uint64_t h, bool& nueva) {
    if ((std::size_t(cuantos_) + 1) * 2 > huecos_.size()) Crecer();
    const std::size_t mascara = huecos_.size() - 1;
    for (std::size_t i = h >> desplazamiento_;; i = (i + 1) & mascara) {
        Hueco& x = huecos_[i];
        if (x.numero == kNada) {
            if (cuantos_ == kNada - 1) throw std::bad_alloc();
            x = {h, cuantos_};
            claves_.insert(claves_.end(), k, k + palabras_);
            nueva = true;
            return cuantos_++;
        }
        if (x.hash == h && Iguales(claves_.data() + std::size_t(x.numero) * palabras_, k)) {
            nueva = false;
            return x.numero;
        }
    }
}

void LlaveCruda::Crecer() {
    core::VectorGrande<Hueco> viejos(std::max<std::size_t>(64, huecos_.size() * 2));
    viejos.swap(huecos_);
    const std::size_t mascara = huecos_.size() - 1;
    desplazamiento_ = 64 - std::countr_zero(huecos_.size());
    for (const Hueco& x : viejos) {
        if (x.numero == kNada) continue;
        std::size_t i = x.hash >> desplazamiento_;
        while (huecos_[i].numero != kNada) i = (i + 1) & mascara;
        huecos_[i] = x;
    }
}

}  // namespace to_document
