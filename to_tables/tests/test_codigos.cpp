// The code rules and the code sets: unique codes with remembered suffixes
// give exactly CodigoUnico's results, and shortened codes never repeat.
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "to_tables/codigos.h"

namespace {

// CodigoUnico's candidates, passing over those whose shortened form is given.
std::string Referencia(const std::string& base, const to_tables::ConjuntoCodigos& c) {
    auto libre = [&](const std::string& x) {
        return !c.Contiene(x) && !c.Contiene(to_tables::AcortarCodigo(x));
    };
    if (libre(base)) return to_tables::AcortarCodigo(base);
    for (int k = 1; k <= to_tables::CodigosUnicos::kUltimoSufijo; ++k)
        if (libre(base + std::to_string(k))) return to_tables::AcortarCodigo(base + std::to_string(k));
    return to_tables::AcortarCodigo(to_tables::CodigoUnico(base, c));
}

TEST(CodigosUnicos, IgualQueCodigoUnicoYSinRepetidos) {
    for (auto comparacion : {to_tables::Comparacion::Exacta, to_tables::Comparacion::IgnorarCase}) {
        to_tables::ConjuntoCodigos a(comparacion), b(comparacion), c(comparacion);
        to_tables::CodigosUnicos unicos(b), acortados(c);
        std::mt19937 azar(7);
        // Short bases that collide with each other's suffixed forms ("A" + "1"
        // and "A1"), in both cases, and long ones that get shortened.
        const std::vector<std::string> bases = {"A", "A1", "a", "A11", "B", "\xD1", "\xF1", "ABCDEFGHIJ", "ABCDEFGH"};
        for (int i = 0; i < 3000; ++i) {
            const std::string& base = bases[azar() % bases.size()];
            const std::string esperado = to_tables::CodigoUnico(base, a);
            ASSERT_EQ(unicos.Unico(base), esperado) << i << " " << base;
            a.Agregar(to_tables::AcortarCodigo(esperado));
            b.Agregar(to_tables::AcortarCodigo(esperado));

            const std::string final = acortados.UnicoAcortado(base);
            ASSERT_EQ(final, Referencia(base, c)) << i << " " << base;
            c.Agregar(final);
        }
    }
}

TEST(CodigosUnicos, AcortadoNoRepiteCodigosMientrasHayaLibres) {
    to_tables::ConjuntoCodigos conjunto(to_tables::Comparacion::IgnorarCase);
    to_tables::CodigosUnicos unicos(conjunto);
    std::vector<std::string> dados;
    for (int i = 0; i < 4; ++i) {
        dados.push_back(unicos.UnicoAcortado("BACHILLERB"));
        conjunto.Agregar(dados.back());
    }
    // Where the plain rule gives a free code it is kept ("BACHILLEB1");
    // the third and fourth would repeat it and take the next suffixes.
    EXPECT_EQ(dados, (std::vector<std::string>{"BACHILLERB", "BACHILLEB1", "BACHILLEB2", "BACHILLEB3"}));

    // A ten-character base has about a hundred shortened forms; once all
    // are given the plain rule's code is repeated instead of searching forever.
    std::set<std::string> distintos(dados.begin(), dados.end());
    for (int i = 0; i < 200; ++i) {
        dados.push_back(unicos.UnicoAcortado("BACHILLERB"));
        distintos.insert(dados.back());
        conjunto.Agregar(dados.back());
    }
    EXPECT_EQ(distintos.size(), 110u);  // the base, ...B1 to ...B9, ...10 to ...99 and ...00
}

}  // namespace

