#include "to_document/leccion.h"

#include "exchange/texto.h"

namespace to_document {

namespace {

bool EnBlanco(const std::string& texto) { return exchange::QuitarEspaciosVista(texto).empty(); }

}  // namespace

ValoresActividad ResolverLeccion(const Leccion& l, Busquedas& b, const std::string& fechaInicio,
                                 const std::string& fechaFin, Faltas* faltas) {
    Faltas f;
    std::string materia, curso, unidad;
    std::string tarea = l.tarea;
    if (const Asignacion* a = b.AsignacionDe(l.asig, l.grupo)) {
        materia = a->clave;
        curso = a->curso;
    } else {
        f.asignacion = true;
    }
    if (EnBlanco(tarea)) {
        if (const std::string* t = b.TareaDe(l.asig)) tarea = *t;
        else f.tarea = true;
    }
    static const Tramo kSinTramo{"", "", "0", "0"};
    const Tramo* tramo = b.TramoDe(l.diho, l.marco);
    if (!tramo) {
        tramo = &kSinTramo;
        f.tramo = true;
    }
    // The group's course key only when the assignment gave none: order matters.
    if (const Grupo* g = b.GrupoDe(l.grupo)) {
        unidad = g->clave;
        if (EnBlanco(curso)) curso = g->curso;
    } else {
        f.grupo = true;
    }
    if (EnBlanco(materia)) {
        if (const std::string* m = b.MateriaOfertada(l.asig, curso)) materia = *m;
        else f.oferta = true;
    }
    if (faltas) *faltas = f;
    if (EnBlanco(tarea)) tarea.assign(1, '1');  // (not = "1": a false -Wrestrict of GCC 12)
    std::string aula;
    if (!EnBlanco(l.aula)) aula = l.aula;
    return {tramo->dia,
            tramo->codigo,
            std::move(aula),
            std::move(unidad),
            std::move(curso),
            std::move(materia),
            fechaInicio,
            fechaFin,
            tramo->minutosDesde,
            tramo->minutosHasta,
            std::move(tarea)};
}

}  // namespace to_document
