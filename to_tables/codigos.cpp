/*
 * Code helpers of the table conversion: initials after spaces, shortening to ten characters, and
 * the first free numeric suffix for a base.
 */
#include "to_tables/codigos.h"

namespace to_tables {

std::string LetrasTrasEspacio(std::string_view texto) {
    std::string r;
    // The loop stops one short of the end, so a trailing space adds nothing; "ab cd" gives "c".
    for (std::size_t i = 0; i + 1 < texto.size(); ++i)
        if (texto[i] == ' ') r += texto[i + 1];
    return r;
}

std::string AcortarCodigo(std::string_view codigo) {
    if (codigo.size() <= 10) return std::string(codigo);
    // "TECNOLOGIA1" has 11 characters, so it becomes "TECNOLOG" plus "A1".
    std::string r(codigo.substr(0, 8));
    r += codigo.substr(codigo.size() - 2);
    return r;
}

std::string CodigoUnico(std::string_view base, const ConjuntoCodigos& conjunto) {
    if (!conjunto.Contiene(base)) return std::string(base);
    std::string candidato;
    // The set is finite, so some suffix up to its size + 1 is free.
    for (unsigned long long k = 1;; ++k) {
        candidato.assign(base);
        candidato += std::to_string(k);
        if (!conjunto.Contiene(candidato)) return candidato;
    }
}

}  // namespace to_tables
