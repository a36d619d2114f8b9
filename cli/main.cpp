// mirveldra: the batch tool of TransMirantelVeldra.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/comandos.h"
#include "core/consola.h"
#include "core/errores.h"
#include "core/memoria.h"
#include "core/sistema.h"
#include "core/ansi.h"

namespace cli {

// Every text reaches a stream converted from Windows-1252 to UTF-8 first; core::EscribirSalida
// then writes those bytes.
void EscribirTexto(std::FILE* flujo, std::string_view textoAnsi) {
    const std::string utf8 = core::AnsiAUtf8(textoAnsi);
    core::EscribirSalida(flujo, utf8);
}

// The newline is added before conversion; as ASCII it passes through unchanged.
void EscribirLinea(std::FILE* flujo, const std::string& textoAnsi) { EscribirTexto(flujo, textoAnsi + '\n'); }

// Example: orden "show" with reason "falta la TABLA" prints 'mirveldra show: falta la TABLA', then
// the help's first line, then "Use 'mirveldra show --help' para ver la ayuda."; an empty orden
// prints 'mirveldra' alone.
int ErrorDeUso(std::string_view orden, const std::string& motivoAnsi, std::string_view ayudaAnsi) {
    const std::string quien = orden.empty() ? std::string("mirveldra") : "mirveldra " + std::string(orden);
    EscribirLinea(stderr, quien + ": " + motivoAnsi);
    // When the help has no newline, find returns npos and substr keeps the whole help.
    EscribirLinea(stderr, std::string(ayudaAnsi.substr(0, ayudaAnsi.find('\n'))));
    EscribirLinea(stderr, "Use '" + quien + " --help' para ver la ayuda.");
    return 2;
}

std::string OpcionDesconocida(const std::string& argumento) {
    // Arguments arrive as UTF-8 while reasons are Windows-1252, so the argument is converted
    // before core::Recortado and quoting.
    return "opci\xF3n desconocida '" + core::Recortado(core::Utf8AAnsi(argumento)) + "'";
}

std::string TomarDocumento(const std::string& argumento, std::optional<std::string>& documento) {
    // A lone '-' is not treated as an option and can be taken as the document.
    if (argumento.size() > 1 && argumento[0] == '-') return OpcionDesconocida(argumento);
    // A second non-option argument is refused, and documento keeps the first one.
    if (documento) return "sobra el argumento '" + core::Recortado(core::Utf8AAnsi(argumento)) + "'";
    documento = argumento;
    // The empty string tells the caller that there is no reason to report.
    return {};
}

}  // namespace cli

