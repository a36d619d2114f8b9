// The tables-to-document run on SOLUC tables of 10^4, 10^5 and 10^6 rows,
// against a bare baseline timed in the same process: one pass through the same
// SOLUC with hash-map lookups, the product's lesson resolver and a minimal
// hand serializer writing the same bytes. Prints the time ratio (goal <= 2), the run's peak memory against the
// output's size (goal <= 2) and the time per row across the sizes (goal: flat
// within 20%). The tables and files go to the temporary folder (TMPDIR): on a
// RAM disk the figures show the run itself, on a disk they include the page
// cache's cost of writing half a gigabyte.
//
// With --escuelas=N it also runs on the working tables of N synthetic schools
// (1000: a SOLUC of 3.6 million rows, about 2 GB of output) against the bare
// I/O of the run in the same process, and prints the ratio (goal <= 1.3), the
// read and write system calls and the peak memory.
//   bench_to_document [--escuelas=1000] [--conservar] [benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "base_expat.h"
#include "mediana.h"
#include "core/claves.h"
#include "core/memoria.h"
#include "core/mensajes.h"
#include "core/reloj.h"
#include "core/ansi.h"
#include "tables/archivos.h"
#include "tables/esquemas.h"
#include "tables/tabla.h"
#include "to_document/conversion.h"
#include "to_document/leccion.h"
#include "tools/horario_simulado.h"

namespace fs = std::filesystem;
using tablas::Tabla;

