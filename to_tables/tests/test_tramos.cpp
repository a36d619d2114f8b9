// Time slots and timetable frames.
#include "apoyo.h"

#include "core/mensajes.h"
#include "to_tables/marcos.h"

namespace prueba {
namespace {

// Fixture for the conversion step that turns school-day frames (JORNADAS_ESCOLARES) and time slots
// (TRAMOS_HORARIOS) into the DIASHORAST and PERIODOS tables; it inherits the document builder, the
// conversion runners and the scripted user from Escuela.
class Tramos : public Escuela {
protected:
    // Builds one scripted answer to the frame dialog. The tests pass the chosen codes as a single
    // text with each code padded to ten characters, as in "A         B         ", and valida=false
    // gives an answer that is rejected, so the dialog is shown again.
    static core::EleccionMarcos Eleccion(const std::string& texto, bool valida = true) {
        return core::EleccionMarcos{valida, texto, false};
    }
};

TEST_F(Tramos, UnMarcoSinDialogo) {
    ConvertirBien(Documento()
                      .Bloque("JORNADAS_ESCOLARES", {{"ORD", "Jornada ordinaria", "15/09/2025", "19/06/2026"}})
                      .Bloque("TRAMOS_HORARIOS", {{"T1", "1ª hora", "480", "535", "ORD"},
                                                  {"T9", "Otra", "480", "535", "OTRO"},
                                                  {"T2", "2ª hora", "", "60", "ORD"},
                                                  {"T3", "3ª hora", "600", "570", "ORD"}}));
    // With only one frame that has a code, no dialog is shown. T9 belongs to frame OTRO, which is
    // not declared, so it is dropped.
    EXPECT_EQ(static_cast<int>(usuario.dialogosMarcos.size()), 0);
    const auto t = Tabla("DIASHORAST");
    // 7 days times the 3 ORD slots gives 21 rows.
    ASSERT_EQ(t.size(), 21u);
    std::vector<std::string> diho, esperado;
    for (int d = 1; d <= 7; ++d)
        for (int h = 1; h <= 3; ++h) esperado.push_back(std::to_string(d) + std::to_string(h));
    EXPECT_EQ(Columna(t, "DIHO"), esperado);
    // Rows run day by day, then slot by slot, so index 4 = (2-1)*3 + (2-1) is day 2, slot 2.
    EXPECT_EQ(t[4].at("DIA"), "2");
    EXPECT_EQ(t[4].at("HORA"), "2");
    struct Caso { std::size_t fila; const char *codigo, *etiqueta, *desde, *hasta, *minutos; };
    // Starts and ends are minutes from midnight: 480 becomes 08:00. T2's empty start counts as 0,
    // giving 00:00. T3 ends before it starts, so its length is 570-600 = -30.
    for (const Caso& c : {Caso{0, "T1", "1ª hora", "08:00", "08:55", "55"}, Caso{1, "T2", "2ª hora", "00:00", "01:00", "60"},
                          Caso{2, "T3", "3ª hora", "10:00", "09:30", "-30"}}) {
        EXPECT_EQ(t[c.fila].at("CODDIHO"), c.codigo);
        EXPECT_EQ(t[c.fila].at("TEXTOHOR"), c.etiqueta);
        EXPECT_EQ(t[c.fila].at("HORADESDE"), c.desde);
        EXPECT_EQ(t[c.fila].at("HORAHASTA"), c.hasta);
        EXPECT_EQ(t[c.fila].at("MINUTOS"), c.minutos);
    }
    for (const auto& f : t) {
        EXPECT_EQ(f.at("MARCO"), "0");
        EXPECT_EQ(f.at("MARCOXML"), "ORD");
        EXPECT_EQ(f.at("TEXTODIA"), "");
    }
    const auto p = Tabla("PERIODOS");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0], (Fila{{"CJORNADA", "ORD"}, {"JORNADA", "Jornada ordinaria"}, {"FECINI", "15/09/2025"},
                          {"FECFIN", "19/06/2026"}}));
    // Nothing is written to DIASHORAST2 in this case.
    EXPECT_TRUE(Tabla("DIASHORAST2").empty());
}

