// mirantel-simulado: writes a plausible SOLUC.DBF from the working tables, as
// the timetable program would after building a timetable. A tool for
// demonstrations, tests and benchmarks; not part of the converter.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/consola.h"
#include "core/errores.h"
#include "core/sistema.h"
#include "core/ansi.h"
#include "tables/archivos.h"
#include "tools/horario_simulado.h"

namespace {

// Printed on standard output for --help, and on standard error after any usage error.
const char* kAyuda =
    "Uso: mirantel-simulado [CARPETA | --workdir CARPETA] [--semilla N] [--filas N] [--sin-colocar P]\n"
    "\n"
    "Simula el programa de horarios: lee las tablas de trabajo de CARPETA (PROFT,\n"
    "GRUPOST, AULAT, ASIGT, DIASHORAST) y escribe SOLUC.DBF con las sesiones de cada\n"
    "asignaci\u00f3n colocadas en horas libres de su marco horario; algunas quedan sin\n"
    "colocar (DIA 0).\n"
    "\n"
    "  CARPETA, --workdir CARPETA\n"
    "                     carpeta de trabajo (por omisi\u00f3n C:\\MTEMP en Windows; en otros\n"
    "                     sistemas ${WINEPREFIX:-$HOME/.wine}/drive_c/MTEMP)\n"
    "  --semilla N        semilla del azar (1); la misma semilla da la misma tabla\n"
    "  --filas N          escribe exactamente N filas tomadas al azar (pruebas de carga)\n"
    "  --sin-colocar P    proporci\u00f3n de sesiones sin colocar, de 0 a 1 (0.05)\n";

// Exit code 2 marks a bad command line; 1 is kept for failures during the run.
int Uso(const std::string& motivo) {
    core::EscribirSalida(stderr, "mirantel-simulado: " + motivo + "\n\n" + kAyuda);
    return 2;
}

// The whole text must be read by strtod: "" and "12x" are refused.
bool Numero(const std::string& t, double& v) {
    char* fin = nullptr;
    v = std::strtod(t.c_str(), &fin);
    return !t.empty() && fin && *fin == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    simulado::OpcionesSimulado op;
    // Replaced by each later folder argument or --workdir, so the last one wins.
    op.carpeta = tablas::CarpetaTrabajoPredeterminada();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            core::EscribirSalida(stdout, kAyuda);
            return 0;
        }
        // Any argument that does not start with '-', the empty one included, is taken as the
        // folder.
        if (a.empty() || a[0] != '-') {
            op.carpeta = core::RutaDeUtf8(a);
            continue;
        }
        // Every option except --help takes the next argument as its value, so an unknown option at
        // the end is reported as missing its value.
        if (i + 1 >= argc) return Uso("falta el valor de '" + a + "'");
        const std::string v = argv[++i];
        double n = 0;
        if (a == "--workdir") {
            op.carpeta = core::RutaDeUtf8(v);
        } else if (a == "--semilla") {
            if (!Numero(v, n) || n < 0) return Uso("semilla no v\u00e1lida '" + v + "'");
            // The cast drops the fraction: 2.7 becomes seed 2.
            op.semilla = static_cast<std::uint64_t>(n);
        } else if (a == "--filas") {
            // Fractions are dropped here too; the count is capped at 1e9 rows.
            if (!Numero(v, n) || n < 0 || n > 1e9) return Uso("n\u00famero de filas no v\u00e1lido '" + v + "'");
            op.filas = static_cast<std::int64_t>(n);
        } else if (a == "--sin-colocar") {
            if (!Numero(v, n) || n < 0 || n > 1) return Uso("proporci\u00f3n no v\u00e1lida '" + v + "'");
            op.sinColocar = n;
        } else {
            return Uso("opci\u00f3n desconocida '" + a + "'");
        }
    }
    // Only ErrorEjecucion is caught; its text is converted from ANSI to UTF-8 before being
    // printed.
    try {
        const simulado::ResumenSimulado r = simulado::GenerarSoluc(op);
        std::printf("SOLUC.DBF: %lld filas (%lld colocadas, %lld sin colocar)\n", static_cast<long long>(r.filas),
                    static_cast<long long>(r.colocadas), static_cast<long long>(r.sinColocar));
        return 0;
    } catch (const core::ErrorEjecucion& e) {
        core::EscribirSalida(stderr, core::AnsiAUtf8(e.what()) + "\n");
        return 1;
    }
}