namespace {

// Fixed clock handed to table creation and to every run, so whatever timestamps the run writes
// stay the same from run to run, and the baseline's hard-coded header in Base can match the run's
// output byte for byte.
const core::RelojFijo kReloj{core::FechaHora{2026, 12, 11, 9, 5, 3}};
bool conservar = false;   // --conservar: the folders stay in TMPDIR

// --- Memory of the process (Linux; elsewhere the figures read 0). ----------
long long LeerKb(const char* clave) {
    // Returns the number after the first line of /proc/self/status that starts with `clave`. For
    // example, "VmHWM:    20480 kB" gives 20480, because atoll skips the blanks and stops at "
    // kB". If no line matches, or the file cannot be opened, the result is 0.
    std::ifstream f("/proc/self/status");
    std::string linea;
    while (std::getline(f, linea))
        if (linea.rfind(clave, 0) == 0) return std::atoll(linea.c_str() + std::strlen(clave));
    return 0;
}
void ReiniciarPico() {
    // The callers read VmRSS just before this and VmHWM just after the run. Resetting the
    // high-water mark here is what lets their difference show the growth during that run, rather
    // than an earlier, larger peak of the process.
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

// A prefix followed by a number in decimal (built by appending: GCC 12 warns
// falsely on literal + std::string in optimized builds).
std::string Num(std::string_view prefijo, long long n) {
    // Num("P", 7) gives "P7". Every code in the synthetic tables is built this way.
    std::string s(prefijo);
    s += std::to_string(n);
    return s;
}

// --- A synthetic school: 150 teachers, 60 groups, 12 subjects per group. ---
void Fila(Tabla& t, std::initializer_list<std::pair<const char*, std::string>> v) {
    // Agregar must come before the field writes and Grabar after them. Fields not named in `v` are
    // left as Agregar leaves them.
    t.Agregar();
    for (const auto& [c, x] : v) t.EscribirTexto(c, x);
    t.Grabar();
}

// Seven slots a day, Monday to Friday, in two frames starting at `inicio0` and
// `inicio1` minutes, `paso` minutes apart (each 55 minutes long), and the one
// period. Closes both tables.
void EscribirTramos(Tabla& t, Tabla& p, int inicio0, int inicio1, int paso) {
    // Writes 2 frames × 5 days × 7 hours = 70 rows.
    for (int marco = 0; marco < 2; ++marco)
        for (int d = 1; d <= 5; ++d)
            for (int h = 1; h <= 7; ++h) {
                const int ini = (marco ? inicio1 : inicio0) + (h - 1) * paso;
                char desde[8], hasta[8];
                // The % 100 keeps the hour to two digits so the text fits the 8-byte buffers. With
                // inicio0 = 480, paso = 60 and h = 3, ini = 600 gives "10:00" and hasta gives
                // "10:55".
                std::snprintf(desde, sizeof desde, "%02d:%02d", ini / 60 % 100, ini % 60);
                std::snprintf(hasta, sizeof hasta, "%02d:%02d", (ini + 55) / 60 % 100, (ini + 55) % 60);
                // DIHO is the same in both frames; CODDIHO tells them apart. Day 2, hour 3 gives
                // DIHO "23", with CODDIHO "23" in frame 0 and "123" in frame 1. This is why the
                // baseline keys slots on DIHO plus MARCO.
                Fila(t, {{"DIHO", std::to_string(d * 10 + h)}, {"CODDIHO", std::to_string(marco * 100 + d * 10 + h)},
                         {"DIA", std::to_string(d)}, {"HORA", std::to_string(h)}, {"HORADESDE", desde},
                         {"HORAHASTA", hasta}, {"MARCO", std::to_string(marco)}});
            }
    t.Cerrar();
    // The single period row. Base later reads its FECINI and FECFIN as the dates passed to the
    // lesson resolver.
    Fila(p, {{"CJORNADA", "ORD"}, {"FECINI", "15/09/2025"}, {"FECFIN", "31/05/2026"}});
    p.Cerrar();
}

// A new working folder MTEMP under `raiz` (emptied first) holding every
// working table, empty.
fs::path CarpetaConTablasVacias(const fs::path& raiz) {
    // Removing the whole root first means tables left by an earlier run of the same size, for
    // example one kept with --conservar, never leak into this one.
    fs::remove_all(raiz);
    const fs::path trabajo = raiz / "MTEMP";
    fs::create_directories(trabajo);
    // Creates every working-table schema, empty, stamped with the fixed clock. The tables the
    // scenario needs are then reopened and filled.
    for (const tablas::Esquema* s : tablas::esquemas::Trabajo()) Tabla::Crear(trabajo, *s, kReloj);
    return trabajo;
}

Tabla AbrirParaEscribir(const fs::path& trabajo, const char* nombre) {
    // Exclusive access with the fixed clock; used only while the tables are being filled.
    return Tabla::Abrir(trabajo / (std::string(nombre) + ".DBF"), tablas::Acceso::Exclusivo, &kReloj);
}

// raiz is removed after the benchmark unless --conservar is given. trabajo is the MTEMP folder,
// documento the chosen document, salida where the run writes, and base where the baseline writes.
struct Escenario {
    fs::path raiz, trabajo, documento, salida, base;
    std::int64_t filas = 0;
};

Escenario Preparar(std::int64_t filas) {
    Escenario e;
    e.filas = filas;
    // The row count is part of the folder name, so the three sizes never share tables.
    e.raiz = fs::temp_directory_path() / Num("tmv_bench_to_document_", filas);
    e.trabajo = CarpetaConTablasVacias(e.raiz);
    const auto abrir = [&](const char* n) { return AbrirParaEscribir(e.trabajo, n); };
    {
        Tabla t = abrir("PROFT");
        // 150 teachers, P0 to P149, with employee numbers 100000 to 100149.
        for (int i = 0; i < 150; ++i)
            Fila(t, {{"ABREV", Num("P", i)}, {"X_EMPLEADO", std::to_string(100000 + i)}, {"F_TOMAPOS", "01/09/2020"}});
        t.Cerrar();
    }
    {
        Tabla g = abrir("GRUPOST"), a = abrir("ASIGT"), n = abrir("ASIGNOMT"), n2 = abrir("ASIGNOMT2");
        for (int s = 0; s < 12; ++s) {
            // Only subjects whose number is divisible by 3 (AS0, AS3, AS6, AS9) get a task code
            // (T0, T3, T6, T9). The other eight have an empty CODTAREA.
            Fila(n, {{"COD", Num("AS", s)}, {"CODTAREA", s % 3 ? std::string() : Num("T", s)}});
        }
        for (int i = 0; i < 60; ++i) {
            const std::string grupo = Num("G", i), curso = Num("C", i / 4);
            // Groups G0 to G59. Every fourth group shares a course (G0–G3 belong to C0), giving 15
            // courses. Groups 0, 5, …, 55 are in frame 1 and the other 48 in frame 0.
            Fila(g, {{"ABREV", grupo}, {"CLAVE", std::to_string(5000 + i)}, {"CLAVECURSO", curso}, {"MARCO", i % 5 ? "0" : "1"}});
            for (int s = 0; s < 12; ++s) {
                const std::string asig = Num("AS", s);
                // Adds 720 ASIGT rows. CLAVE is empty for AS0, AS4 and AS8, and CLAVECURSO is
                // empty for even subjects, so the resolver sees both filled and empty values.
                Fila(a, {{"CASIG", asig}, {"CGRUP", grupo}, {"SESIONES", "11"}, {"CTAREA", "1"},
                         {"CLAVE", s % 4 ? std::to_string(7000 + s) : ""}, {"CLAVECURSO", s % 2 ? curso : ""}});
                // Only groups with i % 4 == 0 add rows, which is one group per course. So each
                // (subject, course) pair appears once: 15 × 12 = 180 rows.
                if (i % 4 == 0) Fila(n2, {{"COD", asig}, {"OFERTAMATRI", curso}, {"MATERIA", std::to_string(9000 + s)}});
            }
        }
        g.Cerrar(); a.Cerrar(); n.Cerrar(); n2.Cerrar();
    }
    {
        Tabla t = abrir("AULAT");
        for (int i = 0; i < 40; ++i) Fila(t, {{"ABREV", Num("A", i)}, {"DEPCENTRO", std::to_string(300 + i)}});
        t.Cerrar();
    }
    {
        Tabla t = abrir("DIASHORAST"), p = abrir("PERIODOS");
        // Frame 0 runs from 08:00–08:55 to 14:00–14:55. Frame 1 starts at 900 minutes (15:00) and
        // ends at 21:00–21:55.
        EscribirTramos(t, p, 480, 900, 60);
    }
    simulado::OpcionesSimulado op;
    op.carpeta = e.trabajo;
    op.filas = filas;
    op.semilla = 42;
    // SOLUC gets `filas` rows from the fixed seed 42, so each size sees the same rows on every
    // run.
    simulado::GenerarSoluc(op);

    e.documento = e.raiz / "horario.xml";
    // The chosen document carries only a year. Everything else in the output comes from the
    // tables.
    std::ofstream(e.documento) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICIO><BLOQUE_DATOS>"
                                  "<grupo_datos seq=\"ANNO\"><dato>2025</dato></grupo_datos></BLOQUE_DATOS></SERVICIO>\n";
    // The run's output path is derived from the document. BM_ToDocument compares this file with
    // `base`.
    e.salida = to_document::RutaSalida(e.documento);
    e.base = e.raiz / "base.xml";
    return e;
}

// --- The run. ---------------------------------------------------------------
void Ejecutar(const Escenario& e) {
    // Only the working folder and the fixed clock are set; the remaining options keep their
    // defaults.
    to_document::OpcionesTablasADocumento op;
    op.carpetaTrabajo = e.trabajo;
    op.reloj = &kReloj;
    // A failed run prints its message (converted from ANSI to UTF-8) and ends the process with 1,
    // so no timing of a failed run is ever recorded.
    if (const auto r = to_document::ConvertirTablasADocumento(e.documento, op); !r.Finalizado()) {
        std::fprintf(stderr, "la ejecuci\xC3\xB3n fall\xC3\xB3: %s\n", core::AnsiAUtf8(r.mensaje).c_str());
        std::exit(1);
    }
}

// --- The baseline: one pass, hash maps, a hand serializer. ----------------
void Escapar(std::string& out, std::string_view v) {
    // Only &, < and > are escaped, because values go into element content and never into
    // attributes. Each byte of 0x80 or above is converted on its own through core::AnsiAUtf8,
    // since the tables hold single-byte text.
    for (char c : v) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x80) out += c;
                else out += core::AnsiAUtf8(std::string_view(&c, 1));
        }
    }
}
// An empty value becomes a self-closing element. For example, Dato(out, "\t", "AULA", "") appends
// "\t<dato nombre_dato=\"AULA\" />\n".
void Dato(std::string& out, const char* sangria, const char* nombre, std::string_view v) {
    out += sangria;
    out += "<dato nombre_dato=\"";
    out += nombre;
    if (v.empty()) {
        out += "\" />\n";
        return;
    }
    out += "\">";
    Escapar(out, v);
    out += "</dato>\n";
}
std::string Minutos(const std::string& t) {
    if (t.empty()) return "0";
    // Takes the first two and the last two characters as hours and minutes: "10:55" gives 10 × 60
    // + 55 = 655, and an empty time gives "0". A text shorter than two characters, or a
    // non-numeric one, makes std::stoi throw.
    return std::to_string(std::stoi(t.substr(0, 2)) * 60 + std::stoi(t.substr(t.size() - 2)));
}

