#pragma once
// The report of a run: what a conversion counted and every warning it met,
// each naming the record, the value and what was done with it. Produced by
// both conversions, shown by every front-end (as text) and written by the
// batch tool as JSON. Texts are Windows-1252, like everything in the core:
// the front-ends convert the rendered text when they show or write it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class Sentido {
    ATablas,      // document to tables
    ADocumento,   // tables to document
};

enum class TipoAviso {
    // Document to tables: the place is a block of the document and a record number.
    CodigoCambiado,       // a code that repeated got a numeric suffix
    TextoCortado,         // a text longer than its field, stored cut to the field's width
    CursoSinNivel,        // a course key that the reference table does not know: level "Niv"
    RegistroOmitido,      // a record with fewer than two values, skipped
    EspacioEnBorde,       // a key or code with a tab or line break at an end, stored with it
    BloqueSinRegistros,   // a block the run reads, missing or without records: its table stays empty
    // Tables to document: the place is a table (SOLUC, PROFT) and a row number.
    LeccionSinColocar,    // a lesson with DIA 0, not written
    SinAsignacion,        // no ASIGT row for the subject and group
    SinOferta,            // no ASIGNOMT2 row for the subject and course: subject key empty
    SinGrupo,             // no GRUPOST row for the group: group key empty
    SinTramo,             // no DIASHORAST row for the day, period and frame: slot empty
    SinActividad,         // no ASIGNOMT row for the subject's task: activity "1"
    ProfesorSinLecciones, // a teacher without placed lessons
    SolucIncoherente,     // SOLUC's header count and size disagree, or it gives no lesson (row 0: the table)
};
inline constexpr int kTiposAviso = 14;

// The stable key of a kind of warning (JSON "tipo"), and its heading in the text.
const char* ClaveTipo(TipoAviso tipo);
const char* TituloTipo(TipoAviso tipo);

struct Aviso {
    TipoAviso tipo = TipoAviso::RegistroOmitido;
    std::string bloque;        // the document's block ("EMPLEADOS") or the table ("SOLUC")
    std::int64_t numero = 0;   // the record of the block, or the row of the table, from 1
    std::string campo;         // the field concerned ("PROFT.ABREV"); may be empty
    std::string valor;         // the value met
    std::string accion;        // what was done ("se usa 'ABG1'")
};

struct Cuenta {
    std::string clave;         // JSON key ("PROFT", "lecciones")
    std::string texto;         // the text's label ("Filas escritas en PROFT")
    std::int64_t valor = 0;
};

class Informe {
public:
    // Warnings kept per kind; further ones are only counted (a hostile or
    // huge document must not fill the memory with them).
    static constexpr std::size_t kMaximoPorTipo = 2000;

    Informe() = default;
    explicit Informe(Sentido sentido) : sentido_(sentido) {}

    Sentido ObtenerSentido() const { return sentido_; }

    // Sets a count (replacing one of the same key, else appending it).
    void Contar(std::string_view clave, std::string_view texto, std::int64_t valor);
    void Avisar(Aviso aviso);
    void Avisar(TipoAviso tipo, std::string bloque, std::int64_t numero, std::string campo,
                std::string valor, std::string accion);
    // True when further warnings of this kind are only counted: a caller in
    // a long loop may then call Sumar instead of building the warning.
    bool Completo(TipoAviso tipo) const {
        return static_cast<std::size_t>(totales_[static_cast<std::size_t>(tipo)]) >= kMaximoPorTipo;
    }
    void Sumar(TipoAviso tipo) { ++totales_[static_cast<std::size_t>(tipo)]; }
    // The frames a run used, in the order they were chosen.
    void FijarMarcos(std::vector<std::string> marcos) { marcos_ = std::move(marcos); }

    const std::vector<Cuenta>& Cuentas() const { return cuentas_; }
    const std::vector<Aviso>& Avisos() const { return avisos_; }
    const std::vector<std::string>& Marcos() const { return marcos_; }
    // Every warning of a kind met, listed or not.
    std::int64_t TotalAvisos(TipoAviso tipo) const { return totales_[static_cast<std::size_t>(tipo)]; }
    std::int64_t TotalAvisos() const;
    // The count of a key; 0 when there is none.
    std::int64_t Valor(std::string_view clave) const;
    // True when nothing was counted or met (a run that stopped before its work).
    bool Vacio() const { return cuentas_.empty() && avisos_.empty() && marcos_.empty() && TotalAvisos() == 0; }

    // Empties it for a new run.
    void Vaciar();

private:
    Sentido sentido_ = Sentido::ATablas;
    std::vector<Cuenta> cuentas_;
    std::vector<Aviso> avisos_;
    std::vector<std::string> marcos_;
    std::array<std::int64_t, kTiposAviso> totales_{};
};

// A value as a text quotes it: between single quotes, tabs and line breaks
// shown as \t, \r and \n, other control characters as '?'.
std::string Citado(std::string_view valor);

// Where a warning was met, as a person reads it: "EMPLEADOS, registro 3",
// "SOLUC, fila 12".
std::string LugarAviso(const Aviso& aviso);

// The report as text for people: counts, frames, then the warnings grouped by
// kind. Lines end in "\n"; Windows-1252.
std::string TextoInforme(const Informe& informe);

// The report as one JSON object, with the run's ending (`resultado`: a key
// such as "finalizado"; `mensaje`: the message shown). Windows-1252 text with
// every character above 127 left as it is: convert to UTF-8 when writing it.
// Keys: version, conversion ("to-tables" or "to-document"), resultado,
// mensaje, cuentas {clave: número}, marcos [código], avisos [{tipo, bloque,
// numero, campo, valor, accion, lugar}], avisos_por_tipo {tipo: número},
// avisos_no_listados.
std::string JsonInforme(const Informe& informe, std::string_view resultado, std::string_view mensaje);

// Appends `s` to `o` as a JSON string: quotes, backslashes and control
// characters escaped; Windows-1252 bytes above 127 left for the UTF-8
// conversion.
void CadenaJson(std::string& o, std::string_view s);

}  // namespace core
