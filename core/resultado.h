#pragma once
// How a conversion ended: what every front-end shows and decides from.
#include <string>
#include <utility>

#include "core/informe.h"

namespace core {

enum class FinEjecucion {
    Finalizado,     // the conversion finished; the message is "Proceso finalizado"
    SinDocumento,   // no file at the chosen path; the message is "No existe archivo"
    Detenido,       // one of the system's own checks stopped it; nothing was changed
    Error,          // an error ended it; nothing was changed
};

struct Resultado {
    Resultado() = default;
    Resultado(FinEjecucion f, std::string m, Informe i = {})
        : fin(f), mensaje(std::move(m)), informe(std::move(i)) {}

    FinEjecucion fin = FinEjecucion::Error;
    std::string mensaje;   // Windows-1252; shown as a plain message, or as an error for Error
    Informe informe;       // what a finished run counted and met; empty for any other ending

    bool Finalizado() const { return fin == FinEjecucion::Finalizado; }
};

// The ending as a stable word for scripts (JSON "resultado").
inline const char* ClaveFin(FinEjecucion f) {
    switch (f) {
        case FinEjecucion::Finalizado: return "finalizado";
        case FinEjecucion::SinDocumento: return "sin_documento";
        case FinEjecucion::Detenido: return "detenido";
        case FinEjecucion::Error: return "error";
    }
    return "error";
}

// The run's report with its ending, as JSON (Windows-1252; see JsonInforme).
inline std::string JsonResultado(const Resultado& r) { return JsonInforme(r.informe, ClaveFin(r.fin), r.mensaje); }

}  // namespace core