// Any whole number in range gives what the formulas give, cut to the field's
// width like any text; times past 24:00 are no stop, and a frame starting
// after 24:00 ranks second.
TEST_F(Tramos, HorasExtremasConAritmeticaExacta) {
    struct Caso { const char *inicio, *fin, *desde, *hasta, *minutos, *marco; };
    const Caso casos[] = {
        {"-2147483648", "535", "-3579139", "08:55", "21474841", "0"},
        {"2147483647", "-2147483648", "35791394", "-3579139", "-4294967", "1"},
        {"1500", "1560", "25:00", "26:00", "60", "1"},
        {"7380", "7400", "123:00", "123:20", "20", "1"},
        {"-100", "0", "-2:20", "00:00", "100", "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.inicio);
        ConvertirBien(Documento()
                          .Bloque("JORNADAS_ESCOLARES", {{"ORD", "Ordinaria", "1/9", "30/6"}})
                          .Bloque("TRAMOS_HORARIOS", {{"T1", "1ª", c.inicio, c.fin, "ORD"}}));
        const auto t = Tabla("DIASHORAST");
        ASSERT_EQ(t.size(), 7u);
        EXPECT_EQ(t[0].at("HORADESDE"), c.desde);
        EXPECT_EQ(t[0].at("HORAHASTA"), c.hasta);
        EXPECT_EQ(t[0].at("MINUTOS"), c.minutos);
        EXPECT_EQ(t[0].at("MARCO"), c.marco);
    }
}

TEST_F(Tramos, DosMarcosElegidosSeOrdenanPorSuInicio) {
    // The first answer is invalid and the second picks A and B. C is never chosen, so its slot and
    // its period do not appear.
    usuario.respuestasMarcos = {Eleccion("", false), Eleccion("A         B         ")};
    ConvertirBien(Documento()
                      .Bloque("JORNADAS_ESCOLARES", {{"A", "Tarde", "1/9", "30/6"},
                                                     {"B", "Mañana", "1/9", "30/6"},
                                                     {"C", "Verano", "1/7", "31/7"}})
                      .Bloque("TRAMOS_HORARIOS", {{"1", "A1", "900", "960", "A"},
                                                  {"2", "B1", "480", "540", "B"},
                                                  {"3", "C1", "400", "460", "C"},
                                                  {"4", "A2", "960", "1020", "A"}}));
    ASSERT_EQ(static_cast<int>(usuario.dialogosMarcos.size()), 2);  // asked again after the invalid choice
    // The dialog is shown the frames and slots of the run's document.
    for (const auto& mostrado : usuario.dialogosMarcos) {
        EXPECT_EQ(to_tables::CodigosParaLista(mostrado), (std::vector<std::string>{"A", "B", "C"}));
        EXPECT_EQ(to_tables::Detalle(mostrado, "A").etiquetas, (std::vector<std::string>{"A1", "A2"}));
    }
    const auto t = Tabla("DIASHORAST");
    // A has two slots and B has one, so each day has 3 rows: A's slot 1, B's slot 1 and A's slot
    // 2. Seven days give 21 rows.
    ASSERT_EQ(t.size(), 21u);
    EXPECT_EQ(Columna(t, "DIHO")[0], "11");
    EXPECT_EQ(Columna(t, "DIHO")[1], "11");
    EXPECT_EQ(Columna(t, "DIHO")[2], "12");
    EXPECT_EQ(t[0].at("MARCOXML"), "A");
    EXPECT_EQ(t[0].at("MARCO"), "1");  // B starts earlier
    EXPECT_EQ(t[1].at("MARCOXML"), "B");
    EXPECT_EQ(t[1].at("MARCO"), "0");
    // The last row is A's second slot on day 7, which keeps A's rank of 1.
    EXPECT_EQ(t[20].at("MARCO"), "1");
    // PERIODOS lists only the chosen frames.
    EXPECT_EQ(Columna(Tabla("PERIODOS"), "CJORNADA"), (std::vector<std::string>{"A", "B"}));
}

TEST_F(Tramos, InicioIgualDaRango0AlPrimerCodigo) {
    // Both frames start at 480. A gets rank 0 and B gets rank 1, but B's row comes first because
    // B's slot is listed first in the document.
    usuario.respuestasMarcos = {Eleccion("A         B         ")};
    ConvertirBien(Documento()
                      .Bloque("JORNADAS_ESCOLARES", {{"A"}, {"B"}})
                      .Bloque("TRAMOS_HORARIOS", {{"1", "B1", "480", "540", "B"}, {"2", "A1", "480", "540", "A"}}));
    const auto t = Tabla("DIASHORAST");
    EXPECT_EQ(t[0].at("MARCOXML"), "B");
    EXPECT_EQ(t[0].at("MARCO"), "1");
    EXPECT_EQ(t[1].at("MARCO"), "0");
}

TEST_F(Tramos, CodigoDeMarcoLargo) {
    ConvertirBien(Documento()
                      .Bloque("JORNADAS_ESCOLARES", {{"PLANTILLA_LARGA", "Larga", "1/9", "30/6"}})
                      .Bloque("TRAMOS_HORARIOS", {{"1", "1ª", "480", "540", "PLANTILLA_LARGA"}}));
    const auto t = Tabla("DIASHORAST");
    ASSERT_EQ(t.size(), 7u);
    // MARCOXML keeps only the first ten characters of the frame code.
    EXPECT_EQ(t[0].at("MARCOXML"), "PLANTILLA_");
    EXPECT_TRUE(Tabla("PERIODOS").empty());  // the whole code is compared there
}

TEST_F(Tramos, CodigosVaciosNuncaSeEligen) {
    // The frame with an empty code and the two slots without a frame code (one empty, one with no
    // fifth field) are never offered, counted or written.
    usuario.respuestasMarcos = {Eleccion("ORD       ")};
    ConvertirBien(Documento()
                      .Bloque("JORNADAS_ESCOLARES", {{"ORD", "Ordinaria"}, {"", "Sin código"}})
                      .Bloque("TRAMOS_HORARIOS", {{"1", "Sin marco", "400", "460", ""},
                                                  {"2", "Sin marco", "400", "460"},
                                                  {"3", "1ª", "480", "540", "ORD"}}));
    const auto t = Tabla("DIASHORAST");
    ASSERT_EQ(t.size(), 7u);
    // Only slot 3 survives, so it becomes hour 1 on each of the 7 days.
    EXPECT_EQ(t[0].at("CODDIHO"), "3");
    EXPECT_EQ(t[0].at("DIHO"), "11");
    EXPECT_EQ(t[0].at("MARCO"), "0");
    EXPECT_EQ(Columna(Tabla("PERIODOS"), "CJORNADA"), (std::vector<std::string>{"ORD"}));
}

TEST_F(Tramos, SinMarcosTablasVacias) {
    // With no JORNADAS_ESCOLARES block, there are no frames, so every slot is dropped and all
    // three tables stay empty.
    ConvertirBien(Documento().Bloque("TRAMOS_HORARIOS", {{"1", "1ª", "480", "540", "ORD"}, {"2", "x", "1", "2", ""}}));
    EXPECT_TRUE(Tabla("DIASHORAST").empty());
    EXPECT_TRUE(Tabla("PERIODOS").empty());
    EXPECT_TRUE(Tabla("DIASHORAST2").empty());
}

TEST_F(Tramos, DialogoSinOpcionesDetieneLaEjecucion) {
    // This answer is not valid, has no codes and sets the third field. It stops the run with the
    // "no eligible frames" message.
    usuario.respuestasMarcos = {core::EleccionMarcos{false, {}, true}};
    EXPECT_EQ(Convertir(Documento().Bloque("JORNADAS_ESCOLARES", {{"A"}, {"B"}})), core::FinEjecucion::Detenido);
    EXPECT_EQ(usuario.mensajes, (std::vector<std::string>{core::mensajes::kSinMarcosElegibles}));
    // A stopped run leaves the work area empty.
    EXPECT_TRUE(Contenido(trabajo).empty());
}

TEST_F(Tramos, HoraNoEnteraDetieneLaEjecucion) {
    // Each pair holds the start value and the text the error message quotes, which is the value
    // padded with leading zeros to four characters. That is why "-30" is rejected as "0-30", while
    // the four-character "-100" in the earlier test is accepted.
    for (const auto& [inicio, texto] : std::vector<std::pair<std::string, std::string>>{
             {"8:30", "8:30"}, {"830", "0830"}, {"8h", "08h"}, {"-30", "0-30"}}) {
        usuario.errores.clear();
        const auto fin = Convertir(Documento()
                                       .Bloque("JORNADAS_ESCOLARES", {{"ORD"}})
                                       .Bloque("TRAMOS_HORARIOS", {{"1", "1ª", inicio, "540", "ORD"}}));
        if (inicio == "830") {  // "0830": a valid number
            EXPECT_EQ(fin, core::FinEjecucion::Finalizado);
            // 830 minutes is 13 h 50 min.
            EXPECT_EQ(Tabla("DIASHORAST")[0].at("HORADESDE"), "13:50");
            continue;
        }
        EXPECT_EQ(fin, core::FinEjecucion::Error) << inicio;
        // A bad hour gives exactly one error. The message names step 7 of 7 and converts from ANSI
        // before it is compared.
        ASSERT_EQ(usuario.errores.size(), 1u);
        EXPECT_EQ(core::AnsiAUtf8(usuario.errores[0]),
                  "'" + texto + "' no es un valor entero válido\n"
                  "Error en el paso 7 de 7 (los tramos horarios y los marcos, TransformarTramos).");
    }
}

}  // namespace
}  // namespace prueba
