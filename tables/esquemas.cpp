// Widths chosen for the numeric fields: integers N(11,0) (every 32-bit value
// with its sign fits), reals N(20,4).
#include "tables/esquemas.h"

namespace tablas::esquemas {

namespace {

// Character fields take their width and no decimals; L is the one-byte logical field, the only
// width ComprobarEsquema accepts for type 'L'.
Campo C(const char* n, int ancho) { return Campo{n, 'C', ancho, 0}; }
Campo L(const char* n) { return Campo{n, 'L', 1, 0}; }
// Entero's 11 characters hold the longest 32-bit value with its sign, "-2147483648"; Real's 20 is
// the widest numeric field ComprobarEsquema allows, leaving 15 characters before the point and its
// 4 decimals.
Campo Entero(const char* n) { return Campo{n, 'N', 11, 0}; }
Campo Real(const char* n) { return Campo{n, 'N', 20, 4}; }

// One field list for DIASHORAST and DIASHORAST2, so both tables share these fields in this order;
// each call returns a fresh vector.
std::vector<Campo> CamposDiasHoras() {
    return {C("DIHO", 10),     C("CODDIHO", 10),  C("DIA", 20),       C("TEXTODIA", 20),
            C("HORA", 8),      C("TEXTOHOR", 15), C("HORADESDE", 8),  C("HORAHASTA", 8),
            C("MINUTOS", 8),   C("MARCO", 1),     C("MARCOXML", 10)};
}

}  // namespace

// Each schema is a function-local static built on the first call and kept for the whole run, so
// the reference returned, and the pointers Trabajo keeps, stay valid; C++ makes that first
// construction safe when calls race.
const Esquema& ASIGNOMT() {
    static const Esquema e{"ASIGNOMT",
                           {C("COD", 10), C("CODLARGO", 10), C("NOMBRE", 80), C("CODTAREA", 10), L("ESTAREA")},
                           {},
                           Nivel::DBase4};
    return e;
}

const Esquema& ASIGNOMT2() {
    static const Esquema e{"ASIGNOMT2",
                           {C("COD", 10), C("CODLARGO", 10), C("NOMBRE", 80), C("MATERIA", 20),
                            C("OFERTAMATRI", 20), C("CODTAREA", 12), L("ESTAREA")},
                           {},
                           Nivel::DBase4};
    return e;
}

const Esquema& PROFT() {
    static const Esquema e{"PROFT",
                           {C("ABREV", 10), C("NOMBRE", 80), C("DEPART", 40), Entero("DNI"), C("X_EMPLEADO", 10),
                            C("F_TOMAPOS", 10)},
                           {},
                           Nivel::DBase4};
    return e;
}

const Esquema& AULAT() {
    static const Esquema e{"AULAT",
                           {C("ABREV", 10), C("NOMBRE", 80), C("EDIFICIO", 1), Entero("MAXALUM"), C("DEPCENTRO", 10)},
                           {},
                           Nivel::DBase4};
    return e;
}

const Esquema& CURSOST() {
    static const Esquema e{"CURSOST",
                           {C("ABREV", 3), C("TURNO", 1), C("NIVEL", 5), C("CURSO", 3), C("CLAVE", 10),
                            C("ESTUD", 80)},
                           {},
                           Nivel::DBase4};
    return e;
}

const Esquema& GRUPOST() {
    static const Esquema e{"GRUPOST",
                           {C("ABREV", 10), C("TURNO", 1), C("NIVEL", 5), C("CURSO", 3), C("GRUPO", 2), C("MARCO", 1),
                            C("CLAVE", 10), C("CLAVECURSO", 10), C("DESCRIP", 80)},
                           {},
                           Nivel::DBase4};
    return e;
}

const Esquema& ASIGT() {
    static const Esquema e{"ASIGT",
                           {C("CASIG", 10), C("CPROF", 10), C("CGRUP", 10), C("CAULA", 10), C("TURNO", 1),
                            C("NIVEL", 5), C("CURSO", 3), C("GRUPO", 2), Real("HORAS"), C("SESIONES", 20),
                            C("NCONEX", 4), C("CLAVE", 10), C("CLAVECURSO", 10), C("CTAREA", 10)},
                           {},
                           Nivel::DBase4};
    return e;
}

const Esquema& DIASHORAST() {
    static const Esquema e{"DIASHORAST", CamposDiasHoras(), {}, Nivel::DBase4};
    return e;
}

const Esquema& DIASHORAST2() {
    // Built in a lambda so that ORDEN can be appended after the shared fields: it comes last in
    // the record, and the index named in the initializer refers to it, which ComprobarEsquema
    // checks when the table is created.
    static const Esquema e = [] {
        Esquema x{"DIASHORAST2", CamposDiasHoras(), {Indice{"ORDEN", "ORDEN"}}, Nivel::DBase4};
        x.campos.push_back(Entero("ORDEN"));
        return x;
    }();
    return e;
}

const Esquema& PERIODOS() {
    static const Esquema e{"PERIODOS",
                           {C("CJORNADA", 10), C("JORNADA", 40), C("FECINI", 10), C("FECFIN", 10)},
                           {},
                           Nivel::DBase4};
    return e;
}

// Level 7 because X_OFERTAMATRIG has 14 letters: ComprobarEsquema allows field names of up to 11
// bytes below level 7 and 31 at it.
const Esquema& NIVELLARI() {
    static const Esquema e{"NIVELLARI",
                           {Entero("X_OFERTAMATRIG"), C("NIVEL_ABREV", 5), C("ESTUDIO", 80)},
                           {},
                           Nivel::DBase7};
    return e;
}

// DIA and HORA are spelled out as numeric fields two characters wide instead of Entero's 11.
const Esquema& SOLUC() {
    static const Esquema e{"SOLUC",
                           {C("PROF", 10), Campo{"DIA", 'N', 2, 0}, Campo{"HORA", 'N', 2, 0}, C("MARCO", 2),
                            C("ASIG", 10), C("CODGRUPO", 10), C("TAREA", 10), C("AULA", 10)},
                           {}};
    return e;
}

// The pointers are to the statics above, in creation order; NIVELLARI and SOLUC are left out.
const std::vector<const Esquema*>& Trabajo() {
    static const std::vector<const Esquema*> v{&ASIGNOMT(), &ASIGNOMT2(),  &PROFT(),      &AULAT(),
                                               &CURSOST(),  &GRUPOST(),    &ASIGT(),      &DIASHORAST(),
                                               &DIASHORAST2(), &PERIODOS()};
    return v;
}

}  // namespace tablas::esquemas
