// Subjects and activities: ASIGNOMT and ASIGNOMT2.
#include <string>

#include "core/claves.h"
#include "exchange/texto.h"
#include "tables/esquemas.h"
#include "to_tables/codigos.h"
#include "to_tables/pasos.h"

namespace to_tables {

using namespace exchange;
using detalle::Almacenado;
using detalle::AlmacenadoVista;
using detalle::Ancho;
using core::ClaveDoble;
using detalle::Pos;

namespace {

// The subject code before it is made unique: a first character that is not a
// capital, then the capitals; a single character grows into the initials of
// the words or the first six characters of the name.
std::string CodigoMateria(std::string_view nombre) {
    std::string c;
    if (!nombre.empty() && !(nombre[0] >= 'A' && nombre[0] <= 'Z')) c.push_back(nombre[0]);
    for (char ch : nombre)
        if (ch >= 'A' && ch <= 'Z') c += ch;  // SoloMayusculas
    if (c.size() == 1) {
        if (nombre.find(' ') != std::string_view::npos)
            c = std::string(nombre.substr(0, 1)) + LetrasTrasEspacio(nombre);
        else
            c = Izquierda(nombre, 6);
    }
    return c;
}

}  // namespace

void TransformarMaterias(Contexto& ctx) {
    const auto& esq1 = tablas::esquemas::ASIGNOMT();
    const auto& esq2 = tablas::esquemas::ASIGNOMT2();
    tablas::Tabla asig = detalle::CrearYAbrir(ctx, esq1);
    tablas::Tabla asig2 = detalle::CrearYAbrir(ctx, esq2);
    const int anchoCod = Ancho(esq1, "COD"), anchoLargo = Ancho(esq1, "CODLARGO"),
              anchoNombre = Ancho(esq1, "NOMBRE");
    const int anchoMateria = Ancho(esq2, "MATERIA"), anchoOferta = Ancho(esq2, "OFERTAMATRI");
    const int a1Cod = Pos(asig, "COD"), a1Largo = Pos(asig, "CODLARGO"), a1Nombre = Pos(asig, "NOMBRE"),
              a1EsTarea = Pos(asig, "ESTAREA");
    const int a2Cod = Pos(asig2, "COD"), a2Largo = Pos(asig2, "CODLARGO"), a2Nombre = Pos(asig2, "NOMBRE"),
              a2Materia = Pos(asig2, "MATERIA"), a2Oferta = Pos(asig2, "OFERTAMATRI"),
              a2EsTarea = Pos(asig2, "ESTAREA");

    auto& e = ctx.materias;
    CodigosUnicos unicos(e.ListaCodigos);
    // ASIGNOMT2 by MATERIA + OFERTAMATRI, and ASIGNOMT by CODLARGO + NOMBRE
    // (first row: its COD and CODLARGO), both as the fields store them.
    ConjuntoCodigos ofertas(Comparacion::Exacta);
    struct Fila { std::string cod, codLargo; };
    MapaTextos<Fila> materias;
    // Names already known with their ASIGNOMT row. The sets only grow and the
    // first row of a pair never changes, so a name once resolved so resolves
    // the same way for the rest of the step.
    MapaTextos<Fila> resueltas;

    std::int64_t numero = 0;   // the record of MATERIAS being read, from 1
    std::string claveOferta;  // scratch
    auto escribirOferta = [&](const Fila& fila, std::string_view nombre, std::string_view clave,
                              std::string_view curso) {
        detalle::AvisarCorte(ctx, "MATERIAS", numero, "ASIGNOMT.NOMBRE", nombre, anchoNombre);
        detalle::AvisarCorte(ctx, "MATERIAS", numero, "ASIGNOMT2.MATERIA", clave, anchoMateria);
        detalle::AvisarCorte(ctx, "MATERIAS", numero, "ASIGNOMT2.OFERTAMATRI", curso, anchoOferta);
        asig2.Agregar();
        asig2.EscribirTexto(a2Cod, fila.cod);
        asig2.EscribirTexto(a2Largo, fila.codLargo);
        asig2.EscribirTexto(a2Nombre, nombre);
        asig2.EscribirTexto(a2Materia, clave);
        asig2.EscribirTexto(a2Oferta, curso);
        asig2.EscribirLogico(a2EsTarea, false);
        asig2.Grabar();
    };
    // One more offer of a known subject, unless ASIGNOMT2 already has a row
    // with these keys (as its fields store them).
    auto ofertaConocida = [&](const Fila& fila, std::string_view nombre, std::string_view clave,
                              std::string_view curso) {
        if (static_cast<int>(clave.size()) <= anchoMateria && static_cast<int>(curso.size()) <= anchoOferta) {
            if (!ofertas.Agregar(ClaveDoble(claveOferta, clave, curso))) return;
        } else {
            if (ofertas.Contiene(ClaveDoble(claveOferta, clave, curso))) return;
            ofertas.Agregar(ClaveDoble(claveOferta, Almacenado(clave, anchoMateria), Almacenado(curso, anchoOferta)));
        }
        escribirOferta(fila, nombre, clave, curso);
    };

    const auto& registros = LeerBloque(ctx.documento, "MATERIAS");
    std::string nombreMay, largoNombre, claveMateria;  // scratch
    for (const auto& r : registros) {
        ++numero;
        if (detalle::Omitido(ctx, r, "MATERIAS", numero)) continue;
        const std::string_view nombre = DatoRecortado(r, 2);
        const std::string_view clave = DatoRecortado(r, 1);
        const std::string_view curso = DatoRecortado(r, 0);

        if (const Fila* f = resueltas.Buscar(nombre)) {
            ofertaConocida(*f, nombre, clave, curso);
            continue;
        }

        std::string c = CodigoMateria(nombre);
        const std::string codLargo = c.size() < 5 ? Izquierda(nombre, 10) : c;
        if (c.size() > 10) c.resize(10);
        nombreMay.assign(nombre);
        for (char& ch : nombreMay) ch = core::MayusculaAZ(ch);
        largoNombre.assign(codLargo);
        largoNombre.append(nombre);

        // Each set gets its key in any case (a known subject's keys are all
        // there already): one probe per set tells whether it was there.
        const bool nombreNuevo = e.ListaNombres.Agregar(nombreMay);
        const bool largoNuevo = e.ListaCodLargos.Agregar(codLargo);
        const bool parNuevo = e.ListaCodLargoNombre.Agregar(largoNombre);
        if (!nombreNuevo && !largoNuevo && !parNuevo) {
            // A known subject: one more offer of the row stored for it.
            const Fila* f = materias.Buscar(
                ClaveDoble(claveMateria, AlmacenadoVista(codLargo, anchoLargo), AlmacenadoVista(nombre, anchoNombre)));
            if (!f) {
                continue;
            }
            const Fila conocida = *f;
            resueltas.Emplazar(nombre, conocida);
            ofertaConocida(conocida, nombre, clave, curso);
            continue;
        }

        const std::string cod = unicos.UnicoAcortado(c);
        e.ListaCodigos.Agregar(cod);
        detalle::AvisarCodigo(ctx, "MATERIAS", numero, "ASIGNOMT.COD", c, cod);

        asig.Agregar();
        asig.EscribirTexto(a1Cod, cod);
        asig.EscribirTexto(a1Largo, codLargo);
        asig.EscribirTexto(a1Nombre, nombre);
        asig.EscribirLogico(a1EsTarea, false);
        asig.Grabar();
        const Fila fila{Almacenado(cod, anchoCod), Almacenado(codLargo, anchoLargo)};
        materias.Emplazar(
            ClaveDoble(claveMateria, AlmacenadoVista(codLargo, anchoLargo), AlmacenadoVista(nombre, anchoNombre)),
            fila);
        escribirOferta(fila, nombre, clave, curso);
        ofertas.Agregar(ClaveDoble(claveOferta, AlmacenadoVista(clave, anchoMateria), AlmacenadoVista(curso, anchoOferta)));
    }
    asig.Cerrar();
    asig2.Cerrar();
}

void TransformarActividades(Contexto& ctx) {
    tablas::Tabla asig = detalle::AbrirCreada(ctx, tablas::esquemas::ASIGNOMT());
    const int cCod = Pos(asig, "COD"), cLargo = Pos(asig, "CODLARGO"), cNombre = Pos(asig, "NOMBRE"),
              cTarea = Pos(asig, "CODTAREA"), cEsTarea = Pos(asig, "ESTAREA");
    const auto& esq = tablas::esquemas::ASIGNOMT();
    const int anchoCod = Ancho(esq, "COD"), anchoNombre = Ancho(esq, "NOMBRE");
    std::int64_t numero = 0;
    for (const auto& r : LeerBloque(ctx.documento, "ACTIVIDADES")) {
        ++numero;
        if (detalle::Omitido(ctx, r, "ACTIVIDADES", numero)) continue;
        const std::string nombre = LeerDato(r, 2);
        const std::string clave = LeerDato(r, 1);
        detalle::AvisarCorte(ctx, "ACTIVIDADES", numero, "ASIGNOMT.COD", clave, anchoCod);
        detalle::AvisarCorte(ctx, "ACTIVIDADES", numero, "ASIGNOMT.NOMBRE", nombre, anchoNombre);
        asig.Agregar();
        asig.EscribirTexto(cCod, clave);
        asig.EscribirTexto(cLargo, Izquierda(nombre, 10));
        asig.EscribirTexto(cNombre, nombre);
        asig.EscribirTexto(cTarea, clave);
        asig.EscribirLogico(cEsTarea, true);
        asig.Grabar();
    }
    asig.Cerrar();
    auto& e = ctx.materias;
    e.ListaCodigos.Vaciar();
    e.ListaCodLargos.Vaciar();
    e.ListaNombres.Vaciar();
    e.ListaCodLargoNombre.Vaciar();
}

}  // namespace to_tables
