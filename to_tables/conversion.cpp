#include "to_tables/conversion.h"

#include <string>
#include <vector>

#include "core/errores.h"
#include "core/mensajes.h"
#include "core/sistema.h"
#include "exchange/documento.h"
#include "exchange/escritor.h"
#include "exchange/origen.h"
#include "tables/archivos.h"
#include "tables/esquemas.h"
#include "tables/formato.h"
#include "to_tables/espacios.h"
#include "to_tables/pasos.h"
#include "tables/traslado.h"
#include "to_tables/contenido.h"

namespace fs = std::filesystem;

namespace to_tables {

namespace {
// What the check made before the frame question found: it ends the run as
// the same check at the move does, not as an error of the step it ran in.
struct TablasOcupadas {
    std::exception_ptr error;
};
}  // namespace

core::Resultado ConvertirDocumentoATablas(const fs::path& documento, core::Interaccion& ui,
                                          const OpcionesConversion& opciones) {
    namespace msg = core::mensajes;
    using core::FinEjecucion;
    try {
        std::error_code ec;
        if (const auto origen = exchange::RevisarOrigen(documento); origen.clase != exchange::ClaseOrigen::Archivo)
            return origen.clase == exchange::ClaseOrigen::NoExiste
                       ? core::Resultado{FinEjecucion::SinDocumento, msg::kNoExisteArchivo}
                       : core::Resultado{FinEjecucion::Error, origen.mensaje};
        // What dead runs of the other conversion left beside the document
        // goes first, whatever stops this run.
        exchange::BorrarTemporalesMuertos(exchange::CarpetaDe(documento));
        if (opciones.tablaReferencia.empty() || !fs::is_regular_file(opciones.tablaReferencia, ec))
            return {FinEjecucion::Detenido, msg::kFaltaNivellari};

        tablas::ComprobarCarpetaTrabajo(opciones.carpetaTrabajo);
        // Held to the end: no other conversion changes or reads the folder meanwhile.
        tablas::SesionCarpeta sesion(opciones.carpetaTrabajo, tablas::SesionCarpeta::Uso::Escritura,
                                     opciones.esperaCerrojo, opciones.operaciones);
        for (const auto& aviso : sesion.Avisos()) ui.Mensaje(aviso);
        // The staging folder first: a folder that cannot be written stops the
        // run before the document is read.
        tablas::Traslado traslado(opciones.carpetaTrabajo, opciones.operaciones);
        // (Tables held open by other programs are looked for when the new
        // tables are moved in, and before a question to the user: an earlier
        // look could be stale by then.)

        exchange::Documento cargado;
        if (!opciones.documentoCargado)
            if (auto carga = cargado.CargarBloques(documento, BloquesLeidos()); !carga)
                return {FinEjecucion::Error, carga.mensaje};
        const exchange::Documento& doc = opciones.documentoCargado ? *opciones.documentoCargado : cargado;
        // A document with nothing for the tables stops the run here, before
        // any table is made.
        const ContenidoDocumento contenido = ExaminarContenido(doc);
        if (auto sinDatos = TextoSinDatos(contenido, documento))
            return {FinEjecucion::Detenido, *sinDatos + " No se ha cambiado nada en la carpeta de trabajo."};

        core::RelojSistema relojSistema;
        const core::Reloj& reloj = opciones.reloj ? *opciones.reloj : relojSistema;
        Contexto ctx{doc, documento, traslado.Provisional(), opciones.tablaReferencia, reloj, ui};
        ctx.carpetaPropia = true;  // the staging folder, made for this run
        AvisarClavesConEspacios(doc, ctx.informe);
        ctx.tablas.EntregarAlCerrar(&traslado.PorAsegurar());
        for (const BloqueDeDatos* b : contenido.sinRegistros)
            ctx.informe.Avisar(core::TipoAviso::BloqueSinRegistros, b->leido.nombre, 0, "", "", b->sinRegistros);
        // A user about to choose frames learns first that a table is open in
        // another program (the check at the move stays the one that counts).
        ctx.antesDePreguntar = [&traslado] {
            try {
                traslado.ComprobarTablasLibres();
            } catch (const std::exception&) {
                throw TablasOcupadas{std::current_exception()};
            }
        };
        const std::vector<Paso>& pasos = PasosConversion();
        for (std::size_t i = 0; i < pasos.size(); ++i) {
            // An error names the step it happened in; a stop keeps its own message.
            const std::string donde = "en el paso " + std::to_string(i + 1) + " de " +
                                      std::to_string(pasos.size()) + " (" + pasos[i].descripcion + ", " +
                                      pasos[i].nombre + ")";
            try {
                pasos[i].ejecutar(ctx);
            } catch (const TablasOcupadas& t) {
                return core::ResultadoDeError(t.error);
            } catch (const tablas::ErrorTabla& e) {
                // The staging folder is the run's own business: messages name the working folder.
                return core::ResultadoDeError(
                    std::make_exception_ptr(tablas::ErrorTabla(traslado.SinRutasInternas(e.what()))), donde);
            } catch (const std::exception&) {
                // (Anything that is not a std::exception is not an error of the
                // run and goes on: the tests' simulated kill of the process.)
                return core::ResultadoDeError(std::current_exception(), donde);
            }
        }
        try {
            // Every table complete in the staging folder; the rows of each,
            // for the report (a run deletes no row), as it was closed.
            ctx.tablas.CerrarPendientes();
            for (const tablas::Esquema* esquema : tablas::esquemas::Trabajo()) {
                const auto filas = ctx.tablas.Filas(esquema->nombre);
                ctx.informe.Contar(esquema->nombre, "Filas escritas en " + esquema->nombre,
                                   filas ? *filas
                                         : tablas::formato::FilasDeCabecera(ctx.carpeta / (esquema->nombre + ".DBF")));
            }
        } catch (const tablas::ErrorTabla& e) {
            throw tablas::ErrorTabla(traslado.SinRutasInternas(e.what()));
        }
        traslado.Confirmar();
        core::Resultado r{FinEjecucion::Finalizado, msg::kProcesoFinalizado};
        r.informe = std::move(ctx.informe);
        return r;
    } catch (const std::exception&) {
        return core::ResultadoDeError(std::current_exception());
    }
}

}  // namespace to_tables
