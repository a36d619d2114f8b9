/*
 * Turns the desktop program's arguments into one request. InterpretarLinea looks for help and
 * version only in the first argument, then refuses any option anywhere, then decides by count. One
 * argument marks a document. Two leave hosted mode to the caller, with a notice when the first
 * word names no run. Any other count keeps the window request, with a notice. RunDelArgumento and
 * LeerHexadecimal32 read the two hosted arguments, and the help texts are Windows-1252 bytes.
 */
#include "ventana/argumentos.h"

#include "core/mayusculas.h"

namespace ventana {

namespace {

constexpr const char* kAyuda =
    "Uso: transmirantelveldra [DOCUMENTO]\n"
    "     transmirantelveldra exportar|importar VENTANA\n"
    "\n"
    "Programa de escritorio de TransMirantelVeldra: convierte los datos de horarios\n"
    "entre los documentos XML de Veldra y las tablas de trabajo de Mirantel.\n"
    "\n"
    "Sin argumentos abre la ventana. Con un DOCUMENTO XML de Veldra la abre con ese\n"
    "documento elegido para el bot\xF3n izquierdo (de Veldra a Mirantel): al pulsarlo\n"
    "lo convierte sin preguntar por otro.\n"
    "\n"
    "Con dos argumentos entra en modo hospedado, como lo arranca Mirantel: se\n"
    "incrusta en la ventana cuyo identificador hexadecimal es VENTANA, hace la\n"
    "conversi\xF3n que nombra el primero (exportar: de Veldra a Mirantel; importar: de\n"
    "Mirantel a Veldra) y deja el resultado (1 hecho, 0 no hecho, -1 sin documento)\n"
    "en Mirantel.ini, junto al programa.\n"
    "\n"
    "Opciones:\n"
    "  --help      muestra esta ayuda\n"
    "  --version   muestra la versi\xF3n\n"
    "\n"
    "Carpeta de trabajo: la de la variable de entorno TMV_CARPETA_TRABAJO; sin ella,\n"
    "C:\\MTEMP en Windows y en otros sistemas ${WINEPREFIX:-$HOME/.wine}/drive_c/MTEMP\n"
    "(donde Mirantel se ejecuta bajo Wine). La herramienta por lotes mirveldra sigue\n"
    "la misma regla y acepta adem\xE1s --workdir CARPETA.\n";

constexpr const char* kUsoBreve = "Use 'transmirantelveldra --help' para ver la ayuda.";

// A lone "-" is not an option, so it can pass as a document name or as the hosted word.
bool EsOpcion(const std::string& argumento) { return argumento.size() > 1 && argumento[0] == '-'; }

}  // namespace

RunPedida RunDelArgumento(std::string_view argumento) {
    // Only A-Z are lowered, so "EXPORTAR" and "Exportar" both match.
    const std::string palabra = core::MinusculasAZ(argumento);
    if (palabra == "exportar") return RunPedida::Exportar;
    if (palabra == "importar") return RunPedida::Importar;
    return RunPedida::Ninguna;
}

std::optional<std::uint32_t> LeerHexadecimal32(std::string_view texto) {
    if (texto.empty()) return std::nullopt;
    // The value is built in 64 bits and checked after each digit. "FFFFFFFF" gives 4294967295;
    // "100000000" fails at its ninth digit, and leading zeros never overflow.
    std::uint64_t valor = 0;
    for (char c : texto) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        valor = valor * 16 + static_cast<std::uint64_t>(d);
        if (valor > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(valor);
}

LineaDeOrdenes InterpretarLinea(const std::vector<std::string>& argumentos) {
    LineaDeOrdenes l;
    // No arguments give the default: a window with no document and no notice.
    if (argumentos.empty()) return l;
    const std::string& primero = argumentos[0];
    // Help and version count only as the first argument; "x --help" reaches the option check and
    // is refused.
    if (primero == "--help" || primero == "-h") {
        l.peticion = PeticionLinea::Ayuda;
        l.texto = kAyuda;
        return l;
    }
    if (primero == "--version") {
        l.peticion = PeticionLinea::Version;
        l.texto = "transmirantelveldra (TransMirantelVeldra) " TMV_VERSION "\n";
        return l;
    }
    // The host never passes an option; one is a typing mistake, not a run.
    for (const std::string& a : argumentos)
        if (EsOpcion(a)) {
            l.peticion = PeticionLinea::Incorrecta;
            l.texto = "transmirantelveldra: opci\xF3n desconocida '" + a + "'\n" + kUsoBreve + "\n";
            return l;
        }
    // The argument itself is not copied; the caller takes the path from its own list.
    if (argumentos.size() == 1) {
        l.documento = true;
    } else if (argumentos.size() == 2) {
        // Hosted mode as the host asks for it; a word that names no run
        // still embeds the window, and the terminal is told why nothing runs.
        if (RunDelArgumento(primero) == RunPedida::Ninguna)
            l.texto = "transmirantelveldra: '" + primero +
                      "' no es exportar ni importar: la ventana no inicia ninguna conversi\xF3n.\n";
    } else {
        // Three or more arguments still open the window, because peticion stays Ventana.
        l.texto = "transmirantelveldra: el modo hospedado lleva dos argumentos (exportar o importar y "
                  "el identificador de la ventana), no " +
                  std::to_string(argumentos.size()) + ": se abre la ventana sin \xE9l.\n" + kUsoBreve + "\n";
    }
    // A valid two-argument line returns no text; the window handle is not checked here.
    return l;
}

}  // namespace ventana