// The baseline's lookups: hash maps filled in one pass over each table (the
// first row of a key wins), for the product's own lesson resolver.
class BusquedasBase final : public to_document::Busquedas {
public:
    // These maps are public so Base can fill them straight from the tables. Keys built from two
    // columns go through core::ClaveDoble, the same way the lookups below build them.
    std::unordered_map<std::string, to_document::Asignacion> asigt;
    std::unordered_map<std::string, to_document::Grupo> grupos;
    std::unordered_map<std::string, std::string> tareas, ofertas;
    std::unordered_map<std::string, to_document::Tramo> tramos;

    const to_document::Asignacion* AsignacionDe(const std::string& a, const std::string& g) override {
        return Buscar(asigt, core::ClaveDoble(clave_, a, g));
    }
    const std::string* TareaDe(const std::string& a) override { return Buscar(tareas, a); }
    const to_document::Tramo* TramoDe(const std::string& d, const std::string& m) override {
        return Buscar(tramos, core::ClaveDoble(clave_, d, m));
    }
    const to_document::Grupo* GrupoDe(const std::string& g) override { return Buscar(grupos, g); }
    const std::string* MateriaOfertada(const std::string& a, const std::string& c) override {
        return Buscar(ofertas, core::ClaveDoble(clave_, a, c));
    }

private:
    template <class M>
    static const typename M::mapped_type* Buscar(const M& m, const std::string& k) {
        auto it = m.find(k);
        return it == m.end() ? nullptr : &it->second;
    }
    std::string clave_;
};

