/*
 * Turns the counts taken from a read SOLUC into warnings of kind SolucIncoherente on table SOLUC,
 * at most two per call. One warning is for whole rows past the header's count. The other is for
 * rows of which none belongs to a PROFT teacher or, failing that, for no placed lesson.
 */
#include "to_document/aviso_soluc.h"

#include <string>

namespace to_document {

namespace {

void Avisar(core::Informe& informe, std::uint64_t valor, std::string accion) {
    informe.Avisar(core::TipoAviso::SolucIncoherente, "SOLUC", 0, "", std::to_string(valor), std::move(accion));
}

std::string Filas(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " fila" : " filas"); }

}  // namespace

void AvisarSoluc(core::Informe& informe, const CuentasSoluc& c) {
    if (c.segunTamano > c.cabecera)
        Avisar(informe, c.segunTamano,
               "la cabecera cuenta " + Filas(c.cabecera) + " y el archivo guarda " + Filas(c.segunTamano) +
                   ": solo se leen las " + std::to_string(c.cabecera) + " de la cabecera");
    // The two cases exclude each other. When no row is found, the "no lesson placed" note is not
    // also given; with no live rows at all, the second branch fires.
    if (c.vivas > 0 && c.halladas == 0)
        Avisar(informe, c.vivas,
               "ninguna de las " + Filas(c.vivas) + " es de un profesor de PROFT (campo PROF): no se escribe ninguna sesi\xF3n");
    else if (c.colocadas == 0)
        Avisar(informe, c.vivas,
               "no tiene ninguna sesi\xF3n colocada (" + Filas(c.vivas) + "): el documento se escribe sin sesiones");
}

}  // namespace to_document
