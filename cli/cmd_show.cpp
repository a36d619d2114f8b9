// mirveldra show TABLA.DBF: any dBase table as CSV (UTF-8) on standard output.
#include <cstdio>
#include <string>

#include "cli/comandos.h"
#include "core/consola.h"
#include "core/sistema.h"
#include "core/ansi.h"
#include "tables/tabla.h"

namespace cli {

namespace {

// Help printed by --help and shown with each usage error of show.
const char* kAyudaShow =
    "Uso: mirveldra show TABLA.DBF\n"
    "\n"
    "Muestra una tabla dBase como CSV (UTF-8) en la salida est\xE1ndar: una fila de\n"
    "cabecera con los nombres de los campos y una fila por registro, con los valores\n"
    "tal como se leen (sin blancos finales). Los registros borrados no se muestran.\n"
    "\n"
    "Estado de salida: 0 correcto, 1 la tabla no se puede leer, 2 uso incorrecto.\n";

// Appends one CSV value, quoted when it holds a comma, a quote or a line break.
void AgregarValor(std::string& linea, const std::string& ansi) {
    // Converted to UTF-8 first, so the quoting test and the output both work on the UTF-8 text.
    std::string v = core::AnsiAUtf8(ansi);
    // A value is written bare unless it holds a comma, quote, CR or LF. Otherwise each quote is
    // doubled and the value is wrapped: a"b becomes "a""b".
    if (v.find_first_of(",\"\r\n") == std::string::npos) {
        linea += v;
        return;
    }
    linea += '"';
    for (char c : v) {
        if (c == '"') linea += '"';
        linea += c;
    }
    linea += '"';
}

}  // namespace

int ComandoShow(const Argumentos& args) {
    std::string archivo;
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            EscribirTexto(stdout, kAyudaShow);
            return 0;
        }
        // A lone "-" is taken as a table name; any other argument starting with '-' is an unknown
        // option.
        if (!a.empty() && a[0] == '-' && a != "-") {
            return ErrorDeUso("show", OpcionDesconocida(a), kAyudaShow);
        }
        // A second positional argument is rejected, because show takes exactly one table.
        if (!archivo.empty()) {
            return ErrorDeUso("show", "indique una sola tabla", kAyudaShow);
        }
        archivo = a;
    }
    if (archivo.empty()) {
        return ErrorDeUso("show", "falta la tabla", kAyudaShow);
    }
    std::string salida;
    try {
        tablas::Tabla t = tablas::Tabla::Abrir(core::RutaDeUtf8(archivo), tablas::Acceso::Compartido);
        const auto& campos = t.Campos();
        std::string linea;
        for (std::size_t i = 0; i < campos.size(); ++i) {
            if (i) linea += ',';
            AgregarValor(linea, campos[i].nombre);
        }
        salida += linea + '\n';
        for (t.Primero(); !t.FinDeTabla(); t.Siguiente()) {
            linea.clear();
            for (std::size_t i = 0; i < campos.size(); ++i) {
                if (i) linea += ',';
                AgregarValor(linea, t.LeerTexto(static_cast<int>(i)));
            }
            salida += linea;
            salida += '\n';
            // Once the buffer reaches 1 MiB (1 << 20 bytes) it goes to stdout and is cleared, so a
            // large table is never held whole in memory.
            if (salida.size() >= (1u << 20)) {
                core::EscribirSalida(stdout, salida);
                salida.clear();
            }
        }
        t.Cerrar();
    } catch (const std::exception& e) {
        // On a read failure, rows already buffered are written and stdout is flushed before the
        // error goes to stderr, so the partial CSV comes before the message.
        core::EscribirSalida(stdout, salida);
        std::fflush(stdout);
        EscribirLinea(stderr, std::string("mirveldra show: ") + e.what());
        return 1;
    }
    core::EscribirSalida(stdout, salida);
    // A failed final flush, such as on a closed pipe, also gives status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace cli
