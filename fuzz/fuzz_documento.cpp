// The document reader on any bytes: it loads or refuses with a message, and
// what it keeps can be read through the public operations.
#include <cstdint>
#include <cstdlib>

#include "exchange/documento.h"
#include "pruebas/apoyo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const auto archivo = prueba::CarpetaDelProceso() / "documento.xml";
    if (!prueba::EscribirArchivo(archivo, {reinterpret_cast<const char*>(datos), n})) std::abort();
    exchange::Documento doc;
    const exchange::ResultadoCarga r = doc.Cargar(archivo);
    if (!r) {
        if (r.mensaje.empty()) std::abort();  // every refusal says why
        return 0;
    }
    for (const char* bloque : {"MATERIAS", "EMPLEADOS", "TRAMOS_HORARIOS", "JORNADAS_ESCOLARES", "UNIDADES"}) {
        for (const auto& reg : exchange::LeerBloque(doc, bloque)) {
            const int cuenta = exchange::ContarDatos(reg);
            for (int i = -1; i <= cuenta; ++i) {
                const std::string v = exchange::LeerDato(reg, i);
                const std::string w = exchange::LeerDatoSinRecortar(reg, i);
                if (v.size() > w.size()) std::abort();
            }
        }
    }
    (void)doc.PrimerHijoDeDatos();
    return 0;
}
