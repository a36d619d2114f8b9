#include "to_document/conversion.h"

#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/errores.h"
#include "core/informe.h"
#include "core/mensajes.h"
#include "core/sistema.h"
#include "exchange/escritor.h"
#include "exchange/origen.h"
#include "tables/archivos.h"
#include "tables/tabla.h"
#include "tables/traslado.h"
#include "to_document/carga.h"
#include "to_document/registros.h"

namespace to_document {

namespace {

namespace fs = std::filesystem;
using tablas::Tabla;

// The nine tables, in the order the run opens them.
constexpr const char* kTablas[] = {"SOLUC", "GRUPOST", "CURSOST", "PROFT", "AULAT",
                                   "ASIGNOMT", "ASIGNOMT2", "DIASHORAST", "ASIGT"};
enum { kSOLUC, kGRUPOST, kCURSOST, kPROFT, kAULAT, kASIGNOMT, kASIGNOMT2, kDIASHORAST, kASIGT };

// What the output is made of besides the records.
struct Marco {
    const Cabecera& cabecera;
    std::string fechaInicio, fechaFin;   // of the first period
    core::FechaHora ahora;               // the output's date
    const core::FormatoFecha& formato;
};

// Writes the whole output into the temporary file of `w`, with the prolog
// `prologo`; `solucLeida` is called once SOLUC has been read.
void EscribirSalida(exchange::EscritorXML& w, const Marco& marco, const exchange::Prologo& prologo,
                    std::vector<Tabla>& t, core::Informe& informe, const std::function<void()>& solucLeida) {
    w.NodosPrevios(prologo);
    w.Abrir("SERVICIO");
    w.Atributo("modulo", "HORARIOS");
    w.Atributo("tipo", "I");
    w.Atributo("autor", "HORARIOS");
    w.Atributo("fecha", marco.formato.FechaCorta(marco.ahora) + " " + marco.formato.HoraLarga(marco.ahora));
    w.Abrir("BLOQUE_DATOS");
    w.Abrir("grupo_datos");
    w.Atributo("seq", "ANNO_ACADEMICO");
    w.Abrir("dato");
    w.Atributo("nombre_dato", "C_ANNO");
    w.TextoUtf8(marco.cabecera.anno);
    w.Cerrar();
    w.Cerrar();
    w.Abrir("grupo_datos");
    w.Atributo("seq", "HORARIOS_REGULARES");
    w.Atributo("registros", static_cast<std::int64_t>(t[kPROFT].ContarFilas()));
    TablasHorario th{t[kPROFT], t[kSOLUC], {t[kASIGT], t[kASIGNOMT], t[kASIGNOMT2], t[kDIASHORAST], t[kGRUPOST]}};
    EscribirHorariosRegulares(w, marco.fechaInicio, marco.fechaFin, th, &informe, solucLeida);
    w.Cerrar();
    w.Cerrar();
    w.Cerrar();
}

// The dates of the first period: empty when PERIODOS has no row.
void LeerPeriodo(const tablas::ArchivosCarpeta& archivos, const core::Reloj* reloj, std::string& inicio,
                 std::string& fin) {
    const auto periodos = archivos.Buscar("PERIODOS.DBF");
    if (!periodos) throw core::Detencion(core::mensajes::kFaltaPeriodos);
    Tabla p = Tabla::Abrir(*periodos, tablas::Acceso::Compartido, reloj);
    p.Primero();
    if (!p.FinDeTabla()) {
        inicio = p.LeerTexto("FECINI");
        fin = p.LeerTexto("FECFIN");
    }
    p.Cerrar();
}

void Ejecutar(const fs::path& documento, const OpcionesTablasADocumento& op, core::Informe& informe) {
    const fs::path carpeta =
        op.carpetaTrabajo.empty() ? tablas::CarpetaTrabajoPredeterminada() : op.carpetaTrabajo;
    tablas::ComprobarCarpetaTrabajo(carpeta);
    const tablas::SesionCarpeta sesion(carpeta, tablas::SesionCarpeta::Uso::Lectura, op.esperaCerrojo);

    const tablas::ArchivosCarpeta archivos(carpeta);  // one listing for every table
    std::vector<Tabla> t;
    t.reserve(std::size(kTablas));
    for (const char* nombre : kTablas) {
        const std::string archivo = std::string(nombre) + ".DBF";
        const auto ruta = archivos.Buscar(archivo);
        if (!ruta)
            throw tablas::ErrorTabla("No se encuentra la tabla " + archivo + " en la carpeta de trabajo '" +
                                     core::TextoRuta(carpeta) + "'.");
        t.push_back(Tabla::Abrir(*ruta, tablas::Acceso::Exclusivo, op.reloj));
    }

    CargaParalela carga(documento);
    try {
        const Cabecera& cabecera = carga.EsperarCabecera();
        const core::RelojSistema relojSistema;
        const core::FormatoFechaEspanol formatoEspanol;
        Marco marco{cabecera, {}, {}, (op.reloj ? *op.reloj : relojSistema).Ahora(),
                    op.formato ? *op.formato : formatoEspanol};
        LeerPeriodo(archivos, op.reloj, marco.fechaInicio, marco.fechaFin);

        const fs::path salida = RutaSalida(documento);
        const exchange::FormatoSalida formato = exchange::FormatoSegunDeclaracion(cabecera.prologo, cabecera.codificacion);
        // Nodes after the root come first in the output: a document that may
        // hold some is read to its end before anything is written.
        const exchange::Prologo& inicial = PuedeTenerNodosTrasLaRaiz(documento, cabecera.codificacion)
                                               ? carga.EsperarFin()
                                               : cabecera.prologo;
        std::optional<exchange::EscritorXML> w;
        w.emplace(salida, formato);
        EscribirSalida(*w, marco, inicial, t, informe, [&carga] { carga.Seguir(); });

        // Nothing is published before the whole document has proved well-formed.
        const exchange::Prologo& prologo = carga.EsperarFin();
        if (prologo.nodos.size() != inicial.nodos.size()) {
            // The file changed while it was read: its nodes after the root
            // belong before the new root.
            w.reset();
            informe = core::Informe(informe.ObtenerSentido());
            w.emplace(salida, formato);
            EscribirSalida(*w, marco, prologo, t, informe, [] {});
        }

        for (Tabla& tabla : t) tabla.Cerrar();
        if (sesion.SinCerrojo())
            informe.Contar("sin_cerrojo", "Tablas le\xED" "das sin cerrojo (carpeta de trabajo de solo lectura)",
                           static_cast<std::int64_t>(t.size()));
        w->Terminar();
    } catch (...) {
        // A document that is not well-formed is what the run reports, as
        // when it was read before anything else.
        carga.EsperarFin();
        throw;
    }
}

}  // namespace

fs::path RutaSalida(const fs::path& documento) {
    fs::path salida = documento.parent_path() / "ResultadoMiran";
    salida += documento.filename();
    return salida;
}

core::Resultado ConvertirTablasADocumento(const fs::path& documento, const OpcionesTablasADocumento& opciones) {
    using core::FinEjecucion;
    if (const auto origen = exchange::RevisarOrigen(documento); origen.clase != exchange::ClaseOrigen::Archivo)
        return origen.clase == exchange::ClaseOrigen::NoExiste
                   ? core::Resultado{FinEjecucion::SinDocumento, core::mensajes::kNoExisteArchivo}
                   : core::Resultado{FinEjecucion::Error, origen.mensaje};
    // The output is written beside the document: what dead runs left
    // there goes first, whatever stops this run.
    exchange::BorrarTemporalesMuertos(exchange::CarpetaDe(documento));
    try {
        core::Informe informe(core::Sentido::ADocumento);
        Ejecutar(documento, opciones, informe);
        return {FinEjecucion::Finalizado, core::mensajes::kProcesoFinalizado, std::move(informe)};
    } catch (const std::exception&) {
        return core::ResultadoDeError(std::current_exception());
    }
}

}  // namespace to_document