namespace {

// The first line must stay the 'Uso:' line, because ErrorDeUso prints the help only up to its
// first newline. The non-ASCII bytes are Windows-1252 and go out through EscribirTexto. The
// paragraph on the working folder is chosen at compile time by platform.
const char* kAyuda =
    "Uso: mirveldra ORDEN [ARGUMENTOS]\n"
    "\n"
    "Herramienta por lotes de TransMirantelVeldra: convierte los datos de horarios\n"
    "entre los documentos XML de Veldra y las tablas de trabajo de Mirantel.\n"
    "\n"
    "\xD3rdenes:\n"
    "  to-tables DOCUMENTO [--workdir CARPETA] [--reference ARCHIVO] [--frame C\xD3" "DIGO]...\n"
    "            [--informe ARCHIVO]\n"
    "      Crea las diez tablas de trabajo a partir del documento XML de Veldra.\n"
    "  to-document DOCUMENTO [--workdir CARPETA] [--informe ARCHIVO]\n"
    "      Escribe el horario de Mirantel (SOLUC) como documento XML de Veldra,\n"
    "      llamado ResultadoMiran seguido del nombre de DOCUMENTO, en su carpeta.\n"
    "  check DOCUMENTO [--reference ARCHIVO] [--frame C\xD3" "DIGO]...\n"
    "            [--informe ARCHIVO]\n"
    "      Comprueba el documento antes de convertirlo y lista todos sus problemas,\n"
    "      sin tocar ninguna carpeta (1 si el proceso se detendr\xED" "a).\n"
    "  show TABLA.DBF\n"
    "      Muestra una tabla dBase como CSV (UTF-8) en la salida est\xE1ndar.\n"
    "\n"
    "Opciones generales:\n"
    "  --help      muestra esta ayuda (tambi\xE9n: mirveldra ORDEN --help)\n"
    "  --version   muestra la versi\xF3n\n"
    "\n"
    "Carpeta de trabajo: la de --workdir; sin esta opci\xF3n, la de la variable de\n"
#if defined(_WIN32)
    "entorno TMV_CARPETA_TRABAJO; sin ella, C:\\MTEMP.\n"
#else
    "entorno TMV_CARPETA_TRABAJO; sin ella, C:\\MTEMP en Windows y en otros sistemas\n"
    "${WINEPREFIX:-$HOME/.wine}/drive_c/MTEMP (donde Mirantel se ejecuta bajo Wine).\n"
#endif
    "El programa de escritorio transmirantelveldra sigue la misma regla.\n"
    "Tras \"Proceso finalizado\" to-tables y to-document escriben su informe; con\n"
    "--informe ARCHIVO tambi\xE9n como JSON, y check su lista de problemas (vea\n"
    "mirveldra ORDEN --help).\n"
    "\n"
    "Estado de salida: 0 correcto, 1 el proceso se detuvo (mensaje en la salida de\n"
    "error), 2 uso incorrecto.\n"
    "\n"
    "La salida es texto UTF-8. En Windows la consola lo muestra con sus acentos; por\n"
    "una tuber\xED" "a o en un archivo llega en UTF-8 con saltos de l\xEDnea LF, igual que en\n"
    "Linux.\n";

// The command line as UTF-8 text, without the program's name.
int Principal(const std::vector<std::string>& argumentos) {
    core::ConservarMemoriaLiberada();
    // No arguments at all is a usage error of the tool itself and gives status 2.
    if (argumentos.empty()) return cli::ErrorDeUso("", "falta la ORDEN", kAyuda);
    const std::string& orden = argumentos[0];
    // Each command receives only the arguments after its own name.
    const cli::Argumentos resto(argumentos.begin() + 1, argumentos.end());
    try {
        // Help and version are recognised only in first place; after a command name, --help goes
        // to that command.
        if (orden == "--help" || orden == "-h" || orden == "help") {
            cli::EscribirTexto(stdout, kAyuda);
            return 0;
        }
        if (orden == "--version") {
            // TMV_VERSION is joined to the literal at compile time, so it must expand to a string
            // literal.
            cli::EscribirLinea(stdout, "mirveldra (TransMirantelVeldra) " TMV_VERSION);
            return 0;
        }
        if (orden == "show") return cli::ComandoShow(resto);
        if (orden == "to-tables") return cli::ComandoToTables(resto);
        if (orden == "to-document") return cli::ComandoToDocument(resto);
        if (orden == "check") return cli::ComandoCheck(resto);
        // The unknown name is converted from UTF-8 because the reason is Windows-1252.
        return cli::ErrorDeUso("", "orden desconocida '" + core::Utf8AAnsi(orden) + "'", kAyuda);
    } catch (const std::exception&) {
        // Whatever a command did not turn into its own message (no memory left).
        cli::EscribirLinea(stderr, core::ResultadoDeError(std::current_exception()).mensaje);
        // An exception ends with status 1, like a stopped run, not 2; its message comes from
        // core::ResultadoDeError.
        return 1;
    }
}

}  // namespace

#if defined(_WIN32)
// Windows hands the arguments over as wide text: converted here, they arrive
// whole whatever code page the system gives the program (Windows before 10
// version 1903 ignores the manifest's UTF-8 one).
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> argumentos;
    // Each wide argument goes through a filesystem path to UTF-8, so Principal sees the same
    // encoding on every platform.
    for (int i = 1; i < argc; ++i) argumentos.push_back(core::Utf8DeRuta(std::filesystem::path(argv[i])));
    return Principal(argumentos);
}
#else
// Elsewhere the argument bytes reach Principal unchanged, and Principal expects UTF-8.
int main(int argc, char** argv) { return Principal(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
