#include "core/errores.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <new>

#include "core/ansi.h"
#include "core/entero.h"
#include "core/mensajes.h"
#include "core/sistema.h"

namespace core {

namespace {

// The quoted text as a message can show it: a NUL byte (a damaged table
// field) would otherwise cut the message short.
std::string Mostrable(std::string texto) {
    for (char& c : texto)
        if (c == '\0') c = '?';
    return texto;
}

}  // namespace

Resultado ResultadoDeError(std::exception_ptr error, std::string_view donde) {
    std::string mensaje;
    try {
        std::rethrow_exception(error);
    } catch (const Detencion& e) {
        return {FinEjecucion::Detenido, e.what()};
    } catch (const ErrorEjecucion& e) {
        mensaje = e.what();
    } catch (const std::filesystem::filesystem_error& e) {
        mensaje = "Error de archivo";
        if (!e.path1().empty()) mensaje += " en " + TextoRuta(e.path1());
        mensaje += ": " + RazonSistema(e.code(), e.path1()) + ".";
    } catch (const std::bad_alloc&) {
        mensaje = "No hay memoria suficiente para terminar la conversi\xF3n. No se ha cambiado nada.";
    } catch (const std::exception& e) {
        mensaje = "Error inesperado: " + Utf8AAnsi(e.what()) + ". No se ha cambiado nada.";
    } catch (...) {
        mensaje = "Error inesperado. No se ha cambiado nada.";
    }
    if (!donde.empty()) {
        mensaje += "\nError ";
        mensaje.append(donde);
        mensaje += '.';
    }
    return {FinEjecucion::Error, std::move(mensaje)};
}

namespace {

// "'<text>' no es un número entero válido", built by appending (GCC 12 warns
// falsely on a literal + std::string in optimized builds).
std::string MensajeConversion(const std::string& textoAnsi) {
    std::string m(1, '\'');
    m += Mostrable(Recortado(textoAnsi));
    m += '\'';
    m += mensajes::kNoEsEnteroValido;
    return m;
}

}  // namespace

ErrorConversion::ErrorConversion(const std::string& textoAnsi) : ErrorEjecucion(MensajeConversion(textoAnsi)) {}

ErrorConversion::ErrorConversion(const std::string& textoAnsi, const std::string& dondeAnsi)
    : ErrorEjecucion(MensajeConversion(textoAnsi) + " (" + dondeAnsi + ")") {}

int ConvertirEntero(const std::string& texto) {
    int valor = 0;
    if (!LeerEntero(texto, valor)) throw ErrorConversion(texto);
    return valor;
}

}  // namespace core
