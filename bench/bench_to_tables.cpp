// The document-to-tables run on synthetic documents of 1, 10, 100 (and, on
// request, 1000) schools, against a bare baseline in the same process: a
// streaming walk of the same file with the XML parser alone (which runs about
// as fast as a DOM load and walk of it, in a fraction of the memory), plus a
// plain streaming formatter writing as many rows of the same record lengths
// as the run writes. Prints the ratio of times, the run's peak heap against
// the document's size, and the run's time per record across sizes (measured
// in alternating rounds, --rondas of them).
//
// With --materias=N it also runs a document of N distinct subject records
// whose names are made of common words (so that their codes collide as real
// ones do) against the bare walk of that document.
//
//   bench_to_tables [--escuelas=1,10,100,1000] [--materias=1000000] [--rondas=9] [--conservar]
//                   [benchmark options]
// --conservar keeps the generated documents (their paths are printed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <new>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base_expat.h"
#include "mediana.h"
#include "core/resultado.h"
#include "core/interaccion.h"
#include "core/memoria.h"
#include "core/reloj.h"
#include "core/ansi.h"
#include "tables/esquemas.h"
#include "tables/tabla.h"
#include "to_tables/conversion.h"

namespace fs = std::filesystem;

// ---- Heap accounting: every operator new (the parser's own few buffers are not counted). ----
namespace {
std::atomic<std::size_t> gActual{0}, gPico{0};
constexpr std::size_t kCabecera = 16;

void Sumar(std::size_t n) {
    const std::size_t ahora = gActual.fetch_add(n) + n;
    std::size_t pico = gPico.load();
    while (ahora > pico && !gPico.compare_exchange_weak(pico, ahora)) {
    }
}

[[gnu::noinline]] void* Reservar(std::size_t n) {
    void* p = std::malloc(n + kCabecera);
    if (!p) return nullptr;
    *static_cast<std::size_t*>(p) = n;
    Sumar(n);
    return static_cast<char*>(p) + kCabecera;
}
[[gnu::noinline]] void Liberar(void* p) {
    if (!p) return;
    char* b = static_cast<char*>(p) - kCabecera;
    gActual.fetch_sub(*reinterpret_cast<std::size_t*>(b));
    std::free(b);
}
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = Reservar(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Reservar(n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { Liberar(p); }
void operator delete[](void* p) noexcept { Liberar(p); }
void operator delete(void* p, std::size_t) noexcept { Liberar(p); }
void operator delete[](void* p, std::size_t) noexcept { Liberar(p); }

#if defined(__GLIBC__)
// Aligned allocations (the large lookup tables and the document's arena in
// huge pages) are counted by the size the allocator gives them.
namespace {
void* ReservarAlineado(std::size_t n, std::align_val_t a) {
    const std::size_t al = static_cast<std::size_t>(a);
    void* p = std::aligned_alloc(al, (n + al - 1) / al * al);
    if (!p) throw std::bad_alloc();
    Sumar(malloc_usable_size(p));
    return p;
}
void LiberarAlineado(void* p) noexcept {
    if (!p) return;
    gActual.fetch_sub(malloc_usable_size(p));
    std::free(p);
}
}  // namespace
void* operator new(std::size_t n, std::align_val_t a) { return ReservarAlineado(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return ReservarAlineado(n, a); }
void operator delete(void* p, std::align_val_t) noexcept { LiberarAlineado(p); }
void operator delete[](void* p, std::align_val_t) noexcept { LiberarAlineado(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { LiberarAlineado(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { LiberarAlineado(p); }
#endif

namespace {

// Peak heap above what was in use when measuring started.
class MedidaMemoria {
public:
    MedidaMemoria() : base_(gActual.load()) { gPico.store(base_); }
    double PicoMB() const { return double(gPico.load() - base_) / (1 << 20); }
private:
    std::size_t base_;
};

// ---- Synthetic documents. ----
const char* const kMaterias[] = {
    "Lengua Castellana y Literatura", "Matemáticas", "Primera Lengua Extranjera: Inglés", "Geografía e Historia",
    "Educación Física", "Biología y Geología", "Física y Química", "Tecnología y Digitalización", "Música",
    "Educación Plástica, Visual y Audiovisual", "Religión Católica", "Atención Educativa", "Latín", "Griego",
    "Filosofía", "Historia de España", "Economía", "Dibujo Técnico I", "Dibujo Técnico II", "Química", "Física",
    "Matemáticas Aplicadas a las Ciencias Sociales", "Segunda Lengua Extranjera: Francés", "Cultura Clásica",
    "Digitalización", "Tutoría", "Psicología", "Geología y Ciencias Ambientales", "Historia del Arte",
    "Empresa y Diseño de Modelos de Negocio", "Literatura Universal", "Anatomía Aplicada", "Oratoria",
    "Proyecto Interdisciplinar", "Formación y Orientación Laboral", "Sistemas Operativos Monopuesto",
    "Aplicaciones Ofimáticas", "Redes Locales", "Seguridad Informática", "Montaje y Mantenimiento de Equipos"};
const char* const kApellidos[] = {"García", "González", "Rodríguez", "Fernández", "López", "Martínez", "Sánchez",
                                  "Pérez", "Gómez", "Martín", "Jiménez", "Ruiz", "Hernández", "Díaz", "Moreno",
                                  "Muñoz", "Álvarez", "Romero", "Alonso", "Gutiérrez", "Navarro", "Torres",
                                  "Domínguez", "Vázquez", "Ramos", "Gil", "Ramírez", "Serrano", "Blanco", "Molina"};
const char* const kNombres[] = {"Ana", "Antonio", "María", "José", "Carmen", "Manuel", "Lucía", "Francisco",
                                "Isabel", "David", "Laura", "Javier", "Elena", "Daniel", "Pilar", "Carlos",
                                "Rosa", "Miguel", "Inés", "Rafael", "Sofía", "Pedro", "Marta", "Ángel",
                                "Raquel", "Óscar", "Beatriz", "Íñigo", "Nuria", "Álvaro"};
const char* const kCursos[] = {"1º ESO", "2º ESO", "3º ESO", "4º ESO", "1º Bachillerato", "2º Bachillerato",
                               "1º CFGM", "2º CFGM", "1º CFGS", "2º CFGS"};

struct Tamano {
    int escuelas = 0;
    std::size_t registros = 0;  // records of the document
    fs::path documento, referencia, trabajo, base;
};

void Dato(std::string& s, const std::string& v) {
    s += "<dato>";
    s += v;
    s += "</dato>";
}

// The parts joined (appended one by one: GCC 12 warns falsely on a literal +
// std::string in optimized builds).
std::string Unir(std::initializer_list<std::string_view> partes) {
    std::string r;
    for (std::string_view p : partes) r += p;
    return r;
}

std::size_t EscribirDocumento(const fs::path& archivo, int escuelas) {
    std::ofstream out(archivo, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICIO><BLOQUE_DATOS>"
           "<grupo_datos seq=\"ANNO_ACADEMICO\"><dato>2025</dato></grupo_datos>\n";
    std::size_t registros = 0;
    unsigned azar = 12345;
    auto siguiente = [&] { return azar = azar * 1103515245u + 12345u, (azar >> 8); };
    auto bloque = [&](const char* seq, auto&& cuerpo) {
        std::string s = Unir({"<grupo_datos seq=\"", seq, "\">\n"});
        for (int e = 0; e < escuelas; ++e) cuerpo(s, e);
        s += "</grupo_datos>\n";
        out << s;
    };
    auto registro = [&](std::string& s, std::initializer_list<std::string> valores) {
        s += "<grupo_datos>";
        for (const auto& v : valores) Dato(s, v);
        s += "</grupo_datos>\n";
        ++registros;
    };
    auto curso = [](int e, int c) { return std::to_string(100000 + e * 20 + c); };
    bloque("CURSOS_DEL_CENTRO", [&](std::string& s, int e) {
        for (int c = 0; c < 20; ++c) registro(s, {curso(e, c), kCursos[c % 10], "23700012"});
    });
    bloque("UNIDADES", [&](std::string& s, int e) {
        for (int c = 0; c < 20; ++c)
            for (int g = 0; g < 3; ++g)
                registro(s, {std::to_string(e * 60 + c * 3 + g), Unir({kCursos[c % 10], " ", std::string(1, char('A' + g))}),
                             curso(e, c), "25"});
    });
    bloque("MATERIAS", [&](std::string& s, int e) {
        for (int c = 0; c < 20; ++c)
            for (int m = 0; m < 15; ++m)
                registro(s, {curso(e, c), std::to_string(e * 300 + c * 15 + m), kMaterias[(c * 7 + m) % 40], "4", "S"});
    });
    bloque("ACTIVIDADES", [&](std::string& s, int e) {
        for (int a = 0; a < 30; ++a)
            registro(s, {std::to_string(e * 30 + a), Unir({"ACT", std::to_string(a)}), Unir({"Actividad ", std::to_string(a)}), "N"});
    });
    bloque("EMPLEADOS", [&](std::string& s, int e) {
        for (int p = 0; p < 150; ++p)
            registro(s, {std::to_string(500000 + e * 150 + p), "01/09/2015", "12345678Z", kApellidos[siguiente() % 30],
                         kApellidos[siguiente() % 30], kNombres[siguiente() % 30], "590"});
    });
    bloque("DEPENDENCIAS", [&](std::string& s, int e) {
        for (int d = 0; d < 40; ++d)
            registro(s, {d == 39 ? std::string() : Unir({"E", std::to_string(e), "A", std::to_string(d)}),
                         d == 39 ? "Gimnasio" : Unir({"Aula ", std::to_string(d)}), "30"});
    });
    bloque("JORNADAS_ESCOLARES", [&](std::string& s, int e) {
        registro(s, {Unir({"M", std::to_string(e), "A"}), "Jornada ordinaria", "15/09/2025", "31/05/2026"});
        registro(s, {Unir({"M", std::to_string(e), "B"}), "Jornada reducida", "01/06/2026", "19/06/2026"});
    });
    bloque("TRAMOS_HORARIOS", [&](std::string& s, int e) {
        for (char m : {'A', 'B'})
            for (int t = 0; t < 8; ++t) {
                const int ini = (m == 'A' ? 495 : 540) + t * 55;
                registro(s, {std::to_string(e * 16 + t), Unir({std::to_string(t + 1), "ª hora"}), std::to_string(ini),
                             std::to_string(ini + 55), Unir({"M", std::to_string(e), std::string(1, m)}), "S"});
            }
    });
    out << "</BLOQUE_DATOS></SERVICIO>\n";
    return registros;
}

// N distinct subject records whose names are four words out of forty common
// ones: their codes (capitals and initials) collide heavily.
std::size_t EscribirDocumentoMaterias(const fs::path& archivo, int materias) {
    static const char* const kPalabras[] = {
        "Lengua", "Historia", "Ciencias", "Arte", "Taller", "Proyecto", "Cultura", "Lectura", "Escritura",
        "Literatura", "Naturales", "Sociales", "Digital", "Aplicada", "General", "Avanzada", "Inicial", "Creativa",
        "Musical", "Visual", "de", "la", "y", "del", "Tecnología", "Física", "Química", "Biología", "Geografía",
        "Economía", "Filosofía", "Ética", "Deporte", "Salud", "Medio", "Ambiente", "Comunicación", "Expresión",
        "Oral", "Práctica"};
    std::ofstream out(archivo, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICIO><BLOQUE_DATOS>\n"
           "<grupo_datos seq=\"CURSOS_DEL_CENTRO\">";
    for (int c = 0; c < 20; ++c)
        out << "<grupo_datos><dato>" << 100000 + c << "</dato><dato>" << kCursos[c % 10] << "</dato></grupo_datos>\n";
    out << "</grupo_datos>\n<grupo_datos seq=\"MATERIAS\">\n";
    std::string s;
    for (int i = 0; i < materias; ++i) {
        s += "<grupo_datos><dato>" + std::to_string(100000 + i % 20) + "</dato><dato>" + std::to_string(i) +
             "</dato><dato>";
        for (int k = 0, v = i; k < 4; ++k, v /= 40) {
            if (k) s += ' ';
            s += kPalabras[v % 40];
        }
        s += "</dato><dato>4</dato><dato>S</dato></grupo_datos>\n";
        if (s.size() > (1 << 20)) {
            out << s;
            s.clear();
        }
    }
    out << s << "</grupo_datos>\n<grupo_datos seq=\"JORNADAS_ESCOLARES\"><grupo_datos><dato>M0A</dato>"
                "<dato>Jornada</dato><dato>15/09/2025</dato><dato>31/05/2026</dato></grupo_datos></grupo_datos>\n"
                "<grupo_datos seq=\"TRAMOS_HORARIOS\"><grupo_datos><dato>1</dato><dato>1ª</dato><dato>480</dato>"
                "<dato>535</dato><dato>M0A</dato></grupo_datos></grupo_datos>\n</BLOQUE_DATOS></SERVICIO>\n";
    return static_cast<std::size_t>(materias) + 22;
}

void EscribirReferencia(const fs::path& carpeta) {
    core::RelojFijo reloj(core::FechaHora{2025, 9, 1, 0, 0, 0});
    tablas::Tabla::Crear(carpeta, tablas::esquemas::NIVELLARI(), reloj);
    auto t = tablas::Tabla::Abrir(carpeta / "NIVELLARI.DBF", tablas::Acceso::Exclusivo, &reloj);
    for (int c = 0; c < 20; ++c) {
        t.Agregar();
        t.EscribirEntero("X_OFERTAMATRIG", 100000 + c);
        t.EscribirTexto("NIVEL_ABREV", c < 8 ? "ESO" : "BACH");
        t.EscribirTexto("ESTUDIO", c < 8 ? "Educaci\xF3n Secundaria Obligatoria" : "Bachillerato");
        t.Grabar();
    }
    t.Cerrar();
}

std::map<int, Tamano>& Tamanos() {
    static std::map<int, Tamano> t;
    return t;
}

// Sizes of schools are positive; a negative size -N stands for the document
// of N distinct subjects.
const Tamano& Preparar(int escuelas) {
    Tamano& t = Tamanos()[escuelas];
    if (!t.documento.empty()) return t;
    t.escuelas = escuelas;
    const fs::path raiz = fs::temp_directory_path() / ("tmv_bench_to_tables_" + std::to_string(escuelas));
    fs::remove_all(raiz);
    fs::create_directories(raiz / "MTEMP");
    fs::create_directories(raiz / "base");
    t.documento = raiz / "centro.xml";
    t.referencia = raiz / "NIVELLARI.DBF";
    t.trabajo = raiz / "MTEMP";
    t.base = raiz / "base";
    t.registros = escuelas > 0 ? EscribirDocumento(t.documento, escuelas) : EscribirDocumentoMaterias(t.documento, -escuelas);
    EscribirReferencia(raiz);
    return t;
}

class UsuarioBench : public core::Interaccion {
public:
    std::optional<fs::path> ElegirDocumento() override { return std::nullopt; }
    void Mensaje(const std::string&) override {}
    void Error(const std::string&) override {}
    core::EleccionMarcos ElegirMarcos(const core::DatosMarcos&) override {
        return core::EleccionMarcos{true, "M0A       M0B       ", false};
    }
    bool PreguntaMarcos() const override { return false; }  // answers at once, as the batch tool with --frame
    void Ocupado(bool) override {}
};

// What the run wrote: per table, its rows and record length.
struct TablaEscrita { std::string nombre; std::vector<int> anchos; std::size_t filas = 0; };

std::vector<TablaEscrita> TablasEscritas(const fs::path& carpeta) {
    std::vector<TablaEscrita> r;
    for (const auto* e : tablas::esquemas::Trabajo()) {
        auto t = tablas::Tabla::Abrir(carpeta / (e->nombre + ".DBF"));
        TablaEscrita te{e->nombre, {}, t.ContarFilas()};
        for (const auto& c : t.Campos()) te.anchos.push_back(c.ancho);
        t.Cerrar();
        r.push_back(std::move(te));
    }
    return r;
}

std::map<int, std::vector<TablaEscrita>> gEscritas;
// The rows the run wrote at a size, once measured (0 before).
std::size_t FilasEscritas(int escuelas) {
    std::size_t filas = 0;
    for (const auto& t : gEscritas[escuelas]) filas += t.filas;
    return filas;
}
std::map<std::string, double> gPicos;  // benchmark name -> peak heap MB

// Each timed run's own time, by benchmark name: the figures are their
// medians, not the mean the benchmark library reports.
using Reloj = std::chrono::steady_clock;
using bench::Mediana;
std::map<std::string, std::vector<double>> gTiempos;

double Milisegundos(Reloj::time_point desde) {
    return std::chrono::duration<double, std::milli>(Reloj::now() - desde).count();
}

// The bare baseline: a streaming walk over the document's values with the
// parser alone, then the same rows written by a plain formatter.
bool Base(const Tamano& t, const std::vector<TablaEscrita>& escritas) {
    bench::PasoExpat paso;
    if (!bench::RecorrerExpat(t.documento, paso)) return false;
    benchmark::DoNotOptimize(paso.bytes);
    std::vector<std::string_view> muestra = {"Lengua Castellana y Literatura", "100012", "LCL", "1\xBA" " ESO A",
                                             "Garc\xED" "a", "01/09/2015", "08:15", "55", "M0A", "Aula 12"};
    std::vector<char> buffer(1 << 20);
    std::size_t k = 0;
    for (const auto& e : escritas) {
        std::FILE* f = std::fopen((t.base / (e.nombre + ".DBF")).string().c_str(), "wb");
        if (!f) return false;
        std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
        std::size_t largo = 1;
        for (int a : e.anchos) largo += static_cast<std::size_t>(a);
        std::vector<char> cabecera(32 + 32 * e.anchos.size() + 1, 0), fila(largo);
        std::fwrite(cabecera.data(), 1, cabecera.size(), f);
        for (std::size_t r = 0; r < e.filas; ++r) {
            char* p = fila.data();
            *p++ = ' ';
            for (int a : e.anchos) {
                const std::string_view v = muestra[k++ % muestra.size()];
                const std::size_t n = std::min<std::size_t>(v.size(), static_cast<std::size_t>(a));
                std::memcpy(p, v.data(), n);
                std::memset(p + n, ' ', static_cast<std::size_t>(a) - n);
                p += a;
            }
            std::fwrite(fila.data(), 1, fila.size(), f);
        }
        std::fputc(0x1A, f);
        std::fclose(f);
    }
    return true;
}

// A run of the conversion: empty when it finishes, else its message.
std::string Convertir(const Tamano& t) {
    to_tables::OpcionesConversion op{t.trabajo, t.referencia, nullptr};
    UsuarioBench ui;
    const core::Resultado r = to_tables::ConvertirDocumentoATablas(t.documento, ui, op);
    return r.Finalizado() ? std::string() : core::AnsiAUtf8(r.mensaje);
}
// The same, false (with the error set on `st`) when it does not finish.
bool Convertir(const Tamano& t, benchmark::State& st) {
    const std::string error = Convertir(t);
    if (!error.empty()) st.SkipWithError(error.c_str());
    return error.empty();
}

void BM_Conversion(benchmark::State& st) {
    const Tamano& t = Preparar(static_cast<int>(st.range(0)));
    double pico = 0;
    auto convertir = [&] { return Convertir(t, st); };
    // One untimed run first, as for the baseline: the process's first touch
    // of fresh memory is not part of either.
    if (!convertir()) return;
    auto& tiempos = gTiempos["conversion/" + std::to_string(t.escuelas)];
    for (auto _ : st) {
        MedidaMemoria m;
        const auto t0 = Reloj::now();
        if (!convertir()) return;
        tiempos.push_back(Milisegundos(t0));
        pico = std::max(pico, m.PicoMB());
    }
    auto& escritas = gEscritas[t.escuelas];
    if (escritas.empty()) escritas = TablasEscritas(t.trabajo);
    st.counters["pico_MB"] = pico;
    st.counters["filas"] = double(FilasEscritas(t.escuelas));
    st.counters["registros"] = double(t.registros);
    gPicos["conversion/" + std::to_string(t.escuelas)] = pico;
}

void BM_Base(benchmark::State& st) {
    const Tamano& t = Preparar(static_cast<int>(st.range(0)));
    auto it = gEscritas.find(t.escuelas);
    if (it == gEscritas.end()) {
        st.SkipWithError("la conversion debe medirse antes");
        return;
    }
    double pico = 0;
    bool calentado = false;
    auto& tiempos = gTiempos["base/" + std::to_string(t.escuelas)];
    for (auto _ : st) {
        if (!calentado) {  // the same untimed first run as the conversion's
            st.PauseTiming();
            calentado = true;
            bench::PasoExpat paso;
            bench::RecorrerExpat(t.documento, paso);
            st.ResumeTiming();
        }
        MedidaMemoria m;
        const auto t0 = Reloj::now();
        if (!Base(t, it->second)) st.SkipWithError("expat");
        tiempos.push_back(Milisegundos(t0));
        pico = std::max(pico, m.PicoMB());
    }
    st.counters["pico_MB"] = pico;
    gPicos["base/" + std::to_string(t.escuelas)] = pico;
}

// The bare walk alone, for the document of many subjects.
void BM_Recorrido(benchmark::State& st) {
    const Tamano& t = Preparar(static_cast<int>(st.range(0)));
    bench::PasoExpat primero;
    bench::RecorrerExpat(t.documento, primero);  // untimed, as the conversion's first run
    for (auto _ : st) {
        bench::PasoExpat paso;
        if (!bench::RecorrerExpat(t.documento, paso)) st.SkipWithError("expat");
        benchmark::DoNotOptimize(paso.bytes);
    }
}

// The conversion and its baseline (for the document of many subjects, the
// bare walk) alternately, pair after pair: on a shared machine both halves of
// a pair meet about the same load, so the median of the pairs' ratios is
// steadier than the ratio of two separate averages.
std::map<int, double> gMedianaPares;

void BM_Pares(benchmark::State& st) {
    const Tamano& t = Preparar(static_cast<int>(st.range(0)));
    auto it = gEscritas.find(t.escuelas);
    if (t.escuelas > 0 && it == gEscritas.end()) {
        st.SkipWithError("la conversion debe medirse antes");
        return;
    }
    std::vector<double> razones;
    for (auto _ : st) {
        const auto t0 = Reloj::now();
        if (!Convertir(t, st)) return;
        const auto t1 = Reloj::now();
        if (t.escuelas > 0) {
            if (!Base(t, it->second)) st.SkipWithError("expat");
        } else {
            bench::PasoExpat paso;
            if (!bench::RecorrerExpat(t.documento, paso)) st.SkipWithError("expat");
        }
        const auto t2 = Reloj::now();
        razones.push_back(std::chrono::duration<double>(t1 - t0).count() /
                          std::max(1e-9, std::chrono::duration<double>(t2 - t1).count()));
    }
    const double mediana = Mediana(std::move(razones));
    gMedianaPares[t.escuelas] = mediana;
    st.counters["razon_mediana"] = mediana;
}

// The time per record at every size, measured in rounds: each round runs
// every size for about the same time (one run of the largest, ten of a size
// ten times smaller, and so on), so that a burst of the machine's load falls
// on all sizes alike instead of on whichever was being measured then. Each
// size's figure is its median over the rounds, in microseconds per record
// (the document's records and the rows written).
//
// Each round also runs the document without records as often as the
// smallest size: a size's time above it, per record more than it has, is
// what the records themselves cost there, without the fixed cost of a run.
struct Rondas {
    std::map<int, double> porRegistro, sinFijo;  // us per record, by size
};

std::size_t Unidades(int e) {
    const Tamano& t = Preparar(e);
    auto& escritas = gEscritas[e];
    if (escritas.empty() && Convertir(t).empty()) escritas = TablasEscritas(t.trabajo);
    return t.registros + FilasEscritas(e);
}

Rondas TiempoPorRegistroEnRondas(const std::vector<int>& escuelas, int rondas) {
    const int mayor = *std::max_element(escuelas.begin(), escuelas.end());
    const int menor = *std::min_element(escuelas.begin(), escuelas.end());
    std::vector<int> tamanos = escuelas;
    tamanos.push_back(0);
    std::map<int, std::size_t> unidades;
    for (int e : tamanos) unidades[e] = Unidades(e);
    std::map<int, std::vector<double>> porRegistro, sinFijo;
    for (int r = 0; r < rondas; ++r) {
        std::map<int, double> ms;  // one run's time this round, by size
        for (int e : tamanos) {
            const Tamano& t = Preparar(e);
            const int veces = std::max(1, mayor / (e > 0 ? e : menor));
            const auto t0 = Reloj::now();
            for (int v = 0; v < veces; ++v) {
                if (const std::string error = Convertir(t); !error.empty()) {
                    std::fprintf(stderr, "%s\n", error.c_str());
                    return {};
                }
            }
            ms[e] = Milisegundos(t0) / veces;
        }
        for (int e : escuelas) {
            porRegistro[e].push_back(ms[e] * 1000.0 / double(unidades[e]));
            if (unidades[e] > unidades[0])
                sinFijo[e].push_back((ms[e] - ms[0]) * 1000.0 / double(unidades[e] - unidades[0]));
        }
    }
    Rondas r;
    for (auto& [e, v] : porRegistro) r.porRegistro[e] = Mediana(std::move(v));
    for (auto& [e, v] : sinFijo) r.sinFijo[e] = Mediana(std::move(v));
    return r;
}

class Recolector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) tiempos[r.run_name.str()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> tiempos;  // ms
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> escuelas = {1, 10, 100};
    std::vector<char*> args;
    bool conservar = false;
    int materias = 0, rondas = 9;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--conservar") == 0) {
            conservar = true;
        } else if (std::strncmp(argv[i], "--rondas=", 9) == 0) {
            rondas = std::atoi(argv[i] + 9);
        } else if (std::strncmp(argv[i], "--materias=", 11) == 0) {
            materias = std::atoi(argv[i] + 11);
        } else if (std::strncmp(argv[i], "--escuelas=", 11) == 0) {
            escuelas.clear();
            std::stringstream ss(argv[i] + 11);
            std::string n;
            while (std::getline(ss, n, ',')) escuelas.push_back(std::atoi(n.c_str()));
        } else {
            args.push_back(argv[i]);
        }
    }
    core::ConservarMemoriaLiberada();  // as the programs do when they start
    int n = static_cast<int>(args.size());
    // A document of no school (its blocks empty): what a run costs whatever
    // its size.
    benchmark::RegisterBenchmark("conversion", BM_Conversion)->Arg(0)->Iterations(200)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("base", BM_Base)->Arg(0)->Iterations(200)->Unit(benchmark::kMillisecond);
    for (int e : escuelas) {
        const int iter = e >= 100 ? 5 : e >= 10 ? 20 : 100;
        benchmark::RegisterBenchmark("conversion", BM_Conversion)->Arg(e)->Iterations(iter)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("base", BM_Base)->Arg(e)->Iterations(iter)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("pares", BM_Pares)->Arg(e)->Iterations(std::max(iter, 9))->Unit(benchmark::kMillisecond);
    }
    if (materias > 0) {
        benchmark::RegisterBenchmark("conversion", BM_Conversion)->Arg(-materias)->Iterations(2)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("recorrido", BM_Recorrido)->Arg(-materias)->Iterations(2)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("pares", BM_Pares)->Arg(-materias)->Iterations(3)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&n, args.data());
    Recolector rec;
    benchmark::RunSpecifiedBenchmarks(&rec);

    auto tiempo = [&](const std::string& nombre, int e) {
        if (const auto it = gTiempos.find(nombre + "/" + std::to_string(e)); it != gTiempos.end())
            return Mediana(it->second);
        const std::string prefijo = nombre + "/" + std::to_string(e) + "/iterations:";
        for (const auto& [n, ms] : rec.tiempos)
            if (n.rfind(prefijo, 0) == 0) return ms;
        return 0.0;
    };
    std::printf("\n(tiempos: la mediana de las ejecuciones medidas de cada tamano)");
    std::printf("\n%8s %10s %10s %9s %10s %10s %9s %12s %12s\n", "escuelas", "conv ms", "base ms", "tiempo x",
                "conv MB", "doc MB", "MB/MBdoc", "us/registro", "base us/reg");
    std::vector<double> porRegistro, basePorRegistro, relativo;
    double ultimoTiempo = 0, ultimaMemoria = 0;
    for (int e : escuelas) {
        const double tc = tiempo("conversion", e), tb = tiempo("base", e);
        const double mc = gPicos["conversion/" + std::to_string(e)];
        std::error_code ec;
        const double md = double(fs::file_size(Tamanos()[e].documento, ec)) / (1 << 20);
        const std::size_t registros = Tamanos()[e].registros + FilasEscritas(e);
        const double us = registros ? tc * 1000.0 / double(registros) : 0;
        const double usBase = registros ? tb * 1000.0 / double(registros) : 0;
        porRegistro.push_back(us);
        basePorRegistro.push_back(usBase);
        relativo.push_back(usBase > 0 ? us / usBase : 0);
        ultimoTiempo = tb > 0 ? tc / tb : 0;
        ultimaMemoria = md > 0 ? mc / md : 0;
        std::printf("%8d %10.1f %10.1f %9.2f %10.1f %10.1f %9.2f %12.3f %12.3f\n", e, tc, tb, ultimoTiempo, mc, md,
                    ultimaMemoria, us, usBase);
    }
    if (!escuelas.empty()) {
        std::printf("\nobjetivos (la fila de mas escuelas; 1000 escuelas es la medida de referencia):\n");
        std::printf("  tiempo: %.2f x la base (objetivo <= 1.2)\n", ultimoTiempo);
        std::printf("  tiempo en pares alternados (mediana): %.2f x la base (objetivo <= 1.2)\n",
                    gMedianaPares[escuelas.back()]);
        // A DOM load and walk of these documents peaks at about 6.6 times the
        // document's size (462 MB for the 70 MB document of 1000 schools).
        std::printf("  memoria: %.2f x el documento, %.2f x la carga DOM de referencia (objetivo <= 0.5)\n",
                    ultimaMemoria, ultimaMemoria / 6.6);
    }
    if (porRegistro.size() > 1) {
        const Rondas enRondas = TiempoPorRegistroEnRondas(escuelas, rondas);
        // Each size's figure and their max/min.
        auto imprimir = [](const std::map<int, double>& porTamano) {
            double rmin = 0, rmax = 0;
            for (const auto& [e, us] : porTamano) {
                std::printf(" %d escuelas %.3f us;", e, us);
                rmin = rmin == 0 ? us : std::min(rmin, us);
                rmax = std::max(rmax, us);
            }
            std::printf(" max/min = %.2f\n", rmin > 0 ? rmax / rmin : 0);
        };
        std::printf("  tiempo por registro (documento + filas escritas), en %d rondas alternadas:", rondas);
        imprimir(enRondas.porRegistro);
        std::printf("    (ESTA es la cifra del objetivo: <= 1.2 de 1 a 1000 escuelas)\n");
        std::printf("  lo mismo sin el coste fijo de una ejecucion (el tiempo sobre el del documento sin registros, "
                    "por registro de mas), en las mismas rondas:");
        imprimir(enRondas.sinFijo);
        std::printf("    (orientativo, no es el objetivo: lo que cuestan los registros mismos en cada tamano)\n");
        const auto [mn, mx] = std::minmax_element(porRegistro.begin(), porRegistro.end());
        std::printf("  tiempo por registro en la tabla de arriba (cada tamano medido aparte): max/min = %.2f\n",
                    *mn > 0 ? *mx / *mn : 0);
        // The baseline's own spread: the floor that opening the document and
        // creating ten files once per run sets on a small document.
        const auto [bmn, bmx] = std::minmax_element(basePorRegistro.begin(), basePorRegistro.end());
        std::printf("  tiempo por registro de la base: max/min = %.2f (el piso de crear diez archivos por ejecucion)\n",
                    *bmn > 0 ? *bmx / *bmn : 0);
        // The run's time per record over the baseline's at each size: flat
        // when the run's own fixed cost per run is no larger than the
        // baseline's, whatever the machine's load does to both.
        std::printf("  tiempo por registro relativo a la base:");
        for (std::size_t i = 0; i < relativo.size(); ++i)
            std::printf(" %d escuelas %.2f%s", escuelas[i], relativo[i], i + 1 < relativo.size() ? "," : "");
        const auto [rmn, rmx] = std::minmax_element(relativo.begin(), relativo.end());
        std::printf("; max/min = %.2f\n    (orientativo, no es el objetivo: lo que el coste fijo propio de cada "
                    "ejecucion anade al de la base)\n",
                    *rmn > 0 ? *rmx / *rmn : 0);
    }
    // The fixed cost: a run over a document without records (the folder's
    // lock, the look for dead runs' leftovers, ten tables created and moved
    // in with their commit, the report), against the baseline's (the parser
    // on that document and ten files written).
    if (const double fijo = tiempo("conversion", 0); fijo > 0) {
        std::printf("  coste fijo de una ejecucion (documento sin registros): %.3f ms, base %.3f ms", fijo,
                    tiempo("base", 0));
        if (const auto uno = std::find(escuelas.begin(), escuelas.end(), 1); uno != escuelas.end() && !porRegistro.empty()) {
            const double t1 = tiempo("conversion", 1);
            const double minimo = *std::min_element(porRegistro.begin(), porRegistro.end());
            const double registros = double(Tamanos()[1].registros + FilasEscritas(1));
            // The fixed cost that keeps 1 school within 1.2 times the lowest
            // time per record, given the records' own time at 1 school.
            const double cota = 1.2 * minimo * registros / 1000.0 - (t1 - fijo);
            std::printf("; %.0f%% de la ejecucion de 1 escuela", t1 > 0 ? 100 * fijo / t1 : 0);
            if (cota > 0)
                std::printf(" (para 1.2: <= %.3f ms)", cota);
            else
                std::printf(" (para 1.2 no basta con bajarlo: los registros de 1 escuela ya pasan de 1.2)");
        }
        std::printf("\n");
    }
    if (materias > 0) {
        const double tc = tiempo("conversion", -materias), tr = tiempo("recorrido", -materias);
        std::printf("  %d materias distintas: %.1f ms, %.2f x el recorrido del documento (%.1f ms; objetivo <= 5), %.1f MB\n",
                    materias, tc, tr > 0 ? tc / tr : 0, tr, gPicos["conversion/" + std::to_string(-materias)]);
        std::printf("  %d materias distintas en pares alternados (mediana): %.2f x el recorrido (objetivo <= 5)\n",
                    materias, gMedianaPares[-materias]);
    }
    for (const auto& [e, t] : Tamanos()) {
        std::error_code ec;
        if (conservar)
            std::printf("documento de %d %s: %s\n", std::abs(e), e > 0 ? "escuelas" : "materias",
                        t.documento.string().c_str());
        else
            fs::remove_all(t.documento.parent_path(), ec);
    }
    benchmark::Shutdown();
}
