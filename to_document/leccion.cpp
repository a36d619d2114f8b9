/*
 * Turns one placed SOLUC lesson into the eleven values of its activity record, asking Busquedas
 * for each part. Each helper resolves one part and sets its flag in Faltas when a lookup finds
 * nothing. ResolverLeccion runs task, slot, then assignment, and copies every view into its own
 * string before returning. MinutosDelDia turns a stored time into minutes after midnight.
 */
#include "to_document/leccion.h"

#include "core/errores.h"
#include "exchange/texto.h"

namespace to_document {

namespace {

bool EnBlanco(std::string_view texto) { return exchange::QuitarEspaciosVista(texto).empty(); }

// The rules part by part: each value depends on one part of the lesson only.
struct ValoresAsignacion {
    std::string_view unidad, curso, materia;
};

// The views point into strings held by the lookups or the lesson's arguments, so they stay valid
// only until ResolverLeccion copies them.
ValoresAsignacion ResolverAsignacion(const Asignacion* a, const std::string& asig, const std::string& grupo,
                                     Busquedas& b, Faltas& f) {
    ValoresAsignacion v;
    if (a) {
        v.materia = a->clave;
        v.curso = a->curso;
    } else {
        f.asignacion = true;
    }
    // The group's course key only when the assignment gave none: order matters.
    if (const Grupo* g = b.GrupoDe(grupo)) {
        v.unidad = g->clave;
        if (EnBlanco(v.curso)) v.curso = g->curso;
    } else {
        f.grupo = true;
    }
    if (EnBlanco(v.materia)) {
        // The course asked for may be the group's, filled in above.
        if (const std::string* m = b.MateriaOfertada(asig, std::string(v.curso))) v.materia = *m;
        else f.oferta = true;
    }
    return v;
}

std::string_view ResolverTarea(const std::string& tarea, const std::string& asig, Busquedas& b, Faltas& f) {
    std::string_view v = tarea;
    if (EnBlanco(v)) {
        if (const std::string* t = b.TareaDe(asig)) v = *t;
        else f.tarea = true;
    }
    // A task that was found but is blank also falls back to "1".
    if (EnBlanco(v)) v = "1";
    return v;
}

const Tramo& ResolverTramo(const std::string& diho, const std::string& marco, Busquedas& b, Faltas& f) {
    // Shared static slot for every lesson without a match: empty day and code, "0" minutes for
    // both times.
    static const Tramo kSinTramo{"", "", "0", "0"};
    if (const Tramo* tramo = b.TramoDe(diho, marco)) return *tramo;
    f.tramo = true;
    return kSinTramo;
}

std::string_view ResolverAula(const std::string& aula) { return EnBlanco(aula) ? std::string_view() : aula; }

}  // namespace

ValoresActividad ResolverLeccion(const Leccion& l, Busquedas& b, const std::string& fechaInicio,
                                 const std::string& fechaFin, Faltas* faltas) {
    Faltas f;
    const Asignacion* a = b.AsignacionDe(l.asig, l.grupo);
    const std::string_view tarea = ResolverTarea(l.tarea, l.asig, b, f);
    const Tramo& tramo = ResolverTramo(l.diho, l.marco, b, f);
    const ValoresAsignacion v = ResolverAsignacion(a, l.asig, l.grupo, b, f);
    // The caller's flags are overwritten only when a pointer was given.
    if (faltas) *faltas = f;
    return {tramo.dia,
            tramo.codigo,
            std::string(ResolverAula(l.aula)),
            std::string(v.unidad),
            std::string(v.curso),
            std::string(v.materia),
            fechaInicio,
            fechaFin,
            tramo.minutosDesde,
            tramo.minutosHasta,
            std::string(tarea)};
}

std::string MinutosDelDia(std::string_view hora) {
    std::string texto(hora);
    // A short time gets a leading zero so the hours are the first two characters: "9:30" becomes
    // "09:30", giving 9 and 30, so 9 * 60 + 30 = "570".
    if (texto.size() < 5) texto.insert(texto.begin(), '0');
    const int horas = core::ConvertirEntero(exchange::Izquierda(texto, 2));
    const int minutos = core::ConvertirEntero(exchange::Derecha(texto, 2));
    return std::to_string(static_cast<long long>(horas) * 60 + minutos);
}

}  // namespace to_document
