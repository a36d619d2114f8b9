#pragma once
// Text rules that clean values: blanks off the edges, the first or last
// characters. All work on 8-bit Windows-1252 text, character by character;
// only the space (32) is special.
#include <string>
#include <string_view>

namespace exchange {

std::string QuitarEspaciosDer(std::string_view texto);
std::string QuitarEspacios(std::string_view texto);
// QuitarEspacios as a view into `texto`.
inline std::string_view QuitarEspaciosVista(std::string_view texto) {
    while (!texto.empty() && texto.back() == ' ') texto.remove_suffix(1);
    while (!texto.empty() && texto.front() == ' ') texto.remove_prefix(1);
    return texto;
}
std::string Izquierda(std::string_view texto, int n);
std::string Derecha(std::string_view texto, int n);

}  // namespace exchange
