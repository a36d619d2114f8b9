// The run report: what it keeps, and its text and JSON forms.
#include <gtest/gtest.h>

#include <string>

#include "core/informe.h"

namespace core {
namespace {

// Values hold a quote, a backslash, the control byte 0x01 and a Windows-1252 byte, so both output
// forms must escape or keep each one.
Informe Ejemplo() {
    Informe i(Sentido::ATablas);
    i.Contar("PROFT", "Filas escritas en PROFT", 3);
    i.Contar("AULAT", "Filas escritas en AULAT", 0);
    i.FijarMarcos({"ORD", "VER"});
    // The arguments are kind, table, record number, field, value and action.
    i.Avisar(TipoAviso::CodigoCambiado, "EMPLEADOS", 3, "PROFT.ABREV", "ABG", "se usa 'ABG1'");
    i.Avisar(TipoAviso::TextoCortado, "MATERIAS", 5, "ASIGNOMT.NOMBRE", "Nombre \"largo\"\\\x01",
             "se guardan 80 caracteres");
    i.Avisar(TipoAviso::CodigoCambiado, "UNIDADES", 7, "GRUPOST.ABREV", "1\xBA" "ESOA", "se usa '1\xBA" "ESOA1'");
    return i;
}

// The direction ATablas heads the text as "Veldra -> Mirantel". Counts keep their order, zero
// included. Warnings are grouped by kind, with the two code changes together although a cut text
// was added between them. The byte 0x01 shows as '?', while quotes, backslash and the Windows-1252
// byte stay as they are.
TEST(Informe, TextoAgrupaLosAvisosPorTipoConLugarValorYAccion) {
    const std::string t = TextoInforme(Ejemplo());
    EXPECT_EQ(t,
              "Informe: Veldra -> Mirantel\n"
              "  Filas escritas en PROFT: 3\n"
              "  Filas escritas en AULAT: 0\n"
              "  Marcos Horarios aplicados: 'ORD', 'VER'\n"
              "Avisos: 3\n"
              "\n"
              "C\xF3" "digos repetidos que se cambiaron (2):\n"
              "  EMPLEADOS, registro 3: PROFT.ABREV 'ABG' - se usa 'ABG1'\n"
              "  UNIDADES, registro 7: GRUPOST.ABREV '1\xBA" "ESOA' - se usa '1\xBA" "ESOA1'\n"
              "\n"
              "Textos cortados al ancho de su campo (1):\n"
              "  MATERIAS, registro 5: ASIGNOMT.NOMBRE 'Nombre \"largo\"\\?' - se guardan 80 caracteres\n");
}

// Tabs and line breaks in a value are shown as such, never as '?'.
TEST(Informe, TabuladoresYSaltosDeLineaSeVen) {
    Informe i(Sentido::ATablas);
    // A CR, LF and tab at either end of the value come out as the escapes \r, \n and \t, in the
    // text and in the JSON alike.
    i.Avisar(TipoAviso::EspacioEnBorde, "CURSOS_DEL_CENTRO", 2, "CURSOST.CLAVE", "\r\n\t6001\r\n", "no coincide");
    EXPECT_NE(TextoInforme(i).find("CURSOS_DEL_CENTRO, registro 2: CURSOST.CLAVE '\\r\\n\\t6001\\r\\n' - no coincide"),
              std::string::npos)
        << TextoInforme(i);
    EXPECT_NE(JsonInforme(i, "finalizado", "").find("\"valor\": \"\\r\\n\\t6001\\r\\n\""), std::string::npos);
}

// ADocumento reverses the heading. With no marcos set, no marcos line appears, and the warnings
// part is the single line "Sin avisos.".
TEST(Informe, SinAvisosLoDice) {
    Informe i(Sentido::ADocumento);
    i.Contar("lecciones", "Sesiones escritas", 12);
    EXPECT_EQ(TextoInforme(i), "Informe: Mirantel -> Veldra\n  Sesiones escritas: 12\nSin avisos.\n");
}

TEST(Informe, JsonEscapaYDejaLosCaracteresAnsiParaLaConversion) {
    const std::string j = JsonInforme(Ejemplo(), "finalizado", "Proceso finalizado");
    EXPECT_NE(j.find("\"conversion\": \"to-tables\""), std::string::npos);
    EXPECT_NE(j.find("\"resultado\": \"finalizado\""), std::string::npos);
    EXPECT_NE(j.find("\"cuentas\": {\"PROFT\": 3, \"AULAT\": 0}"), std::string::npos);
    EXPECT_NE(j.find("\"marcos\": [\"ORD\", \"VER\"]"), std::string::npos);
    EXPECT_NE(j.find("\"valor\": \"Nombre \\\"largo\\\"\\\\\\u0001\""), std::string::npos) << j;
    EXPECT_NE(j.find("\"valor\": \"1\xBA" "ESOA\""), std::string::npos);
    EXPECT_NE(j.find("\"lugar\": \"UNIDADES, registro 7\""), std::string::npos);
    EXPECT_NE(j.find("\"avisos_por_tipo\": {\"codigo_cambiado\": 2, \"texto_cortado\": 1}"), std::string::npos);
    EXPECT_NE(j.find("\"avisos_no_listados\": 0"), std::string::npos);
    // In an empty report, the first "avisos" key found is followed directly by the empty list.
    EXPECT_EQ(JsonInforme(Informe(Sentido::ADocumento), "error", "x").find("\"avisos\": [],"),
              JsonInforme(Informe(Sentido::ADocumento), "error", "x").find("\"avisos\""));
}

// Five warnings of one kind beyond kMaximoPorTipo are counted but not kept. A warning of another
// kind is still kept and listed.
TEST(Informe, MasAvisosDeLosQueSeListanSoloSeCuentan) {
    Informe i(Sentido::ADocumento);
    const std::int64_t n = static_cast<std::int64_t>(Informe::kMaximoPorTipo) + 5;
    for (std::int64_t k = 1; k <= n; ++k)
        i.Avisar(TipoAviso::LeccionSinColocar, "SOLUC", k, "", "x", "no se escribe");
    i.Avisar(TipoAviso::SinTramo, "SOLUC", 1, "", "11", "");
    EXPECT_EQ(i.TotalAvisos(TipoAviso::LeccionSinColocar), n);
    EXPECT_EQ(i.Avisos().size(), Informe::kMaximoPorTipo + 1);
    EXPECT_EQ(i.TotalAvisos(), n + 1);
    const std::string t = TextoInforme(i);
    // The text names only the surplus: kMaximoPorTipo + 5 given, kMaximoPorTipo listed, so "5
    // más".
    EXPECT_NE(t.find("  ... y 5 m\xE1s.\n"), std::string::npos);
    // With an empty field and action, the line carries only the place and the quoted value.
    EXPECT_NE(t.find("SOLUC, fila 1: '11'\n"), std::string::npos);
    EXPECT_NE(JsonInforme(i, "finalizado", "").find("\"avisos_no_listados\": 5"), std::string::npos);
    i.Vaciar();
    EXPECT_TRUE(i.Vacio());
}

}  // namespace
}  // namespace core
