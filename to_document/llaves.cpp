/*
 * Builds the word loads a LlaveCruda reads from each row, and numbers keys by inserting their
 * words into the keyed container.
 */
#include "to_document/llaves.h"

#include <algorithm>

namespace to_document {

LlaveCruda::LlaveCruda(std::initializer_list<Lugar> campos, std::size_t largoFila) {
    std::vector<Lugar> piezas;
    for (const Lugar& c : campos) {
        // Adjacent fields merge into one piece: {0,3} then {3,2} becomes {0,5}.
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
            // A 13-byte piece at 10 loads words at 10 and 15; the second overlaps the first by 3
            // bytes.
            if (x.ancho % 8) cargar(x.desde + x.ancho - 8, 0, 8);
        } else if (x.ancho > 0) {
            // Keeps the 8-byte read inside the row: a 3-byte piece at 30 in a 32-byte row loads
            // from 24, keeping bytes 6 to 8.
            const std::size_t desde = std::min(x.desde, largoFila - 8);
            cargar(desde, x.desde - desde, x.ancho);
        }
    }
    palabras_ = cargas_.size();
    llave_.resize(palabras_);
    claves_ = core::TablaClaves(palabras_ * 8);
    if (palabras_ <= kPalabrasRecientes) {
        // An empty entry's hash cannot be one that leads to it.
        recientes_.resize(kRecientes);
        // Entry i gets top bits i ^ 1, never i, so an empty entry never matches.
        for (std::size_t i = 0; i < kRecientes; ++i) recientes_[i].hash = std::uint64_t(i ^ 1) << (64 - kBitsRecientes);
        std::copy(cargas_.begin(), cargas_.end(), fijas_);
    }
}

std::uint32_t LlaveCruda::Buscar(const std::uint64_t* k, bool& nueva) {
    const std::size_t n = claves_.Insertar(std::string_view(reinterpret_cast<const char*>(k), palabras_ * 8), &nueva);
    return static_cast<std::uint32_t>(n);
}

}  // namespace to_document
