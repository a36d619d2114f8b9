#include "exchange/texto.h"

namespace exchange {

std::string QuitarEspaciosDer(std::string_view texto) {
    std::size_t n = texto.size();
    while (n > 0 && texto[n - 1] == ' ') --n;
    return std::string(texto.substr(0, n));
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

}  // namespace exchange
