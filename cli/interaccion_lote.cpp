#include "cli/interaccion_lote.h"

#include <cstdio>

#include "cli/comandos.h"

namespace cli {

void InteraccionLote::Mensaje(const std::string& textoAnsi) { EscribirLinea(stderr, textoAnsi); }

void InteraccionLote::Error(const std::string& textoAnsi) { EscribirLinea(stderr, textoAnsi); }

int Informar(const core::Resultado& resultado) {
    EscribirLinea(resultado.Finalizado() ? stdout : stderr, resultado.mensaje);
    return resultado.Finalizado() ? 0 : 1;
}

}  // namespace cli
