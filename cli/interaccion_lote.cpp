/*
 * Messages and errors alike go to standard error, keeping standard output free for results.
 */
#include "cli/interaccion_lote.h"

#include <cstdio>

#include "cli/comandos.h"

namespace cli {

void InteraccionLote::Mensaje(const std::string& textoAnsi) { EscribirLinea(stderr, textoAnsi); }

void InteraccionLote::Error(const std::string& textoAnsi) { EscribirLinea(stderr, textoAnsi); }

}  // namespace cli
