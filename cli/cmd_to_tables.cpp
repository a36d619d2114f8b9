// mirveldra to-tables: the document-to-tables run from the command line.
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/comandos.h"
#include "cli/informe_lote.h"
#include "core/sistema.h"
#include "cli/interaccion_lote.h"
#include "core/errores.h"
#include "core/ansi.h"
#include "exchange/documento.h"
#include "exchange/texto.h"
#include "tables/archivos.h"
#include "to_tables/conversion.h"
#include "to_tables/marcos.h"

#if defined(_WIN32)
#include <io.h>
// Both definitions give the platform's isatty on a FILE*, used once to decide whether a person can
// be asked for frames.
#define TMV_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define TMV_ISATTY(f) isatty(fileno(f))
#endif

namespace fs = std::filesystem;

namespace cli {

namespace {

// First part of the help. --help prints kAyudaInforme and kAyudaToTablesFin after it, while usage
// errors show only this part.
const char* kAyudaToTables =
    "Uso: mirveldra to-tables DOCUMENTO [--workdir CARPETA] [--reference ARCHIVO] [--frame C\xD3" "DIGO]...\n"
    "                         [--informe ARCHIVO]\n"
    "\n"
    "Lee el documento XML de Veldra y crea en la carpeta de trabajo las diez tablas de\n"
    "Mirantel (ASIGNOMT, ASIGNOMT2, PROFT, AULAT, CURSOST, GRUPOST, ASIGT, DIASHORAST,\n"
    "DIASHORAST2 y PERIODOS) y borra JORNADAS.DBF. Todo o nada: si el proceso se detiene,\n"
    "la carpeta de trabajo queda exactamente como estaba.\n"
    "\n"
    "Opciones:\n"
    "  --workdir CARPETA    carpeta de trabajo de Mirantel; sin esta opci\xF3n, la de la\n"
    "                       variable TMV_CARPETA_TRABAJO y, sin ella, C:\\MTEMP en\n"
    "                       Windows o ${WINEPREFIX:-$HOME/.wine}/drive_c/MTEMP en otros\n"
    "                       sistemas\n"
    "  --reference ARCHIVO  tabla de referencia de niveles (por omisi\xF3n NIVELLARI.DBF\n"
    "                       junto al programa o, instalado, en\n"
    "                       ../share/transmirantelveldra)\n"
    "  --frame C\xD3" "DIGO       Marco Horario que se aplica cuando el documento tiene m\xE1s de\n"
    "                       uno; se puede dar una o dos veces. Los marcos se toman en el\n"
    "                       orden del documento. Con un solo marco se ignora.\n"
    "";

// Closing part of the help, printed only by --help.
const char* kAyudaToTablesFin =
    "\n"
    "Tras \"Proceso finalizado\" se escribe el informe: filas de cada tabla, Marcos\n"
    "Horarios aplicados y avisos (c\xF3" "digos repetidos cambiados, textos cortados al\n"
    "ancho de su campo, cursos que no est\xE1n en NIVELLARI, registros omitidos, claves\n"
    "con tabuladores o saltos de l\xEDnea en un extremo), cada uno con su bloque,\n"
    "registro, valor y lo que se hizo.\n"
    "\n"
    "Si el documento tiene varios Marcos Horarios y no se da --frame, en un terminal se\n"
    "pregunta cu\xE1les aplicar (con su nombre, fechas y horas); fuera de un terminal el\n"
    "proceso se detiene con un mensaje que lista los c\xF3" "digos.\n"
    "\n"
    "Estado de salida: 0 correcto (\"Proceso finalizado\" en la salida est\xE1ndar);\n"
    "1 el proceso se detuvo (documento inexistente o da\xF1" "ado, falta la tabla de\n"
    "referencia, un valor no v\xE1lido...; mensaje en la salida de error); 2 uso incorrecto\n"
    "(opci\xF3n desconocida, falta el documento, m\xE1s de dos --frame o un c\xF3" "digo que no\n"
    "est\xE1 en el documento).\n";

// Every usage error of this command goes through here, with the command name and the first help
// part.
int ErrorUso(const std::string& motivoAnsi) { return ErrorDeUso("to-tables", motivoAnsi, kAyudaToTables); }

// Builds 'A', 'B', 'C': the first code gets no leading comma. The joined list is then passed
// through core::Recortado with 400 before going into a message.
std::string ListaCodigos(const std::vector<std::string>& codigos) {
    std::string s;
    for (const auto& c : codigos) s += (s.empty() ? "'" : ", '") + c + "'";
    return core::Recortado(s, 400);
}

// The entry of the list that a code given on the command line names: the
// same text, or the same once trimmed; -1 when none.
int EntradaDe(const std::vector<std::string>& entradas, const std::vector<bool>& tomadas,
              const std::string& codigo) {
    // Two passes, so an exact match wins over a trimmed one. With entries "A " and "A" and the
    // code "A", the first pass returns "A" even though "A " comes first. Entries already marked in
    // tomadas are skipped in both passes, so a second identical code finds another entry only if
    // the list repeats it.
    for (int pasada = 0; pasada < 2; ++pasada)
        for (std::size_t i = 0; i < entradas.size(); ++i) {
            if (tomadas[i]) continue;
            const bool igual = pasada == 0 ? entradas[i] == codigo
                                           : exchange::QuitarEspacios(entradas[i]) == exchange::QuitarEspacios(codigo);
            if (igual) return static_cast<int>(i);
        }
    return -1;
}

// Supplies the frame choice asked for during ConvertirDocumentoATablas. It chooses from the
// --frame codes, or by asking in a terminal, or stops the run when neither is possible.
class InteraccionToTables : public InteraccionLote {
public:
    InteraccionToTables(std::vector<std::string> marcos, bool terminal)
        : marcos_(std::move(marcos)), terminal_(terminal) {}

