// The settings-file editor: on any file, writing a value twice gives the
// same file as writing it once, and a reader that follows the platform's
// rules (first matching section, first matching key, names ignoring case
// and surrounding blanks) finds the value written.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "ventana/ini.h"

namespace {

std::string_view Recortar(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool Iguales(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The value of key `clave` in section `seccion`, as the platform reads it.
bool Leer(std::string_view texto, std::string_view seccion, std::string_view clave, std::string& valor) {
    if (texto.substr(0, 3) == "\xEF\xBB\xBF") texto.remove_prefix(3);
    bool dentro = false, vista = false;
    while (!texto.empty()) {
        std::size_t fin = texto.find_first_of("\r\n");
        std::string_view linea = texto.substr(0, fin);
        texto.remove_prefix(fin == std::string_view::npos ? texto.size() : fin + 1);
        std::string_view l = Recortar(linea);
        if (l.size() >= 2 && l.front() == '[' && l.find(']') != std::string_view::npos) {
            if (vista) return false;  // only the first matching section counts
            dentro = Iguales(Recortar(l.substr(1, l.find(']') - 1)), seccion);
            vista = dentro;
            continue;
        }
        if (!dentro || l.empty() || l.front() == ';' || l.front() == '#') continue;
        std::size_t igual = linea.find('=');
        if (igual == std::string_view::npos) continue;
        if (!Iguales(Recortar(linea.substr(0, igual)), clave)) continue;
        valor = std::string(Recortar(linea.substr(igual + 1)));
        return true;
    }
    return false;
}

std::string Nombre(FuzzedDataProvider& p) {
    static const char kLetras[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
    std::string s;
    const std::size_t n = p.ConsumeIntegralInRange<std::size_t>(1, 12);
    for (std::size_t i = 0; i < n; ++i) s += kLetras[p.ConsumeIntegralInRange<std::size_t>(0, sizeof kLetras - 2)];
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    FuzzedDataProvider p(datos, n);
    const std::string seccion = Nombre(p);
    const std::string clave = Nombre(p);
    const std::string valor = std::to_string(p.ConsumeIntegralInRange<int>(-1, 1000000));
    const std::string contenido = p.ConsumeRemainingBytesAsString();

    const std::string una = ventana::EscribirValorIni(contenido, seccion, clave, valor);
    const std::string dos = ventana::EscribirValorIni(una, seccion, clave, valor);
    if (una != dos) std::abort();
    std::string leido;
    if (!Leer(una, seccion, clave, leido) || leido != valor) std::abort();
    return 0;
}
