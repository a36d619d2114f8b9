// The table engine against a plain fixed-width record stream, in one run:
// writing and reading back TMV_FILAS rows (default 10^6) of a 10-field table,
// and the cost of a locate and of a filter at 10^3 and 10^6 rows.
// Prints the ratios engine/baseline and the peak memory at the end.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#if defined(__unix__)
#include <sys/resource.h>
#endif

#include "core/reloj.h"
#include "tables/tabla.h"

namespace {

namespace fs = std::filesystem;
using tablas::Campo;
using tablas::Esquema;
using tablas::Tabla;

// A fixed clock value handed to table creation and opening, so every run writes with the same
// time.
const core::RelojFijo kReloj({2026, 1, 1, 0, 0, 0});

// The C library's file open with the path in the platform's own form.
std::FILE* AbrirC(const fs::path& archivo, const wchar_t* wmodo, const char* modo) {
#ifdef _WIN32
    (void)modo;
    // On Windows a path's native form is wide, so the wide open takes it unconverted. Elsewhere
    // the path is a narrow string.
    return _wfopen(archivo.c_str(), wmodo);
#else
    (void)wmodo;
    return std::fopen(archivo.c_str(), modo);
#endif
}

// Ten fields whose widths add up to 122. With the leading flag byte, a record takes 123 bytes, the
// length the baseline writes and reads.
const Esquema kEsquema{"BENCH",
                       {{"COD", 'C', 10, 0},
                        {"NOMBRE", 'C', 40, 0},
                        {"NIVEL", 'C', 5, 0},
                        {"CURSO", 'C', 3, 0},
                        {"GRUPO", 'C', 2, 0},
                        {"CLAVE", 'C', 10, 0},
                        {"HORAS", 'N', 20, 4},
                        {"SESIONES", 'C', 20, 0},
                        {"ORDEN", 'N', 11, 0},
                        {"ESTAREA", 'L', 1, 0}},
                       {},
                       tablas::Nivel::DBase4};

// Without TMV_FILAS the count is 10^6. A value strtoul cannot parse gives 0 rows.
std::size_t Filas() {
    const char* v = std::getenv("TMV_FILAS");
    return v ? std::strtoul(v, nullptr, 10) : 1000000;
}

// Created once per process on the first call; main removes it at the end.
fs::path Carpeta() {
    static fs::path d = [] {
        fs::path p = fs::temp_directory_path() / "tmv_bench_tablas";
        fs::create_directories(p);
        return p;
    }();
    return d;
}

// The values of row i, shared by the engine and the baseline.
struct Valores {
    char cod[16], clave[16];
    std::size_t nCod, nClave;
    double horas;
    // Fills row i: cod is 'C' plus i, clave is 'K' plus 7*i, and horas is i % 7 + 0.5. For i = 3
    // that gives C3, K21 and 3.5.
    void Para(std::size_t i) {
        buf(cod, nCod, 'C', i);
        buf(clave, nClave, 'K', i * 7);
        horas = static_cast<double>(i % 7) + 0.5;
    }
    static void buf(char* b, std::size_t& n, char letra, std::size_t x) {
        b[0] = letra;
        // to_chars writes the digits after the letter. The returned end pointer minus the start
        // gives the length including the letter.
        n = static_cast<std::size_t>(std::to_chars(b + 1, b + 15, x).ptr - b);
    }
};
// The same bytes go unchanged into the 40-character NOMBRE field of both engine and baseline.
const char* kNombre = "Educaci\xF3n f\xEDsica y deportiva";
const char* kGrupos[] = {"A", "B", "C", "D"};

// Each key keeps the smallest time reported for it, so repetitions can only lower it.
std::map<std::string, double> tiempos;  // best seconds per measure

void Anotar(const std::string& clave, double s) {
    auto it = tiempos.find(clave);
    if (it == tiempos.end() || s < it->second) tiempos[clave] = s;
}

double Segundos(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ---- the engine ----

void EscribirMotor(const fs::path& carpeta, std::size_t n) {
    // A fresh table is created, then opened exclusively. Each row is appended, its ten fields are
    // written by position in kEsquema order, and Grabar saves it before the next Agregar.
    Tabla::Crear(carpeta, kEsquema, kReloj);
    Tabla t = Tabla::Abrir(carpeta / "BENCH.DBF", tablas::Acceso::Exclusivo, &kReloj);
    Valores v;
    for (std::size_t i = 0; i < n; ++i) {
        v.Para(i);
        t.Agregar();
        t.EscribirTexto(0, std::string_view(v.cod, v.nCod));
        t.EscribirTexto(1, kNombre);
        t.EscribirTexto(2, "ESO");
        t.EscribirTexto(3, "1");
        t.EscribirTexto(4, kGrupos[i % 4]);
        t.EscribirTexto(5, std::string_view(v.clave, v.nClave));
        t.EscribirReal(6, v.horas);
        t.EscribirTexto(7, "1111");
        t.EscribirEntero(8, static_cast<std::int64_t>(i));
        t.EscribirLogico(9, (i & 1) != 0);
        t.Grabar();
    }
    t.Cerrar();
}

// Reads every field of every row as text and sums the lengths, the work LeerBase repeats on the
// flat file.
std::size_t LeerMotor(const fs::path& archivo) {
    Tabla t = Tabla::Abrir(archivo);
    std::size_t total = 0;
    const int campos = static_cast<int>(t.Campos().size());
    for (t.Primero(); !t.FinDeTabla(); t.Siguiente()) {
        for (int c = 0; c < campos; ++c) total += t.LeerTexto(c).size();
    }
    return total;
}

// ---- the baseline: fixed-width records through a 1 MiB buffer ----

void PonerTexto(char* d, int ancho, std::string_view s) {
    // Copies at most ancho bytes and pads the rest with spaces, so longer text is cut to the field
    // width.
    std::size_t k = std::min<std::size_t>(s.size(), static_cast<std::size_t>(ancho));
    std::memcpy(d, s.data(), k);
    std::memset(d + k, ' ', static_cast<std::size_t>(ancho) - k);
}

void EscribirBase(const fs::path& archivo, std::size_t n) {
    std::FILE* f = AbrirC(archivo, L"wb", "wb");
    // The stdio buffer is turned off because records are gathered in a separate 1 MiB buffer.
    std::setvbuf(f, nullptr, _IONBF, 0);
    std::vector<char> buf(1u << 20);
    std::size_t usado = 0;
    const std::size_t largo = 123;
    Valores v;
    // 353 bytes is the size of a dBase header with ten field descriptors: 32 + 10*32 + 1.
    std::fwrite(std::string(353, '\0').data(), 1, 353, f);  // header of the same size
    for (std::size_t i = 0; i < n; ++i) {
        v.Para(i);
        // The buffer is written out whenever the next record would not fit. 1 MiB holds 8525
        // records of 123 bytes.
        if (usado + largo > buf.size()) {
            std::fwrite(buf.data(), 1, usado, f);
            usado = 0;
        }
        char* r = buf.data() + usado;
        // A space in the first byte marks a live record; LeerBase skips records that start with
        // '*'.
        r[0] = ' ';
        PonerTexto(r + 1, 10, std::string_view(v.cod, v.nCod));
        PonerTexto(r + 11, 40, kNombre);
        PonerTexto(r + 51, 5, "ESO");
        PonerTexto(r + 56, 3, "1");
        PonerTexto(r + 59, 2, kGrupos[i % 4]);
        PonerTexto(r + 61, 10, std::string_view(v.clave, v.nClave));
        char num[32];
        // HORAS is printed with four decimals and right-aligned in 20 columns: 3.5 becomes
        // "3.5000", six characters after fourteen spaces.
        auto e = std::to_chars(num, num + 32, v.horas, std::chars_format::fixed, 4);
        std::size_t k = static_cast<std::size_t>(e.ptr - num);
        std::memset(r + 71, ' ', 20 - k);
        std::memcpy(r + 71 + 20 - k, num, k);
        PonerTexto(r + 91, 20, "1111");
        e = std::to_chars(num, num + 32, i);
        k = static_cast<std::size_t>(e.ptr - num);
        // ORDEN is the row number right-aligned in 11 columns.
        std::memset(r + 111, ' ', 11 - k);
        std::memcpy(r + 111 + 11 - k, num, k);
        r[122] = (i & 1) ? 'T' : 'F';
        usado += largo;
    }
    // At most 8525 records, 1048575 bytes, can sit in the buffer, so the byte for this end marker
    // always fits.
    buf[usado++] = 0x1A;
    std::fwrite(buf.data(), 1, usado, f);
    std::fclose(f);
}

std::size_t LeerBase(const fs::path& archivo, std::size_t n) {
    // Field widths and numeric flags in kEsquema order. Together with the flag byte they cover the
    // 123-byte record.
    static const int anchos[] = {10, 40, 5, 3, 2, 10, 20, 20, 11, 1};
    static const bool numerico[] = {false, false, false, false, false, false, true, false, true, false};
    std::FILE* f = AbrirC(archivo, L"rb", "rb");
    std::setvbuf(f, nullptr, _IONBF, 0);
    // Skips the 353-byte header the writer put in front.
    std::fseek(f, 353, SEEK_SET);
    // Reads whole records only: 8525 per block, 1048575 bytes.
    const std::size_t largo = 123, porBloque = (1u << 20) / largo;
    std::vector<char> buf(porBloque * largo);
    std::size_t total = 0;
    for (std::size_t hecho = 0; hecho < n;) {
        std::size_t filas = std::min(porBloque, n - hecho);
        // A short read, such as a file with fewer rows than n, ends the scan.
        if (std::fread(buf.data(), 1, filas * largo, f) != filas * largo) break;
        for (std::size_t k = 0; k < filas; ++k) {
            const char* r = buf.data() + k * largo;
            if (r[0] == '*') continue;
            const char* p = r + 1;
            for (int c = 0; c < 10; ++c) {
                std::string_view s(p, static_cast<std::size_t>(anchos[c]));
                while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
                // Numeric fields are right-aligned, so their leading spaces are trimmed too. Text
                // fields lose only trailing spaces.
                if (numerico[c]) {
                    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
                }
                // Each value is turned into a std::string before its length counts.
                total += std::string(s).size();
                p += anchos[c];
            }
        }
        hecho += filas;
    }
    std::fclose(f);
    return total;
}

// ---- benchmarks ----

// Each repetition runs the baseline and the engine back to back, so that both
// see the same state of the (shared, noisy) machine; the best of each counts.
void BM_Escribir(benchmark::State& st) {
    // The baseline and then the engine run in the same repetition. Anotar keeps the best of each
    // over the five repetitions.
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        EscribirBase(Carpeta() / "BASE.DAT", Filas());
        Anotar("escribir base", Segundos(t0));
        t0 = std::chrono::steady_clock::now();
        EscribirMotor(Carpeta(), Filas());
        Anotar("escribir motor", Segundos(t0));
    }
}
void BM_Leer(benchmark::State& st) {
    // Files are written here only when missing, for instance when BM_Escribir was filtered out of
    // the run.
    if (!fs::exists(Carpeta() / "BASE.DAT") || !fs::exists(Carpeta() / "BENCH.DBF")) {
        EscribirBase(Carpeta() / "BASE.DAT", Filas());
        EscribirMotor(Carpeta(), Filas());
    }
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(LeerBase(Carpeta() / "BASE.DAT", Filas()));
        Anotar("leer base", Segundos(t0));
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(LeerMotor(Carpeta() / "BENCH.DBF"));
        Anotar("leer motor", Segundos(t0));
    }
}