    // An empty code list returns at once, before --frame or the terminal is considered.
    core::EleccionMarcos ElegirMarcos(const core::DatosMarcos& datos) override {
        const std::vector<std::string> entradas = to_tables::CodigosParaLista(datos);
        if (entradas.empty()) return core::EleccionMarcos{false, {}, true};
        std::string mensaje;
        // Codes that match no entry are simply left unselected here. ComandoToTables has already
        // rejected codes missing from the document whenever it could load it.
        if (!marcos_.empty()) {
            // As if these entries were selected in the dialog.
            std::vector<bool> seleccion(entradas.size(), false);
            for (const auto& m : marcos_) {
                const int i = EntradaDe(entradas, seleccion, m);
                if (i >= 0) seleccion[static_cast<std::size_t>(i)] = true;
            }
            // CerrarSeleccion judges the selection and fills mensaje. An invalid selection stops
            // the run with that message.
            auto r = to_tables::CerrarSeleccion(entradas, seleccion, mensaje);
            if (!r.SeleccionValida) throw core::ErrorEjecucion(mensaje);
            return r;
        }
        // Without --frame and without a terminal there is nobody to ask, so the run stops and
        // lists the codes for --frame.
        if (!terminal_)
            throw core::ErrorEjecucion(
                "El documento tiene varios Marcos Horarios: indique uno o dos con --frame C\xD3"
                "DIGO. C\xF3" "digos: " + ListaCodigos(entradas) + ".");
        return Preguntar(datos, entradas);
    }
    // Only in a terminal without --frame is a person asked.
    bool PreguntaMarcos() const override { return marcos_.empty() && terminal_; }

private:
    // Repeats the list and the question until CerrarSeleccion accepts an answer; end of input
    // stops the run instead.
    core::EleccionMarcos Preguntar(const to_tables::DatosMarcos& datos, const std::vector<std::string>& entradas) {
        for (;;) {
            EscribirLinea(stdout, "Marcos Horarios del documento:");
            for (std::size_t i = 0; i < entradas.size(); ++i) {
                // Entries are numbered from 1, each with its name, dates and hour labels, or "-"
                // when it has no labels.
                const auto d = to_tables::Detalle(datos, entradas[i]);
                EscribirLinea(stdout, "  " + std::to_string(i + 1) + ") " + entradas[i] + ": " + d.nombre +
                                          " (" + d.fechaInicio + " - " + d.fechaFin + ")");
                std::string horas;
                for (const auto& e : d.etiquetas) horas += (horas.empty() ? "" : ", ") + e;
                EscribirLinea(stdout, "     Horas: " + (horas.empty() ? std::string("-") : horas));
            }
            EscribirTexto(stdout, "Elija 1 o 2 marcos por su n\xFAmero, separados por espacios: ");
            std::string linea;
            // End of input or a read failure cancels the whole run rather than asking again.
            if (!std::getline(std::cin, linea))
                throw core::ErrorEjecucion("No se eligi\xF3 ning\xFAn Marco Horario: proceso cancelado.");
            std::vector<bool> seleccion(entradas.size(), false);
            std::istringstream in(linea);
            std::string palabra;
            bool bien = true;
            // Each word must be a number from 1 to entradas.size(). With 3 entries, "2 5" marks 2,
            // rejects 5, and the line is asked again. Repeated numbers mark the same entry once,
            // and how many may be chosen is left to CerrarSeleccion.
            while (in >> palabra) {
                try {
                    const int n = core::ConvertirEntero(palabra);
                    // A number out of range throws the same ErrorConversion as a non-number, so
                    // both get the same message below.
                    if (n < 1 || static_cast<std::size_t>(n) > entradas.size()) throw core::ErrorConversion(palabra);
                    seleccion[static_cast<std::size_t>(n - 1)] = true;
                } catch (const core::ErrorConversion&) {
                    EscribirLinea(stdout, "'" + core::Recortado(core::Utf8AAnsi(palabra)) + "' no es un n\xFAmero de la lista.");
                    bien = false;
                }
            }
            // One bad word discards the whole line. An empty line reaches CerrarSeleccion with
            // nothing selected.
            if (!bien) continue;
            std::string mensaje;
            auto r = to_tables::CerrarSeleccion(entradas, seleccion, mensaje);
            // CerrarSeleccion's message is shown even for a valid choice; only an invalid one
            // repeats the loop.
            if (!mensaje.empty()) EscribirLinea(stdout, mensaje);
            if (r.SeleccionValida) return r;
        }
    }

