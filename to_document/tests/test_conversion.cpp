// The tables-to-document run: the records and their lookups, the frame of the
// output document, and how the run stops.
#include "to_document/conversion.h"

#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "apoyo.h"
#include "core/errores.h"
#include "core/mensajes.h"
#include "tables/archivos.h"
#include "tables/esquemas.h"

namespace fs = std::filesystem;
using core::FinEjecucion;
using prueba::Escenario;
using prueba::Fila;
using prueba::UsuarioPrueba;

namespace {

const std::string kFechas = "01/09/2026|30/06/2027";

// Teachers, assignments, groups, subjects, slots and periods for the lookups.
void TablasDeReferencia(const Escenario& e) {
    e.Filas("PROFT", {{{"ABREV", "PR1"}, {"X_EMPLEADO", "E1"}, {"F_TOMAPOS", "01/09/2020"}},
                      {{"ABREV", "PR3"}, {"X_EMPLEADO", "E3"}},
                      {{"ABREV", "O'NEIL"}, {"X_EMPLEADO", "E2"}, {"F_TOMAPOS", "15/10/2021"}}});
    e.Filas("ASIGT", {{{"CASIG", "MAT"}, {"CGRUP", "1A"}, {"CLAVE", "M100"}, {"CLAVECURSO", "C10"}},
                      {{"CASIG", "MAT"}, {"CGRUP", "1A"}, {"CLAVE", "M999"}, {"CLAVECURSO", "C99"}},
                      {{"CASIG", "LEN"}, {"CGRUP", "1A"}, {"CLAVE", "L100"}},
                      {{"CASIG", "FIS"}, {"CGRUP", "1A"}, {"CLAVECURSO", "C77"}}});
    e.Filas("GRUPOST", {{{"ABREV", "1A"}, {"CLAVE", "G1"}, {"CLAVECURSO", "C10G"}},
                        {{"ABREV", "1A"}, {"CLAVE", "G1bis"}, {"CLAVECURSO", "C10bis"}}});
    e.Filas("ASIGNOMT", {{{"COD", "MAT"}, {"CODTAREA", "T5"}},
                         {{"COD", "MAT"}, {"CODTAREA", "T6"}},
                         {{"COD", "ING"}}});
    e.Filas("ASIGNOMT2", {{{"COD", "HIS"}, {"OFERTAMATRI", "C10"}, {"MATERIA", "WRONG"}},
                          {{"COD", "HIS"}, {"OFERTAMATRI", "C10G"}, {"MATERIA", "H200"}},
                          {{"COD", "FIS"}, {"OFERTAMATRI", "C77"}, {"MATERIA", "F300"}},
                          {{"COD", "MAT"}, {"OFERTAMATRI", "C10"}, {"MATERIA", "NOUSAR"}}});
    e.Filas("DIASHORAST",
            {{{"DIHO", "11"}, {"MARCO", "0"}, {"DIA", "1"}, {"CODDIHO", "S1"}, {"HORADESDE", "08:30"}, {"HORAHASTA", "09:25"}},
             {{"DIHO", "11"}, {"MARCO", "1"}, {"DIA", "1"}, {"CODDIHO", "S1B"}, {"HORADESDE", "14:05"}, {"HORAHASTA", "15:00"}},
             {{"DIHO", "34"}, {"MARCO", "0"}, {"DIA", "3"}, {"CODDIHO", "S34"}, {"HORADESDE", "8:30"}, {"HORAHASTA", "930"}},
             {{"DIHO", "34"}, {"MARCO", "0"}, {"DIA", "3"}, {"CODDIHO", "DUP"}, {"HORADESDE", "10:00"}, {"HORAHASTA", "11:00"}}});
    e.Filas("PERIODOS", {{{"CJORNADA", "J1"}, {"FECINI", "01/09/2026"}, {"FECFIN", "30/06/2027"}},
                         {{"CJORNADA", "J2"}, {"FECINI", "otra"}, {"FECFIN", "otra"}}});
}

// Flags the first row of a table deleted, as dBase does: '*' in its first byte.
void BorrarPrimeraFila(const Escenario& e, const std::string& tabla) {
    const fs::path dbf = *tablas::BuscarArchivo(e.Trabajo(), tabla + ".DBF");
    std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char cab[12];
    f.read(reinterpret_cast<char*>(cab), sizeof cab);
    f.seekp(cab[8] | (cab[9] << 8));
    f.put('*');
}

Fila Leccion(const char* prof, const char* dia, const char* hora, const char* marco, const char* asig,
             const char* grupo, const char* tarea = "", const char* aula = "") {
    return {{"PROF", prof}, {"DIA", dia}, {"HORA", hora}, {"MARCO", marco},
            {"ASIG", asig}, {"CODGRUPO", grupo}, {"TAREA", tarea}, {"AULA", aula}};
}

}  // namespace