// A table of n rows for lookups, opened once per size.
Tabla& TablaDe(std::size_t n) {
    // Tables stay open in this static map for the rest of the process, so each size is written
    // once and reused by BM_Localizar and BM_Filtrar.
    static std::map<std::size_t, Tabla> abiertas;
    auto it = abiertas.find(n);
    if (it != abiertas.end()) return it->second;
    std::string nombre = "L";  // (appended: GCC 12 warns falsely on "L" + std::string in optimized builds)
    nombre += std::to_string(n);
    fs::path d = Carpeta() / nombre;
    fs::create_directories(d);
    EscribirMotor(d, n);
    // Each size lives in its own folder, such as L1000 for 1000 rows.
    return abiertas[n] = Tabla::Abrir(d / "BENCH.DBF");
}

void BM_Localizar(benchmark::State& st) {
    const std::size_t n = static_cast<std::size_t>(st.range(0));
    Tabla& t = TablaDe(n);
    Valores v;
    std::size_t i = 0, hallados = 0;
    t.Localizar("COD", {"C0"});  // the index is built once per table
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        // A multiplicative step modulo n picks scattered rows, always below n, so every sought
        // code exists in the table.
        i = (i * 2654435761u + 12345) % n;
        v.Para(i);
        // Localizar's results are summed, and after the loop the sum must equal the iteration
        // count.
        hallados += t.Localizar("COD", {std::string_view(v.cod, v.nCod)});
    }
    // The time is taken over the whole loop and divided by the iterations, giving seconds per
    // lookup.
    Anotar("localizar " + std::to_string(n), Segundos(t0) / static_cast<double>(st.iterations()));
    if (hallados != static_cast<std::size_t>(st.iterations())) st.SkipWithError("localizar no encontr\xF3 una fila");
}

