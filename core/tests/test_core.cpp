// Whole-number conversion, the Spanish date formats, two-part keys and A-Z casing.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/claves.h"
#include "core/errores.h"
#include "core/mayusculas.h"
#include "core/reloj.h"

namespace core {
namespace {

// Valid texts are an optional sign and then decimal digits. Leading zeros are allowed, both ends
// of the 32-bit range are reached exactly, and "-0" reads as 0.
TEST(ConvertirEntero, SignoOpcionalYDigitosEn32Bits) {
    const std::vector<std::pair<std::string, int>> validos = {
        {"0", 0},       {"7", 7},     {"-7", -7},   {"+7", 7},   {"007", 7},
        {"2147483647", INT_MAX},    {"-2147483648", INT_MIN},    {"-0", 0},
    };
    for (const auto& [texto, valor] : validos) EXPECT_EQ(ConvertirEntero(texto), valor) << texto;
}

// Each rejected text breaks one rule: blanks on either side, a separator, another base or
// notation, one past INT_MAX or INT_MIN, far too many digits, a doubled sign, or a high byte.
TEST(ConvertirEntero, TextoNoEnteroDaMensajeConElTexto) {
    const std::vector<std::string> invalidos = {
        "", "-", "+", " 7", "7 ", "8:30", "1.5", "1e3", "0x10", "2147483648", "-2147483649",
        "99999999999999999999999", "--1", "\xBD",
    };
    for (const auto& texto : invalidos) {
        try {
            ConvertirEntero(texto);
            // This runs only when no exception was thrown. A throw of another type is not caught
            // here and fails the test.
            ADD_FAILURE() << "accepted '" << texto << "'";
        } catch (const ErrorConversion& e) {
            // The message quotes the text as given and is itself in Windows-1252.
            EXPECT_EQ(std::string(e.what()), "'" + texto + "' no es un valor entero v\xE1lido");
        }
    }
    // A NUL byte from a damaged field must not cut the message short.
    try {
        // The text is two bytes, '1' and a NUL. The expected message shows the NUL as '?' and
        // keeps the closing quote after it.
        ConvertirEntero(std::string("1\0", 2));
        ADD_FAILURE();
    } catch (const ErrorConversion& e) {
        EXPECT_EQ(std::string(e.what()), "'1?' no es un valor entero v\xE1lido");
    }
}

// The date pads day and month to two digits, and the time pads minutes and seconds but not the
// hour, so 9:05:03.
TEST(FormatoFechaEspanol, FechaCortaYHoraLarga) {
    const FormatoFechaEspanol f;
    const RelojFijo reloj({2026, 12, 1, 9, 5, 3});
    EXPECT_EQ(f.FechaCorta(reloj.Ahora()), "01/12/2026");
    EXPECT_EQ(f.HoraLarga(reloj.Ahora()), "9:05:03");
    EXPECT_EQ(f.HoraLarga({2026, 1, 31, 23, 59, 0}), "23:59:00");
}

// The real clock changes between runs, so only the ranges of its fields are checked.
TEST(RelojSistema, DaUnaFechaPlausible) {
    const FechaHora a = RelojSistema().Ahora();
    EXPECT_GE(a.anio, 2020);
    EXPECT_TRUE(a.mes >= 1 && a.mes <= 12 && a.dia >= 1 && a.dia <= 31);
    EXPECT_TRUE(a.hora >= 0 && a.hora <= 23 && a.minuto >= 0 && a.minuto <= 59);
}

// Only the letters A to Z change case. The accented letters, given as Windows-1252 bytes, and the
// digits stay as they are.
TEST(MayusculasMinusculasAZ, NoTocanLetrasAcentuadas) {
    EXPECT_EQ(MayusculasAZ("exportar \xE1\xF1\xFC 9z"), "EXPORTAR \xE1\xF1\xFC 9Z");
    EXPECT_EQ(MinusculasAZ("IMPORTAR \xC1\xD1\xDC 9Z"), "importar \xC1\xD1\xDC 9z");
}

}  // namespace
}  // namespace core

// A key of two texts reads as its parts' lengths and bytes, short or long,
// the same whether the buffer is fresh or reused.
TEST(ClaveDoble, LargosYBytesDeCadaParte) {
    // Twelve bytes give a two-digit length prefix, so lengths are not assumed to be one digit.
    const std::string largo(12, 'x');
    const struct {
        std::string_view a, b, clave;
    } casos[] = {{"", "", "0:0:"},
                 {"AB", "C", "2:AB1:C"},
                 {"A", "BC", "1:A2:BC"},
                 {"123456789", "", "9:1234567890:"},
                 {"", largo, "0:12:xxxxxxxxxxxx"},
                 {largo, "qr", "12:xxxxxxxxxxxx2:qr"}};
    // The reused buffer starts out holding 40 '#' bytes. Its result must still equal the fresh
    // one, so the old content must be replaced rather than added to.
    std::string reutilizada(40, '#');
    for (const auto& c : casos) {
        EXPECT_EQ(core::ClaveDoble(c.a, c.b), c.clave);
        EXPECT_EQ(core::ClaveDoble(reutilizada, c.a, c.b), c.clave);
    }
}
