// A whole tables-to-document run over a working folder in which one table is
// replaced by any bytes: the timetable program's tables may be damaged or
// written by something else. The run never throws; it only reads the working
// folder; when it finishes its output is a well-formed document, and when it
// stops the documents' folder holds nothing new.
//
// Input: the first byte chooses the table (SOLUC, PROFT, ASIGT, ASIGNOMT,
// ASIGNOMT2, DIASHORAST, GRUPOST, PERIODOS), the rest is that table's file.
// The other tables come from a document-to-tables run on the example
// document and a simulated timetable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "core/reloj.h"
#include "exchange/documento.h"
#include "pruebas/apoyo.h"
#include "tools/horario_simulado.h"
#include "to_document/conversion.h"
#include "to_tables/conversion.h"

namespace {

namespace fs = std::filesystem;

const char* const kTablas[] = {"SOLUC", "PROFT", "ASIGT", "ASIGNOMT", "ASIGNOMT2", "DIASHORAST", "GRUPOST", "PERIODOS"};

struct Carpeta {
    fs::path trabajo, documentos, documento, salida;
    core::RelojFijo reloj{core::FechaHora{2026, 9, 15, 10, 0, 0}};
    std::map<std::string, std::string> tablas;  // the working folder as the runs made it

    Carpeta() {
        const fs::path& raiz = prueba::CarpetaDelProceso().Ruta();
        trabajo = raiz / "MTEMP";
        documentos = raiz / "documentos";
        documento = documentos / "horario.xml";
        salida = to_document::RutaSalida(documento);
        fs::create_directories(trabajo);
        fs::create_directories(documentos);
        fs::copy_file(TMV_EJEMPLO, documento);
        to_tables::OpcionesConversion op{trabajo, TMV_NIVELLARI, nullptr};
        op.reloj = &reloj;
        prueba::InteraccionFalsa ui;
        ui.respuestasMarcos = {core::EleccionMarcos{true, "ORD       ", false}};  // the example's frame
        const core::Resultado r = to_tables::ConvertirDocumentoATablas(documento, ui, op);
        if (!r.Finalizado()) {
            std::fprintf(stderr, "no se pudieron crear las tablas: %s\n", r.mensaje.c_str());
            std::abort();
        }
        simulado::OpcionesSimulado sim;
        sim.carpeta = trabajo;
        sim.filas = 60;  // small enough to be mutated whole
        simulado::GenerarSoluc(sim);
        tablas = prueba::Contenido(trabajo);
    }
};

// Whether `archivo` is a document the reader loads (it refuses any that is
// not well-formed).
bool BienFormado(const fs::path& archivo) {
    exchange::Documento doc;
    return static_cast<bool>(doc.Cargar(archivo));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    static Carpeta carpeta;
    if (n == 0) return 0;
    const std::string tabla = std::string(kTablas[datos[0] % std::size(kTablas)]) + ".DBF";
    const fs::path archivo = carpeta.trabajo / tabla;
    if (!prueba::EscribirArchivo(archivo, {reinterpret_cast<const char*>(datos + 1), n - 1})) std::abort();
    const auto antes = prueba::Contenido(carpeta.trabajo);

    to_document::OpcionesTablasADocumento op;
    op.carpetaTrabajo = carpeta.trabajo;
    op.reloj = &carpeta.reloj;
    op.esperaCerrojo = std::chrono::milliseconds(0);
    const core::Resultado r = to_document::ConvertirTablasADocumento(carpeta.documento, op);

    if (r.mensaje.empty()) std::abort();
    if (prueba::Contenido(carpeta.trabajo) != antes) std::abort();  // read only
    const auto documentos = prueba::Contenido(carpeta.documentos);
    if (r.Finalizado()) {
        if (documentos.size() != 2 || !BienFormado(carpeta.salida)) std::abort();
    } else if (documentos.size() != 1) {
        std::abort();  // a stopped run leaves no output and no temporary file
    }
    std::error_code ec;
    fs::remove(carpeta.salida, ec);
    if (!prueba::EscribirArchivo(archivo, carpeta.tablas.at(tabla))) std::abort();
    return 0;
}
