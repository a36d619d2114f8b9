#pragma once
// The batch tool's commands. Each takes the arguments after its name and
// returns the exit status: 0 success, 1 the run or the read stopped, 2 usage.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

using Argumentos = std::vector<std::string>;

int ComandoShow(const Argumentos& args);
int ComandoToTables(const Argumentos& args);
int ComandoToDocument(const Argumentos& args);
int ComandoCheck(const Argumentos& args);

// Every text of the tool is Windows-1252, literals included; these are the
// only ways it reaches a stream, as UTF-8.
void EscribirTexto(std::FILE* flujo, std::string_view textoAnsi);
// The text and a newline.
void EscribirLinea(std::FILE* flujo, const std::string& textoAnsi);

// The one way a command reports wrong use: on standard error
//   mirveldra ORDEN: MOTIVO
//   the first line of the command's help ("Uso: ...")
//   Use 'mirveldra ORDEN --help' para ver la ayuda.
// and the exit status 2. An empty `orden` stands for the tool itself.
int ErrorDeUso(std::string_view orden, const std::string& motivoAnsi, std::string_view ayudaAnsi);

// The reason of wrong use for an option the command does not know.
std::string OpcionDesconocida(const std::string& argumento);
// An argument that is no option of the command: the command's DOCUMENT the
// first time (empty result). Otherwise the reason of wrong use: an unknown
// option, or one argument too many.
std::string TomarDocumento(const std::string& argumento, std::optional<std::string>& documento);

}  // namespace cli