namespace to_tables {
namespace {

TEST(LetrasTrasEspacio, ElCaracterQueSigueACadaEspacio) {
    EXPECT_EQ(LetrasTrasEspacio("Educaci\xF3n f\xEDsica"), "f");
    EXPECT_EQ(LetrasTrasEspacio("Ciencias de la Naturaleza"), "dlN");
    EXPECT_EQ(LetrasTrasEspacio("Lengua  Extranjera"), " E");
    EXPECT_EQ(LetrasTrasEspacio("Lengua "), "");
    EXPECT_EQ(LetrasTrasEspacio(" a"), "a");
    EXPECT_EQ(LetrasTrasEspacio(" "), "");
    EXPECT_EQ(LetrasTrasEspacio(""), "");
    EXPECT_EQ(LetrasTrasEspacio("Lengua\tExtranjera"), "");
}

TEST(AcortarCodigo, OchoPrimerosYDosUltimosPasadosLosDiez) {
    EXPECT_EQ(AcortarCodigo("ABCDEFGHIJK"), "ABCDEFGHJK");
    EXPECT_EQ(AcortarCodigo("ABCDEFGHIJ"), "ABCDEFGHIJ");
    EXPECT_EQ(AcortarCodigo("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHST");
    EXPECT_EQ(AcortarCodigo(""), "");
}

TEST(ConjuntoCodigos, ExactoDistingueMayusculas) {
    ConjuntoCodigos c(Comparacion::Exacta);
    c.Agregar("MAT");
    c.Agregar("Espa\xF1ol");
    EXPECT_TRUE(c.Contiene("MAT"));
    EXPECT_FALSE(c.Contiene("mat"));
    EXPECT_TRUE(c.Contiene("Espa\xF1ol"));
    EXPECT_FALSE(c.Contiene("ESPA\xD1OL"));
    EXPECT_FALSE(c.Contiene("MAT "));
    c.Agregar("MAT");
    EXPECT_EQ(c.Tamano(), 2u);
}

TEST(ConjuntoCodigos, IgnorarCaseCubreTodasLasLetrasDeWindows1252) {
    // Each pair must match both ways; the others must not.
    const std::vector<std::pair<std::string, std::string>> iguales = {
        {"mat", "MAT"},           {"a\xF1o", "A\xD1O"},   {"\xE1rbol", "\xC1RBOL"},
        {"g\xFC" "ero", "G\xDC" "ERO"},  {"\xE7", "\xC7"},  {"\xFE", "\xDE"},
        {"\x9A", "\x8A"},         {"\x9C", "\x8C"},       {"\x9E", "\x8E"},
        {"\xFF", "\x9F"},         {"aB1-\xE9", "Ab1-\xC9"},
    };
    for (const auto& [a, b] : iguales) {
        ConjuntoCodigos c1(Comparacion::IgnorarCase), c2(Comparacion::IgnorarCase);
        c1.Agregar(a);
        c2.Agregar(b);
        EXPECT_TRUE(c1.Contiene(b)) << a << " / " << b;
        EXPECT_TRUE(c2.Contiene(a)) << a << " / " << b;
    }
    const std::vector<std::pair<std::string, std::string>> distintos = {
        {"\xF7", "\xD7"},  // division and multiplication signs are not letters
        {"\xDF", "SS"},    {"\xF1", "N"},   {"\xE1", "A"},  {"[", "{"},  {"@", "`"},
    };
    for (const auto& [a, b] : distintos) {
        ConjuntoCodigos c(Comparacion::IgnorarCase);
        c.Agregar(a);
        EXPECT_FALSE(c.Contiene(b)) << a << " / " << b;
    }
}

TEST(CodigoUnico, ConstruyeCadaCandidatoDesdeLaBase) {
    ConjuntoCodigos c(Comparacion::Exacta);
    c.Agregar("MAT1");
    EXPECT_EQ(CodigoUnico("MAT", c), "MAT");
    c.Agregar("MAT");
    EXPECT_EQ(CodigoUnico("MAT", c), "MAT2");
    for (int k = 2; k <= 9; ++k) c.Agregar("MAT" + std::to_string(k));
    EXPECT_EQ(CodigoUnico("MAT", c), "MAT10");
    c.Agregar("MAT10");
    EXPECT_EQ(CodigoUnico("MAT", c), "MAT11");
    EXPECT_EQ(c.Tamano(), 11u);  // the rule adds nothing itself
    c.Agregar("MAT12");
    EXPECT_EQ(CodigoUnico("MAT", c), "MAT11");  // never built from a previous candidate
}

TEST(CodigoUnico, SigueLaComparacionDelConjunto) {
    ConjuntoCodigos c(Comparacion::IgnorarCase);
    c.Agregar("PE\xD1" "A");
    c.Agregar("pe\xF1" "a1");
    EXPECT_EQ(CodigoUnico("Pe\xF1" "a", c), "Pe\xF1" "a2");
    ConjuntoCodigos e(Comparacion::Exacta);
    e.Agregar("PE\xD1" "A");
    EXPECT_EQ(CodigoUnico("Pe\xF1" "a", e), "Pe\xF1" "a");
}

}  // namespace
}  // namespace to_tables
