// The run around the steps: document and reference checks, messages, the
// busy state, and the all-or-nothing replacement of the working tables.
#include <algorithm>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "apoyo.h"

#include "core/informe.h"
#include "core/mensajes.h"
#include "core/sistema.h"
#include "exchange/documento.h"
#include "tables/traslado.h"
#include "to_tables/conversion.h"

namespace prueba {
namespace {

namespace msg = core::mensajes;

class Ejecucion : public Escuela {
protected:
    // A document that reaches every table, and fails in the last step when
    // `inicio` is not a whole number.
    static Documento Completo(const std::string& inicio = "480") {
        // Every block has one usable record, so each table the run writes gets rows and an
        // all-or-nothing failure has something to undo.
        return Documento()
            .Bloque("MATERIAS", {{"6001", "41", "Matemáticas"}})
            .Bloque("ACTIVIDADES", {{"1", "GUARDIA", "Guardia"}})
            .Bloque("EMPLEADOS", {{"E1", "", "", "Ana", "Bo", "Gil"}})
            .Bloque("DEPENDENCIAS", {{"AULA1", "Aula 1"}})
            .Bloque("CURSOS_DEL_CENTRO", {{"6001", "1º ESO"}})
            .Bloque("UNIDADES", {{"G1", "1º ESO A", "6001"}})
            .Bloque("JORNADAS_ESCOLARES", {{"ORD", "Ordinaria", "1/9", "30/6"}})
            .Bloque("TRAMOS_HORARIOS", {{"1", "1ª", "400", "460", "ORD"}, {"2", "2ª", inicio, "540", "ORD"}});
    }
    // Old tables of an earlier run plus the files a run deletes or keeps.
    void CarpetaConTablasViejas() {
        // A first, successful run leaves real tables holding one teacher, 'V1', so later checks
        // can tell old rows from new.
        ConvertirBien(Documento().Bloque("EMPLEADOS", {{"V1", "", "", "Viejo", "Profe", "Sor"}}));
        // TerminaConProcesoFinalizado shows which of these survive: the run removes JORNADAS.DBF,
        // ASIGT.MDX and the lowercase aulat.mdx, replaces PERIODOS.DBF, and keeps JORNADAS.MDX and
        // SOLUC.DBF as they are.
        EscribirArchivo(trabajo / "JORNADAS.DBF", "jornadas viejas");
        EscribirArchivo(trabajo / "JORNADAS.MDX", "indice de jornadas");
        EscribirArchivo(trabajo / "PERIODOS.DBF", "periodos viejos");
        EscribirArchivo(trabajo / "ASIGT.MDX", "indice suelto");
        EscribirArchivo(trabajo / "aulat.mdx", "indice suelto en minusculas");
        EscribirArchivo(trabajo / "SOLUC.DBF", "solucion de Mirantel");
        // Clears what the setup run told the user, so each test sees only the messages and errors
        // of its own run.
        usuario.Olvidar();
    }
    // Nothing of a run stays beside the working folder.
    void SinRestos() {
        std::vector<std::string> nombres;
        // The only names allowed in raiz are the working folder, the reference and the document,
        // so any temporary file or folder a run leaves beside MTEMP shows up as an extra name.
        for (const auto& e : fs::directory_iterator(raiz)) nombres.push_back(e.path().filename().string());
        // Sorted because directory iteration order is unspecified.
        std::sort(nombres.begin(), nombres.end());
        EXPECT_EQ(nombres, (std::vector<std::string>{"MTEMP", "NIVELLARI.DBF", "centro.xml"}));
    }
};

// Descriptors this process has open (-1 where it cannot tell).
int DescriptoresAbiertos() {
#if defined(__linux__)
    std::error_code ec;
    int n = 0;
    // Counts the entries of /proc/self/fd; the iterator's own descriptor is included on every
    // call, so two counts can still be compared.
    for (fs::directory_iterator it("/proc/self/fd", ec), fin; !ec && it != fin; it.increment(ec)) ++n;
    return ec ? -1 : n;
#else
    // Other systems get -1 on both calls, so the descriptor comparisons pass without measuring
    // anything.
    return -1;
#endif
}

TEST_F(Ejecucion, TerminaConProcesoFinalizado) {
    CarpetaConTablasViejas();
    // Taken after the setup run, so only descriptors left open by the run under test would change
    // the count.
    const int descriptores = DescriptoresAbiertos();
    ConvertirBien(Completo());
    // Nothing of the run stays open: every new table can be had exclusively.
    EXPECT_EQ(DescriptoresAbiertos(), descriptores);
    // An exclusive open succeeds only if nothing else holds the file, so each success shows the
    // run closed that table.
    for (const char* t : {"ASIGNOMT", "ASIGNOMT2", "ASIGT", "AULAT", "CURSOST", "DIASHORAST", "DIASHORAST2",
                          "GRUPOST", "PERIODOS", "PROFT"})
        EXPECT_TRUE(tablas::Tabla::Abrir(trabajo / (std::string(t) + ".DBF"), tablas::Acceso::Exclusivo).Abierta())
            << t;
    EXPECT_EQ(usuario.mensajes, (std::vector<std::string>{msg::kProcesoFinalizado}));
    EXPECT_TRUE(usuario.errores.empty());

    std::vector<std::string> archivos;
    for (const auto& [nombre, bytes] : Contenido(trabajo)) archivos.push_back(nombre);
    // The full folder afterwards: the new tables, a DIASHORAST2.MDX made by the run, and the
    // untouched JORNADAS.MDX and SOLUC.DBF; JORNADAS.DBF, ASIGT.MDX and aulat.mdx are gone.
    EXPECT_EQ(archivos, (std::vector<std::string>{"ASIGNOMT.DBF", "ASIGNOMT2.DBF", "ASIGT.DBF", "AULAT.DBF",
                                                  "CURSOST.DBF", "DIASHORAST.DBF", "DIASHORAST2.DBF",
                                                  "DIASHORAST2.MDX", "GRUPOST.DBF", "JORNADAS.MDX", "PERIODOS.DBF",
                                                  "PROFT.DBF", "SOLUC.DBF"}));
    EXPECT_EQ(LeerArchivo(trabajo / "JORNADAS.MDX"), "indice de jornadas");
    EXPECT_EQ(LeerArchivo(trabajo / "SOLUC.DBF"), "solucion de Mirantel");
    // Only 'ABG', the initials of Ana Bo Gil, remains, so the old V1 teacher was replaced rather
    // than appended to.
    EXPECT_EQ(Columna(Tabla("PROFT"), "ABREV"), (std::vector<std::string>{"ABG"}));
    EXPECT_EQ(Tabla("PERIODOS").size(), 1u);
    EXPECT_EQ(Tabla("ASIGT").size(), 1u);
    SinRestos();
}

TEST_F(Ejecucion, UnDocumentoYaCargadoNoSeLeeOtraVez) {
    // The caller's loaded copy is what the run converts, frames included.
    EscribirArchivo(documento, Completo().Texto());
    exchange::Documento cargado;
    ASSERT_TRUE(cargado.Cargar(documento));
    // The file on disk is now broken, so a run that reopened it would end in an error instead of
    // Finalizado.
    EscribirArchivo(documento, "<SERVICIO><BLOQUE_DATOS>");  // the file itself would not load now
    opciones.documentoCargado = &cargado;
    EXPECT_EQ(Ejecutar(documento), core::FinEjecucion::Finalizado)
        << (usuario.errores.empty() ? std::string() : core::AnsiAUtf8(usuario.errores.back()));
    // Reset at once so later use of `opciones` cannot point at this local document after it is
    // gone.
    opciones.documentoCargado = nullptr;
    EXPECT_EQ(Columna(Tabla("PROFT"), "ABREV"), (std::vector<std::string>{"ABG"}));
    EXPECT_EQ(Tabla("DIASHORAST").size(), 14u);
}

TEST_F(Ejecucion, FalloEnElUltimoPasoNoCambiaNada) {
    CarpetaConTablasViejas();
    const auto antes = Contenido(trabajo);
    const int descriptores = DescriptoresAbiertos();
    // '8:30' fails only in step 7 of 7, after every earlier step has built its table; none of
    // those may reach the working folder.
    EXPECT_EQ(Convertir(Completo("8:30")), core::FinEjecucion::Error);
    EXPECT_EQ(DescriptoresAbiertos(), descriptores);  // the tables the steps closed are closed
    // The expected error text is in the ANSI form in which errors are kept; other tests pass it
    // through AnsiAUtf8 before comparing.
    EXPECT_EQ(usuario.errores, (std::vector<std::string>{
                                   "'8:30' no es un valor entero v\xE1lido\n"
                                   "Error en el paso 7 de 7 (los tramos horarios y los marcos, TransformarTramos)."}));
    EXPECT_TRUE(usuario.mensajes.empty());
    // The working folder is identical to its state before the run, old tables and loose files
    // included.
    EXPECT_EQ(Contenido(trabajo), antes);
    SinRestos();
}

TEST_F(Ejecucion, SinDocumento) {
    CarpetaConTablasViejas();
    const auto antes = Contenido(trabajo);
    // No document chosen yet, a path where nothing is.
    for (const fs::path& p : {fs::path(), raiz / "otro.xml"}) {
        // An empty path and a missing file both end as SinDocumento, a stop with a message rather
        // than an error.
        EXPECT_EQ(Ejecutar(p), core::FinEjecucion::SinDocumento) << p;
        EXPECT_EQ(usuario.mensajes.back(), msg::kNoExisteArchivo);
    }
    // Something that is no file: said what it is, never opened (a named pipe
    // would wait for a writer forever).
    std::vector<std::pair<fs::path, std::string>> otros = {{trabajo, "es una carpeta, no un archivo"}};
#if !defined(_WIN32)
    // A named pipe readable only by its owner; on other systems only the folder case is tried.
    ASSERT_EQ(::mkfifo((raiz / "tuberia.xml").c_str(), 0600), 0);
    otros.push_back({raiz / "tuberia.xml", "es una tuber\xED" "a con nombre (FIFO), no un archivo"});
    otros.push_back({"/dev/null", "es un dispositivo, no un archivo"});
#endif
    for (const auto& [p, motivo] : otros) {
        // Each of these paths exists but is not a regular file, so the run ends in Error and names
        // the kind of object found.
        EXPECT_EQ(Ejecutar(p), core::FinEjecucion::Error) << p;
        ASSERT_FALSE(usuario.errores.empty());
        EXPECT_NE(usuario.errores.back().find("No se puede leer el documento '" + core::TextoRuta(p) + "': " + motivo),
                  std::string::npos)
            << usuario.errores.back();
        // Cleared so the next path's error is the last one again.
        usuario.errores.clear();
    }
    fs::remove(raiz / "tuberia.xml");
    fs::remove(referencia);  // the document is checked first
    EXPECT_EQ(Ejecutar(raiz / "otro.xml"), core::FinEjecucion::SinDocumento);
    // With both the document and the reference missing, no error is raised; only the document stop
    // is reported.
    EXPECT_TRUE(usuario.errores.empty());
    EXPECT_EQ(Contenido(trabajo), antes);
}

TEST_F(Ejecucion, SinTablaDeReferencia) {
    CarpetaConTablasViejas();
    const auto antes = Contenido(trabajo);
    fs::remove(referencia);
    // What a dead tables-to-document run left beside the document goes even
    // when this run stops at once.
    const fs::path resto = raiz / "ResultadoMirancentro.xml.tmv-999999-0123456789abcdef.tmp";
    EscribirArchivo(resto, "resto");
    // Detenido rather than Error: the missing reference is reported as the message
    // kFaltaNivellari, and there are no errors.
    EXPECT_EQ(Convertir(Completo()), core::FinEjecucion::Detenido);
    EXPECT_EQ(usuario.mensajes, (std::vector<std::string>{msg::kFaltaNivellari}));
    EXPECT_EQ(Contenido(trabajo), antes);
    // The leftover temporary file beside the document is deleted even though the run stops before
    // any step.
    EXPECT_FALSE(fs::exists(resto));
}

TEST_F(Ejecucion, DocumentoDanado) {
    CarpetaConTablasViejas();
    const auto antes = Contenido(trabajo);
    EscribirArchivo(documento, "<SERVICIO><BLOQUE_DATOS>\n<grupo_datos seq=\"MATERIAS\">\n</SERVICIO>");
    EXPECT_EQ(Ejecutar(documento), core::FinEjecucion::Error);
    ASSERT_EQ(usuario.errores.size(), 1u);
    EXPECT_NE(usuario.errores[0].find("3"), std::string::npos) << usuario.errores[0];  // the line
    EXPECT_EQ(Contenido(trabajo), antes);
}

// A document that is not well-formed XML, or not an exchange document, stops
// the run before anything changes: the working folder stays byte for byte.
TEST_F(Ejecucion, DocumentoNoValidoNoCambiaNada) {
    CarpetaConTablasViejas();
    const auto antes = Contenido(trabajo);
    const std::string bien = Completo().Texto();
    // The document with `viejo` replaced by `nuevo` (its first occurrence).
    auto con = [&](const std::string& viejo, const std::string& nuevo) {
        std::string t = bien;
        // Every `viejo` used below occurs in the document, so find always returns a real position
        // here.
        t.replace(t.find(viejo), viejo.size(), nuevo);
        return t;
    };
    struct Caso {
        std::string nombre, bytes, motivo;
    };
    const std::vector<Caso> casos = {
        {"byte no valido", con("Guardia", "Berm\xFA" "dez"), "bytes no v\xE1lidos en la codificaci\xF3n UTF-8"},
        {"caracter nulo", con("E1", "510&#x0;01"), "referencia a un car\xE1" "cter que XML no admite"},
        {"control", con("Guardia", "a\x02"), "car\xE1" "cter de control"},
        {"dos raices", bien + "<SERVICIO/>", "contenido despu\xE9s del elemento ra\xEDz"},
        {"texto tras la raiz", bien + "fin", "contenido despu\xE9s del elemento ra\xEDz"},
        {"menor en atributo", con("seq=\"MATERIAS\"", "seq=\"MAT<\""), "car\xE1" "cter '<' donde no se admite"},
        {"atributo repetido", con("seq=\"MATERIAS\"", "seq=\"MATERIAS\" seq=\"X\""), "atributo repetido"},
        {"segunda declaracion", con("<SERVICIO>", "<?xml version=\"1.0\"?><SERVICIO>"), "declaraci\xF3n XML"},
        {"declaracion sin version", con("version=\"1.0\" ", ""), "declaraci\xF3n XML mal formada"},
        {"comentario con guiones", con("<SERVICIO>", "<SERVICIO><!-- a -- b -->"), "'--'"},
        {"entidad no declarada", con("Guardia", "&nm;"), "entidad no declarada '&nm;'"},
        {"entidad externa",
         [&] {
             std::string t = con("Guardia", "&ex;");
             // Ten is the length of "<SERVICIO>"; the DOCTYPE declares an entity that points at a
             // file outside the document, which must be refused.
             return t.replace(t.find("<SERVICIO>"), 10, "<!DOCTYPE SERVICIO [<!ENTITY ex SYSTEM \"centro.xml\">]><SERVICIO>");
         }(),
         "entidad externa"},
        {"sin SERVICIO", "<OTRO><BLOQUE_DATOS/></OTRO>", "le falta /SERVICIO/BLOQUE_DATOS"},
        {"sin BLOQUE_DATOS", "<SERVICIO><DATOS/></SERVICIO>", "le falta /SERVICIO/BLOQUE_DATOS"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        usuario.Olvidar();
        EscribirArchivo(documento, c.bytes);
        EXPECT_EQ(Ejecutar(documento), core::FinEjecucion::Error);
        ASSERT_EQ(usuario.errores.size(), 1u);
        // The error must name the document file, quoted, in every case.
        EXPECT_NE(usuario.errores[0].find("centro.xml'"), std::string::npos) << usuario.errores[0];
        EXPECT_NE(usuario.errores[0].find(c.motivo), std::string::npos) << usuario.errores[0];
        EXPECT_TRUE(usuario.mensajes.empty());
        EXPECT_EQ(Contenido(trabajo), antes);
        // Checked after each case, so a temporary file left by any single failure is caught at
        // once.
        SinRestos();
    }
}

// A document without a record in any block the run reads (an empty export,
// or the program's own result fed back) stops the run before anything
// changes, whether the run loads it or is given it loaded with the blocks it
// reads; the result document is called what it is.
TEST_F(Ejecucion, DocumentoSinDatosNoCambiaNada) {
    CarpetaConTablasViejas();
    const auto antes = Contenido(trabajo);
    Documento vacios;
    // Every block the run reads is present, but none has a record.
    for (const auto& b : to_tables::BloquesLeidos()) vacios.Bloque(b.nombre, {});
    struct Caso {
        std::string nombre, bytes;
        bool resultado;
    };
    const std::vector<Caso> casos = {
        {"sin bloques", "<SERVICIO><BLOQUE_DATOS/></SERVICIO>", false},
        {"bloques sin registros", vacios.Texto(), false},
        {"otros bloques", Documento().Bloque("ALUMNOS", {{"1", "Ana"}}).Texto(), false},
        {"documento de resultado",
         Documento()
             .Bloque("ANNO_ACADEMICO", {{"2025"}})
             .Bloque("HORARIOS_REGULARES", {{"E1", "ORD", "1", "41", "G1"}, {"E2", "ORD", "2", "41", "G1"}})
             .Texto(),
         true},
    };
    for (const Caso& c : casos) {
        // Each case is run twice: once loaded by the run itself and once handed over already
        // loaded.
        for (const bool precargado : {false, true}) {
            SCOPED_TRACE(c.nombre + (precargado ? ", ya cargado" : ""));
            usuario.Olvidar();
            EscribirArchivo(documento, c.bytes);
            exchange::Documento cargado;
            // Loaded even when unused, so the pre-loaded path gets exactly the blocks the run
            // reads.
            ASSERT_TRUE(cargado.CargarBloques(documento, to_tables::BloquesLeidos()));
            opciones.documentoCargado = precargado ? &cargado : nullptr;
            EXPECT_EQ(Ejecutar(documento), core::FinEjecucion::Detenido);
            ASSERT_EQ(usuario.mensajes.size(), 1u);
            const std::string& m = usuario.mensajes[0];
            EXPECT_NE(m.find("'" + core::TextoRuta(documento) + "'"), std::string::npos) << m;
            EXPECT_NE(m.find("no trae datos para Mirantel"), std::string::npos) << m;
            EXPECT_NE(m.find("No se ha cambiado nada en la carpeta de trabajo"), std::string::npos) << m;
            // The sentence about sending the file elsewhere appears only for the result document.
            EXPECT_EQ(m.find("se env\xED" "a a VELDRA") != std::string::npos, c.resultado) << m;
            EXPECT_EQ(Contenido(trabajo), antes);
            SinRestos();
        }
    }
    // Reset because the last `cargado` is gone when the loop ends.
    opciones.documentoCargado = nullptr;
}

// A document that brings some of the blocks converts; the report names each
// block it lacks or leaves empty and the table that stays empty for it.
TEST_F(Ejecucion, BloquesSinRegistrosSeAvisan) {
    EscribirArchivo(documento, Documento()
                                   .Bloque("EMPLEADOS", {{"E1", "", "", "Ana", "Bo", "Gil"}})
                                   .Bloque("DEPENDENCIAS", {})
                                   .Bloque("JORNADAS_ESCOLARES", {{"ORD", "Ordinaria", "1/9", "30/6"}})
                                   .Bloque("TRAMOS_HORARIOS", {{"1", "1Âª", "400", "460", "ORD"}})
                                   .Texto());
    // Called directly instead of through the fixture, to get the Resultado and its report.
    const core::Resultado r = to_tables::ConvertirDocumentoATablas(documento, usuario, opciones);
    ASSERT_EQ(r.fin, core::FinEjecucion::Finalizado) << r.mensaje;
    std::vector<std::string> avisados;
    for (const core::Aviso& a : r.informe.Avisos())
        if (a.tipo == core::TipoAviso::BloqueSinRegistros) avisados.push_back(a.bloque + ": " + a.accion);
    // EMPLEADOS, JORNADAS_ESCOLARES and TRAMOS_HORARIOS have records and are not warned about;
    // DEPENDENCIAS is present but empty and is warned about like the absent blocks.
    const std::vector<std::string> esperados = {"MATERIAS", "ACTIVIDADES", "DEPENDENCIAS", "CURSOS_DEL_CENTRO",
                                                "UNIDADES"};
    ASSERT_EQ(avisados.size(), esperados.size()) << core::TextoInforme(r.informe);
    for (std::size_t i = 0; i < esperados.size(); ++i)
        EXPECT_EQ(avisados[i].rfind(esperados[i] + ": ", 0), 0u) << avisados[i];
    EXPECT_NE(avisados[2].find("AULAT"), std::string::npos) << avisados[2];
    EXPECT_NE(avisados[4].find("GRUPOST"), std::string::npos) << avisados[4];
    const std::string texto = core::TextoInforme(r.informe);
    EXPECT_NE(texto.find("  DEPENDENCIAS: AULAT queda vac"), std::string::npos) << texto;
    EXPECT_EQ(Tabla("PROFT").size(), 1u);
    EXPECT_TRUE(Tabla("AULAT").empty());
}

TEST_F(Ejecucion, SinCarpetaDeTrabajo) {
    fs::remove_all(trabajo);
    EXPECT_EQ(Convertir(Completo()), core::FinEjecucion::Error);
    ASSERT_EQ(usuario.errores.size(), 1u);
    EXPECT_NE(usuario.errores[0].find("MTEMP"), std::string::npos) << usuario.errores[0];
    // The run does not create a missing working folder.
    EXPECT_FALSE(fs::exists(trabajo));
}

TEST_F(Ejecucion, CarpetaDeSoloLectura) {
#if defined(_WIN32)
    GTEST_SKIP() << "a read-only folder takes new files on Windows; see FalloAlMover";
#else
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders; see FalloAlMover";
#endif
    CarpetaConTablasViejas();
    const auto antes = Contenido(trabajo);
    // Read and execute only, so the files in the folder can be listed and read but no file can be
    // created there.
    fs::permissions(trabajo, fs::perms::owner_read | fs::perms::owner_exec);
    const auto fin = Convertir(Completo());
    // Permissions are restored before any assertion, so an ASSERT that stops the test cannot leave
    // a folder that the teardown cannot clear.
    fs::permissions(trabajo, fs::perms::owner_all);
    EXPECT_EQ(fin, core::FinEjecucion::Error);
    ASSERT_EQ(usuario.errores.size(), 1u);
    EXPECT_NE(usuario.errores[0].find(trabajo.string()), std::string::npos) << usuario.errores[0];
    EXPECT_EQ(Contenido(trabajo), antes);
    SinRestos();
}

TEST(ArchivosReemplazados, IgnoranMayusculas) {
    for (const char* n : {"PROFT.DBF", "proft.dbf", "Asignomt2.Mdx", "JORNADAS.DBF", "PERIODOS.MDX", "DIASHORAST2.MDX"})
        EXPECT_TRUE(tablas::ArchivoReemplazado(n)) << n;
    for (const char* n : {"JORNADAS.MDX", "SOLUC.DBF", "PROFT.DBF.bak", "NIVELLARI.DBF", "PROFT"})
        EXPECT_FALSE(tablas::ArchivoReemplazado(n)) << n;
}

}  // namespace
}  // namespace prueba