void Base(const Escenario& e) {
    // Opened with default access and no clock; this pass only reads.
    const auto abrir = [&](const char* n) { return Tabla::Abrir(e.trabajo / (std::string(n) + ".DBF")); };
    const auto clave = [](const std::string& a, const std::string& b) { return core::ClaveDoble(a, b); };
    // One entry per PROFT row: the employee number, the date it was taken, how many lessons it
    // has, and its serialized lessons. The body is kept in memory until all of SOLUC has been
    // read.
    struct Prof { std::string emp, tom; std::size_t n = 0; std::string cuerpo; };
    std::vector<Prof> profs;
    std::unordered_map<std::string, std::size_t> indiceProf;
    BusquedasBase b;
    {
        Tabla t = abrir("PROFT");
        for (t.Primero(); !t.FinDeTabla(); t.Siguiente()) {
            // If an ABREV appears twice, the index keeps the first row, yet the second row is
            // still pushed. That second profile is written out with no lessons.
            indiceProf.emplace(t.LeerTexto("ABREV"), profs.size());
            profs.push_back({t.LeerTexto("X_EMPLEADO"), t.LeerTexto("F_TOMAPOS"), 0, {}});
        }
    }
    {
        Tabla t = abrir("ASIGT");
        // emplace ignores a later row with the same key, so the first row of each subject–group
        // pair wins.
        for (t.Primero(); !t.FinDeTabla(); t.Siguiente())
            b.asigt.emplace(clave(t.LeerTexto("CASIG"), t.LeerTexto("CGRUP")),
                            to_document::Asignacion{t.LeerTexto("CLAVE"), t.LeerTexto("CLAVECURSO")});
        Tabla g = abrir("GRUPOST");
        for (g.Primero(); !g.FinDeTabla(); g.Siguiente())
            b.grupos.emplace(g.LeerTexto("ABREV"), to_document::Grupo{g.LeerTexto("CLAVE"), g.LeerTexto("CLAVECURSO")});
        Tabla n = abrir("ASIGNOMT");
        // ASIGNOMT maps subject to task code, including the empty codes.
        for (n.Primero(); !n.FinDeTabla(); n.Siguiente()) b.tareas.emplace(n.LeerTexto("COD"), n.LeerTexto("CODTAREA"));
        Tabla n2 = abrir("ASIGNOMT2");
        for (n2.Primero(); !n2.FinDeTabla(); n2.Siguiente())
            b.ofertas.emplace(clave(n2.LeerTexto("COD"), n2.LeerTexto("OFERTAMATRI")), n2.LeerTexto("MATERIA"));
        Tabla d = abrir("DIASHORAST");
        // Slots are keyed on DIHO plus MARCO, because DIHO repeats in both frames. Start and end
        // times are stored as minute counts.
        for (d.Primero(); !d.FinDeTabla(); d.Siguiente())
            b.tramos.emplace(clave(d.LeerTexto("DIHO"), d.LeerTexto("MARCO")),
                             to_document::Tramo{d.LeerTexto("DIA"), d.LeerTexto("CODDIHO"),
                                                Minutos(d.LeerTexto("HORADESDE")), Minutos(d.LeerTexto("HORAHASTA"))});
    }
    std::string fi, ff;
    {
        Tabla p = abrir("PERIODOS");
        // Only the first period row is read.
        p.Primero();
        fi = p.LeerTexto("FECINI");
        ff = p.LeerTexto("FECFIN");
    }
    Tabla s = abrir("SOLUC");
    // Field indices are looked up once, so the loop over SOLUC reads by position.
    const int cProf = s.IndiceCampo("PROF"), cDia = s.IndiceCampo("DIA"), cHora = s.IndiceCampo("HORA"),
              cMarco = s.IndiceCampo("MARCO"), cAsig = s.IndiceCampo("ASIG"), cGrupo = s.IndiceCampo("CODGRUPO"),
              cTarea = s.IndiceCampo("TAREA"), cAula = s.IndiceCampo("AULA");
    const char* t5 = "\t\t\t\t\t";
    // One Leccion is reused for every row, so its strings keep their capacity instead of
    // reallocating per row.
    to_document::Leccion l;
    for (s.Primero(); !s.FinDeTabla(); s.Siguiente()) {
        const int dia = s.LeerEntero(cDia);
        // Day 0 marks a lesson that was not placed; it produces no activity.
        if (dia == 0) continue;
        auto ip = indiceProf.find(s.LeerTexto(cProf));
        // Rows whose teacher is missing from PROFT produce nothing.
        if (ip == indiceProf.end()) continue;
        Prof& p = profs[ip->second];
        // Day 2, hour 3 gives "23", matching the DIHO values written by EscribirTramos. This
        // relies on hours being a single digit.
        l.diho = std::to_string(dia) + std::to_string(s.LeerEntero(cHora));
        // Only the first character of MARCO is used for the slot lookup.
        l.marco = s.LeerTexto(cMarco).substr(0, 1);
        l.asig = s.LeerTexto(cAsig);
        l.grupo = s.LeerTexto(cGrupo);
        l.tarea = s.LeerTexto(cTarea);
        l.aula = s.LeerTexto(cAula);
        // The values come back in the order of kNombresActividad, which the loop below uses to
        // name each dato.
        const to_document::ValoresActividad v = to_document::ResolverLeccion(l, b, fi, ff);
        std::string& out = p.cuerpo;
        out += "\t\t\t\t<grupo_datos seq=\"ACTIVIDAD_";
        // Activities are numbered per teacher, in SOLUC row order, from ACTIVIDAD_1.
        out += std::to_string(++p.n);
        out += "\">\n";
        for (std::size_t i = 0; i < v.size(); ++i) Dato(out, t5, to_document::kNombresActividad[i], v[i]);
        out += "\t\t\t\t</grupo_datos>\n";
    }
    std::FILE* f = std::fopen(e.base.string().c_str(), "wb");
    // The date inside `fecha` is the one kReloj holds, so this header matches the run's. registros
    // counts every PROFT row, including teachers with no lessons.
    std::string cab =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<SERVICIO modulo=\"HORARIOS\" tipo=\"I\" autor=\"HORARIOS\" fecha=\"11/12/2026 9:05:03\">\n"
        "\t<BLOQUE_DATOS>\n\t\t<grupo_datos seq=\"ANNO_ACADEMICO\">\n\t\t\t<dato nombre_dato=\"C_ANNO\">2025</dato>\n"
        "\t\t</grupo_datos>\n\t\t<grupo_datos seq=\"HORARIOS_REGULARES\" registros=\"" + std::to_string(profs.size()) + "\">\n";
    std::fwrite(cab.data(), 1, cab.size(), f);
    for (std::size_t i = 0; i < profs.size(); ++i) {
        // Teachers are numbered in PROFT order. Their registros is the lesson count gathered
        // above.
        std::string h = "\t\t\t<grupo_datos seq=\"HORARIO_REGULAR_PROFESOR_" + std::to_string(i + 1) + "\" registros=\"" +
                        std::to_string(profs[i].n) + "\">\n";
        Dato(h, "\t\t\t\t", "X_EMPLEADO", profs[i].emp);
        Dato(h, "\t\t\t\t", "F_TOMAPOS", profs[i].tom);
        std::fwrite(h.data(), 1, h.size(), f);
        std::fwrite(profs[i].cuerpo.data(), 1, profs[i].cuerpo.size(), f);
        std::fputs("\t\t\t</grupo_datos>\n", f);
    }
    std::fputs("\t\t</grupo_datos>\n\t</BLOQUE_DATOS>\n</SERVICIO>\n", f);
    std::fclose(f);
}

// --- The schools scenario: N synthetic schools in one working folder. -----
// Each school has the tables of the scenario above with its own codes (150
// teachers, 60 groups, 12 subjects per group, 40 rooms); SOLUC holds 24
// lessons of each teacher (one in 25 not placed), listed as a timetable
// program lists them: school by school, lesson by lesson, so a teacher's rows
// are spread over the school's block. The chosen document is an exchange
// document of the same schools (about 70 kB a school).
struct EscenarioEscuelas {
    // filasSoluc counts the SOLUC rows actually written: 3600 per school.
    int escuelas = 0;
    fs::path raiz, trabajo, documento, salida, base;
    std::int64_t filasSoluc = 0;
};

// Per-school sizes shared by the tables, the document and SOLUC.
constexpr int kProfesores = 150, kGrupos = 60, kAsignaturas = 12, kAulas = 40, kLecciones = 24;

