/*
 * Turns the record of a run into text and JSON. Informe collects counts, which are replaced by
 * key, and warnings, which are kept up to a cap per kind while every one is still counted, plus
 * the frames used. TextoInforme and JsonInforme read it only through its accessors. kTipos gives
 * each TipoAviso its JSON key and heading by the enum's numeric value, so its entries must follow
 * the enum's order. The text groups warnings by kind and sums up the ones past the cap; the JSON
 * lists the kept ones in the order they were met and gives the totals apart.
 */
#include "core/informe.h"

namespace core {

namespace {

// One row of kTipos: `clave` is the stable JSON "tipo" and `titulo` the heading in the text.
struct DescripcionTipo {
    const char* clave;
    const char* titulo;
};

// Indexed by TipoAviso. \xF3 is ó, \xE1 is á, \xFA is ú, \xED is í.
constexpr DescripcionTipo kTipos[kTiposAviso] = {
    {"codigo_cambiado", "C\xF3" "digos repetidos que se cambiaron"},
    {"texto_cortado", "Textos cortados al ancho de su campo"},
    {"curso_sin_nivel", "Cursos que no est\xE1n en NIVELLARI (nivel \"Niv\")"},
    {"registro_omitido", "Registros omitidos por tener menos de dos valores"},
    {"espacio_en_borde", "Claves y c\xF3" "digos con tabuladores o saltos de l\xEDnea en un extremo"},
    {"bloque_sin_registros", "Bloques del documento sin registros (su tabla queda vac\xED" "a)"},
    {"leccion_sin_colocar", "Sesiones sin colocar (DIA 0), no se escriben"},
    {"sin_asignacion", "Sesiones sin asignaci\xF3n en ASIGT"},
    {"sin_oferta", "Sesiones sin materia (clave X_MATERIAOMG vac\xED" "a)"},
    {"sin_grupo", "Sesiones sin unidad (clave X_UNIDAD vac\xED" "a)"},
    {"sin_tramo", "Sesiones sin tramo horario (X_TRAMO vac\xED" "o)"},
    {"sin_actividad", "Sesiones sin actividad en ASIGNOMT (X_ACTIVIDAD \"1\")"},
    {"profesor_sin_lecciones", "Profesores sin sesiones colocadas"},
    {"soluc_incoherente", "Tabla SOLUC dudosa"},
};

// Relies on the enum's order: the kinds from LeccionSinColocar on come from the tables-to-document
// run and are placed by table row, and the earlier ones by document record.
bool EsFila(TipoAviso t) { return static_cast<int>(t) >= static_cast<int>(TipoAviso::LeccionSinColocar); }

void Entero(std::string& o, std::int64_t n) { o += std::to_string(n); }

}  // namespace

// Bytes above 127 pass unchanged. For example, the three bytes A, B and a tab become 'AB\t', with
// a backslash and a t before the closing quote.
std::string Citado(std::string_view s) {
    std::string o = "'";
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\t') o += "\\t";
        else if (c == '\r') o += "\\r";
        else if (c == '\n') o += "\\n";
        else if (c < 0x20 || c == 0x7F) o += '?';
        else o.push_back(ch);
    }
    return o + "'";
}

void CadenaJson(std::string& o, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    o.push_back('"');
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': o += "\\\""; break;
            case '\\': o += "\\\\"; break;
            case '\n': o += "\\n"; break;
            case '\r': o += "\\r"; break;
            case '\t': o += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    o += "\\u00";
                    o.push_back(hex[c >> 4]);
                    o.push_back(hex[c & 15]);
                } else {
                    o.push_back(ch);
                }
        }
    }
    o.push_back('"');
}

// Both index kTipos directly, so `tipo` must be one of the kTiposAviso enumerators.
const char* ClaveTipo(TipoAviso tipo) { return kTipos[static_cast<std::size_t>(tipo)].clave; }
const char* TituloTipo(TipoAviso tipo) { return kTipos[static_cast<std::size_t>(tipo)].titulo; }

// A linear search keeps keys in the order of their first call. A later call with the same key
// changes text and value in place, so the output order does not move.
void Informe::Contar(std::string_view clave, std::string_view texto, std::int64_t valor) {
    for (Cuenta& c : cuentas_)
        if (c.clave == clave) {
            c.texto = texto;
            c.valor = valor;
            return;
        }
    cuentas_.push_back({std::string(clave), std::string(texto), valor});
}

// The total counts every call. The warning is kept only while the count before this call is below
// kMaximoPorTipo: the 2001st call of a kind raises its total to 2001 and drops the warning.
void Informe::Avisar(Aviso aviso) {
    auto& total = totales_[static_cast<std::size_t>(aviso.tipo)];
    if (static_cast<std::size_t>(total++) < kMaximoPorTipo) avisos_.push_back(std::move(aviso));
}

// Checks the cap before building an Aviso, so past it no strings are moved in. Below the cap it
// delegates, and the total is then raised there, once.
void Informe::Avisar(TipoAviso tipo, std::string bloque, std::int64_t numero, std::string campo,
                     std::string valor, std::string accion) {
    auto& total = totales_[static_cast<std::size_t>(tipo)];
    if (static_cast<std::size_t>(total) >= kMaximoPorTipo) {
        ++total;
        return;
    }
    Avisar(Aviso{tipo, std::move(bloque), numero, std::move(campo), std::move(valor), std::move(accion)});
}

// Includes warnings dropped by the cap, so it can exceed Avisos().size().
std::int64_t Informe::TotalAvisos() const {
    std::int64_t n = 0;
    for (auto t : totales_) n += t;
    return n;
}

std::int64_t Informe::Valor(std::string_view clave) const {
    for (const Cuenta& c : cuentas_)
        if (c.clave == clave) return c.valor;
    return 0;
}

