// The report of a document-to-tables run: rows per table, the frames applied
// and one warning per code made unique, text cut, course missing from the
// reference table and record skipped, each with its block and record.
#include <set>
#include <string>

#include "apoyo.h"
#include "core/informe.h"

namespace prueba {
namespace {

using InformeATablas = Escuela;

// One document is built so that each kind of warning appears, next to the row counts of every
// table the run writes.
TEST_F(InformeATablas, CuentaLasFilasYAvisaDeCadaCosaConSuRegistro) {
    // 81 characters, one more than the 80 that ASIGNOMT.NOMBRE keeps, according to the warning
    // expected below.
    const std::string largo(81, 'x');
    EscribirArchivo(documento,
                    Documento()
                        .Bloque("MATERIAS", {{"6001", "M1", "Lengua Castellana"},
                                             {"6001", "M2", "Lengua Comunicaci\xC3\xB3n"},   // LC again
                                             {"6001", "M3", largo},                          // 81 characters
                                             {"6001"}})                                      // one value
                        .Bloque("EMPLEADOS", {{"E1234567890", "", "", "ANA", "GIL", "RUIZ"},  // key of 11
                                              {"E2", "", "", "ALBA", "GOMEZ", "ROS"}})       // AGR again
                        .Bloque("CURSOS_DEL_CENTRO", {{"6001", "1\xC2\xBA ESO"}, {"9999", "Otro"}})
                        .Bloque("UNIDADES", {{"U1", "1\xC2\xBA ESO A", "6001"}, {"U2", "1\xC2\xBA ESO A", "6001"},
                                             {"\n\tU3 ", "1\xC2\xBA ESO C", " 6001\t"}})  // re-indented keys
                        .Bloque("JORNADAS_ESCOLARES", {{"ORD", "Ordinaria", "01/09/2025", "30/06/2026"}})
                        .Bloque("TRAMOS_HORARIOS", {{"T1", "1\xC2\xAA", "480", "535", "ORD"}})
                        .Texto());
    const core::Resultado r = to_tables::ConvertirDocumentoATablas(documento, usuario, opciones);
    // ASSERT rather than EXPECT because the report is only checked when the run finished; if it
    // did not, the run's message is printed.
    ASSERT_EQ(r.fin, core::FinEjecucion::Finalizado) << r.mensaje;
    const core::Informe& i = r.informe;

    // Expected counts, in the order the report lists them. ASIGNOMT has 3 because the fourth
    // MATERIAS record has a single value and is skipped. AULAT has 0 because there is no
    // DEPENDENCIAS block.
    const std::vector<std::pair<std::string, std::int64_t>> filas = {
        {"ASIGNOMT", 3}, {"ASIGNOMT2", 3}, {"PROFT", 2}, {"AULAT", 0}, {"CURSOST", 2},
        {"GRUPOST", 3},  {"ASIGT", 6},     {"DIASHORAST", 7}, {"DIASHORAST2", 0}, {"PERIODOS", 1}};
    // The sizes are checked first so that the indexed loop below cannot read past either vector.
    ASSERT_EQ(i.Cuentas().size(), filas.size());
    for (std::size_t k = 0; k < filas.size(); ++k) {
        EXPECT_EQ(i.Cuentas()[k].clave, filas[k].first);
        EXPECT_EQ(i.Cuentas()[k].valor, filas[k].second) << filas[k].first;
    }
    // ORD is the only code in JORNADAS_ESCOLARES, so it is the only frame applied.
    EXPECT_EQ(i.Marcos(), std::vector<std::string>{"ORD"});

    // A multiset compares the warnings in any order but still counts repeats, such as the two
    // espacio_en_borde warnings of UNIDADES record 3.
    std::multiset<std::string> avisos;
    for (const core::Aviso& a : i.Avisos())
        avisos.insert(std::string(core::ClaveTipo(a.tipo)) + " " + a.bloque + " " + std::to_string(a.numero) + " " +
                      a.campo + " " + a.valor + " | " + a.accion);
    // Hex escapes are split into separate literals wherever a hex digit follows, as in 1\xBA then
    // ESOA, or vac\xED then a, because the escape would otherwise take in the E or the a. The
    // expected texts hold single-byte characters where the document held UTF-8. Block warnings
    // carry number 0 and an empty field and value, which leaves the double blanks.
    const std::multiset<std::string> esperados = {
        "codigo_cambiado MATERIAS 2 ASIGNOMT.COD LC | ya estaba dado: se usa 'LC1'",
        "texto_cortado MATERIAS 3 ASIGNOMT.NOMBRE " + largo + " | se guarda '" + largo.substr(0, 80) +
            "' (80 caracteres)",
        "registro_omitido MATERIAS 4  6001 | tiene 1 valor: se omite",
        "texto_cortado EMPLEADOS 1 PROFT.X_EMPLEADO E1234567890 | se guarda 'E123456789' (10 caracteres)",
        "codigo_cambiado EMPLEADOS 2 PROFT.ABREV AGR | ya estaba dado: se usa 'AGR1'",
        "curso_sin_nivel CURSOS_DEL_CENTRO 2 CURSOST.NIVEL 9999 | nivel \"Niv\", sin estudio",
        "codigo_cambiado UNIDADES 2 GRUPOST.ABREV 1\xBA" "ESOA | ya estaba dado: se usa '1\xBA" "ESOA1'",
        "espacio_en_borde UNIDADES 3 GRUPOST.CLAVE \n\tU3 | empieza o termina con tabuladores o saltos de l\xEDnea: "
        "se guarda con ellos y no coincidir\xE1 con 'U3'",
        "espacio_en_borde UNIDADES 3 GRUPOST.CLAVECURSO 6001\t | empieza o termina con tabuladores o saltos de "
        "l\xEDnea: se guarda con ellos y no coincidir\xE1 con '6001'",
        "bloque_sin_registros ACTIVIDADES 0   | ASIGNOMT queda sin actividades",
        "bloque_sin_registros DEPENDENCIAS 0   | AULAT queda vac\xED" "a",
    };
    EXPECT_EQ(avisos, esperados);
}

// A run that ends in error returns an empty report, whatever it had gathered before it stopped.
TEST_F(InformeATablas, UnProcesoDetenidoNoTraeInforme) {
    // The course key 12a makes this run end with an error.
    EscribirArchivo(documento, Documento().Bloque("CURSOS_DEL_CENTRO", {{"12a", "Uno"}}).Texto());
    const core::Resultado r = to_tables::ConvertirDocumentoATablas(documento, usuario, opciones);
    EXPECT_EQ(r.fin, core::FinEjecucion::Error);
    EXPECT_TRUE(r.informe.Vacio());
}

}  // namespace
}  // namespace prueba
