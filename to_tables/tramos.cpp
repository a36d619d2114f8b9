// Time slots and timetable frames: DIASHORAST, DIASHORAST2 and PERIODOS.
#include <cstdint>
#include <string>
#include <vector>

#include "core/mensajes.h"
#include "exchange/texto.h"
#include "tables/esquemas.h"
#include "to_tables/horas.h"
#include "to_tables/marcos.h"
#include "to_tables/pasos.h"

namespace to_tables {

using namespace exchange;

namespace {

// The frame codes the run uses. Several frame records: the user's choice, one
// 10-character piece per frame; one record: its trimmed code; none: no frame.
std::string MarcosElegidos(Contexto& ctx, const Registros& jornadas) {
    if (jornadas.size() <= 1) return jornadas.empty() ? std::string() : LeerDato(jornadas[0], 0);
    // The dialog shows the frames of the run's own copy of the document.
    const DatosMarcos marcos = MarcosDe(ctx.documento);
    if (ctx.ui.PreguntaMarcos() && ctx.antesDePreguntar) ctx.antesDePreguntar();
    for (;;) {
        core::EleccionMarcos e = ctx.ui.ElegirMarcos(marcos);
        if (e.SeleccionValida) return e.MarcosSeleccionados;
        if (e.SinOpciones) throw core::Detencion(core::mensajes::kSinMarcosElegibles);
    }
}

struct Tramo {
    std::string codigo, etiqueta, marco, desde, hasta;
    std::int64_t inicio = 0;    // minutes; exact for any whole number of the document
    std::int64_t duracion = 0;
    bool primerMarco = false;
};

}  // namespace

void TransformarTramos(Contexto& ctx) {
    const auto& esqTramos = tablas::esquemas::DIASHORAST();
    tablas::Tabla tramos = detalle::CrearYAbrir(ctx, esqTramos);
    detalle::Crear(ctx, tablas::esquemas::DIASHORAST2());
    detalle::Crear(ctx, tablas::esquemas::PERIODOS());

    const auto jornadas = LeerBloque(ctx.documento, "JORNADAS_ESCOLARES");
    const std::string elegidos = MarcosElegidos(ctx, jornadas);
    std::string marco1, marco2;
    if (elegidos.size() == 20) {
        marco1 = QuitarEspacios(elegidos.substr(0, 10));
        marco2 = QuitarEspacios(elegidos.substr(10, 10));
    } else {
        marco1 = QuitarEspacios(Izquierda(elegidos, 10));
    }
    // An empty code is never a chosen frame.
    auto elegido = [&](const std::string& codigo) {
        return !codigo.empty() && (codigo == marco1 || codigo == marco2);
    };
    std::vector<std::string> aplicados;
    for (const std::string* m : {&marco1, &marco2})
        if (!m->empty()) aplicados.push_back(*m);
    ctx.informe.FijarMarcos(std::move(aplicados));

    // The slots of the chosen frames, in document order. Each gives one row
    // per day with the same slot number.
    std::vector<Tramo> elegidosTramos;
    std::int64_t registro = 0;
    for (const auto& r : LeerBloque(ctx.documento, "TRAMOS_HORARIOS")) {
        ++registro;
        Tramo t;
        t.marco = Izquierda(LeerDato(r, 4), 10);
        if (!elegido(t.marco)) continue;
        t.codigo = LeerDato(r, 0);
        t.etiqueta = LeerDato(r, 1);
        detalle::AvisarCorte(ctx, "TRAMOS_HORARIOS", registro, "DIASHORAST.CODDIHO", t.codigo,
                             detalle::Ancho(esqTramos, "CODDIHO"));
        detalle::AvisarCorte(ctx, "TRAMOS_HORARIOS", registro, "DIASHORAST.TEXTOHOR", t.etiqueta,
                             detalle::Ancho(esqTramos, "TEXTOHOR"));
        const int inicio = Minutos(LeerDato(r, 2));
        const int fin = Minutos(LeerDato(r, 3));
        t.inicio = inicio;
        t.duracion = std::int64_t(fin) - inicio;
        t.desde = FormatoHora(inicio);
        t.hasta = FormatoHora(fin);
        t.primerMarco = (t.marco == marco1);
        elegidosTramos.push_back(std::move(t));
    }

    // Frame ranks: the frame whose first slot of day 1 (DIHO 11) starts
    // earlier is 0; on equal starts the first code. The start is the exact
    // one, which is what the stored hh:mm reads back as wherever that text
    // can be read back (hours of one or two digits), so that no start time
    // past 99:59 or far before midnight stops the run.
    auto inicioDia1 = [&](bool primero) -> std::int64_t {
        for (const Tramo& t : elegidosTramos)
            if (t.primerMarco == primero) return t.inicio;
        return primero ? 0 : 1440;
    };
    const std::int64_t inicio1 = marco1.empty() ? 0 : inicioDia1(true);
    // A second code equal to the first finds the first frame's row.
    const std::int64_t inicio2 = marco2.empty() ? 1440 : (marco2 == marco1 ? inicio1 : inicioDia1(false));
    const int rango1 = inicio1 <= inicio2 ? 0 : 1;
    const int rango2 = 1 - rango1;

    const int cDiho = tramos.PosicionCampo("DIHO"), cHora = tramos.PosicionCampo("HORA"),
              cDia = tramos.PosicionCampo("DIA"), cTexto = tramos.PosicionCampo("TEXTOHOR"),
              cCod = tramos.PosicionCampo("CODDIHO"), cDesde = tramos.PosicionCampo("HORADESDE"),
              cHasta = tramos.PosicionCampo("HORAHASTA"), cMin = tramos.PosicionCampo("MINUTOS"),
              cXml = tramos.PosicionCampo("MARCOXML"), cMarco = tramos.PosicionCampo("MARCO");
    for (int dia = 1; dia <= 7; ++dia) {
        const std::string textoDia = std::to_string(dia);
        int hora1 = 0, hora2 = 0;
        for (const Tramo& t : elegidosTramos) {
            const int hora = t.primerMarco ? ++hora1 : ++hora2;
            const std::string textoHora = std::to_string(hora);
            tramos.Agregar();  // TEXTODIA stays empty
            tramos.EscribirTexto(cDiho, textoDia + textoHora);
            tramos.EscribirTexto(cHora, textoHora);
            tramos.EscribirTexto(cDia, textoDia);
            tramos.EscribirTexto(cTexto, t.etiqueta);
            tramos.EscribirTexto(cCod, t.codigo);
            tramos.EscribirTexto(cDesde, t.desde);
            tramos.EscribirTexto(cHasta, t.hasta);
            tramos.EscribirTexto(cMin, std::to_string(t.duracion));
            tramos.EscribirTexto(cXml, t.marco);
            tramos.EscribirEntero(cMarco, t.primerMarco ? rango1 : rango2);
            tramos.Grabar();
        }
    }
    tramos.Cerrar();

    tablas::Tabla periodos = detalle::AbrirCreada(ctx, tablas::esquemas::PERIODOS());
    registro = 0;
    for (const auto& r : jornadas) {
        ++registro;
        const std::string codigo = LeerDato(r, 0);
        if (!elegido(codigo)) continue;
        detalle::AvisarCorte(ctx, "JORNADAS_ESCOLARES", registro, "PERIODOS.JORNADA", LeerDato(r, 1),
                             detalle::Ancho(tablas::esquemas::PERIODOS(), "JORNADA"));
        periodos.Agregar();
        periodos.EscribirTexto("CJORNADA", codigo);
        periodos.EscribirTexto("JORNADA", LeerDato(r, 1));
        periodos.EscribirTexto("FECINI", LeerDato(r, 2));
        periodos.EscribirTexto("FECFIN", LeerDato(r, 3));
        periodos.Grabar();
    }
    periodos.Cerrar();
}

}  // namespace to_tables
