// mirveldra to-document DOCUMENT [--workdir DIR]
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/comandos.h"
#include "cli/informe_lote.h"
#include "core/sistema.h"
#include "cli/interaccion_lote.h"
#include "core/reloj.h"
#include "core/ansi.h"
#include "tables/archivos.h"
#include "to_document/conversion.h"

namespace fs = std::filesystem;

namespace cli {

namespace {

// First part of the help. --help prints kAyudaInforme and then kAyudaToDocumentFin after it, while
// usage errors show only this part.
const char* kAyudaToDocument =
    "Uso: mirveldra to-document DOCUMENTO [--workdir CARPETA] [--informe ARCHIVO]\n"
    "\n"
    "Convierte el horario terminado de Mirantel (la tabla SOLUC y las tablas de\n"
    "trabajo de CARPETA) en un documento XML de horarios regulares para Veldra.\n"
    "\n"
    "DOCUMENTO es un documento XML de Veldra del centro: de \xE9l se toman el a\xF1o\n"
    "acad\xE9mico y la declaraci\xF3n XML. El resultado se escribe en la carpeta de\n"
    "DOCUMENTO con el nombre ResultadoMiran seguido del nombre de DOCUMENTO; un\n"
    "archivo anterior con ese nombre se sustituye solo si el proceso termina bien.\n"
    "\n"
    "Opciones:\n"
    "  --workdir CARPETA    carpeta de trabajo de Mirantel; sin esta opci\xF3n, la de la\n"
    "                       variable TMV_CARPETA_TRABAJO y, sin ella, C:\\MTEMP en\n"
    "                       Windows o ${WINEPREFIX:-$HOME/.wine}/drive_c/MTEMP en otros\n"
    "                       sistemas\n"
    "";

// Closing part of the help, printed only by --help.
const char* kAyudaToDocumentFin =
    "\n"
    "Tras \"Proceso finalizado\" se escribe el informe: profesores y sesiones escritos,\n"
    "sesiones sin colocar (DIA 0) y avisos de las sesiones cuya asignaci\xF3n, materia,\n"
    "unidad, tramo o actividad no se encontr\xF3 en las tablas de trabajo (sus claves\n"
    "salen vac\xED" "as), cada una con su fila de SOLUC, y profesores sin sesiones;\n"
    "tambi\xE9n una SOLUC dudosa: filas que su cabecera no cuenta (no se leen), filas\n"
    "que no son de ning\xFAn profesor de PROFT, o ninguna sesi\xF3n colocada.\n"
    "\n"
    "Estado de salida: 0 y \"Proceso finalizado\" en la salida est\xE1ndar; 1 si el\n"
    "proceso se detuvo (mensaje en la salida de error); 2 uso incorrecto.\n";

// Every usage error of this command goes through here, with the command name and the first help
// part.
int Uso(const std::string& motivoAnsi) { return ErrorDeUso("to-document", motivoAnsi, kAyudaToDocument); }

// An option given at most once, as "--X VALOR" or "--X=VALOR", with a value
// that is not empty: the reason of wrong use, or empty when taken. `que`
// names the value ("la carpeta"), `vacio` agrees with it ("vac\xED" "a").
std::string ValorUnico(const Argumentos& args, std::size_t& i, const std::string& opcion, const std::string& que,
                       const char* vacio, std::optional<std::string>& valor) {
    // Giving the option twice is wrong use, even with the same value.
    if (valor) return opcion + " aparece m\xE1s de una vez";
    // The exact name takes the next argument whatever it is, even one starting with "--".
    // Otherwise the caller matched "NAME=", and the value is what follows the option and its '='.
    if (args[i] == opcion) {
        if (i + 1 >= args.size()) return "falta " + que + " tras " + opcion;
        valor = args[++i];
    } else {
        valor = args[i].substr(opcion.size() + 1);
    }
    // An empty value is wrong use: "--informe=" gives "el archivo de --informe está vacío".
    if (valor->empty()) return que + " de " + opcion + " est\xE1 " + vacio;
    return {};
}

}  // namespace

int ComandoToDocument(const Argumentos& args) {
    std::optional<std::string> documento, carpeta, informe;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            EscribirTexto(stdout, kAyudaToDocument);
            EscribirTexto(stdout, kAyudaInforme);
            EscribirTexto(stdout, kAyudaToDocumentFin);
            return 0;
        }
        std::string motivo;
        // Only the exact name or its "=" form is an option; "--workdirx" falls through to
        // TomarDocumento.
        if (a == "--workdir" || a.rfind("--workdir=", 0) == 0) {
            motivo = ValorUnico(args, i, "--workdir", "la carpeta", "vac\xED" "a", carpeta);
        } else if (a == "--informe" || a.rfind("--informe=", 0) == 0) {
            motivo = ValorUnico(args, i, "--informe", "el archivo", "vac\xEDo", informe);
        } else {
            motivo = TomarDocumento(a, documento);
        }
        if (!motivo.empty()) return Uso(motivo);
    }
    if (!documento || documento->empty()) return Uso("falta el DOCUMENTO");

    std::error_code ec;
    // Made absolute when possible; if absolute() fails, ec is set and the path is used as given
    // rather than stopping the run.
    std::filesystem::path ruta = std::filesystem::absolute(core::RutaDeUtf8(*documento), ec);
    if (ec) ruta = core::RutaDeUtf8(*documento);

    to_document::OpcionesTablasADocumento opciones;
    opciones.carpetaTrabajo =
        carpeta ? core::RutaDeUtf8(*carpeta) : tablas::CarpetaTrabajoPredeterminada();
    SalidaInforme salida;
    if (informe) {
        const fs::path rutaInforme = core::RutaDeUtf8(*informe);
        // Preparar receives the report path, the work folder, the document and the result path
        // from RutaSalida. Any reason it returns is a usage error, given before the conversion
        // starts.
        if (auto motivo = salida.Preparar(rutaInforme, opciones.carpetaTrabajo, {ruta, to_document::RutaSalida(ruta)}))
            return Uso(*motivo);
    }
    // Informar gets the conversion's outcome, the document path and salida, and its return value
    // is the exit status.
    return Informar(to_document::ConvertirTablasADocumento(ruta, opciones), ruta, salida);
}

}  // namespace cli
