#pragma once
// The code rules of the conversion, on 8-bit Windows-1252 text:
// - AcortarCodigo: a code longer than ten characters keeps its first eight
//   and its last two.
// - CodigoUnico: the base when the set lacks it, else the first of
//   base+"1", base+"2", ... that the set lacks.
// - LetrasTrasEspacio: the character after each space (initials of words).
// - CodigosUnicos: CodigoUnico for a whole step, without probing the same
//   suffixes again, and its shortening form UnicoAcortado.
//
// CodigosUnicos remembers for each base the first suffix not yet tried. The
// set only grows during a step, so every suffix below the remembered one is
// still taken and the result equals CodigoUnico's.
//
// Codes that are shortened afterwards (AcortarCodigo) are tested before the
// cut while the set holds them after it, so a suffixed candidate can be free
// while its shortened form is taken ("TECNOLOGIA1" and "TECNOLOGIA2" are both
// free, but the first is stored as "TECNOLOGA1"): UnicoAcortado passes over
// such candidates so that no two rows ever share a code.
//
// A step adds the code UnicoAcortado gives to the set before it asks again,
// so the suffix just given is taken for the next call with the same base,
// which starts past it.
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "core/tabla_claves.h"
#include "to_tables/conjunto_codigos.h"

namespace to_tables {

std::string AcortarCodigo(std::string_view codigo);
// Neither shortens nor adds.
std::string CodigoUnico(std::string_view base, const ConjuntoCodigos& conjunto);
std::string LetrasTrasEspacio(std::string_view texto);

class CodigosUnicos {
public:
    explicit CodigosUnicos(ConjuntoCodigos& conjunto) : conjunto_(conjunto) {}

    // The base when the set lacks it, else the first of base+"1", base+"2", ...
    // that the set lacks. Neither shortens nor adds.
    std::string Unico(std::string_view base) {
        // A base met before was taken then, so it still is.
        int* visto = siguiente_.Buscar(base);
        if (!visto && !conjunto_.Contiene(base)) return std::string(base);
        int& k = visto ? *visto : siguiente_.Emplazar(base, 1);
        while (conjunto_.Contiene(Candidato(base, k))) ++k;
        return candidato_;
    }

    // The final code of a step that shortens: CodigoUnico's candidate cut by
    // AcortarCodigo, skipping the candidates whose shortened form is already
    // given. Equals AcortarCodigo(Unico(base)) whenever that is still free.
    // The caller adds the code it returns before the next call.
    std::string UnicoAcortado(std::string_view base) {
        // A base met before was taken then (or its shortened form was), so it still is.
        int* visto = siguienteAcortado_.Buscar(base);
        if (!visto && !conjunto_.Contiene(base)) {
            if (base.size() <= 10) return std::string(base);
            std::string corto = AcortarCodigo(base);
            if (!conjunto_.Contiene(corto)) return corto;
        }
        int& k = visto ? *visto : siguienteAcortado_.Emplazar(base, 1);
        // From k = 10 on, with a base of eight characters or more, a candidate
        // longer than ten characters is cut to the base's first eight and the
        // last two digits of k, and none of those candidates is given when it
        // is longer than every code of the set:
        // whether a cut form is free depends on k % 100 alone, and the set
        // does not change during this call, so each is looked up once.
        signed char libre[100];  // -1 unknown, 0 given, 1 free
        std::memset(libre, -1, sizeof libre);
        std::string cortado;
        for (; k <= kUltimoSufijo; ++k) {
            if (k >= 10 && base.size() >= 8 && base.size() + (k < 100 ? 2 : k < 1000 ? 3 : k < 10000 ? 4 : 5) > 10 &&
                base.size() + 2 > conjunto_.LargoMaximo()) {
                const int dd = k % 100;
                if (libre[dd] < 0) {
                    cortado.assign(base, 0, 8);
                    cortado += static_cast<char>('0' + dd / 10);
                    cortado += static_cast<char>('0' + dd % 10);
                    libre[dd] = conjunto_.Contiene(cortado) ? 0 : 1;
                }
                if (!libre[dd]) continue;
                cortado.assign(base, 0, 8);
                cortado += static_cast<char>('0' + dd / 10);
                cortado += static_cast<char>('0' + dd % 10);
                ++k;
                return cortado;
            }
            const std::string& candidato = Candidato(base, k);
            if (conjunto_.Contiene(candidato)) continue;
            if (candidato.size() <= 10) {
                ++k;
                return candidato;
            }
            std::string corto = AcortarCodigo(candidato);
            if (!conjunto_.Contiene(corto)) {
                ++k;
                return corto;
            }
        }
        // Every shortened form is given (a ten-character base has only about
        // a hundred of them): the plain rule's code, repeated as it would be.
        return AcortarCodigo(Unico(base));
    }

    // Starts fetching what UnicoAcortado(base) will look at first.
    void AnticiparAcortado(std::string_view base) {
        if (const int* visto = siguienteAcortado_.Buscar(base)) {
            char digitos[16];
            const auto fin = std::to_chars(digitos, digitos + sizeof digitos, *visto).ptr;
            anticipado_.assign(base);
            anticipado_.append(digitos, fin);
            conjunto_.Anticipar(anticipado_);
        } else {
            conjunto_.Anticipar(base);
        }
    }

    // The last suffix UnicoAcortado tries before it gives up.
    static constexpr int kUltimoSufijo = 10000;

private:
    // base followed by k in decimal, in a buffer reused from call to call.
    const std::string& Candidato(std::string_view base, int k) {
        char digitos[16];
        const auto fin = std::to_chars(digitos, digitos + sizeof digitos, k).ptr;
        candidato_.assign(base);
        candidato_.append(digitos, fin);
        return candidato_;
    }

    ConjuntoCodigos& conjunto_;
    core::MapaClaves<int> siguiente_;          // base -> first suffix not yet tried
    core::MapaClaves<int> siguienteAcortado_;
    std::string candidato_, anticipado_;
};

}  // namespace to_tables
