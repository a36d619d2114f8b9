// A whole document-to-tables run on any document, into a private working
// folder: it finishes, or it stops and the working folder is byte for byte
// as it was; it never throws.
#include <cstdint>
#include <cstdlib>

#include "core/reloj.h"
#include "pruebas/apoyo.h"
#include "tables/esquemas.h"
#include "tables/tabla.h"
#include "to_tables/conversion.h"

namespace {

namespace fs = std::filesystem;

struct Escuela {
    fs::path trabajo, referencia, documento;
    core::RelojFijo reloj{core::FechaHora{2025, 9, 15, 10, 0, 0}};
    Escuela() {
        const fs::path& carpeta = prueba::CarpetaDelProceso().Ruta();
        trabajo = carpeta / "MTEMP";
        referencia = carpeta / "NIVELLARI.DBF";
        documento = carpeta / "centro.xml";
        fs::create_directories(trabajo);
        tablas::Tabla::Crear(carpeta, tablas::esquemas::NIVELLARI(), reloj);
        auto t = tablas::Tabla::Abrir(referencia, tablas::Acceso::Exclusivo, &reloj);
        t.Agregar();
        t.EscribirEntero("X_OFERTAMATRIG", 6001);
        t.EscribirTexto("NIVEL_ABREV", "ESO");
        t.EscribirTexto("ESTUDIO", "Secundaria");
        t.Cerrar();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    static Escuela escuela;
    if (!prueba::EscribirArchivo(escuela.documento, {reinterpret_cast<const char*>(datos), n})) std::abort();
    to_tables::OpcionesConversion op;
    op.carpetaTrabajo = escuela.trabajo;
    op.tablaReferencia = escuela.referencia;
    op.reloj = &escuela.reloj;
    op.esperaCerrojo = std::chrono::milliseconds(0);
    const auto antes = prueba::Contenido(escuela.trabajo);
    // No scripted answers: a document with several frames ends the run with a message.
    prueba::InteraccionFalsa ui;
    const core::Resultado r = to_tables::ConvertirDocumentoATablas(escuela.documento, ui, op);
    if (r.mensaje.empty()) std::abort();
    if (r.fin != core::FinEjecucion::Finalizado && prueba::Contenido(escuela.trabajo) != antes) std::abort();
    if (r.fin == core::FinEjecucion::Finalizado && !fs::exists(escuela.trabajo / "PROFT.DBF")) std::abort();
    return 0;
}
