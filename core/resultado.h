#pragma once
// How a conversion ended: what every front-end shows and decides from.
#include <string>

namespace core {

enum class FinEjecucion {
    Finalizado,     // the conversion finished; the message is "Proceso finalizado"
    SinDocumento,   // no file at the chosen path; the message is "No existe archivo"
    Detenido,       // one of the system's own checks stopped it; nothing was changed
    Error,          // an error ended it; nothing was changed
};

struct Resultado {
    FinEjecucion fin = FinEjecucion::Error;
    std::string mensaje;   // Windows-1252; shown as a plain message, or as an error for Error

    bool Finalizado() const { return fin == FinEjecucion::Finalizado; }
};

}  // namespace core
