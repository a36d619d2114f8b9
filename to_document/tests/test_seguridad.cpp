// The tables-to-document run beside other runs, killed runs and failing
// disks: it never reads tables halfway through a move, and the earlier output
// stays byte for byte when the new one cannot be written.
#include <fstream>
#include <set>
#include <thread>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "apoyo.h"
#include "core/sistema.h"
#include "tables/cerrojo.h"
#include "tables/traslado.h"
#include "pruebas/operaciones.h"

namespace prueba {
namespace {

using core::FinEjecucion;

// The outcome of one run, cut down to what the tests compare.
struct Ejecucion {
    FinEjecucion fin;
    std::string mensaje;
};

// With a zero lock wait, a run fails at once when another run holds the working folder. An empty
// path means the scenario's own input document.
Ejecucion Exportar(const Escenario& e, const fs::path& documento = {}) {
    to_document::OpcionesTablasADocumento op;
    op.carpetaTrabajo = e.Trabajo();
    op.reloj = &e.reloj;
    op.esperaCerrojo = std::chrono::milliseconds(0);
    const core::Resultado r = to_document::ConvertirTablasADocumento(documento.empty() ? e.Entrada() : documento, op);
    return {r.fin, r.mensaje};
}

// A SOLUC row for teacher prof at the given day and hour, always in frame 0 with subject MAT and
// group 1A.
Fila Leccion(const char* prof, const char* dia, const char* hora) {
    return {{"PROF", prof}, {"DIA", dia}, {"HORA", hora}, {"MARCO", "0"}, {"ASIG", "MAT"}, {"CODGRUPO", "1A"}};
}

// Two teachers (PR1 → E1, PR2 → E2), one period and one slot (DIHO 11, 8:00 to 8:55). The
// `lecciones` lessons alternate PR2, PR1, ..., so 3 lessons give PR2, PR1, PR2.
void Horario(const Escenario& e, int lecciones) {
    e.Filas("PROFT", {{{"ABREV", "PR1"}, {"X_EMPLEADO", "E1"}}, {{"ABREV", "PR2"}, {"X_EMPLEADO", "E2"}}});
    e.Filas("PERIODOS", {{{"FECINI", "01/09/2026"}, {"FECFIN", "30/06/2027"}}});
    e.Filas("DIASHORAST", {{{"DIHO", "11"}, {"MARCO", "0"}, {"HORADESDE", "8:00"}, {"HORAHASTA", "8:55"}}});
    std::vector<Fila> filas;
    for (int i = 0; i < lecciones; ++i) filas.push_back(Leccion(i % 2 ? "PR1" : "PR2", "1", "1"));
    e.Filas("SOLUC", filas);
}

// File name → contents, leaving out the lock file so that comparisons cover only the tables.
std::map<std::string, std::string> Contenido(const fs::path& carpeta) {
    std::map<std::string, std::string> m;
    for (const auto& f : fs::directory_iterator(carpeta))
        if (const std::string n = f.path().filename().string(); n != tablas::kArchivoCerrojo) m[n] = LeerArchivo(f.path());
    return m;
}

TEST(SeguridadADocumento, EsperaAQueOtraConversionSuelteLaCarpeta) {
    Escenario e;
    Horario(e, 3);
    // The earlier output "anterior" lets each failing run show that it left the output untouched.
    EscribirArchivo(e.Salida(), "anterior");
    {
        // The exclusive hold taken here is released at the end of this scope, before the
        // shared-lock block.
        tablas::CerrojoCarpeta otra(e.Trabajo());
        otra.Tomar(tablas::ModoCerrojo::Exclusivo, std::chrono::milliseconds(0));
        const Ejecucion r = Exportar(e);
        EXPECT_EQ(r.fin, FinEjecucion::Error);
        EXPECT_NE(r.mensaje.find("Otra conversi\xF3n est\xE1 usando la carpeta de trabajo"), std::string::npos)
            << r.mensaje;
        EXPECT_EQ(LeerArchivo(e.Salida()), "anterior");
    }
    {
        // Another reader does not stop it.
        tablas::CerrojoCarpeta lector(e.Trabajo());
        lector.Tomar(tablas::ModoCerrojo::Compartido, std::chrono::milliseconds(0));
        // A shared hold, as a reader takes, still lets the export finish.
        EXPECT_EQ(Exportar(e).fin, FinEjecucion::Finalizado);
    }
}

// The entries of a folder, by name.
std::set<std::string> Nombres(const fs::path& carpeta) {
    std::set<std::string> n;
    for (const auto& f : fs::directory_iterator(carpeta)) n.insert(f.path().filename().string());
    return n;
}

#if !defined(_WIN32)
TEST(SeguridadADocumento, DeUnaCarpetaDeSoloLecturaSeExporta) {
    // Skipped as root, because removing write permission does not stop root from writing.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes in any folder";
    // Two passes, one with a lock file left by an earlier run and one with none; the read-only
    // folder cannot get a new lock file.
    for (bool conCerrojo : {false, true}) {
        SCOPED_TRACE(conCerrojo ? "with its lock file from an earlier run" : "that never had a lock file");
        Escenario e;
        Horario(e, 3);
        if (conCerrojo) EscribirArchivo(e.Trabajo() / tablas::kArchivoCerrojo, "");
        // Snapshots taken before the folder turns read-only: the run must change nothing inside it
        // and create nothing beside it.
        const auto antes = Contenido(e.Trabajo());
        const auto fuera = Nombres(e.Trabajo().parent_path());
        // Removes write permission for owner, group and others, and leaves read and execute.
        fs::permissions(e.Trabajo(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        to_document::OpcionesTablasADocumento op;
        op.carpetaTrabajo = e.Trabajo();
        op.reloj = &e.reloj;
        op.esperaCerrojo = std::chrono::milliseconds(0);
        const core::Resultado r = to_document::ConvertirTablasADocumento(e.Entrada(), op);
        ASSERT_EQ(r.fin, FinEjecucion::Finalizado) << r.mensaje;
        EXPECT_NE(LeerArchivo(e.Salida()).find("E1"), std::string::npos);
        // Without a lock file the report says that the tables were read without a lock.
        bool sinCerrojo = false;
        // The report's counts are scanned for the key "sin_cerrojo". It must appear only in the
        // pass without a lock file.
        for (const auto& c : r.informe.Cuentas()) sinCerrojo = sinCerrojo || c.clave == "sin_cerrojo";
        EXPECT_EQ(sinCerrojo, !conCerrojo);
        EXPECT_EQ(Contenido(e.Trabajo()), antes);
        EXPECT_EQ(Nombres(e.Trabajo().parent_path()), fuera);
        // Owner write permission is given back at the end of each pass.
        fs::permissions(e.Trabajo(), fs::perms::owner_write, fs::perm_options::add);
    }
}
#endif

TEST(SeguridadADocumento, UnTrasladoInterrumpidoSeDeshaceAntesDeLeer) {
    Escenario e;
    Horario(e, 2);
    // Snapshots of the tables and of the parent folder, taken before the interrupted move.
    const auto viejo = Contenido(e.Trabajo());
    const auto fuera = Nombres(e.Trabajo().parent_path());
    // A document-to-tables run killed part-way through moving its new tables
    // in (its first operation flushes the new tables).
    {
        // These test operations make the move throw Muerte part-way, which leaves the working
        // folder half moved.
        OperacionesPrueba muere(9, OperacionesPrueba::Modo::Morir);
        tablas::Traslado t(e.Trabajo(), &muere);
        // Five tables are written into the move's provisional folder as its new content.
        for (const char* n : {"PROFT.DBF", "ASIGT.DBF", "DIASHORAST.DBF", "PERIODOS.DBF", "GRUPOST.DBF"})
            EscribirArchivo(t.Provisional() / n, "nueva");
        EXPECT_THROW(t.Confirmar(), Muerte);
    }
    // The folder must really differ from the snapshot here, or the later equality would prove
    // nothing.
    ASSERT_NE(Contenido(e.Trabajo()), viejo);
    const Ejecucion r = Exportar(e);
    ASSERT_EQ(r.fin, FinEjecucion::Finalizado) << r.mensaje;
    // The export rolls the interrupted move back before reading. The tables then equal the
    // snapshot, and the output holds employee E1 from the old PROFT.
    EXPECT_EQ(Contenido(e.Trabajo()), viejo);
    EXPECT_EQ(Nombres(e.Trabajo().parent_path()), fuera) << "nothing written beside the working folder";
    EXPECT_NE(LeerArchivo(e.Salida()).find("E1"), std::string::npos);
}

// Another program rewrites the chosen document while the run reads it: cut
// short, with a comment after its root, or as it was. Whatever the moment,
// the run either refuses the document, naming it, with the earlier output
// untouched, or writes a well-formed output; it leaves no temporary file.
TEST(SeguridadADocumento, DocumentoCambiadoMientrasSeLee) {
    Escenario e;
    Horario(e, 40);
    // A 40-lesson schedule and a document of 20000 groups after its year entry.
    std::string completo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICIO><BLOQUE_DATOS>"
                           "<grupo_datos seq=\"ANNO\"><dato>2026</dato></grupo_datos>\n";
    for (int i = 0; i < 20000; ++i) completo += "<grupo_datos><dato>" + std::to_string(i) + "</dato></grupo_datos>\n";
    completo += "</BLOQUE_DATOS></SERVICIO>\n";
    // Three rewrites: the first half of the document, the full document with a comment after its
    // root, and the full document unchanged.
    const std::string versiones[] = {completo.substr(0, completo.size() / 2), completo + "<!-- tras la ra\xC3\xADz -->\n",
                                     completo};
    int finalizadas = 0;
    // 24 rounds: the delay grows by 400 microseconds every third round (ronda / 3 goes from 0 to
    // 7), while ronda % 3 cycles through the versions, so each delay meets each version.
    for (int ronda = 0; ronda < 24; ++ronda) {
        e.Documento(completo);
        EscribirArchivo(e.Salida(), "anterior");
        // One rewrite in place, at a different moment of each round.
        std::thread otro([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(400 * (ronda / 3)));
            // The file is truncated and rewritten in place, so the reading run may find it empty,
            // partial or whole.
            std::ofstream(e.Entrada(), std::ios::binary | std::ios::trunc)
                << versiones[static_cast<std::size_t>(ronda) % std::size(versiones)];
        });
        const Ejecucion r = Exportar(e);
        // The join comes before the checks, so the rewrite has finished in every round.
        otro.join();
        std::set<std::string> archivos;
        for (const auto& a : fs::directory_iterator(e.Documentos())) archivos.insert(a.path().filename().string());
        // Only the input and the output may remain in the documents folder: no temporary file
        // survives either outcome.
        EXPECT_EQ(archivos, (std::set<std::string>{"horario.xml", "ResultadoMiranhorario.xml"})) << ronda;
        if (r.fin == FinEjecucion::Finalizado) {
            ++finalizadas;
            const std::optional<Nodo> salida = LeerArbol(e.Salida());
            ASSERT_TRUE(salida) << ronda;
            // A well-formed output must still contain the node whose seq is
            // HORARIO_REGULAR_PROFESOR_2.
            EXPECT_NE(salida->Buscar([](const Nodo& n) { return n.Atributo("seq") == "HORARIO_REGULAR_PROFESOR_2"; }),
                      nullptr);
        } else {
            EXPECT_EQ(r.fin, FinEjecucion::Error) << r.mensaje;
            EXPECT_NE(r.mensaje.find("horario.xml"), std::string::npos) << r.mensaje;
            EXPECT_EQ(LeerArchivo(e.Salida()), "anterior") << ronda;
        }
    }
    // The number of finished rounds is recorded as a test property; the test passes with any
    // count.
    RecordProperty("finalizadas", finalizadas);
}

TEST(SeguridadADocumento, DiscoLlenoEnCualquierByteDejaElResultadoAnterior) {
    Escenario e;
    Horario(e, 3);
    EscribirArchivo(e.Salida(), "anterior");
    std::uint64_t total = 0;
    {
        // While contar lives it counts the bytes the run writes, so total is the size of one
        // successful run's writes.
        core::FalloEscritura contar;
        ASSERT_EQ(Exportar(e).fin, FinEjecucion::Finalizado);
        total = contar.Escritos();
    }
    // A successful run must write more than 1000 bytes, so the loop covers many failure points.
    ASSERT_GT(total, 1000u);
    // The successful run replaced the output, so "anterior" is written back before the failing
    // runs.
    EscribirArchivo(e.Salida(), "anterior");
    const auto antes = Contenido(e.Documentos());
    // For each n from 0 to total - 1, writes fail after n bytes. Every such run must report the
    // disk-full message and leave the documents folder byte for byte as it was.
    for (std::uint64_t n = 0; n < total; ++n) {
        core::FalloEscritura falla(n);
        const Ejecucion r = Exportar(e);
        ASSERT_EQ(r.fin, FinEjecucion::Error) << n;
        ASSERT_NE(r.mensaje.find("no queda espacio en el disco"), std::string::npos) << r.mensaje;
        ASSERT_EQ(Contenido(e.Documentos()), antes) << "writes failing after " << n << " bytes";
    }
}

TEST(SeguridadADocumento, RestosDeEjecucionesMuertasYNombresLargos) {
    Escenario e;
    Horario(e, 1);
    // A temporary name of the output carrying process id 999999, standing as the remains of a dead
    // run.
    const std::string muerto = e.Salida().filename().string() + ".tmv-999999-0123456789abcdef.tmp";
    // A run that is alive: this process.
    const std::string vivo =
        e.Salida().filename().string() + ".tmv-" + std::to_string(core::PidActual()) + "-0123456789abcdef.tmp";
    // A temporary-looking name that belongs to another file, not to the output.
    const std::string ajeno = "notas.tmv-999999-0123.tmp";
    for (const auto& n : {muerto, vivo, ajeno}) EscribirArchivo(e.Documentos() / n, "resto");
    // A document name near the platform's limit: the output name still fits,
    // and the temporary name is short.
    const fs::path largo = e.Documentos() / (std::string(230, 'h') + ".xml");
    fs::copy_file(e.Entrada(), largo);
    const Ejecucion r = Exportar(e, largo);
    ASSERT_EQ(r.fin, FinEjecucion::Finalizado) << r.mensaje;
    EXPECT_TRUE(fs::exists(e.Documentos() / ("ResultadoMiran" + largo.filename().string())));
    // The dead run's temporary file is removed; the live one (this process) and the unrelated file
    // are kept.
    EXPECT_FALSE(fs::exists(e.Documentos() / muerto));
    EXPECT_TRUE(fs::exists(e.Documentos() / vivo));
    EXPECT_TRUE(fs::exists(e.Documentos() / ajeno));

    // A run that stops before it writes (no SOLUC) removes them as well.
    Escenario f;
    // Without SOLUC.DBF the run stops early, and it still removes the dead run's remains.
    fs::remove(f.Trabajo() / "SOLUC.DBF");
    EscribirArchivo(f.Documentos() / muerto, "resto");
    EXPECT_NE(Exportar(f).fin, FinEjecucion::Finalizado);
    EXPECT_FALSE(fs::exists(f.Documentos() / muerto));
}

TEST(SeguridadADocumento, UnValorNoEnteroNombraTablaCampoYFila) {
    Escenario e;
    // Starts with no lessons; SOLUC is then recreated with EsquemaSoluc(..., 'C') so that DIA can
    // hold the text "ab".
    Horario(e, 0);
    fs::remove(e.Trabajo() / "SOLUC.DBF");
    e.Crear(EsquemaSoluc("SOLUC", 'C'));
    e.Filas("SOLUC", {Leccion("PR1", "1", "1"), Leccion("PR2", "1", "1"), Leccion("PR1", "ab", "1")});
    Ejecucion r = Exportar(e);
    EXPECT_EQ(r.fin, FinEjecucion::Error);
    // Rows are counted from 1, so the third lesson is fila 3.
    EXPECT_EQ(r.mensaje, "'ab' no es un valor entero v\xE1lido (tabla SOLUC.DBF, campo DIA, fila 3)");

    Escenario f;
    Horario(f, 1);
    // Adds a second slot whose HORADESDE cannot be read; it is row 2 of DIASHORAST, and the only
    // lesson is at day 1, hour 2.
    f.Filas("DIASHORAST", {{{"DIHO", "12"}, {"MARCO", "0"}, {"HORADESDE", "8h:3x"}}});
    f.Filas("SOLUC", {Leccion("PR1", "1", "2")});
    r = Exportar(f);
    EXPECT_EQ(r.fin, FinEjecucion::Error);
    EXPECT_EQ(r.mensaje, "'8h:3x' no es un valor entero v\xE1lido (tabla DIASHORAST.DBF, campo HORADESDE, fila 2)");

    // A huge text is cut in the message.
    try {
        // A text of 1 << 20 characters.
        core::ConvertirEntero(std::string(1 << 20, 'x'));
        ADD_FAILURE();
    } catch (const core::ErrorConversion& err) {
        // The quoted text keeps its first 200 characters, followed by one byte before the closing
        // quote.
        EXPECT_EQ(std::string(err.what()), "'" + std::string(200, 'x') + "\x85'" + " no es un valor entero v\xE1lido");
    }
}

}  // namespace
}  // namespace prueba

namespace prueba {
namespace {

TEST(SeguridadADocumento, CarpetaDelDocumentoDeSoloLectura) {
    Escenario e;
    Horario(e, 1);
    EscribirArchivo(e.Salida(), "anterior");
    // Only owner read and execute: the run can list the folder but cannot create files in it.
    fs::permissions(e.Documentos(), fs::perms::owner_read | fs::perms::owner_exec);
    // A write probe shows whether this process ignores permissions; if it does, the run is not
    // made.
    const bool ignora = std::ofstream(e.Documentos() / "prueba").good();  // rights that ignore permissions
    const Ejecucion r = ignora ? Ejecucion{} : Exportar(e);
    // Permissions are given back before the skip and before the checks, so the folder is writable
    // again on every path.
    fs::permissions(e.Documentos(), fs::perms::owner_all);
    if (ignora) GTEST_SKIP() << "running with rights that ignore file permissions";
    // The run must fail with the missing-write-permission message and leave the earlier output
    // untouched.
    EXPECT_EQ(r.fin, FinEjecucion::Error);
    EXPECT_NE(r.mensaje.find("no hay permiso para escribir"), std::string::npos) << r.mensaje;
    EXPECT_EQ(LeerArchivo(e.Salida()), "anterior");
}

}  // namespace
}  // namespace prueba