void BM_Filtrar(benchmark::State& st) {
    const std::size_t n = static_cast<std::size_t>(st.range(0));
    Tabla& t = TablaDe(n);
    Valores v;
    std::size_t i = 0;
    // The first filter runs before timing starts.
    t.Filtrar("CLAVE", "K0");
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        i = (i * 2654435761u + 12345) % n;
        v.Para(i);
        // Each iteration sets a new filter on one row's key, reads the first field of the current
        // row and moves on.
        t.Filtrar("CLAVE", std::string_view(v.clave, v.nClave));
        benchmark::DoNotOptimize(t.LeerTexto(0));
        t.Siguiente();
    }
    // The cached table is left without a filter for later runs on the same size.
    t.QuitarFiltro();
    Anotar("filtrar " + std::to_string(n), Segundos(t0) / static_cast<double>(st.iterations()));
}

// One iteration per repetition. The figures printed by main come from Anotar, not from the
// library's own report.
BENCHMARK(BM_Escribir)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Leer)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
// 200000 lookups or filters at each size. Each size writes its table on first use, before the
// timed loop.
BENCHMARK(BM_Localizar)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(200000);
BENCHMARK(BM_Filtrar)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(200000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Prints a ratio only when both measures were recorded.
    auto ratio = [](const char* a, const char* b) {
        if (!tiempos.count(a) || !tiempos.count(b)) return;
        std::printf("%-28s %.2fx  (%.3f s / %.3f s, best of the repetitions)\n",
                    (std::string(a) + " / " + b).c_str(), tiempos[a] / tiempos[b], tiempos[a], tiempos[b]);
    };
    std::printf("\nFilas: %zu\n", Filas());
    ratio("escribir motor", "escribir base");
    ratio("leer motor", "leer base");
    for (const char* q : {"localizar", "filtrar"}) {
        std::string a = std::string(q) + " 1000", b = std::string(q) + " 100000", c = std::string(q) + " 1000000";
        if (tiempos.count(a) && tiempos.count(b) && tiempos.count(c)) {
            // The last figure divides the 10^6-row time by the 10^5-row time, showing how the cost
            // changes when the table grows tenfold.
            std::printf("%-28s %.0f ns at 10^3 rows, %.0f ns at 10^5, %.0f ns at 10^6 (10^6 / 10^5: %.2f)\n", q,
                        tiempos[a] * 1e9, tiempos[b] * 1e9, tiempos[c] * 1e9, tiempos[c] / tiempos[b]);
        }
    }
#if defined(__unix__)
    struct rusage uso {};
    getrusage(RUSAGE_SELF, &uso);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB.
    std::printf("peak memory (ru_maxrss): %.1f MiB\n", static_cast<double>(uso.ru_maxrss) / 1024.0);
#endif
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing.
    fs::remove_all(Carpeta(), ec);
    return 0;
}