void EscribirDocumentoEscuelas(const fs::path& archivo, int escuelas) {
    std::FILE* f = std::fopen(archivo.string().c_str(), "wb");
    if (!f) std::exit(1);
    // Builds the document in one string that bloque flushes to the file.
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICIO><BLOQUE_DATOS>\n"
        "<grupo_datos seq=\"ANNO_ACADEMICO\"><dato>2025</dato></grupo_datos>\n";
    // Writes one record of unnamed dato elements. Values are appended unescaped.
    const auto registro = [&](std::initializer_list<std::string> valores) {
        s += "<grupo_datos>";
        for (const std::string& v : valores) {
            s += "<dato>";
            s += v;
            s += "</dato>";
        }
        s += "</grupo_datos>\n";
    };
    // Writes one block with a record group per school. Once the string passes 1 MiB it is written
    // out and cleared, so memory stays bounded even for 1000 schools.
    const auto bloque = [&](const char* seq, auto&& cuerpo) {
        s += "<grupo_datos seq=\"";
        s += seq;
        s += "\">\n";
        for (int e = 0; e < escuelas; ++e) {
            cuerpo(e);
            if (s.size() > (1u << 20)) {
                std::fwrite(s.data(), 1, s.size(), f);
                s.clear();
            }
        }
        s += "</grupo_datos>\n";
    };
    // Employee numbers 500000 + school × 150 + teacher, the same numbers PROFT gets below.
    bloque("EMPLEADOS", [&](int e) {
        for (int p = 0; p < kProfesores; ++p)
            registro({std::to_string(500000 + e * kProfesores + p), "01/09/2015", "12345678Z", "G\xC3\xB3mez",
                      "Mu\xC3\xB1oz", "Mar\xC3\xAD" "a", "590"});
    });
    // Unit codes school × 60 + group, and course codes 100000 + school × 20 + group / 3. Both
    // match the CLAVE and CLAVECURSO values in GRUPOST.
    bloque("UNIDADES", [&](int e) {
        for (int g = 0; g < kGrupos; ++g)
            registro({std::to_string(e * kGrupos + g), Num("1\xC2\xBA ESO ", g), std::to_string(100000 + e * 20 + g / 3),
                      "25"});
    });
    // 20 courses × 15 subjects = 300 codes per school, from school × 300 to school × 300 + 299.
    // The CLAVE values of ASIGT and the MATERIA values of ASIGNOMT2 fall inside the same school's
    // range.
    bloque("MATERIAS", [&](int e) {
        for (int c = 0; c < 20; ++c)
            for (int m = 0; m < 15; ++m)
                registro({std::to_string(100000 + e * 20 + c), std::to_string(e * 300 + c * 15 + m),
                          "Lengua Castellana y Literatura", "4", "S"});
    });
    s += "</BLOQUE_DATOS></SERVICIO>\n";
    std::fwrite(s.data(), 1, s.size(), f);
    std::fclose(f);
}

EscenarioEscuelas PrepararEscuelas(int escuelas) {
    EscenarioEscuelas e;
    e.escuelas = escuelas;
    e.raiz = fs::temp_directory_path() / Num("tmv_bench_to_document_escuelas_", escuelas);
    e.trabajo = CarpetaConTablasVacias(e.raiz);
    const auto abrir = [&](const char* n) { return AbrirParaEscribir(e.trabajo, n); };
    // codigo(3, "P", 7) gives "E3P7", so codes are unique across schools.
    const auto codigo = [](int escuela, const char* clase, int n) {
        std::string s = Num("E", escuela);
        s += clase;
        s += std::to_string(n);
        return s;
    };
    {
        // All six tables stay open while the schools are written one after another, so each table
        // lists its schools in order.
        Tabla p = abrir("PROFT"), g = abrir("GRUPOST"), a = abrir("ASIGT"), n = abrir("ASIGNOMT"),
              n2 = abrir("ASIGNOMT2"), au = abrir("AULAT");
        for (int es = 0; es < escuelas; ++es) {
            for (int i = 0; i < kProfesores; ++i)
                Fila(p, {{"ABREV", codigo(es, "P", i)}, {"X_EMPLEADO", std::to_string(500000 + es * kProfesores + i)},
                         {"F_TOMAPOS", "01/09/2015"}});
            for (int s = 0; s < kAsignaturas; ++s)
                Fila(n, {{"COD", codigo(es, "AS", s)}, {"CODTAREA", s % 3 ? std::string() : Num("T", s)}});
            for (int i = 0; i < kAulas; ++i)
                Fila(au, {{"ABREV", codigo(es, "A", i)}, {"DEPCENTRO", std::to_string(es * kAulas + i)}});
            for (int i = 0; i < kGrupos; ++i) {
                const std::string grupo = codigo(es, "G", i), curso = std::to_string(100000 + es * 20 + i / 3);
                Fila(g, {{"ABREV", grupo}, {"CLAVE", std::to_string(es * kGrupos + i)}, {"CLAVECURSO", curso},
                         {"MARCO", i % 5 ? "0" : "1"}});
                for (int s = 0; s < kAsignaturas; ++s) {
                    const std::string asig = codigo(es, "AS", s);
                    Fila(a, {{"CASIG", asig}, {"CGRUP", grupo}, {"SESIONES", "11"}, {"CTAREA", "1"},
                             {"CLAVE", s % 4 ? std::to_string(es * 300 + s) : std::string()},
                             {"CLAVECURSO", s % 2 ? curso : std::string()}});
                    if (i % 4 == 0)
                        Fila(n2, {{"COD", asig}, {"OFERTAMATRI", curso}, {"MATERIA", std::to_string(es * 300 + 200 + s)}});
                }
            }
        }
        // Closes each of the six tables in turn.
        for (Tabla* t : {&p, &g, &a, &n, &n2, &au}) t->Cerrar();
    }
    {
        Tabla t = abrir("DIASHORAST"), p = abrir("PERIODOS");
        // Frame 0 starts at 495 minutes (08:15) and frame 1 at 540 (09:00). The 55-minute step
        // means each slot ends exactly when the next one begins.
        EscribirTramos(t, p, 495, 540, 55);
    }
    {
        const tablas::Esquema& soluc = tablas::esquemas::SOLUC();
        // SOLUC is created again, empty, from its schema before the rows go in.
        tablas::BorrarSiExiste(e.trabajo, "SOLUC.DBF");
        Tabla::Crear(e.trabajo, soluc, kReloj);
        Tabla t = abrir("SOLUC");
        const int cProf = t.IndiceCampo("PROF"), cDia = t.IndiceCampo("DIA"), cHora = t.IndiceCampo("HORA"),
                  cMarco = t.IndiceCampo("MARCO"), cAsig = t.IndiceCampo("ASIG"), cGrupo = t.IndiceCampo("CODGRUPO"),
                  cTarea = t.IndiceCampo("TAREA"), cAula = t.IndiceCampo("AULA");
        // The loop order is school, then lesson, then teacher. A teacher's 24 rows are therefore
        // 150 rows apart inside the school's 3600-row block.
        for (int es = 0; es < escuelas; ++es)
            for (int k = 0; k < kLecciones; ++k)
                for (int i = 0; i < kProfesores; ++i) {
                    // Teacher 2, lesson 3 gets group (14 + 3) % 60 = 17 and subject (2 + 15) % 12
                    // = 5.
                    const int g = (i * 7 + k) % kGrupos, s = (i + k * 5) % kAsignaturas;
                    // Unplaced whenever i × 24 + k is a multiple of 25. For example, teacher 0
                    // lesson 0 (index 0) and teacher 1 lesson 1 (index 25).
                    const bool colocada = (i * kLecciones + k) % 25 != 0;
                    t.Agregar();
                    t.EscribirTexto(cProf, codigo(es, "P", i));
                    // A placed lesson gets day k % 5 + 1 and hour (k / 5 + i) % 7 + 1. Teacher 0,
                    // lesson 1 gets day 2, hour 1. Unplaced lessons get 0 for both.
                    t.EscribirEntero(cDia, colocada ? k % 5 + 1 : 0);
                    t.EscribirEntero(cHora, colocada ? (k / 5 + i) % 7 + 1 : 0);
                    // Uses the same g % 5 rule as GRUPOST's MARCO, so a lesson's frame matches its
                    // group's frame.
                    t.EscribirTexto(cMarco, g % 5 ? "0" : "1");
                    t.EscribirTexto(cAsig, codigo(es, "AS", s));
                    t.EscribirTexto(cGrupo, codigo(es, "G", g));
                    // A task code goes on the 3 rows in 10 where (i + k) % 10 is 0, 1 or 2. The
                    // room is empty when it is 9, and otherwise is a number from the school's
                    // DEPCENTRO range.
                    t.EscribirTexto(cTarea, (i + k) % 10 < 3 ? Num("T", s) : std::string());
                    t.EscribirTexto(cAula, (i + k) % 10 == 9 ? std::string() : std::to_string(es * kAulas + (i + k) % kAulas));
                    t.Grabar();
                    ++e.filasSoluc;
                }
        t.Cerrar();
    }
    e.documento = e.raiz / "horario.xml";
    EscribirDocumentoEscuelas(e.documento, escuelas);
    e.salida = to_document::RutaSalida(e.documento);
    e.base = e.raiz / "base.xml";
    return e;
}