    // Codes from --frame after Utf8AAnsi, in the order given.
    std::vector<std::string> marcos_;
    // True only when both stdin and stdout are terminals.
    bool terminal_;
};

}  // namespace

// Parses the arguments and checks the --frame codes against the document early, so unknown codes
// are a usage error. It then resolves the work folder and reference table, prepares the report,
// and runs the conversion with InteraccionToTables.
int ComandoToTables(const Argumentos& args) {
    std::optional<std::string> documento;
    std::optional<fs::path> carpeta, referencia, informe;
    std::vector<std::string> marcos;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            EscribirTexto(stdout, kAyudaToTables);
            EscribirTexto(stdout, kAyudaInforme);
            EscribirTexto(stdout, kAyudaToTablesFin);
            return 0;
        }
        std::string opcion = a, valor;
        bool conValor = false;
        if (a.rfind("--", 0) == 0) {
            // With '=', the value is everything after the first '='. Otherwise the next argument
            // is taken, unless it starts with "--".
            if (auto igual = a.find('='); igual != std::string::npos) {
                opcion = a.substr(0, igual);
                valor = a.substr(igual + 1);
                conValor = true;
            }
            if (opcion != "--workdir" && opcion != "--reference" && opcion != "--frame" && opcion != "--informe")
                return ErrorUso(OpcionDesconocida(a));
            if (!conValor) {
                if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                    return ErrorUso("falta el valor de " + opcion);
                valor = args[++i];
            }
            // A repeated option keeps its last value, while each --frame is added after Utf8AAnsi.
            if (opcion == "--workdir") carpeta = core::RutaDeUtf8(valor);
            else if (opcion == "--reference") referencia = core::RutaDeUtf8(valor);
            else if (opcion == "--informe") informe = core::RutaDeUtf8(valor);
            else marcos.push_back(core::Utf8AAnsi(valor));
        } else if (const std::string motivo = TomarDocumento(a, documento); !motivo.empty()) {
            return ErrorUso(motivo);
        }
    }
    if (!documento) return ErrorUso("falta el DOCUMENTO");
    // More than two --frame is wrong use, rejected before the document is read.
    if (marcos.size() > 2) return ErrorUso("como m\xE1ximo se pueden dar 2 --frame");

    const fs::path rutaDocumento = core::RutaDeUtf8(*documento);
    // With --frame the document is loaded here to check the codes, and the
    // run uses this copy (one reading of the document in all).
    exchange::Documento cargado;
    bool hayCargado = false;
    if (!marcos.empty()) {
        // Only the blocks BloquesLeidos names are loaded. A failed load is not reported here:
        // hayCargado stays false, the codes go unchecked, and the conversion gets no preloaded
        // document.
        hayCargado = static_cast<bool>(cargado.CargarBloques(rutaDocumento, to_tables::BloquesLeidos()));
        const auto entradas = hayCargado ? to_tables::CodigosParaLista(to_tables::MarcosDe(cargado))
                                         : std::vector<std::string>{};
        // A document with no frame codes skips this check.
        if (!entradas.empty()) {
            // Nothing is marked, so each code is looked up on its own, and two --frame with the
            // same code both pass here.
            std::vector<bool> ninguna(entradas.size(), false);
            for (const auto& m : marcos)
                if (EntradaDe(entradas, ninguna, m) < 0)
                    return ErrorUso("el Marco Horario '" + core::Recortado(m) + "' no est\xE1 en el documento (c\xF3" "digos: " +
                                    ListaCodigos(entradas) + ")");
        }
    }

    to_tables::OpcionesConversion opciones;
    // Only the address is stored, so cargado must outlive the conversion below, which it does
    // within this function.
    if (hayCargado) opciones.documentoCargado = &cargado;
    // A missing default folder or program file ends with status 1 and its message on stderr.
    // Unlike check, there is no fallback to the bare NIVELLARI.DBF name.
    try {
        opciones.carpetaTrabajo = carpeta ? *carpeta : tablas::CarpetaTrabajoPredeterminada();
        if (referencia) {
            opciones.tablaReferencia = *referencia;
        } else {
            opciones.tablaReferencia = tablas::ArchivoDelPrograma("NIVELLARI.DBF");
        }
    } catch (const std::exception& e) {
        EscribirLinea(stderr, e.what());
        return 1;
    }
    SalidaInforme salida;
    // Preparar gets the report path, the work folder, the document and the reference table. A
    // returned reason is a usage error, given before the conversion.
    if (informe)
        if (auto motivo = salida.Preparar(*informe, opciones.carpetaTrabajo, {rutaDocumento, opciones.tablaReferencia}))
            return ErrorUso(*motivo);
    // Both must be terminals because the question goes to stdout and the answer is read from
    // stdin.
    const bool terminal = TMV_ISATTY(stdin) && TMV_ISATTY(stdout);
    InteraccionToTables ui(marcos, terminal);
    // Informar gets the conversion's outcome, the document path and salida, and its return value
    // is the exit status.
    return Informar(to_tables::ConvertirDocumentoATablas(rutaDocumento, ui, opciones), rutaDocumento, salida);
}

}  // namespace cli