TEST(EscribirHorariosRegulares, BuscaCadaClaveEnSuOrdenDePrecedencia) {
    Escenario e;
    TablasDeReferencia(e);
    e.Filas("SOLUC", {
        // assignment's course key over the group's; task from the subject; room kept
        Leccion("PR1", "1", "1", "0", "MAT", "1A", "", "A12"),
        Leccion("PR1", "0", "3", "0", "MAT", "1A"),               // not placed: neither counted nor written
        Leccion("O'NEIL", "1", "1", "0", "MAT", "1A"),
        // frame by its first character; blank course key of the assignment: the group's;
        // subject key from the assignment, no offer lookup; task written untrimmed
        Leccion("PR1", "1", "1", "1X", "LEN", "1A", "  7", "   "),
        Leccion("PR3", "0", "1", "0", "MAT", "1A"),
        // no assignment: course from the group, subject from the offer of that course;
        // first slot of several; times without leading zero or colon
        Leccion("PR1", "3", "4", "0", "HIS", "1A"),
        // no frame character: no slot; nothing of the previous slot leaks
        Leccion("PR1", "1", "1", "", "MAT", "1A"),
        // nothing matches; the subject's task is blank: "1"
        Leccion("PR1", "2", "1", "0", "ING", "2B"),
        // assignment with a course key but no subject key: offer lookup with that key
        Leccion("PR1", "1", "1", "1", "FIS", "1A"),
        Leccion("O'NEILX", "1", "1", "0", "MAT", "1A"),
        Leccion("o'neil", "1", "1", "0", "MAT", "1A"),
        Leccion("ZZZ", "1", "1", "0", "MAT", "1A"),
    });
    UsuarioPrueba ui;
    ASSERT_EQ(e.Ejecutar(ui), FinEjecucion::Finalizado) << (ui.errores.empty() ? "" : ui.errores[0]);
    EXPECT_EQ(prueba::Registros(e.Salida()),
              "HORARIO_REGULAR_PROFESOR_1 6: E1 01/09/2020\n"
              "  ACTIVIDAD_1: 1|S1|A12|G1|C10|M100|" + kFechas + "|510|565|T5\n"
              "  ACTIVIDAD_2: 1|S1B||G1|C10G|L100|" + kFechas + "|845|900|  7\n"
              "  ACTIVIDAD_3: 3|S34||G1|C10G|H200|" + kFechas + "|510|570|1\n"
              "  ACTIVIDAD_4: |||G1|C10|M100|" + kFechas + "|0|0|T5\n"
              "  ACTIVIDAD_5: ||||||" + kFechas + "|0|0|1\n"
              "  ACTIVIDAD_6: 1|S1B||G1|C77|F300|" + kFechas + "|845|900|1\n"
              "HORARIO_REGULAR_PROFESOR_2 0: E3 \n"
              "HORARIO_REGULAR_PROFESOR_3 1: E2 15/10/2021\n"
              "  ACTIVIDAD_1: 1|S1||G1|C10|M100|" + kFechas + "|510|565|T5\n");
    EXPECT_EQ(ui.mensajes, std::vector<std::string>{core::mensajes::kProcesoFinalizado});
}

// Key fields of a lookup table that are numeric compare by value, as the
// table's index compares them: "012" in SOLUC finds the subject stored as 12,
// and group "07" the group 7; a character key field compares its text
// ("07" is not CGRUP "7"). The first row of a key wins.
TEST(EscribirHorariosRegulares, ClavesNumericasSeComparanPorValor) {
    Escenario e;
    tablas::Esquema asigt = tablas::esquemas::ASIGT(), grupos = tablas::esquemas::GRUPOST();
    for (tablas::Campo& c : asigt.campos)
        if (c.nombre == "CASIG") c = {"CASIG", 'N', 5, 0};
    for (tablas::Campo& c : grupos.campos)
        if (c.nombre == "ABREV") c = {"ABREV", 'N', 4, 0};
    e.Crear(asigt);
    e.Crear(grupos);
    e.Filas("PROFT", {{{"ABREV", "PR1"}, {"X_EMPLEADO", "E1"}}});
    e.Filas("ASIGT", {{{"CASIG", "12"}, {"CGRUP", "7"}, {"CLAVE", "M12"}, {"CLAVECURSO", "C12"}},
                      {{"CASIG", "12"}, {"CGRUP", "7"}, {"CLAVE", "OTRA"}}});
    e.Filas("GRUPOST", {{{"ABREV", "7"}, {"CLAVE", "G7"}, {"CLAVECURSO", "C7"}}});
    e.Filas("SOLUC", {Leccion("PR1", "1", "1", "0", "012", "7"), Leccion("PR1", "1", "2", "0", "12", "07")});
    UsuarioPrueba ui;
    ASSERT_EQ(e.Ejecutar(ui), FinEjecucion::Finalizado) << (ui.errores.empty() ? "" : ui.errores[0]);
    EXPECT_EQ(prueba::Registros(e.Salida()),
              "HORARIO_REGULAR_PROFESOR_1 2: E1 \n"
              "  ACTIVIDAD_1: |||G7|C12|M12|||0|0|1\n"
              "  ACTIVIDAD_2: |||G7|C7||||0|0|1\n");
}

// A character key compares its whole text without trailing blanks, whatever
// the widths of the fields: a SOLUC text longer than the lookup field finds
// no row (not the row of its first characters), leading blanks count, and
// trailing ones do not.
TEST(EscribirHorariosRegulares, ClavesDeTextoSeComparanEnteras) {
    Escenario e;
    tablas::Esquema grupos = tablas::esquemas::GRUPOST();
    for (tablas::Campo& c : grupos.campos)
        if (c.nombre == "ABREV") c = {"ABREV", 'C', 3, 0};
    e.Crear(grupos);
    e.Filas("PROFT", {{{"ABREV", "PR1"}, {"X_EMPLEADO", "E1"}}});
    e.Filas("GRUPOST", {{{"ABREV", "1AB"}, {"CLAVE", "G1"}}, {{"ABREV", " 2"}, {"CLAVE", "G2"}},
                        {{"ABREV", "1AB"}, {"CLAVE", "OTRA"}}});
    e.Filas("SOLUC", {Leccion("PR1", "1", "1", "0", "MAT", "1AB  "), Leccion("PR1", "1", "2", "0", "MAT", "1ABC"),
                      Leccion("PR1", "1", "3", "0", "MAT", "2"), Leccion("PR1", "1", "4", "0", "MAT", " 2")});
    UsuarioPrueba ui;
    ASSERT_EQ(e.Ejecutar(ui), FinEjecucion::Finalizado) << (ui.errores.empty() ? "" : ui.errores[0]);
    EXPECT_EQ(prueba::Registros(e.Salida()),
              "HORARIO_REGULAR_PROFESOR_1 4: E1 \n"
              "  ACTIVIDAD_1: |||G1|||||0|0|1\n"
              "  ACTIVIDAD_2: ||||||||0|0|1\n"
              "  ACTIVIDAD_3: ||||||||0|0|1\n"
              "  ACTIVIDAD_4: |||G2|||||0|0|1\n");
}

