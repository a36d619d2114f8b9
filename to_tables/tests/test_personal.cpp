// Teachers and rooms: codes from initials and keys, unique ignoring case.
#include "apoyo.h"

namespace prueba {
namespace {

class Personal : public Escuela {};

// ALFA BETA GAMMA gives ABG. Alba Benítez Gema would give it too, so it gets ABG1. ana bueno gil
// gives abg, which matches ABG ignoring case, and since ABG1 is also taken it gets abg2. The
// records ñu Ñ a and Ñ ñ A clash in the same way. E7 gives no row, so there are nine codes.
TEST_F(Personal, ProfesoresConIniciales) {
    ConvertirBien(Documento().Bloque(
        "EMPLEADOS", {
                         {"E1", "01/09/2019", "x", "ALFA", "BETA", "GAMMA"},
                         {"E2", "", "", "Alba", "Benítez", "Gema"},
                         {"E3", "", "", "Ávila", "Gómez", "Ana"},
                         {"E4", "", "", "ana", "bueno", "gil"},   // abg is taken as ABG
                         {"E5", "", "", "Ana", "", "Gil"},        // empty second part
                         {"E6", "", "", " Ana", "Bo", "Gil"},     // leading space counts for the code
                         {"E7"},                                  // fewer than 2 values
                         {"", "x"},                               // empty key: still a row
                         {"E9", "", "", "ñu", "Ñ", "a"},          // ñ and Ñ are one letter to the set
                         {"E10", "", "", "Ñ", "ñ", "A"},
                     }));
    const auto p = Tabla("PROFT");
    EXPECT_EQ(Columna(p, "ABREV"),
              (std::vector<std::string>{"ABG", "ABG1", "ÁGA", "abg2", "AG", " BG", "", "ñÑa", "ÑñA1"}));
    EXPECT_EQ(p[0].at("NOMBRE"), "ALFA BETA, GAMMA");
    // NOMBRE is the first and second parts, a comma, then the third. An empty second part leaves a
    // blank before the comma. The leading blank of E6 is kept in its code but not in its name.
    EXPECT_EQ(p[4].at("NOMBRE"), "Ana , Gil");
    EXPECT_EQ(p[5].at("NOMBRE"), "Ana Bo, Gil");
    EXPECT_EQ(p[6].at("NOMBRE"), " ,");  // " , " read without its trailing blank
    EXPECT_EQ(p[0].at("X_EMPLEADO"), "E1");
    EXPECT_EQ(p[0].at("F_TOMAPOS"), "01/09/2019");
    for (const auto& f : p) {
        EXPECT_EQ(f.at("DEPART"), "");
        EXPECT_EQ(f.at("DNI"), "");
    }
}

// Repeated codes get a digit appended: 12 twice gives 12 and 121, and a1 after A1 gives a11
// because the two match ignoring case. The one-value AULA9 record makes no row, so eleven records
// give ten.
TEST_F(Personal, Aulas) {
    ConvertirBien(Documento().Bloque(
        "DEPENDENCIAS", {
                            {"AULA205", "Aula 2.05"},
                            {"", "LABORATORIO"},
                            {"", "LABORATORIO DE QUÍMICA"},
                            {"12", "Despacho"},
                            {"12", "Despacho bis"},
                            {"X1001", "Sala"},
                            {"Y1001", "Sala"},
                            {"A1", "a"},
                            {"a1", "b"},
                            {"", "Sum"},
                            {"AULA9"},
                        }));
    const auto a = Tabla("AULAT");
    EXPECT_EQ(Columna(a, "ABREV"),
              (std::vector<std::string>{"A205", "BORA", "ORA1", "12", "121", "1001", "1001", "A1", "a11", "Sum"}));
    EXPECT_EQ(Columna(a, "DEPCENTRO"),
              (std::vector<std::string>{"AULA205", "", "", "12", "12", "X1001", "Y1001", "A1", "a1", ""}));
    EXPECT_EQ(a[2].at("NOMBRE"), "LABORATORIO DE QUÍMICA");
    EXPECT_EQ(a[0].at("EDIFICIO"), "");
    EXPECT_EQ(a[0].at("MAXALUM"), "");
}

TEST_F(Personal, SinLosDemasBloquesSusTablasVacias) {
    ConvertirBien(Documento().Bloque("EMPLEADOS", {{"E1", "", "", "Ana", "Bo", "Gil"}}));
    EXPECT_EQ(Tabla("PROFT").size(), 1u);
    for (const char* t : {"ASIGNOMT", "ASIGNOMT2", "AULAT", "CURSOST", "GRUPOST", "ASIGT", "DIASHORAST",
                          "DIASHORAST2", "PERIODOS"})
        EXPECT_TRUE(Tabla(t).empty()) << t;
    EXPECT_TRUE(fs::exists(trabajo / "DIASHORAST2.MDX"));
}

}  // namespace
}  // namespace prueba
