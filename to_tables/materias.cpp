// Subjects and activities: ASIGNOMT and ASIGNOMT2.
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "core/claves.h"
#include "core/mayusculas.h"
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
    const int a1Cod = asig.PosicionCampo("COD"), a1Largo = asig.PosicionCampo("CODLARGO"), a1Nombre = asig.PosicionCampo("NOMBRE"),
              a1EsTarea = asig.PosicionCampo("ESTAREA");
    const int a2Cod = asig2.PosicionCampo("COD"), a2Largo = asig2.PosicionCampo("CODLARGO"), a2Nombre = asig2.PosicionCampo("NOMBRE"),
              a2Materia = asig2.PosicionCampo("MATERIA"), a2Oferta = asig2.PosicionCampo("OFERTAMATRI"),
              a2EsTarea = asig2.PosicionCampo("ESTAREA");

    auto& e = ctx.materias;
    CodigosUnicos unicos(e.ListaCodigos);
    const auto& registros = LeerBloque(ctx.documento, "MATERIAS");

    // The ASIGNOMT row of each new subject: its COD and CODLARGO as stored,
    // kept in one buffer.
    struct Fila {
        std::uint32_t desde;
        std::uint16_t largoCod, largoLargo;  // at most the fields' widths
    };
    std::vector<Fila> filas;
    std::vector<std::uint32_t> nuevas;  // the record of each new subject, in order
    std::string textos;
    auto cod = [&](std::uint32_t f) { return std::string_view(textos).substr(filas[f].desde, filas[f].largoCod); };
    auto largo = [&](std::uint32_t f) {
        return std::string_view(textos).substr(filas[f].desde + filas[f].largoCod, filas[f].largoLargo);
    };
    auto nombreDe = [&](std::uint32_t registro) { return DatoRecortado(registros[registro], 2); };

    // Three lookups that only some records need are built the first time one
    // does, from what the step has done so far, and kept up to date after:
    // - ListaNombres (needed only when a record's other two keys are known);
    // - ASIGNOMT by CODLARGO + NOMBRE as stored: the first row's number;
    // - ASIGNOMT2 by MATERIA + OFERTAMATRI as stored (needed by known subjects).
    std::size_t nombresHasta = 0, materiasHasta = 0, ofertasHasta = 0;
    bool nombresListos = false, materiasListas = false, ofertasListas = false;
    core::MapaClaves<std::uint32_t> materias;
    ConjuntoCodigos ofertas(Comparacion::Exacta);
    std::vector<std::uint32_t> conOferta;  // the record of each ASIGNOMT2 row, in order
    std::string clave1, clave2;              // scratch
    auto ponerNombres = [&] {
        nombresListos = true;
        for (; nombresHasta < nuevas.size(); ++nombresHasta) {
            clave1.assign(nombreDe(nuevas[nombresHasta]));
            for (char& ch : clave1) ch = core::MayusculaAZ(ch);
            e.ListaNombres.Agregar(clave1);
        }
    };
    auto ponerMaterias = [&] {
        materiasListas = true;
        for (; materiasHasta < nuevas.size(); ++materiasHasta)
            materias.Emplazar(ClaveDoble(clave1, largo(static_cast<std::uint32_t>(materiasHasta)),
                                         AlmacenadoVista(nombreDe(nuevas[materiasHasta]), anchoNombre)),
                              static_cast<std::uint32_t>(materiasHasta));
    };
    auto ponerOfertas = [&] {
        if (!ofertasListas) ofertas.Reservar(registros.size());  // at most one per record
        ofertasListas = true;
        for (; ofertasHasta < conOferta.size(); ++ofertasHasta) {
            const Registro& r = registros[conOferta[ofertasHasta]];
            ofertas.Agregar(ClaveDoble(clave2, AlmacenadoVista(DatoRecortado(r, 1), anchoMateria),
                                       AlmacenadoVista(DatoRecortado(r, 0), anchoOferta)));
        }
    };
    // Names already known with their ASIGNOMT row. The sets only grow and the
    // first row of a pair never changes, so a name once resolved so resolves
    // the same way for the rest of the step.
    core::MapaClaves<std::uint32_t> resueltas;

    std::int64_t numero = 0;   // the record of MATERIAS being read, from 1
    auto escribirOferta = [&](std::uint32_t fila, std::string_view nombre, std::string_view clave,
                              std::string_view curso) {
        detalle::AvisarCorte(ctx, "MATERIAS", numero, "ASIGNOMT.NOMBRE", nombre, anchoNombre);
        detalle::AvisarCorte(ctx, "MATERIAS", numero, "ASIGNOMT2.MATERIA", clave, anchoMateria);
        detalle::AvisarCorte(ctx, "MATERIAS", numero, "ASIGNOMT2.OFERTAMATRI", curso, anchoOferta);
        asig2.Agregar();
        asig2.EscribirTexto(a2Cod, cod(fila));
        asig2.EscribirTexto(a2Largo, largo(fila));
        asig2.EscribirTexto(a2Nombre, nombre);
        asig2.EscribirTexto(a2Materia, clave);
        asig2.EscribirTexto(a2Oferta, curso);
        asig2.EscribirLogico(a2EsTarea, false);
        asig2.Grabar();
        if (!ofertasListas) conOferta.push_back(static_cast<std::uint32_t>(numero - 1));
    };
    // One more offer of a known subject, unless ASIGNOMT2 already has a row
    // with these keys (as its fields store them: a key longer than its field
    // equals no stored one).
    auto ofertaConocida = [&](std::uint32_t fila, std::string_view nombre, std::string_view clave,
                              std::string_view curso) {
        if (!ofertasListas) ponerOfertas();
        if (static_cast<int>(clave.size()) <= anchoMateria && static_cast<int>(curso.size()) <= anchoOferta) {
            if (!ofertas.Agregar(ClaveDoble(clave2, clave, curso))) return;
        } else {
            ofertas.Agregar(ClaveDoble(clave2, AlmacenadoVista(clave, anchoMateria), AlmacenadoVista(curso, anchoOferta)));
        }
        escribirOferta(fila, nombre, clave, curso);
    };

    std::string nombreMay, largoNombre, adelanto;  // scratch
    for (std::size_t i = 0; i < registros.size(); ++i) {
        const Registro& r = registros[i];
        ++numero;
        // Most offers are new: the record a few places ahead has its slot fetched meanwhile.
        if (ofertasListas && ofertas.Grande() && i + kAdelanto < registros.size()) {
            const Registro& s = registros[i + kAdelanto];
            ofertas.Anticipar(ClaveDoble(adelanto, DatoRecortado(s, 1), DatoRecortado(s, 0)));
        }
        if (detalle::Omitido(ctx, r, "MATERIAS", numero)) continue;
        const std::string_view nombre = DatoRecortado(r, 2);
        const std::string_view clave = DatoRecortado(r, 1);
        const std::string_view curso = DatoRecortado(r, 0);

        if (const std::uint32_t* f = resueltas.Buscar(nombre)) {
            ofertaConocida(*f, nombre, clave, curso);
            continue;
        }

        std::string c = CodigoMateria(nombre);
        const std::string codLargo = c.size() < 5 ? Izquierda(nombre, 10) : c;
        if (c.size() > 10) c.resize(10);
        largoNombre.assign(codLargo);
        largoNombre.append(nombre);

        // A known subject has its name in capitals, its CODLARGO and the two
        // joined in the sets; each set gets its key in any case.
        const bool parNuevo = e.ListaCodLargoNombre.Agregar(largoNombre);
        const bool largoNuevo = e.ListaCodLargos.Agregar(codLargo);
        bool conocida = false;
        if (!parNuevo && !largoNuevo) {
            if (!nombresListos) ponerNombres();
            nombreMay.assign(nombre);
            for (char& ch : nombreMay) ch = core::MayusculaAZ(ch);
            conocida = e.ListaNombres.Contiene(nombreMay);
        }
        if (conocida) {
            // One more offer of the row stored for it.
            if (!materiasListas) ponerMaterias();
            const std::uint32_t* f = materias.Buscar(
                ClaveDoble(clave1, AlmacenadoVista(codLargo, anchoLargo), AlmacenadoVista(nombre, anchoNombre)));
            if (!f) continue;
            const std::uint32_t fila = *f;
            resueltas.Emplazar(nombre, fila);
            ofertaConocida(fila, nombre, clave, curso);
            continue;
        }

        const std::string codigo = unicos.UnicoAcortado(c);
        e.ListaCodigos.Agregar(codigo);
        detalle::AvisarCodigo(ctx, "MATERIAS", numero, "ASIGNOMT.COD", c, codigo);

        asig.Agregar();
        asig.EscribirTexto(a1Cod, codigo);
        asig.EscribirTexto(a1Largo, codLargo);
        asig.EscribirTexto(a1Nombre, nombre);
        asig.EscribirLogico(a1EsTarea, false);
        asig.Grabar();
        const std::string_view codAlmacenado = AlmacenadoVista(codigo, anchoCod);
        const std::string_view largoAlmacenado = AlmacenadoVista(codLargo, anchoLargo);
        if (textos.size() > 0xFFFFFF00u) throw std::bad_alloc();  // offsets are 32 bits
        const auto fila = static_cast<std::uint32_t>(filas.size());
        filas.push_back(Fila{static_cast<std::uint32_t>(textos.size()),
                             static_cast<std::uint16_t>(codAlmacenado.size()),
                             static_cast<std::uint16_t>(largoAlmacenado.size())});
        textos.append(codAlmacenado);
        textos.append(largoAlmacenado);
        nuevas.push_back(static_cast<std::uint32_t>(numero - 1));
        if (nombresListos) ponerNombres();
        if (materiasListas) ponerMaterias();
        escribirOferta(fila, nombre, clave, curso);
        if (ofertasListas)
            ofertas.Agregar(ClaveDoble(clave2, AlmacenadoVista(clave, anchoMateria), AlmacenadoVista(curso, anchoOferta)));
    }
    asig.Cerrar();
    asig2.Cerrar();
}

void TransformarActividades(Contexto& ctx) {
    tablas::Tabla asig = detalle::AbrirCreada(ctx, tablas::esquemas::ASIGNOMT());
    const int cCod = asig.PosicionCampo("COD"), cLargo = asig.PosicionCampo("CODLARGO"), cNombre = asig.PosicionCampo("NOMBRE"),
              cTarea = asig.PosicionCampo("CODTAREA"), cEsTarea = asig.PosicionCampo("ESTAREA");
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
