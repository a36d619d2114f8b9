// mirveldra check DOCUMENT [--reference FILE] [--frame CODE]... [--informe FILE]
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/comandos.h"
#include "cli/informe_lote.h"
#include "core/sistema.h"
#include "core/ansi.h"
#include "tables/archivos.h"
#include "to_tables/comprobacion.h"

namespace fs = std::filesystem;

namespace cli {

namespace {

// Help text printed by --help and shown with every usage error of check. Its options must match
// those ComandoCheck accepts, and the exit statuses it lists must match what the function returns.
const char* kAyudaCheck =
    "Uso: mirveldra check DOCUMENTO [--reference ARCHIVO] [--frame C\xD3" "DIGO]...\n"
    "                      [--informe ARCHIVO]\n"
    "\n"
    "Comprueba un documento XML de Veldra antes de convertirlo y lista a la vez todo lo\n"
    "que detendr\xED" "a el proceso Veldra -> Mirantel (ERROR) o debilitar\xED" "a su resultado\n"
    "(AVISO), cada cosa con su lugar en el documento (bloque, registro, l\xEDnea):\n"
    "XML mal formado, documento que no es de intercambio, claves de curso u horas que\n"
    "no son n\xFAmeros enteros, horas que no son del d\xED" "a, c\xF3" "digos de Marco Horario,\n"
    "cursos que no est\xE1n en NIVELLARI, nombres y claves m\xE1s largos que su campo,\n"
    "claves repetidas y registros con menos de dos valores. No toca ninguna carpeta\n"
    "(solo escribe el informe que pida --informe).\n"
    "\n"
    "Opciones:\n"
    "  --reference ARCHIVO  tabla de referencia de niveles (por omisi\xF3n NIVELLARI.DBF\n"
    "                       junto al programa o, instalado, en\n"
    "                       ../share/transmirantelveldra)\n"
    "  --frame C\xD3" "DIGO       Marco Horario que se aplicar\xE1 (una o dos veces), como en\n"
    "                       to-tables; sin \xE9l se comprueban los tramos de todos\n"
    "  --informe ARCHIVO    escribe tambi\xE9n la lista en ARCHIVO como JSON (UTF-8).\n"
    "                       Claves: version (1), conversion (\"check\"), resultado\n"
    "                       (\"terminaria\" o \"se_detendria\"), errores, avisos y\n"
    "                       problemas [{gravedad (\"error\" o \"aviso\"), bloque,\n"
    "                       registro, linea, lugar, texto}]; registro y linea valen 0\n"
    "                       cuando no se conocen\n"
    "  --help               muestra esta ayuda\n"
    "\n"
    "Estado de salida: 0 el proceso terminar\xED" "a (puede haber avisos); 1 el proceso se\n"
    "detendr\xED" "a; 2 uso incorrecto.\n";

// Every usage error of this command goes through here, so the message names "check" and shows
// kAyudaCheck.
int ErrorUso(const std::string& motivoAnsi) { return ErrorDeUso("check", motivoAnsi, kAyudaCheck); }

// Count followed by its noun: Plural(1, "error", "errores") gives "1 error", and Plural(0, ...)
// gives "0 errores", so zero takes the plural.
std::string Plural(std::size_t n, const char* uno, const char* varios) {
    return std::to_string(n) + " " + (n == 1 ? uno : varios);
}

}  // namespace

// Parses the arguments, resolves the reference table, runs ComprobarDocumento, prints one line per
// problem and a summary, then writes the JSON report. Returns 1 when Detendria() holds or the
// report can't be written, 0 otherwise, and ErrorUso's value on wrong use.
int ComandoCheck(const Argumentos& args) {
    std::optional<std::string> documento;
    std::string referencia;
    std::optional<std::string> informe;
    // Kept apart from referencia so that a given --reference is used as it stands, even an empty
    // one from "--reference=".
    bool hayReferencia = false;
    to_tables::OpcionesComprobacion opciones;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help wins wherever it appears, unless an earlier argument already ended the loop with a
        // usage error.
        if (a == "--help" || a == "-h") {
            EscribirTexto(stdout, kAyudaCheck);
            return 0;
        }
        // Only arguments starting with "--" are options here; anything else, "-x" included, goes
        // to TomarDocumento.
        if (a.rfind("--", 0) == 0) {
            std::string opcion = a, valor;
            // Both "--frame X" and "--frame=X" are accepted. With '=', the value is everything
            // after the first '=', so "--frame=A=B" gives "A=B" and "--frame=" gives an empty
            // value.
            const auto igual = a.find('=');
            if (igual != std::string::npos) {
                opcion = a.substr(0, igual);
                valor = a.substr(igual + 1);
            }
            // Checked after "=value" is split off, and the message quotes the whole argument, so
            // "--foo=1" is reported as it was typed.
            if (opcion != "--reference" && opcion != "--frame" && opcion != "--informe")
                return ErrorUso(OpcionDesconocida(a));
            if (igual == std::string::npos) {
                // A following argument that starts with "--" counts as a missing value, so a value
                // beginning with "--" needs the "=" form.
                if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                    return ErrorUso("falta el valor de " + opcion);
                valor = args[++i];
            }
            // A repeated --reference or --informe keeps the last value, while each --frame is
            // added to opciones.marcos after Utf8AAnsi.
            if (opcion == "--reference") {
                referencia = valor;
                hayReferencia = true;
            } else if (opcion == "--informe") {
                informe = valor;
            } else {
                opciones.marcos.push_back(core::Utf8AAnsi(valor));
            }
        } else if (const std::string motivo = TomarDocumento(a, documento); !motivo.empty()) {
            return ErrorUso(motivo);
        }
    }
    // Also rejects an empty DOCUMENTO string that TomarDocumento let through.
    if (!documento || documento->empty()) return ErrorUso("falta el DOCUMENTO");

