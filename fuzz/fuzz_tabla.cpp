// The table engine on any file: it opens or refuses with an error naming the
// file, and every operation on an open table either works or throws the
// engine's error; nothing else.
#include <cstdint>
#include <cstdlib>

#include "core/errores.h"
#include "tables/tabla.h"
#include "pruebas/apoyo.h"

namespace {

void Recorrer(tablas::Tabla& t) {
    const int campos = static_cast<int>(t.Campos().size());
    std::size_t filas = 0;
    std::string primero;
    for (t.Primero(); !t.FinDeTabla() && filas < 10000; t.Siguiente(), ++filas) {
        for (int c = 0; c < campos; ++c) {
            try {
                const std::string texto = t.LeerTexto(c);
                if (filas == 0 && c == 0) primero = texto;
                t.LeerLogico(c);
                t.LeerEntero(c);
                t.LeerReal(c);
            } catch (const core::ErrorEjecucion&) {
            }
        }
    }
    if (campos > 0) {
        const std::string& nombre = t.Campos()[0].nombre;
        try {
            t.Localizar(nombre, {primero});
            t.Filtrar(nombre, primero);
            for (std::size_t k = 0; !t.FinDeTabla() && k < 10000; t.Siguiente(), ++k) t.LeerTexto(0);
            t.QuitarFiltro();
        } catch (const core::ErrorEjecucion&) {
        }
    }
    (void)t.ContarFilas();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const auto archivo = prueba::CarpetaDelProceso() / "TABLA.DBF";
    if (!prueba::EscribirArchivo(archivo, {reinterpret_cast<const char*>(datos), n})) std::abort();
    try {
        auto t = tablas::Tabla::Abrir(archivo, tablas::Acceso::Compartido);
        Recorrer(t);
        t.Cerrar();
    } catch (const core::ErrorEjecucion& e) {
        if (std::string(e.what()).empty()) std::abort();
        return 0;
    }
    // Changing it: append a row to whatever the header describes.
    try {
        auto t = tablas::Tabla::Abrir(archivo, tablas::Acceso::Exclusivo);
        t.Agregar();
        for (int c = 0; c < static_cast<int>(t.Campos().size()); ++c) t.EscribirTexto(c, "1");
        t.Grabar();
        t.Cerrar();
        auto u = tablas::Tabla::Abrir(archivo, tablas::Acceso::Compartido);
        Recorrer(u);
    } catch (const core::ErrorEjecucion&) {
    }
    return 0;
}
