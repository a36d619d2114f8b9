// The text rules that clean values.
#include "exchange/texto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace exchange {
namespace {

TEST(Espacios, QuitanSoloEspaciosDelBordeQuePideCadaRegla) {
    struct Caso {
        std::string texto, ambos, der;
    };
    const std::vector<Caso> casos = {
        {"  Lengua  ", "Lengua", "  Lengua"},
        {"   ", "", ""},
        {"", "", ""},
        {"a b", "a b", "a b"},
        {"\tx\t", "\tx\t", "\tx\t"},         // tabs are not spaces
        {" \xA0x\xA0 ", "\xA0x\xA0", " \xA0x\xA0"},  // nor is the no-break space
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("'" + c.texto + "'");
        EXPECT_EQ(QuitarEspacios(c.texto), c.ambos);
        EXPECT_EQ(QuitarEspaciosVista(c.texto), c.ambos);
        EXPECT_EQ(QuitarEspaciosDer(c.texto), c.der);
    }
}

TEST(IzquierdaDerecha, CuentanCaracteresDeOchoBits) {
    struct Caso {
        std::string texto;
        int n;
        std::string izq, der;
    };
    const std::vector<Caso> casos = {
        {"Matem\xE1ticas", 6, "Matem\xE1", "\xE1ticas"},
        {"AULA012", 4, "AULA", "A012"},
        {"AULA012", 7, "AULA012", "AULA012"},
        {"AULA012", 50, "AULA012", "AULA012"},
        {"AULA012", 0, "", ""},
        {"AULA012", -3, "", ""},
        {"", 5, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto + " " + std::to_string(c.n));
        EXPECT_EQ(Izquierda(c.texto, c.n), c.izq);
        EXPECT_EQ(Derecha(c.texto, c.n), c.der);
    }
}

}  // namespace
}  // namespace exchange