    if (hayReferencia) {
        opciones.tablaReferencia = core::RutaDeUtf8(referencia);
    } else {
        // When ArchivoDelPrograma throws, the failure is not reported here: the check gets the
        // bare name, which resolves against the current directory.
        try {
            opciones.tablaReferencia = tablas::ArchivoDelPrograma("NIVELLARI.DBF");
        } catch (const std::exception&) {
            opciones.tablaReferencia = fs::path("NIVELLARI.DBF");
        }
    }

    const fs::path rutaDocumento = core::RutaDeUtf8(*documento);
    // Without --informe the SalidaInforme stays unprepared, yet EscribirJson below is still
    // called; only a returned error changes the outcome.
    SalidaInforme salida;
    if (informe)
        if (auto motivo = salida.Preparar(core::RutaDeUtf8(*informe), {}, {rutaDocumento, opciones.tablaReferencia}))
            return ErrorUso(*motivo);

    const to_tables::Comprobacion c = to_tables::ComprobarDocumento(rutaDocumento, opciones);
    for (const auto& p : c.problemas) {
        const std::string lugar = to_tables::LugarProblema(p);
        // Each problem prints as "ERROR " or "AVISO ", then "lugar: " when LugarProblema gives a
        // place, then its text.
        EscribirLinea(stdout, std::string(p.gravedad == to_tables::Gravedad::Error ? "ERROR " : "AVISO ") +
                                  (lugar.empty() ? "" : lugar + ": ") + p.texto);
    }
    if (c.problemas.empty()) {
        EscribirLinea(stdout, "Sin problemas: el proceso terminar\xED" "a.");
    } else {
        // For example, 1 error and 3 avisos with Detendria() true prints "1 error y 3 avisos: el
        // proceso se detendría."
        EscribirLinea(stdout, Plural(c.Errores(), "error", "errores") + " y " +
                                  Plural(c.Avisos(), "aviso", "avisos") +
                                  (c.Detendria() ? ": el proceso se detendr\xED" "a." : ": el proceso terminar\xED" "a."));
    }
    // A report that can't be written makes the status 1 even when the check found no problems.
    if (auto error = salida.EscribirJson(to_tables::JsonComprobacion(c))) {
        EscribirLinea(stderr, "mirveldra: " + *error + ".");
        return 1;
    }
    // Avisos alone keep status 0; only what Detendria() judges makes it 1.
    return c.Detendria() ? 1 : 0;
}

}  // namespace cli
