#pragma once
// Errors that end a run. Every message is Spanish text in Windows-1252, the
// system's 8-bit code page; the edges (terminal, Qt) convert it for display.
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/resultado.h"

namespace core {

// An error that ends the current run. The message is shown to the user as it is.
class ErrorEjecucion : public std::runtime_error {
public:
    explicit ErrorEjecucion(const std::string& mensajeAnsi) : std::runtime_error(mensajeAnsi) {}
};

// Ends a run with one of the system's own messages, shown as a plain message
// and not as an error ("ATENCIÓN - PERIODOS.DBF No encontrado ..."). The run
// changes nothing. The one stop type of both conversions.
class Detencion : public std::runtime_error {
public:
    explicit Detencion(const std::string& mensajeAnsi) : std::runtime_error(mensajeAnsi) {}
};

// The one way whatever ended a run becomes its result and message:
// - Detencion: Detenido, its message as it is;
// - ErrorEjecucion (the table engine, the document, a value): Error, its message;
// - a file-system error: Error, "Error de archivo en <file>: <reason>." in Spanish;
// - no memory left, anything else: Error, a Spanish message.
// `donde`, when given, says where it happened and is added to an error's
// message as "\nError <donde>." (a stop's message is left as it is).
Resultado ResultadoDeError(std::exception_ptr error, std::string_view donde = {});

// A text that does not convert to a whole number: "'%s' no es un valor entero válido".
// A long text is cut in the message.
class ErrorConversion : public ErrorEjecucion {
public:
    explicit ErrorConversion(const std::string& textoAnsi);
    // The same, followed by where the text was read: "(tabla X, campo Y, fila N)".
    ErrorConversion(const std::string& textoAnsi, const std::string& dondeAnsi);
};

// Converts decimal text (optional sign, digits, within 32 bits) to a whole
// number; anything else throws ErrorConversion naming the text.
int ConvertirEntero(const std::string& textoAnsi);

}  // namespace core
