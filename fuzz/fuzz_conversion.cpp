// A whole document-to-tables run on any document, into a private working
// folder: it finishes, or it stops and the working folder is byte for byte
// as it was; it never throws.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "core/reloj.h"
#include "tables/esquemas.h"
#include "tables/tabla.h"
#include "temporal.h"
#include "to_tables/conversion.h"

namespace {

namespace fs = std::filesystem;

class Usuario : public core::Interaccion {
public:
    std::optional<fs::path> ElegirDocumento() override { return std::nullopt; }
    void Mensaje(const std::string&) override {}
    void Error(const std::string&) override {}
    // A document with several frames ends the run with a message.
    core::EleccionMarcos ElegirMarcos(const fs::path&) override { return core::EleccionMarcos{false, {}, true}; }
    void Ocupado(bool) override {}
};

std::map<std::string, std::string> Contenido(const fs::path& carpeta) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(carpeta)) {
        std::ifstream in(e.path(), std::ios::binary);
        m[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return m;
}

struct Escuela {
    fs::path trabajo, referencia, documento;
    core::RelojFijo reloj{core::FechaHora{2025, 9, 15, 10, 0, 0}};
    Escuela() {
        trabajo = fuzz::Carpeta() / "MTEMP";
        referencia = fuzz::Carpeta() / "NIVELLARI.DBF";
        documento = fuzz::Carpeta() / "centro.xml";
        fs::create_directories(trabajo);
        tablas::Tabla::Crear(fuzz::Carpeta(), tablas::esquemas::NIVELLARI(), reloj);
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
    fuzz::Escribir(escuela.documento, datos, n);
    to_tables::OpcionesConversion op;
    op.carpetaTrabajo = escuela.trabajo;
    op.tablaReferencia = escuela.referencia;
    op.reloj = &escuela.reloj;
    op.esperaCerrojo = std::chrono::milliseconds(0);
    const auto antes = Contenido(escuela.trabajo);
    Usuario ui;
    const core::Resultado r = to_tables::ConvertirDocumentoATablas(escuela.documento, ui, op);
    if (r.mensaje.empty()) std::abort();
    if (r.fin != core::FinEjecucion::Finalizado && Contenido(escuela.trabajo) != antes) std::abort();
    if (r.fin == core::FinEjecucion::Finalizado && !fs::exists(escuela.trabajo / "PROFT.DBF")) std::abort();
    return 0;
}