// A deleted row of a lookup table is not there: the first live row with the
// key gives its values.
TEST(EscribirHorariosRegulares, LasFilasBorradasNoSeBuscan) {
    Escenario e;
    e.Filas("PROFT", {{{"ABREV", "PR1"}, {"X_EMPLEADO", "E1"}}});
    e.Filas("PERIODOS", {{{"FECINI", "01/09/2026"}, {"FECFIN", "30/06/2027"}}});
    e.Filas("ASIGT", {{{"CASIG", "MAT"}, {"CGRUP", "1A"}, {"CLAVE", "BORRADA"}, {"CLAVECURSO", "BORRADO"}},
                      {{"CASIG", "MAT"}, {"CGRUP", "1A"}, {"CLAVE", "M100"}, {"CLAVECURSO", "C10"}}});
    e.Filas("GRUPOST", {{{"ABREV", "1A"}, {"CLAVE", "BORRADO"}, {"CLAVECURSO", "BORRADO"}},
                        {{"ABREV", "1A"}, {"CLAVE", "G1"}, {"CLAVECURSO", "C10G"}}});
    e.Filas("ASIGNOMT", {{{"COD", "MAT"}, {"CODTAREA", "BORRADA"}}, {{"COD", "MAT"}, {"CODTAREA", "T5"}}});
    e.Filas("ASIGNOMT2", {{{"COD", "HIS"}, {"OFERTAMATRI", "C10G"}, {"MATERIA", "BORRADA"}},
                          {{"COD", "HIS"}, {"OFERTAMATRI", "C10G"}, {"MATERIA", "H200"}}});
    e.Filas("DIASHORAST",
            {{{"DIHO", "11"}, {"MARCO", "0"}, {"DIA", "9"}, {"CODDIHO", "BORRADO"}, {"HORADESDE", "x"}},
             {{"DIHO", "11"}, {"MARCO", "0"}, {"DIA", "1"}, {"CODDIHO", "S1"}, {"HORADESDE", "08:30"}, {"HORAHASTA", "09:25"}}});
    for (const char* tabla : {"ASIGT", "GRUPOST", "ASIGNOMT", "ASIGNOMT2", "DIASHORAST"}) BorrarPrimeraFila(e, tabla);
    e.Filas("SOLUC", {Leccion("PR1", "1", "1", "0", "MAT", "1A"), Leccion("PR1", "1", "1", "0", "HIS", "1A")});
    UsuarioPrueba ui;
    ASSERT_EQ(e.Ejecutar(ui), FinEjecucion::Finalizado) << (ui.errores.empty() ? "" : ui.errores[0]);
    EXPECT_EQ(prueba::Registros(e.Salida()),
              "HORARIO_REGULAR_PROFESOR_1 2: E1 \n"
              "  ACTIVIDAD_1: 1|S1||G1|C10|M100|" + kFechas + "|510|565|T5\n"
              "  ACTIVIDAD_2: 1|S1||G1|C10G|H200|" + kFechas + "|510|565|1\n");
}

// The run's report on the same tables: counts, and one warning per lesson not
// placed, per lookup that found nothing (with the SOLUC row) and per teacher
// without lessons.
TEST(EscribirHorariosRegulares, InformeNombraCadaSesionSinColocarYCadaBusquedaSinResultado) {
    Escenario e;
    TablasDeReferencia(e);
    e.Filas("SOLUC", {
        Leccion("PR1", "1", "1", "0", "MAT", "1A", "", "A12"),   // 1: everything found
        Leccion("PR1", "0", "3", "0", "MAT", "1A"),              // 2: not placed
        Leccion("O'NEIL", "1", "1", "0", "MAT", "1A"),           // 3
        Leccion("PR1", "1", "1", "1X", "LEN", "1A", "  7"),      // 4: no task lookup (TAREA given)
        Leccion("PR3", "0", "1", "0", "MAT", "1A"),              // 5: not placed; PR3 has no lessons
        Leccion("PR1", "3", "4", "0", "HIS", "1A"),              // 6: no assignment, no task; offer found
        Leccion("PR1", "1", "1", "", "MAT", "1A"),               // 7: no slot
        Leccion("PR1", "2", "1", "0", "ING", "2B"),              // 8: no assignment, slot, group, offer
        Leccion("PR1", "1", "1", "1", "FIS", "1A"),              // 9: no task
    });
    to_document::OpcionesTablasADocumento op;
    op.carpetaTrabajo = e.Trabajo();
    op.reloj = &e.reloj;
    const core::Resultado r = to_document::ConvertirTablasADocumento(e.Entrada(), op);
    ASSERT_EQ(r.fin, FinEjecucion::Finalizado) << r.mensaje;
    const core::Informe& i = r.informe;
    EXPECT_EQ(i.ObtenerSentido(), core::Sentido::ADocumento);
    EXPECT_EQ(i.Valor("profesores"), 3);
    EXPECT_EQ(i.Valor("lecciones"), 7);
    EXPECT_EQ(i.Valor("sin_colocar"), 2);
    EXPECT_EQ(i.Valor("profesores_sin_lecciones"), 1);
    std::multiset<std::string> avisos;
    for (const core::Aviso& a : i.Avisos())
        avisos.insert(std::string(core::ClaveTipo(a.tipo)) + " " + a.bloque + " " + std::to_string(a.numero) + " " +
                      a.valor);
    const std::multiset<std::string> esperados = {
        "leccion_sin_colocar SOLUC 2 PR1, MAT, 1A",
        "leccion_sin_colocar SOLUC 5 PR3, MAT, 1A",
        "sin_asignacion SOLUC 6 HIS, 1A",
        "sin_actividad SOLUC 6 HIS",
        "sin_tramo SOLUC 7 11, ",
        "sin_asignacion SOLUC 8 ING, 2B",
        "sin_tramo SOLUC 8 21, 0",
        "sin_grupo SOLUC 8 2B",
        "sin_oferta SOLUC 8 ING",
        "sin_actividad SOLUC 9 FIS",
        "profesor_sin_lecciones PROFT 2 PR3",
    };
    EXPECT_EQ(avisos, esperados);
    EXPECT_EQ(i.TotalAvisos(), static_cast<std::int64_t>(esperados.size()));
}

