/*
 * Reads NIVELLARI into a map from course number to level and study, taking numbers through
 * NumeroEntero.
 */
#include "to_tables/referencia.h"

#include <charconv>
#include <cmath>

#include "core/ansi.h"
#include "exchange/texto.h"
#include "tables/tabla.h"

namespace to_tables {

std::optional<std::int64_t> NumeroEntero(const std::string& texto) {
    const std::string t = exchange::QuitarEspacios(texto);
    if (t.empty()) return std::nullopt;
    double v = 0;
    const char* ini = t.data();
    const char* fin = t.data() + t.size();
    // from_chars rejects a leading '+', so it is skipped here.
    if (*ini == '+') ++ini;
    auto [p, ec] = std::from_chars(ini, fin, v);
    // "7.00" passes. "7.5", "7x" and "inf" are rejected.
    if (ec != std::errc() || p != fin || !std::isfinite(v) || std::floor(v) != v) return std::nullopt;
    // Keeps values below 2^53, where doubles are exact, so the cast loses nothing.
    if (v < -9.0e15 || v > 9.0e15) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

std::unordered_map<std::int64_t, Nivel> LeerReferencia(const std::filesystem::path& archivo) {
    tablas::Tabla ref = tablas::Tabla::Abrir(archivo, tablas::Acceso::Compartido);
    const int cNum = ref.PosicionCampo("X_OFERTAMATRIG");
    const int cNivel = ref.PosicionCampo("NIVEL_ABREV");
    const int cEstudio = ref.PosicionCampo("ESTUDIO");
    std::unordered_map<std::int64_t, Nivel> mapa;
    for (ref.Primero(); !ref.FinDeTabla(); ref.Siguiente()) {
        auto numero = NumeroEntero(ref.LeerTexto(cNum));
        // Rows with unreadable numbers are skipped, and the first row for each number wins.
        if (!numero || mapa.count(*numero)) continue;
        mapa.emplace(*numero, Nivel{ref.LeerTexto(cNivel), ref.LeerTexto(cEstudio)});
    }
    ref.Cerrar();
    return mapa;
}

}  // namespace to_tables
