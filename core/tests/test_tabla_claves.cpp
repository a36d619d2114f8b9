// The keyed container: numbers in order of first insertion, exact byte
// comparison whatever the key holds, fixed-width keys, growth.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/tabla_claves.h"

namespace core {
namespace {

TEST(TablaClaves, NumeraEnOrdenDeLlegadaYConservaElPrimero) {
    TablaClaves t;
    EXPECT_EQ(t.Buscar("A"), TablaClaves::kNinguna);  // empty: nothing to find
    // Keys that differ in one byte, in length only, in case, in a NUL or a
    // high byte: each its own number.
    const std::vector<std::string> claves = {
        "A", "a", "", "AB", "A ", std::string("A\0", 2), "\xC1", "ABCDEFGH", "ABCDEFGHI", "ABCDEFGHJ",
        "1:A2:BC", "2:AB1:C", std::string(40, 'x'), std::string(39, 'x') + "y",
    };
    for (std::size_t i = 0; i < claves.size(); ++i) {
        bool nueva = false;
        EXPECT_EQ(t.Insertar(claves[i], &nueva), i) << i;
        EXPECT_TRUE(nueva) << i;
    }
    // Inserting again gives the first number back and adds nothing.
    for (std::size_t i = claves.size(); i-- > 0;) {
        bool nueva = true;
        EXPECT_EQ(t.Insertar(claves[i], &nueva), i) << i;
        EXPECT_FALSE(nueva) << i;
        EXPECT_EQ(t.Buscar(claves[i]), i) << i;
    }
    EXPECT_EQ(t.Tamano(), claves.size());
    for (const char* ausente : {"b", "ABC", "ABCDEFGHK", " A"}) EXPECT_EQ(t.Buscar(ausente), TablaClaves::kNinguna) << ausente;
    t.Vaciar();
    EXPECT_EQ(t.Tamano(), 0u);
    EXPECT_EQ(t.Buscar("A"), TablaClaves::kNinguna);
    EXPECT_EQ(t.Insertar("Z"), 0u);
}

TEST(TablaClaves, CreceSinPerderNiRenumerar) {
    TablaClaves t;
    MapaClaves<int> m;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const std::string clave = "P" + std::to_string(i);
        EXPECT_EQ(t.Insertar(clave), static_cast<std::size_t>(i));
        m.Emplazar(clave, i);
        if (i % 7 == 0) m.Emplazar(clave, -1);  // a second value does not replace the first
    }
    for (int i = 0; i < n; i += 997) {
        const std::string clave = "P" + std::to_string(i);
        EXPECT_EQ(t.Buscar(clave), static_cast<std::size_t>(i));
        ASSERT_NE(m.Buscar(clave), nullptr);
        EXPECT_EQ(*m.Buscar(clave), i);
    }
    EXPECT_EQ(m.Tamano(), static_cast<std::size_t>(n));
    EXPECT_EQ(m.Buscar("P" + std::to_string(n)), nullptr);
}

TEST(TablaClaves, AnchoFijoSoloAdmiteClavesDeEseAncho) {
    TablaClaves t(4);
    EXPECT_EQ(t.Insertar("AB  "), 0u);
    EXPECT_EQ(t.Insertar("AB C"), 1u);
    EXPECT_EQ(t.Buscar("AB  "), 0u);
    EXPECT_EQ(t.Buscar("AB"), TablaClaves::kNinguna);       // unpadded: another width
    EXPECT_EQ(t.Buscar("AB   "), TablaClaves::kNinguna);
    EXPECT_THROW(t.Insertar("ABCDE"), std::length_error);
    EXPECT_EQ(t.Tamano(), 2u);
}

}  // namespace
}  // namespace core