void EjecutarEscuelas(const EscenarioEscuelas& e) {
    // Only the working folder and the document are filled in, because Ejecutar reads nothing else
    // from the scenario.
    Escenario x;
    x.trabajo = e.trabajo;
    x.documento = e.documento;
    Ejecutar(x);
}

// The bare I/O of the run: the chosen document loaded (a bare walk of the
// XML parser, which every conforming load costs), every table the run reads
// read once, and as many bytes as the run's output written once.
struct PartesBase {
    double documento = 0, tablas = 0, escritura = 0;
};
// Times three parts in sequence: the bare parse of the document, one unbuffered read of each
// listed table, and writing bytesSalida tab bytes to `base`.
PartesBase BaseEscuelas(const EscenarioEscuelas& e, std::uint64_t bytesSalida) {
    using reloj = std::chrono::steady_clock;
    PartesBase r;
    auto t0 = reloj::now();
    bench::PasoExpat paso;
    if (!bench::RecorrerExpat(e.documento, paso)) std::exit(1);
    auto t1 = reloj::now();
    // A 1 MiB buffer, shared by the reads and the writes.
    std::vector<char> b(1u << 20, '\t');
    std::uint64_t leidos = 0;
    for (const char* n : {"SOLUC", "GRUPOST", "CURSOST", "PROFT", "AULAT", "ASIGNOMT", "ASIGNOMT2", "DIASHORAST",
                          "ASIGT", "PERIODOS"}) {
        std::FILE* f = std::fopen((e.trabajo / (std::string(n) + ".DBF")).string().c_str(), "rb");
        if (!f) std::exit(1);
        // With buffering off, each fread or fwrite becomes one system call of up to 1 MiB, which
        // keeps the counts from LeerLlamadas comparable.
        std::setvbuf(f, nullptr, _IONBF, 0);
        // Adding the first byte of each block makes the reads feed a value, and DoNotOptimize
        // keeps that value alive.
        for (std::size_t k; (k = std::fread(b.data(), 1, b.size(), f)) > 0;) leidos += k + static_cast<unsigned char>(b[0]);
        std::fclose(f);
    }
    benchmark::DoNotOptimize(leidos);
    auto t2 = reloj::now();
    // Refilled because the reads overwrote the buffer.
    std::fill(b.begin(), b.end(), '\t');
    std::FILE* f = std::fopen(e.base.string().c_str(), "wb");
    if (!f) std::exit(1);
    std::setvbuf(f, nullptr, _IONBF, 0);
    // Writes the output's size in 1 MiB pieces: 2.5 MiB is written as 1 MiB, 1 MiB, then 0.5 MiB.
    // A short write ends the process.
    for (std::uint64_t quedan = bytesSalida; quedan > 0;) {
        const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(quedan, b.size()));
        if (std::fwrite(b.data(), 1, k, f) != k) std::exit(1);
        quedan -= k;
    }
    std::fclose(f);
    auto t3 = reloj::now();
    // The file is removed after t3, so its removal is not timed.
    fs::remove(e.base);
    r.documento = std::chrono::duration<double>(t1 - t0).count();
    r.tablas = std::chrono::duration<double>(t2 - t1).count();
    r.escritura = std::chrono::duration<double>(t3 - t2).count();
    return r;
}

