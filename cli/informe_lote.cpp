/*
 * Carries the --informe option through a run. Preparar checks the report's path and sets it before
 * anything is converted. Escribir or EscribirJson writes the JSON there at the end, and Informar
 * prints how the run ended and then calls Escribir. The path lives in archivo_, which stays empty
 * unless Preparar succeeded; until then both write methods return no reason and write nothing, so
 * a run without --informe needs no separate check. Preparar leaves a temporary file beside the
 * target, and the final write passes the same suffix to core::ReemplazarArchivo.
 */
#include "cli/informe_lote.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "cli/comandos.h"
#include "core/sistema.h"
#include "core/ansi.h"

namespace fs = std::filesystem;

namespace cli {

// The escaped bytes are Windows-1252, like every text of the tool. A literal is split before a
// following letter such as 'd' because a hex escape would otherwise take that hex digit into its
// value.
const char* const kAyudaInforme =
    "  --informe ARCHIVO    escribe el informe de la ejecuci\xF3n en ARCHIVO como JSON\n"
    "                       (UTF-8), tambi\xE9n si el proceso se detiene; nunca en la\n"
    "                       carpeta de trabajo. Claves: version (1), conversion\n"
    "                       (\"to-tables\" o \"to-document\"), resultado (\"finalizado\",\n"
    "                       \"sin_documento\", \"detenido\" o \"error\"), mensaje, cuentas\n"
    "                       {clave: n\xFAmero}, marcos [c\xF3" "digo], avisos [{tipo, bloque,\n"
    "                       numero, campo, valor, accion, lugar}], avisos_por_tipo\n"
    "                       {tipo: n\xFAmero} y avisos_no_listados (los que pasan de\n"
    "                       2000 por tipo solo se cuentan).\n"
    "                       Cuentas de to-tables: una por tabla (ASIGNOMT ... PERIODOS)\n"
    "                       con sus filas. De to-document: profesores, lecciones,\n"
    "                       sin_colocar, profesores_sin_lecciones.\n"
    "                       Tipos de aviso: codigo_cambiado, texto_cortado,\n"
    "                       curso_sin_nivel, registro_omitido, espacio_en_borde,\n"
    "                       bloque_sin_registros (to-tables); leccion_sin_colocar,\n"
    "                       sin_asignacion, sin_oferta, sin_grupo, sin_tramo,\n"
    "                       sin_actividad, profesor_sin_lecciones, soluc_incoherente\n"
    "                       (to-document). bloque y numero: bloque del documento y\n"
    "                       registro, o tabla (SOLUC, PROFT) y fila, desde 1\n"
    "                       (0: la tabla entera, o el bloque entero).\n"
    "  --help               muestra esta ayuda\n";

namespace {

// The report is written beside its place under this name, then renamed.
constexpr const char* kSufijoTemporal = ".tmp-mirveldra";

// The suffix is appended to the whole name, so informe.json becomes informe.json.tmp-mirveldra in
// the same folder as the target.
fs::path Temporal(const fs::path& archivo) {
    fs::path t = archivo;
    t += kSufijoTemporal;
    return t;
}

}  // namespace

std::optional<std::string> SalidaInforme::Preparar(const fs::path& archivo, const fs::path& carpetaTrabajo,
                                                   const std::vector<fs::path>& ocupados) {
    // Filesystem errors land in ec instead of throwing. A failed fs::absolute gives an empty path,
    // and a failed is_directory returns false, which leads to the missing-folder reason.
    std::error_code ec;
    // A path such as 'salida/' has an empty filename and is refused before it is made absolute.
    if (archivo.empty() || archivo.filename().empty())
        return std::string("el informe necesita un nombre de archivo");
    // The working-folder and occupied-file comparisons below use this absolute form, so they do
    // not depend on how the path was written.
    const fs::path absoluto = fs::absolute(archivo, ec);
    const fs::path carpeta = absoluto.parent_path();
    if (!carpetaTrabajo.empty() && core::MismaRuta(carpeta, carpetaTrabajo))
        return "el informe no se puede escribir en la carpeta de trabajo '" + core::TextoRuta(carpetaTrabajo) +
               "': es de Mirantel";
    for (const fs::path& o : ocupados)
        if (!o.empty() && core::MismaRuta(absoluto, o))
            return "el informe no puede ser '" + core::TextoRuta(o) + "', que usa el proceso";
    // The full path is tested before its parent, so a folder given as the report gets its own
    // reason, naming the path as it was written.
    if (fs::is_directory(absoluto, ec)) {
        std::string motivo(1, '\'');   // (appended: GCC 12 warns falsely on "'" + std::string)
        motivo += core::TextoRuta(archivo);
        motivo += "' es una carpeta";
        return motivo;
    }
    if (!fs::is_directory(carpeta, ec)) return "no existe la carpeta del informe '" + core::TextoRuta(carpeta) + "'";
    // The folder takes a new file: the temporary one is made now and written at the end.
    {
        // Opening with trunc creates the temporary file, or empties a leftover one, and the block
        // closes it again. A failure here stops the command before any conversion.
        std::ofstream prueba(Temporal(absoluto), std::ios::binary | std::ios::trunc);
        if (!prueba) return "no se puede escribir en la carpeta del informe '" + core::TextoRuta(carpeta) + "'";
    }
    // Set only after every check passes; from here Pedido() is true and the write methods act.
    archivo_ = absoluto;
    return std::nullopt;
}

std::optional<std::string> SalidaInforme::Escribir(const core::Resultado& resultado) const {
    // The JSON is built from the result only when a report was asked for.
    if (archivo_.empty()) return std::nullopt;
    return EscribirJson(core::JsonResultado(resultado));
}

std::optional<std::string> SalidaInforme::EscribirJson(const std::string& jsonAnsi) const {
    if (archivo_.empty()) return std::nullopt;
    // The JSON is composed in Windows-1252 and turned into UTF-8 only for the file.
    const std::string json = core::AnsiAUtf8(jsonAnsi);
    // The same suffix Preparar used is passed on, and the system error is explained in relation to
    // the report's folder.
    if (const std::error_code e = core::ReemplazarArchivo(archivo_, json, kSufijoTemporal))
        return "no se pudo escribir el informe '" + core::TextoRuta(archivo_) + "': " +
               core::RazonSistema(e, archivo_.parent_path());
    return std::nullopt;
}

int Informar(const core::Resultado& resultado, const fs::path& documento, const SalidaInforme& salida) {
    if (resultado.Finalizado()) {
        EscribirLinea(stdout, resultado.mensaje);
        // An empty informe prints only the message line.
        if (!resultado.informe.Vacio()) {
            std::string texto = core::TextoInforme(resultado.informe);
            // EscribirLinea adds its own newline, so a trailing one from TextoInforme would leave
            // a blank line.
            if (!texto.empty() && texto.back() == '\n') texto.pop_back();
            EscribirLinea(stdout, texto);
        }
    } else if (resultado.fin == core::FinEjecucion::SinDocumento) {
        // A missing document is the only end whose message also quotes the document's path.
        EscribirLinea(stderr, resultado.mensaje + ": '" + core::TextoRuta(documento) + "'");
    } else {
        EscribirLinea(stderr, resultado.mensaje);
    }
    int estado = resultado.Finalizado() ? 0 : 1;
    // The JSON is written whatever the outcome; if that fails, even a finished run exits with 1,
    // and the failure is printed after the run's own message.
    if (auto error = salida.Escribir(resultado)) {
        EscribirLinea(stderr, "mirveldra: " + *error + ".");
        estado = 1;
    }
    return estado;
}

}  // namespace cli
