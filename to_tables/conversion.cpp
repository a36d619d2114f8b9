#include "to_tables/conversion.h"

#include <new>

#include "core/mensajes.h"
#include "core/sistema.h"
#include "exchange/documento.h"
#include "exchange/escritor.h"
#include "tables/archivos.h"
#include "tables/esquemas.h"
#include "to_tables/pasos.h"
#include "tables/traslado.h"

namespace fs = std::filesystem;

namespace to_tables {

core::Resultado ConvertirDocumentoATablas(const fs::path& documento, core::Interaccion& ui,
                                          const OpcionesConversion& opciones) {
    namespace msg = core::mensajes;
    using core::FinEjecucion;
    try {
        std::error_code ec;
        if (documento.empty() || !fs::is_regular_file(documento, ec))
            return {FinEjecucion::SinDocumento, msg::kNoExisteArchivo};
        if (opciones.tablaReferencia.empty() || !fs::is_regular_file(opciones.tablaReferencia, ec))
            return {FinEjecucion::Detenido, msg::kFaltaNivellari};

        tablas::ComprobarCarpetaTrabajo(opciones.carpetaTrabajo);
        // Held to the end: no other conversion changes or reads the folder meanwhile.
        tablas::SesionCarpeta sesion(opciones.carpetaTrabajo, tablas::SesionCarpeta::Uso::Escritura,
                                     opciones.esperaCerrojo, opciones.operaciones);
        for (const auto& aviso : sesion.Avisos()) ui.Mensaje(aviso);
        tablas::ComprobarTablasLibres(opciones.carpetaTrabajo);
        exchange::BorrarTemporalesMuertos(documento.parent_path());

        exchange::Documento doc;
        if (auto carga = doc.Cargar(documento); !carga) return {FinEjecucion::Error, carga.mensaje};

        core::RelojSistema relojSistema;
        const core::Reloj& reloj = opciones.reloj ? *opciones.reloj : relojSistema;
        tablas::Traslado traslado(opciones.carpetaTrabajo, opciones.operaciones);
        Contexto ctx{doc, documento, traslado.Provisional(), opciones.tablaReferencia, reloj, ui};
        try {
            for (const Paso& paso : PasosConversion()) paso.ejecutar(ctx);
            // The rows of each new table, for the report.
            for (const tablas::Esquema* esquema : tablas::esquemas::Trabajo()) {
                tablas::Tabla t = tablas::Tabla::Abrir(ctx.carpeta / (esquema->nombre + ".DBF"));
                ctx.informe.Contar(esquema->nombre, "Filas escritas en " + esquema->nombre,
                                   static_cast<std::int64_t>(t.ContarFilas()));
                t.Cerrar();
            }
        } catch (const tablas::ErrorTabla& e) {
            throw tablas::ErrorTabla(traslado.SinRutasInternas(e.what()));
        }
        traslado.Confirmar();
        core::Resultado r{FinEjecucion::Finalizado, msg::kProcesoFinalizado};
        r.informe = std::move(ctx.informe);
        return r;
    } catch (const ConversionDetenida& e) {
        return {FinEjecucion::Detenido, e.what()};
    } catch (const core::ErrorEjecucion& e) {
        return {FinEjecucion::Error, e.what()};
    } catch (const fs::filesystem_error& e) {
        std::string texto = "Error de archivo";
        if (!e.path1().empty()) texto += " en " + tablas::TextoRuta(e.path1());
        return {FinEjecucion::Error, texto + ": " + core::RazonSistema(e.code(), opciones.carpetaTrabajo) + "."};
    } catch (const std::bad_alloc&) {
        return {FinEjecucion::Error,
                "No hay memoria suficiente para terminar la conversi\xF3n. No se ha cambiado nada."};
    } catch (const std::exception& e) {
        return {FinEjecucion::Error, std::string("Error inesperado: ") + e.what() + ". No se ha cambiado nada."};
    }
}

}  // namespace to_tables