// System calls of reading and writing this process made (Linux; 0 elsewhere).
struct Llamadas {
    long long lecturas = 0, escrituras = 0;
};
// Reads the syscr: and syscw: counters from /proc/self/io. Each token is paired with the number
// after it, and other counters are skipped. Where the file is absent, both stay 0.
Llamadas LeerLlamadas() {
    std::ifstream f("/proc/self/io");
    Llamadas r;
    std::string clave;
    long long v = 0;
    while (f >> clave >> v) {
        if (clave == "syscr:") r.lecturas = v;
        if (clave == "syscw:") r.escrituras = v;
    }
    return r;
}

// run, cpu and the base parts are summed over iterations and then averaged. The system-call counts
// keep only the last iteration. picoMb keeps the largest growth seen.
struct MedidaEscuelas {
    double run = 0;
    double cpu = 0;       // the run's processor time, all its threads together
    double mediana = 0;   // of the ratios of each run to the baseline timed beside it
    PartesBase base;
    double picoMb = 0, salidaMb = 0, documentoMb = 0;
    std::int64_t filas = 0;
    Llamadas llamadasRun, llamadasBase;
};
// Filled by BM_Escuelas, keyed by school count, and printed by main after all benchmarks have
// finished.
std::map<int, MedidaEscuelas> medidasEscuelas;

void BM_Escuelas(benchmark::State& state) {
    const int escuelas = static_cast<int>(state.range(0));
    const EscenarioEscuelas e = PrepararEscuelas(escuelas);
    MedidaEscuelas& m = medidasEscuelas[escuelas];
    m.filas = e.filasSoluc;
    m.documentoMb = static_cast<double>(fs::file_size(e.documento)) / (1024.0 * 1024.0);
    EjecutarEscuelas(e);   // once untimed: the output's size, and warm files
    // The size of that first output sets how many bytes each baseline writes.
    const std::uint64_t bytes = fs::file_size(e.salida);
    int n = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        // Alternating, so both see the same machine load.
        const Llamadas l0 = LeerLlamadas();
        // Each iteration runs the baseline first, then the run.
        const PartesBase b = BaseEscuelas(e, bytes);
        const Llamadas l1 = LeerLlamadas();
        // The base writes a new file and removes it untimed: so does the
        // run (replacing a 2 GB file costs freeing it, which is not I/O).
        fs::remove(e.salida);
        // The peak is measured from this resident size, so memory held before the run is not
        // counted.
        const long long antes = LeerKb("VmRSS:");
        ReiniciarPico();
        const std::clock_t c0 = std::clock();
        const auto t0 = std::chrono::steady_clock::now();
        EjecutarEscuelas(e);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // std::clock counts processor time of the whole process, so CPU time across threads can
        // exceed the wall time t.
        m.cpu += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
        const long long pico = LeerKb("VmHWM:");
        const Llamadas l2 = LeerLlamadas();
        // The counters between successive reads separate the baseline's calls from the run's.
        // These assignments are overwritten each iteration.
        m.llamadasBase = {l1.lecturas - l0.lecturas, l1.escrituras - l0.escrituras};
        m.llamadasRun = {l2.lecturas - l1.lecturas, l2.escrituras - l1.escrituras};
        m.run += t;
        // The run is compared with the sum of the three baseline parts timed just before it. For
        // example, 13 s against 10 s gives 1.3.
        ratios.push_back(t / (b.documento + b.tablas + b.escritura));
        m.base.documento += b.documento;
        m.base.tablas += b.tablas;
        m.base.escritura += b.escritura;
        ++n;
        // Manual timing reports only the run; the baseline's time goes into the ratios.
        state.SetIterationTime(t);
        // pico − antes is in kB. For example, 512000 kB of growth gives 500 MB.
        m.picoMb = std::max(m.picoMb, (pico - antes) / 1024.0);
    }
    m.run /= n;
    m.cpu /= n;
    // With 5 iterations, the median is the middle ratio, so one disturbed iteration does not move
    // x_base.
    m.mediana = bench::Mediana(std::move(ratios));
    m.base.documento /= n;
    m.base.tablas /= n;
    m.base.escritura /= n;
    m.salidaMb = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["x_base"] = m.mediana;
    // Wall time per SOLUC row, in nanoseconds.
    state.counters["ns_fila"] = m.run * 1e9 / static_cast<double>(m.filas);
    if (!conservar) fs::remove_all(e.raiz);
}

struct Medida {
    double run = 0, base = 0;   // seconds per run
    double picoMb = 0, salidaMb = 0;
    bool iguales = false;
};
// Filled by BM_ToDocument, keyed by row count, and printed by main.
std::map<std::int64_t, Medida> medidas;