// `sentido_` is kept, so the cleared report still renders with the same direction.
void Informe::Vaciar() {
    cuentas_.clear();
    avisos_.clear();
    marcos_.clear();
    totales_.fill(0);
}

// A number of 0 means the whole block or table, and only its name is given. Otherwise, for
// example, a SinTramo warning at SOLUC row 12 gives "SOLUC, fila 12", and a CodigoCambiado warning
// at EMPLEADOS record 3 gives "EMPLEADOS, registro 3".
std::string LugarAviso(const Aviso& a) {
    std::string o = a.bloque;
    if (a.numero > 0) {
        o += EsFila(a.tipo) ? ", fila " : ", registro ";
        Entero(o, a.numero);
    }
    return o;
}

std::string TextoInforme(const Informe& informe) {
    std::string o = informe.ObtenerSentido() == Sentido::ATablas ? "Informe: Veldra -> Mirantel\n"
                                                                 : "Informe: Mirantel -> Veldra\n";
    for (const Cuenta& c : informe.Cuentas()) {
        o += "  " + c.texto + ": ";
        Entero(o, c.valor);
        o += '\n';
    }
    if (!informe.Marcos().empty()) {
        o += "  Marcos Horarios aplicados: ";
        for (std::size_t i = 0; i < informe.Marcos().size(); ++i)
            o += (i ? ", " : "") + Citado(informe.Marcos()[i]);
        o += '\n';
    }
    const std::int64_t total = informe.TotalAvisos();
    if (total == 0) {
        o += "Sin avisos.\n";
        return o;
    }
    o += "Avisos: ";
    Entero(o, total);
    o += '\n';
    // Kinds are listed in enum order, and each kind rescans all kept warnings. A kind that met
    // 2500 warnings lists 2000 and then prints "... y 500 más.".
    for (int k = 0; k < kTiposAviso; ++k) {
        const auto tipo = static_cast<TipoAviso>(k);
        const std::int64_t n = informe.TotalAvisos(tipo);
        if (n == 0) continue;
        o += '\n';
        o += TituloTipo(tipo);
        o += " (";
        Entero(o, n);
        o += "):\n";
        std::int64_t listados = 0;
        for (const Aviso& a : informe.Avisos()) {
            if (a.tipo != tipo) continue;
            ++listados;
            o += "  " + LugarAviso(a) + ": ";
            // Only the place and the action are shown here, since the warning has no number, field
            // or value of its own.
            if (a.numero == 0 && a.campo.empty() && a.valor.empty()) {
                // About a whole block: what it means is all there is to say.
                o += a.accion;
            } else {
                if (!a.campo.empty()) o += a.campo + " ";
                o += Citado(a.valor);
                if (!a.accion.empty()) o += " - " + a.accion;
            }
            o += '\n';
        }
        if (listados < n) {
            o += "  ... y ";
            Entero(o, n - listados);
            o += " m\xE1s.\n";
        }
    }
    return o;
}

// The writes are in a fixed order, so the keys appear in the order that the header names them.
std::string JsonInforme(const Informe& informe, std::string_view resultado, std::string_view mensaje) {
    std::string o = "{\n  \"version\": 1,\n  \"conversion\": ";
    CadenaJson(o, informe.ObtenerSentido() == Sentido::ATablas ? "to-tables" : "to-document");
    o += ",\n  \"resultado\": ";
    CadenaJson(o, resultado);
    o += ",\n  \"mensaje\": ";
    CadenaJson(o, mensaje);
    o += ",\n  \"cuentas\": {";
    for (std::size_t i = 0; i < informe.Cuentas().size(); ++i) {
        const Cuenta& c = informe.Cuentas()[i];
        o += i ? ", " : "";
        CadenaJson(o, c.clave);
        o += ": ";
        Entero(o, c.valor);
    }
    o += "},\n  \"marcos\": [";
    for (std::size_t i = 0; i < informe.Marcos().size(); ++i) {
        o += i ? ", " : "";
        CadenaJson(o, informe.Marcos()[i]);
    }
    o += "],\n  \"avisos\": [";
    bool primero = true;
    for (const Aviso& a : informe.Avisos()) {
        o += primero ? "\n    {" : ",\n    {";
        primero = false;
        o += "\"tipo\": ";
        CadenaJson(o, ClaveTipo(a.tipo));
        o += ", \"bloque\": ";
        CadenaJson(o, a.bloque);
        o += ", \"numero\": ";
        Entero(o, a.numero);
        o += ", \"campo\": ";
        CadenaJson(o, a.campo);
        o += ", \"valor\": ";
        CadenaJson(o, a.valor);
        o += ", \"accion\": ";
        CadenaJson(o, a.accion);
        o += ", \"lugar\": ";
        CadenaJson(o, LugarAviso(a));
        o += "}";
    }
    // If no warning was written, `primero` is still true and the array closes on the same line as
    // "[]".
    o += primero ? "],\n" : "\n  ],\n";
    o += "  \"avisos_por_tipo\": {";
    primero = true;
    for (int k = 0; k < kTiposAviso; ++k) {
        const auto tipo = static_cast<TipoAviso>(k);
        if (informe.TotalAvisos(tipo) == 0) continue;
        o += primero ? "" : ", ";
        primero = false;
        CadenaJson(o, ClaveTipo(tipo));
        o += ": ";
        Entero(o, informe.TotalAvisos(tipo));
    }
    o += "},\n  \"avisos_no_listados\": ";
    // The number of warnings met but not kept, summed over all kinds: 2500 met and 2000 kept gives
    // 500.
    Entero(o, informe.TotalAvisos() - static_cast<std::int64_t>(informe.Avisos().size()));
    o += "\n}\n";
    return o;
}

}  // namespace core