// A SOLUC that cannot be the timetable meant is said so, with its counts:
// rows past the header's count (never read), rows of no teacher, no lesson
// placed. The run still writes what it found.
TEST(EscribirHorariosRegulares, SolucDudosaSeAvisaConSusCuentas) {
    struct Caso {
        const char* nombre;
        std::vector<Fila> filas;
        int cabecera;               // the header's count written over the real one; -1 leaves it
        std::int64_t lecciones;
        std::vector<std::string> avisos;   // valor | accion of each SOLUC warning
    };
    const std::vector<Caso> casos = {
        {"sana", {Leccion("PR1", "1", "1", "0", "MAT", "1A"), Leccion("PR3", "1", "1", "0", "MAT", "1A")}, -1, 2, {}},
        {"una de menos", {Leccion("PR1", "1", "1", "0", "MAT", "1A"), Leccion("PR3", "1", "1", "0", "MAT", "1A")}, 1, 1,
         {"2 | la cabecera cuenta 1 fila y el archivo guarda 2 filas: solo se leen las 1 de la cabecera"}},
        {"cabecera a cero", {Leccion("PR1", "1", "1", "0", "MAT", "1A"), Leccion("PR3", "1", "1", "0", "MAT", "1A")}, 0, 0,
         {"2 | la cabecera cuenta 0 filas y el archivo guarda 2 filas: solo se leen las 0 de la cabecera",
          "0 | no tiene ninguna sesi\xF3n colocada (0 filas): el documento se escribe sin sesiones"}},
        {"ninguna de un profesor", {Leccion("XX", "1", "1", "0", "MAT", "1A"), Leccion("YY", "1", "1", "0", "MAT", "1A")}, -1, 0,
         {"2 | ninguna de las 2 filas es de un profesor de PROFT (campo PROF): no se escribe ninguna sesi\xF3n"}},
        {"sin colocar", {Leccion("PR1", "0", "1", "0", "MAT", "1A")}, -1, 0,
         {"1 | no tiene ninguna sesi\xF3n colocada (1 fila): el documento se escribe sin sesiones"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Escenario e;
        TablasDeReferencia(e);
        e.Filas("SOLUC", c.filas);
        if (c.cabecera >= 0) {
            std::fstream f(e.Trabajo() / "SOLUC.DBF", std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(4);
            const char cuenta[4] = {static_cast<char>(c.cabecera), 0, 0, 0};
            f.write(cuenta, 4);
        }
        to_document::OpcionesTablasADocumento op;
        op.carpetaTrabajo = e.Trabajo();
        op.reloj = &e.reloj;
        const core::Resultado r = to_document::ConvertirTablasADocumento(e.Entrada(), op);
        ASSERT_EQ(r.fin, FinEjecucion::Finalizado) << r.mensaje;
        EXPECT_EQ(r.informe.Valor("lecciones"), c.lecciones);
        std::vector<std::string> avisos;
        for (const core::Aviso& a : r.informe.Avisos())
            if (a.tipo == core::TipoAviso::SolucIncoherente) {
                EXPECT_EQ(core::LugarAviso(a), "SOLUC");
                avisos.push_back(a.valor + " | " + a.accion);
            }
        EXPECT_EQ(avisos, c.avisos);
    }
}

TEST(EscribirHorariosRegulares, SolucYProftVacias) {
    Escenario e;
    TablasDeReferencia(e);
    UsuarioPrueba ui;
    ASSERT_EQ(e.Ejecutar(ui), FinEjecucion::Finalizado);
    EXPECT_EQ(prueba::Registros(e.Salida()),
              "HORARIO_REGULAR_PROFESOR_1 0: E1 01/09/2020\n"
              "HORARIO_REGULAR_PROFESOR_2 0: E3 \n"
              "HORARIO_REGULAR_PROFESOR_3 0: E2 15/10/2021\n");

    Escenario vacio;   // every table empty, PERIODOS too: two empty dates
    UsuarioPrueba ui2;
    vacio.Filas("SOLUC", {Leccion("PR1", "1", "1", "0", "MAT", "1A")});
    ASSERT_EQ(vacio.Ejecutar(ui2), FinEjecucion::Finalizado);
    EXPECT_EQ(prueba::Registros(vacio.Salida()), "");
    EXPECT_NE(prueba::LeerArchivo(vacio.Salida()).find("<grupo_datos seq=\"HORARIOS_REGULARES\" registros=\"0\" />"),
              std::string::npos);
}

// The whole output of a small run, byte for byte: the prolog of the chosen
// document, nothing of its old root, the frame, and one record.
TEST(ConvertirTablasADocumento, EscribeElMarcoJuntoAlDocumentoElegido) {
    Escenario e;
    e.Documento("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                "<!-- exportado por el servicio -->\n"
                "<?hoja tipo=\"x\"?>\n"
                "<SERVICIO modulo=\"VIEJO\"><BLOQUE_DATOS>\n"
                "  <grupo_datos seq=\"ANNO\"><dato>20</dato><dato>26/27</dato></grupo_datos>\n"
                "  <grupo_datos seq=\"MATERIAS\"><grupo_datos><dato>RESTO_VIEJO</dato></grupo_datos></grupo_datos>\n"
                "</BLOQUE_DATOS></SERVICIO>\n"
                "<!-- final -->\n");
    e.Filas("PROFT", {{{"ABREV", "MG"}, {"X_EMPLEADO", "E\xD1" "1"}, {"F_TOMAPOS", "01/09/2020"}}});
    e.Filas("PERIODOS", {{{"FECINI", "01/09/2026"}, {"FECFIN", "30/06/2027"}}});
    e.Filas("DIASHORAST", {{{"DIHO", "25"}, {"MARCO", "0"}, {"DIA", "2"}, {"CODDIHO", "T&5"}, {"HORADESDE", "12:00"}, {"HORAHASTA", "12:55"}}});
    e.Filas("SOLUC", {Leccion("MG", "2", "5", "0", "M\x80S", "1A", "", "A<1>")});
    UsuarioPrueba ui;
    ASSERT_EQ(e.Ejecutar(ui), FinEjecucion::Finalizado) << (ui.errores.empty() ? "" : ui.errores[0]);
    EXPECT_EQ(prueba::LeerArchivo(e.Salida()),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
              "<!-- exportado por el servicio -->\n"
              "<?hoja tipo=\"x\"?>\n"
              "<!-- final -->\n"
              "<SERVICIO modulo=\"HORARIOS\" tipo=\"I\" autor=\"HORARIOS\" fecha=\"11/12/2026 9:05:03\">\n"
              "\t<BLOQUE_DATOS>\n"
              "\t\t<grupo_datos seq=\"ANNO_ACADEMICO\">\n"
              "\t\t\t<dato nombre_dato=\"C_ANNO\">2026</dato>\n"
              "\t\t</grupo_datos>\n"
              "\t\t<grupo_datos seq=\"HORARIOS_REGULARES\" registros=\"1\">\n"
              "\t\t\t<grupo_datos seq=\"HORARIO_REGULAR_PROFESOR_1\" registros=\"1\">\n"
              "\t\t\t\t<dato nombre_dato=\"X_EMPLEADO\">E\xD1" "1</dato>\n"
              "\t\t\t\t<dato nombre_dato=\"F_TOMAPOS\">01/09/2020</dato>\n"
              "\t\t\t\t<grupo_datos seq=\"ACTIVIDAD_1\">\n"
              "\t\t\t\t\t<dato nombre_dato=\"N_DIASEMANA\">2</dato>\n"
              "\t\t\t\t\t<dato nombre_dato=\"X_TRAMO\">T&amp;5</dato>\n"
              "\t\t\t\t\t<dato nombre_dato=\"X_DEPENDENCIA\">A&lt;1&gt;</dato>\n"
              "\t\t\t\t\t<dato nombre_dato=\"X_UNIDAD\" />\n"
              "\t\t\t\t\t<dato nombre_dato=\"X_OFERTAMATRIG\" />\n"
              "\t\t\t\t\t<dato nombre_dato=\"X_MATERIAOMG\" />\n"
              "\t\t\t\t\t<dato nombre_dato=\"F_INICIO\">01/09/2026</dato>\n"
              "\t\t\t\t\t<dato nombre_dato=\"F_FIN\">30/06/2027</dato>\n"
              "\t\t\t\t\t<dato nombre_dato=\"N_HORINI\">720</dato>\n"
              "\t\t\t\t\t<dato nombre_dato=\"N_HORFIN\">775</dato>\n"
              "\t\t\t\t\t<dato nombre_dato=\"X_ACTIVIDAD\">1</dato>\n"
              "\t\t\t\t</grupo_datos>\n"
              "\t\t\t</grupo_datos>\n"
              "\t\t</grupo_datos>\n"
              "\t</BLOQUE_DATOS>\n"
              "</SERVICIO>\n");
    // Only the output was added, beside the document; the working folder is unchanged.
    int archivos = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(e.Documentos())) ++archivos;
    EXPECT_EQ(archivos, 2);
}

// UTF-16 (little-endian, with its mark) as UTF-8.
std::string Utf16LEAUtf8(const std::string& b) {
    std::string r;
    for (std::size_t i = b.rfind("\xFF\xFE", 0) == 0 ? 2 : 0; i + 1 < b.size(); i += 2) {
        char32_t c = static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < b.size()) {
            const char32_t bajo = static_cast<unsigned char>(b[i + 2]) | (static_cast<unsigned char>(b[i + 3]) << 8);
            c = 0x10000 + ((c - 0xD800) << 10) + (bajo - 0xDC00);
            i += 2;
        }
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else if (c < 0x800) {
            r += static_cast<char>(0xC0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            r += static_cast<char>(0xE0 | (c >> 12));
            r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            r += static_cast<char>(0xF0 | (c >> 18));
            r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return r;
}

// A chosen document in UTF-16 gets the same records, character for
// character, as one in UTF-8: values that need references or other bytes
// in the output as much as plain ones, for teachers and lessons alike.
TEST(ConvertirTablasADocumento, SalidaEnUtf16DiceLoMismoQueEnUtf8) {
    std::string salidas[2];
    for (int utf16 = 0; utf16 < 2; ++utf16) {
        SCOPED_TRACE(utf16);
        Escenario e;
        const std::string documento = std::string("<?xml version=\"1.0\" encoding=\"") + (utf16 ? "UTF-16" : "UTF-8") +
                                      "\"?>\n<SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"ANNO\"><dato>2026</dato>"
                                      "</grupo_datos></BLOQUE_DATOS></SERVICIO>\n";
        if (utf16) {
            std::string b = "\xFF\xFE";
            for (char c : documento) b += std::string{c, '\0'};
            e.Documento(b);
        } else {
            e.Documento(documento);
        }
        TablasDeReferencia(e);
        e.Filas("PROFT", {{{"ABREV", "MG"}, {"X_EMPLEADO", "E\xD1<1"}, {"F_TOMAPOS", "01/09/2020"}}});
        e.Filas("DIASHORAST", {{{"DIHO", "25"}, {"MARCO", "0"}, {"DIA", "2"}, {"CODDIHO", "T&5"}, {"HORADESDE", "12:00"}}});
        e.Filas("SOLUC", {Leccion("MG", "2", "5", "0", "M\x80S", "1A", "", "A<1>"), Leccion("PR1", "3", "4", "0", "MAT", "1A"),
                          Leccion("MG", "3", "4", "0", "MAT", "1A", "T\xE9", "A<1>")});
        UsuarioPrueba ui;
        ASSERT_EQ(e.Ejecutar(ui), FinEjecucion::Finalizado) << (ui.errores.empty() ? "" : ui.errores[0]);
        salidas[utf16] = prueba::LeerArchivo(e.Salida());
    }
    ASSERT_EQ(salidas[1].rfind("\xFF\xFE", 0), 0u);
    std::string leida = Utf16LEAUtf8(salidas[1]);
    const std::size_t declaracion = leida.find("UTF-16");
    ASSERT_NE(declaracion, std::string::npos);
    leida.replace(declaracion, 6, "UTF-8");
    EXPECT_EQ(leida, salidas[0]);
    EXPECT_NE(salidas[0].find("E\xC3\x91&lt;1"), std::string::npos);
    EXPECT_NE(salidas[0].find("ACTIVIDAD_2"), std::string::npos);
}

// Comments and instructions after the old root come before the new one, the
// output being begun while the document is still read or not.
TEST(ConvertirTablasADocumento, NodosTrasLaRaizVanAntesDeLaNueva) {
    const std::pair<std::string, const char*> casos[] = {
        {"</SERVICIO>\n<!-- fin -->\n", "<!-- fin -->\n<SERVICIO "},
        {"</SERVICIO><?pi x?>", "<?pi x?>\n<SERVICIO "},
        {"</SERVICIO>\n<!-- a --><?b?>\n  \n", "<!-- a -->\n<?b?>\n<SERVICIO "},
        {"</SERVICIO \r\n>\r\n\t ", "<SERVICIO "},
        {"</SERVICIO>", "<SERVICIO "},
    };
    for (const auto& [cola, inicio] : casos) {
        SCOPED_TRACE(cola);
        Escenario e;
        e.Filas("PERIODOS", {});
        e.Documento("<?xml version=\"1.0\"?>\n<!-- antes -->\n<SERVICIO><BLOQUE_DATOS><x>2026</x></BLOQUE_DATOS>" + cola);
        UsuarioPrueba ui;
        ASSERT_EQ(e.Ejecutar(ui), FinEjecucion::Finalizado) << (ui.errores.empty() ? "" : ui.errores[0]);
        EXPECT_EQ(prueba::LeerArchivo(e.Salida()).rfind(std::string("<?xml version=\"1.0\"?>\n<!-- antes -->\n") + inicio, 0),
                  0u)
            << prueba::LeerArchivo(e.Salida()).substr(0, 80);
    }
}

TEST(ConvertirTablasADocumento, AnnoAcademicoSonLosCuatroPrimerosCaracteresDelPrimerHijo) {
    const std::pair<const char*, const char*> casos[] = {
        {"<grupo_datos seq=\"ANNO\"><dato>2026-2027</dato></grupo_datos>", "2026"},
        {"<grupo_datos seq=\"ANNO\"><dato> 26</dato></grupo_datos>", " 26"},
        {"<x>2<y>0</y>2</x><z>9</z>", "202"},
        {"<x>\xC3\x91u\xE2\x82\xAC\xC5\x93mas</x>", "\xC3\x91u\xE2\x82\xAC\xC5\x93"},
        {"<x/>", ""},
    };
    for (const auto& [bloque, anno] : casos) {
        SCOPED_TRACE(bloque);
        Escenario e;
        e.Filas("PERIODOS", {});
        e.Documento(std::string("<SERVICIO><BLOQUE_DATOS>") + bloque + "</BLOQUE_DATOS></SERVICIO>");
        UsuarioPrueba ui;
        ASSERT_EQ(e.Ejecutar(ui), FinEjecucion::Finalizado);
        const auto raiz = prueba::LeerArbol(e.Salida());
        ASSERT_TRUE(raiz);
        const prueba::Nodo* c = raiz->Buscar([](const prueba::Nodo& n) { return n.Atributo("nombre_dato") == "C_ANNO"; });
        ASSERT_TRUE(c);
        EXPECT_EQ(c->texto, anno);
        // No declaration in the chosen document: none in the output, UTF-8.
        EXPECT_EQ(prueba::LeerArchivo(e.Salida()).rfind("<SERVICIO ", 0), 0u);
    }
}

// SOLUC belongs to the timetable program: any case of its file name, day and
// period of any numeric or character type, rows flagged deleted invisible.
// PERIODOS without rows gives empty dates.
TEST(ConvertirTablasADocumento, LeeSolucComoLaEscribeElProgramaDeHorarios) {
    for (const char tipo : {'N', 'C', 'F'}) {
        SCOPED_TRACE(tipo);
        Escenario e;
        fs::remove(e.Trabajo() / "SOLUC.DBF");
        tablas::Esquema esquema = prueba::EsquemaSoluc("soluc", tipo);
        esquema.campos[2].tipo = tipo;
        esquema.campos[2].ancho = 4;
        e.Crear(esquema);
        e.Filas("PROFT", {{{"ABREV", "PR1"}, {"X_EMPLEADO", "E1"}}});
        e.Filas("DIASHORAST", {{{"DIHO", "34"}, {"MARCO", "0"}, {"DIA", "3"}, {"CODDIHO", "S34"}}});
        e.Filas("soluc", {Leccion("PR1", "2", "2", "0", "BORRADA", "1A"), Leccion("PR1", "3", "4", "0", "MAT", "1A")});
        BorrarPrimeraFila(e, "SOLUC");
        UsuarioPrueba ui;
        ASSERT_EQ(e.Ejecutar(ui), FinEjecucion::Finalizado) << (ui.errores.empty() ? "" : ui.errores[0]);
        EXPECT_EQ(prueba::Registros(e.Salida()),
                  "HORARIO_REGULAR_PROFESOR_1 1: E1 \n"
                  "  ACTIVIDAD_1: 3|S34|||||||0|0|1\n");
    }
}

// A PROF that is not a character field selects each teacher's rows as the
// table's filter compares them, in SOLUC's order.
TEST(ConvertirTablasADocumento, ProfNumericoSeleccionaPorElFiltro) {
    Escenario e;
    fs::remove(e.Trabajo() / "SOLUC.DBF");
    tablas::Esquema esquema = prueba::EsquemaSoluc();
    esquema.campos[0] = {"PROF", 'N', 4, 0};
    e.Crear(esquema);
    e.Filas("PROFT", {{{"ABREV", "12"}, {"X_EMPLEADO", "E12"}}, {{"ABREV", "7"}, {"X_EMPLEADO", "E7"}}});
    e.Filas("DIASHORAST", {{{"DIHO", "11"}, {"MARCO", "0"}, {"DIA", "1"}, {"CODDIHO", "S11"}},
                           {{"DIHO", "12"}, {"MARCO", "0"}, {"DIA", "1"}, {"CODDIHO", "S12"}},
                           {{"DIHO", "13"}, {"MARCO", "0"}, {"DIA", "1"}, {"CODDIHO", "S13"}}});
    e.Filas("SOLUC", {Leccion("12", "1", "1", "0", "MAT", "1A"), Leccion("7", "1", "2", "0", "MAT", "1A"),
                      Leccion("12", "1", "3", "0", "MAT", "1A"), Leccion("12", "0", "3", "0", "MAT", "1A"),
                      Leccion("12", "1", "2", "0", "MAT", "1A")});
    UsuarioPrueba ui;
    ASSERT_EQ(e.Ejecutar(ui), FinEjecucion::Finalizado) << (ui.errores.empty() ? "" : ui.errores[0]);
    EXPECT_EQ(prueba::Registros(e.Salida()),
              "HORARIO_REGULAR_PROFESOR_1 3: E12 \n"
              "  ACTIVIDAD_1: 1|S11|||||||0|0|1\n"
              "  ACTIVIDAD_2: 1|S13|||||||0|0|1\n"
              "  ACTIVIDAD_3: 1|S12|||||||0|0|1\n"
              "HORARIO_REGULAR_PROFESOR_2 1: E7 \n"
              "  ACTIVIDAD_1: 1|S12|||||||0|0|1\n");
}

// A day that is not a short whole number in the row's bytes is read as the
// table reads it, on its own row: a number with decimals rounds, and text
// that is no number stops the run naming its row.
TEST(ConvertirTablasADocumento, DiaQueNoEsEnteroCortoLoLeeLaTabla) {
    {
        Escenario e;
        fs::remove(e.Trabajo() / "SOLUC.DBF");
        tablas::Esquema esquema = prueba::EsquemaSoluc();
        esquema.campos[1] = {"DIA", 'N', 4, 1};
        e.Crear(esquema);
        TablasDeReferencia(e);
        e.Filas("SOLUC", {Leccion("PR1", "", "1", "0", "MAT", "1A"), Leccion("PR1", "", "4", "0", "MAT", "1A"),
                          Leccion("PR1", "", "4", "0", "MAT", "1A"), Leccion("PR1", "", "1", "0", "MAT", "1A")});
        {
            tablas::Tabla t = tablas::Tabla::Abrir(e.Trabajo() / "SOLUC.DBF", tablas::Acceso::Exclusivo, &e.reloj);
            t.Primero();
            for (double dia : {0.6, 3.0, 3.0, 0.6}) {
                t.Editar();
                t.EscribirReal("DIA", dia);
                t.Siguiente();
            }
            t.Cerrar();
        }
        UsuarioPrueba ui;
        ASSERT_EQ(e.Ejecutar(ui), FinEjecucion::Finalizado) << (ui.errores.empty() ? "" : ui.errores[0]);
        const std::string registros = prueba::Registros(e.Salida());
        EXPECT_NE(registros.find("ACTIVIDAD_1: 1|S1|"), std::string::npos) << registros;
        EXPECT_NE(registros.find("ACTIVIDAD_2: 3|S34|"), std::string::npos) << registros;
        EXPECT_NE(registros.find("ACTIVIDAD_3: 3|S34|"), std::string::npos) << registros;
        EXPECT_NE(registros.find("ACTIVIDAD_4: 1|S1|"), std::string::npos) << registros;
    }
    Escenario e;
    fs::remove(e.Trabajo() / "SOLUC.DBF");
    e.Crear(prueba::EsquemaSoluc("SOLUC", 'C'));
    TablasDeReferencia(e);
    e.Filas("SOLUC", {Leccion("PR1", "1", "1", "0", "MAT", "1A"), Leccion("PR3", "3", "4", "0", "MAT", "1A"),
                      Leccion("PR1", "x3", "1", "0", "MAT", "1A")});
    UsuarioPrueba ui;
    ASSERT_EQ(e.Ejecutar(ui), FinEjecucion::Error);
    ASSERT_EQ(ui.errores.size(), 1u);
    EXPECT_NE(ui.errores[0].find("campo DIA, fila 3"), std::string::npos) << ui.errores[0];
}

// A document whose year comes first and whose fault lies megabytes later:
// the run has long begun its output when the fault is read.
std::string DocumentoConFalloAlFinal(const char* fallo) {
    std::string d = "<SERVICIO><BLOQUE_DATOS><grupo_datos seq=\"ANNO\"><dato>2026</dato></grupo_datos>\n"
                    "<grupo_datos seq=\"MATERIAS\">\n";
    for (int i = 0; i < 100000; ++i) d += "<grupo_datos><dato>M" + std::to_string(i) + "</dato><dato>Materia</dato></grupo_datos>\n";
    return d + "</grupo_datos></BLOQUE_DATOS></SERVICIO>\n" + fallo;
}

// Every stop: a clear message, the earlier output untouched, no temporary
// file, the result code unchanged and every table closed again.
TEST(ConvertirTablasADocumento, LasDetencionesDejanTodoComoEstaba) {
    struct Caso {
        const char* nombre;
        void (*preparar)(const Escenario&);
        FinEjecucion fin;
        std::string mensaje;   // part of the message shown
    };
    const Caso casos[] = {
        {"sin PERIODOS", [](const Escenario& e) { fs::remove(e.Trabajo() / "PERIODOS.DBF"); },
         FinEjecucion::Detenido, core::mensajes::kFaltaPeriodos},
        {"sin ASIGT", [](const Escenario& e) { fs::remove(e.Trabajo() / "ASIGT.DBF"); },
         FinEjecucion::Error, "ASIGT.DBF"},
        {"tabla da\xF1" "ada", [](const Escenario& e) { prueba::EscribirArchivo(e.Trabajo() / "GRUPOST.DBF", "basura"); },
         FinEjecucion::Error, "GRUPOST"},
        {"documento mal formado", [](const Escenario& e) { e.Documento("<SERVICIO><BLOQUE_DATOS>"); },
         FinEjecucion::Error, "horario.xml"},
        {"documento mal formado tras el a\xF1o", [](const Escenario& e) { e.Documento(DocumentoConFalloAlFinal("<otra/>")); },
         FinEjecucion::Error, "no es un XML v\xE1lido: contenido despu\xE9s del elemento ra\xEDz (l\xEDnea 100004, columna 1)"},
        {"documento mal formado y DIA no entero",
         [](const Escenario& e) {
             e.Documento(DocumentoConFalloAlFinal("&"));
             fs::remove(e.Trabajo() / "SOLUC.DBF");
             e.Crear(prueba::EsquemaSoluc("SOLUC", 'C'));
             e.Filas("SOLUC", {Leccion("PR1", "x3", "1", "0", "MAT", "1A")});
         },
         FinEjecucion::Error, "no es un XML v\xE1lido"},
        {"sin BLOQUE_DATOS", [](const Escenario& e) { e.Documento("<SERVICIO><OTRO>2026</OTRO></SERVICIO>"); },
         FinEjecucion::Detenido, "BLOQUE_DATOS"},
        {"BLOQUE_DATOS vac\xEDo", [](const Escenario& e) { e.Documento("<SERVICIO><BLOQUE_DATOS>\n </BLOQUE_DATOS></SERVICIO>"); },
         FinEjecucion::Detenido, "BLOQUE_DATOS"},
        {"DIA no entero",
         [](const Escenario& e) {
             fs::remove(e.Trabajo() / "SOLUC.DBF");
             e.Crear(prueba::EsquemaSoluc("SOLUC", 'C'));
             e.Filas("SOLUC", {Leccion("PR1", "1", "1", "0", "MAT", "1A"), Leccion("PR1", "x3", "1", "0", "MAT", "1A")});
         },
         FinEjecucion::Error, "'x3' no es un valor entero v\xE1lido"},
        {"hora no entera",
         [](const Escenario& e) {
             e.Filas("DIASHORAST", {{{"DIHO", "11"}, {"MARCO", "0"}, {"HORADESDE", "8h:30"}}});
             e.Filas("SOLUC", {Leccion("PR1", "1", "1", "0", "MAT", "1A")});
         },
         FinEjecucion::Error, "no es un valor entero v\xE1lido"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Escenario e;
        e.Filas("PROFT", {{{"ABREV", "PR1"}, {"X_EMPLEADO", "E1"}}});
        prueba::EscribirArchivo(e.Salida(), "anterior");
        caso.preparar(e);
        UsuarioPrueba ui;
        ASSERT_EQ(e.Ejecutar(ui), caso.fin);
        const auto& vistos = caso.fin == FinEjecucion::Error ? ui.errores : ui.mensajes;
        ASSERT_EQ(vistos.size(), 1u);
        EXPECT_NE(vistos[0].find(caso.mensaje), std::string::npos) << vistos[0];
        EXPECT_EQ(prueba::LeerArchivo(e.Salida()), "anterior");
        int archivos = 0;
        for ([[maybe_unused]] const auto& f : fs::directory_iterator(e.Documentos())) ++archivos;
        EXPECT_EQ(archivos, 2);
        for (const char* t : {"SOLUC", "GRUPOST", "CURSOST", "PROFT", "AULAT", "ASIGNOMT", "ASIGNOMT2", "DIASHORAST", "ASIGT"}) {
            const auto ruta = tablas::BuscarArchivo(e.Trabajo(), std::string(t) + ".DBF");
            if (!ruta || prueba::LeerArchivo(*ruta) == "basura") continue;
            EXPECT_NO_THROW(tablas::Tabla::Abrir(*ruta, tablas::Acceso::Exclusivo).Cerrar()) << t;
        }
    }
}

TEST(ConvertirTablasADocumento, SinDocumentoNoSeAbreNada) {
    Escenario e;
    prueba::EscribirArchivo(e.Salida(), "anterior");
    for (const fs::path& p : {fs::path(), e.Documentos() / "no_existe.xml"}) {
        UsuarioPrueba ui;
        ui.documento = p;
        EXPECT_EQ(e.Ejecutar(ui), FinEjecucion::SinDocumento) << p;
        EXPECT_EQ(ui.mensajes, std::vector<std::string>{core::mensajes::kNoExisteArchivo});
    }
    // A folder is no document: said so, never opened.
    UsuarioPrueba ui;
    ui.documento = e.Documentos();
    EXPECT_EQ(e.Ejecutar(ui), FinEjecucion::Error);
    ASSERT_EQ(ui.errores.size(), 1u);
    EXPECT_NE(ui.errores[0].find("es una carpeta, no un archivo"), std::string::npos) << ui.errores[0];
    EXPECT_EQ(prueba::LeerArchivo(e.Salida()), "anterior");
}
