#pragma once
// Keys and codes of the document whose ends hold white space other than
// blanks (a tab, a line break: what an editor's re-indent leaves inside a
// value). Values are trimmed of blanks only, so such a value is stored with
// that white space and never matches its counterpart elsewhere: the run's
// report and the check name each one instead of letting a row vanish.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/informe.h"
#include "exchange/documento.h"

namespace to_tables {

// A key or code of the document: the position of a block's records that
// holds it and the table field it is stored in.
struct ClaveDocumento {
    const char* bloque;
    int posicion;
    const char* campo;   // "PROFT.X_EMPLEADO"
};

// Every such key and code, in the order the run reads the blocks.
const std::vector<ClaveDocumento>& ClavesDocumento();

// Calls `f(clave, registro, numero)` for each key or code of `doc` whose
// ends hold such white space (`numero` counts the block's records from 1);
// records with fewer than two values, which the run skips, are passed over.
template <class F>
void CadaClaveConEspacios(const exchange::Documento& doc, F&& f) {
    for (const ClaveDocumento& c : ClavesDocumento()) {
        std::int64_t numero = 0;
        for (const exchange::Registro& r : exchange::LeerBloque(doc, c.bloque)) {
            ++numero;
            if (exchange::ContarDatos(r) >= 2 && exchange::EspacioRaroEnBorde(exchange::DatoRecortado(r, c.posicion)))
                f(c, r, numero);
        }
    }
}

// The run's report: each such key or code, with what follows from it.
void AvisarClavesConEspacios(const exchange::Documento& doc, core::Informe& informe);

// What a warning about such a value says follows from it.
std::string ConsecuenciaEspacios(std::string_view valor);

}  // namespace to_tables
