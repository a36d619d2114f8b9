// Loading and reading a large exchange document through Documento, LeerBloque
// and LeerDato, against a bare walk of the same ~50 MB file with the XML
// parser alone, in the same process. Prints the ratio at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base_expat.h"
#include "exchange/documento.h"

namespace fs = std::filesystem;

namespace {

// RecorrerDocumento reads these blocks in this order.
const char* const kBloques[] = {"MATERIAS", "ACTIVIDADES", "EMPLEADOS", "DEPENDENCIAS",
                                "CURSOS_DEL_CENTRO", "UNIDADES", "JORNADAS_ESCOLARES", "TRAMOS_HORARIOS"};
constexpr int kDatos = 10;

// Writes a document of about 50 MB: every block holds records of ten
// values, some of them with accented text.
const fs::path& Archivo() {
    // A function-local static, so the file is written once, on the first call, and every benchmark
    // in the process reads that same file.
    static const fs::path p = [] {
        const fs::path f = fs::temp_directory_path() / "tmv_bench_documento.xml";
        std::ofstream out(f, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICIO>\n<BLOQUE_DATOS>\n";
        // The target is 50 MiB. The loop ends after the block that crosses it, so the file ends up
        // slightly larger.
        const std::size_t objetivo = std::size_t(50) << 20;
        std::size_t escrito = 0;
        int n = 0;
        while (escrito < objetivo) {
            std::string bloque = std::string("<grupo_datos seq=\"") + kBloques[n % 8] + "\">\n";
            // n counts records across the whole file, so the first value of every record is
            // distinct: 100000 for the first record, 100001 for the next.
            for (int r = 0; r < 200; ++r, ++n) {
                bloque += "  <grupo_datos>";
                for (int d = 0; d < kDatos; ++d) {
                    bloque += "<dato nombre_dato=\"CAMPO_" + std::to_string(d) + "\">";
                    // The field number modulo four picks one of four value kinds, one of them with
                    // spaces at both ends.
                    switch (d % 4) {
                        case 0: bloque += std::to_string(100000 + n); break;
                        case 1: bloque += "Educaci\xC3\xB3n f\xC3\xADsica y deportiva"; break;
                        case 2: bloque += "  Lengua Castellana  "; break;
                        default: bloque += "1\xC2\xBA ESO A"; break;
                    }
                    bloque += "</dato>";
                }
                bloque += "</grupo_datos>\n";
            }
            bloque += "</grupo_datos>\n";
            out << bloque;
            // Only block bytes count toward the target, not the opening and closing tags.
            escrito += bloque.size();
        }
        out << "</BLOQUE_DATOS>\n</SERVICIO>\n";
        return f;
    }();
    return p;
}

// Adds up the length of every value of every record in every listed block. Returning the total
// lets DoNotOptimize keep the reads.
std::size_t RecorrerDocumento(const exchange::Documento& doc) {
    std::size_t total = 0;
    for (const char* nombre : kBloques)
        for (const auto& reg : exchange::LeerBloque(doc, nombre)) {
            const int n = exchange::ContarDatos(reg);
            for (int i = 0; i < n; ++i) total += exchange::LeerDato(reg, i).size();
        }
    return total;
}

void BM_CompletoExpat(benchmark::State& st) {
    for (auto _ : st) {
        bench::PasoExpat paso;
        if (!bench::RecorrerExpat(Archivo(), paso)) st.SkipWithError("expat");
        benchmark::DoNotOptimize(paso.bytes);
    }
}

// Loading is inside the timed loop here, so this measures load plus reading, the same span the
// bare walk covers.
void BM_CompletoDocumento(benchmark::State& st) {
    for (auto _ : st) {
        exchange::Documento doc;
        if (!doc.Cargar(Archivo())) st.SkipWithError("Cargar");
        benchmark::DoNotOptimize(RecorrerDocumento(doc));
    }
}

// The document is loaded once before the loop, so only the block and value reads are timed.
void BM_LecturaDocumento(benchmark::State& st) {
    exchange::Documento doc;
    doc.Cargar(Archivo());
    for (auto _ : st) benchmark::DoNotOptimize(RecorrerDocumento(doc));
}

// Fixing the iteration count adds "/iterations:4" to each run's name, the suffix the ratio lookup
// in main expects.
BENCHMARK(BM_CompletoExpat)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_CompletoDocumento)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_LecturaDocumento)->Unit(benchmark::kMillisecond)->Iterations(4);

// Remembers each benchmark's mean real time per iteration.
class Recolector : public benchmark::ConsoleReporter {
public:
    // Keeps the normal console output and also records each run's adjusted real time under its
    // full name.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) tiempos[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> tiempos;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Calling Archivo here generates the file before any benchmark starts, keeping its writing out
    // of the timings.
    std::printf("Documento de prueba: %s (%.1f MB)\n", Archivo().string().c_str(),
                double(fs::file_size(Archivo())) / (1 << 20));
    Recolector rec;
    benchmark::RunSpecifiedBenchmarks(&rec);
    auto ratio = [&](const char* titulo, const std::string& a, const std::string& b) {
        const auto ia = rec.tiempos.find(a + "/iterations:4"), ib = rec.tiempos.find(b + "/iterations:4");
        // Prints only when both runs were found, which is not the case when a filter left one out,
        // and the divisor is positive.
        if (ia != rec.tiempos.end() && ib != rec.tiempos.end() && ib->second > 0)
            std::printf("  %-44s %.2f\n", titulo, ia->second / ib->second);
    };
    std::printf("\nRatio against a bare expat walk (1.00 = same time):\n");
    ratio("load + every value (Cargar+LeerBloque+LeerDato)", "BM_CompletoDocumento", "BM_CompletoExpat");
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing.
    fs::remove(Archivo(), ec);
    benchmark::Shutdown();
}