// Wall time of one call, measured with the steady clock.
double Segundos(void (*f)(const Escenario&), const Escenario& e) {
    const auto t0 = std::chrono::steady_clock::now();
    f(e);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ToDocument(benchmark::State& state) {
    const std::int64_t filas = state.range(0);
    const Escenario e = Preparar(filas);
    Medida& m = medidas[filas];
    double run = 0, base = 0;
    int n = 0;
    for (auto _ : state) {
        // Alternating, so both see the same machine load.
        base += Segundos(Base, e);
        // Resident size before the run; VmHWM after it gives the run's growth.
        const long long antes = LeerKb("VmRSS:");
        ReiniciarPico();
        const double t = Segundos(Ejecutar, e);
        const long long pico = LeerKb("VmHWM:");
        run += t;
        ++n;
        state.SetIterationTime(t);
        // The largest growth over the iterations, in MB.
        m.picoMb = std::max(m.picoMb, (pico - antes) / 1024.0);
    }
    m.run = run / n;
    m.base = base / n;
    m.salidaMb = static_cast<double>(fs::file_size(e.salida)) / (1024.0 * 1024.0);
    std::ifstream a(e.salida, std::ios::binary), b(e.base, std::ios::binary);
    // Compares the last run's output with the last baseline's file byte by byte. Files of
    // different lengths compare unequal, and main prints "DISTINTOS".
    m.iguales = std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {});
    state.counters["filas"] = static_cast<double>(filas);
    state.counters["x_base"] = m.run / m.base;
    state.counters["ns_fila"] = m.run * 1e9 / static_cast<double>(filas);
    // Peak memory as a multiple of the output's size; the goal is at most 2.
    state.counters["pico/salida"] = m.picoMb / m.salidaMb;
    if (!conservar) fs::remove_all(e.raiz);
}
// Fewer iterations as the size grows: 5, 3 and 2.
BENCHMARK(BM_ToDocument)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToDocument)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToDocument)->Arg(1000000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    core::ConservarMemoriaLiberada();  // as the programs do when they start
    // --escuelas=N[,M...]: also the run on N schools' working tables (N = 1000:
    // a SOLUC of 3.6 million rows and an output of about 2 GB in TMPDIR).
    std::vector<char*> args;
    std::vector<int> escuelas;
    // --conservar and --escuelas= are kept out of `args`, so
    // benchmark::ReportUnrecognizedArguments never sees them. argv[0] always passes through.
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--conservar") == 0) {
            conservar = true;
        } else if (i > 0 && std::strncmp(argv[i], "--escuelas=", 11) == 0) {
            std::stringstream ss(argv[i] + 11);
            // Accepts a comma-separated list: "--escuelas=10,1000" gives 10 and 1000. Entries that
            // are zero, negative or not a number are dropped.
            for (std::string n; std::getline(ss, n, ',');)
                if (std::atoi(n.c_str()) > 0) escuelas.push_back(std::atoi(n.c_str()));
        } else {
            args.push_back(argv[i]);
        }
    }
    int n = static_cast<int>(args.size());
    // The benchmark library sees only the remaining arguments, so its own options still work.
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    // Registers one school benchmark per requested count, each with 5 iterations and manual time,
    // alongside the three size benchmarks.
    for (int e : escuelas)
        benchmark::RegisterBenchmark("BM_Escuelas", BM_Escuelas)
            ->Arg(e)
            ->Iterations(5)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!medidas.empty()) {
        double suma = 0;
        // Averages the time per row across the sizes that ran.
        for (const auto& [filas, m] : medidas) suma += m.run / static_cast<double>(filas);
        const double media = suma / static_cast<double>(medidas.size());
        std::printf("\n%10s %10s %10s %8s %10s %10s %8s %12s %s\n", "filas", "run ms", "base ms", "x base", "pico MB",
                    "salida MB", "pico/sal", "ns/fila(rel)", "bytes");
        for (const auto& [filas, m] : medidas) {
            // Each size's time per row is shown relative to that average. For example, 100, 110
            // and 90 ns with a mean of 100 print 1.00, 1.10 and 0.90.
            const double porFila = m.run / static_cast<double>(filas);
            std::printf("%10lld %10.1f %10.1f %8.2f %10.1f %10.1f %8.2f %7.0f(%.2f) %s\n", static_cast<long long>(filas),
                        m.run * 1e3, m.base * 1e3, m.run / m.base, m.picoMb, m.salidaMb, m.picoMb / m.salidaMb,
                        porFila * 1e9, porFila / media, m.iguales ? "iguales" : "DISTINTOS");
        }
        std::printf("Objetivos: x base <= 2; pico/salida <= 2; ns/fila(rel) entre 0.8 y 1.2.\n");
    }
    if (!medidasEscuelas.empty()) {
        std::printf("\nEscuelas: la ejecuci\xC3\xB3n contra la E/S desnuda (cargar el documento elegido, leer las tablas "
                    "una vez, escribir los bytes de la salida una vez)\n");
        std::printf("%8s %9s %8s %9s %8s %8s %8s %8s %8s %8s %12s %12s %9s\n", "escuelas", "SOLUC", "doc MB",
                    "salida MB", "run ms", "CPU ms", "base ms", "(doc", "tablas", "escr.)", "x base", "read/write",
                    "pico MB");
        for (const auto& [es, m] : medidasEscuelas) {
            // The baseline is the averaged sum of its three parts. x base, however, prints the
            // median of the per-iteration ratios, not run / base.
            const double base = m.base.documento + m.base.tablas + m.base.escritura;
            char llamadas[64];
            // The run's read and write calls from its last iteration.
            std::snprintf(llamadas, sizeof llamadas, "%lld/%lld", m.llamadasRun.lecturas, m.llamadasRun.escrituras);
            std::printf("%8d %9lld %8.1f %9.1f %8.0f %8.0f %8.0f %8.0f %8.0f %8.0f %5.2f (1.3) %12s %9.1f\n", es,
                        static_cast<long long>(m.filas), m.documentoMb, m.salidaMb, m.run * 1e3, m.cpu * 1e3, base * 1e3,
                        m.base.documento * 1e3, m.base.tablas * 1e3, m.base.escritura * 1e3, m.mediana, llamadas,
                        m.picoMb);
            std::printf("%8s llamadas de la base (read/write): %lld/%lld\n", "", m.llamadasBase.lecturas,
                        m.llamadasBase.escrituras);
        }
        std::printf("x base: la mediana de las razones de cada ejecuci\xC3\xB3n a la base medida a su lado. "
                    "Objetivo: x base <= 1.3.\nCPU ms: el tiempo de procesador de la ejecuci\xC3\xB3n, sumados "
                    "todos sus hilos (run ms es su tiempo de reloj).\n");
    }
    // Printed because the figures depend on what kind of storage TMPDIR sits on.
    std::printf("Carpeta temporal: %s\n", fs::temp_directory_path().string().c_str());
    return 0;
}
