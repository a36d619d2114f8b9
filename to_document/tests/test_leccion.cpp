// The lesson resolver: which lookup gives which value, and which wins.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "to_document/leccion.h"

#include "core/errores.h"

namespace {

using namespace to_document;
using Par = std::pair<std::string, std::string>;

// Working tables as maps; records which lookups were made.
struct TablasFalsas : Busquedas {
    // Keyed by (subject, group), in the order AsignacionDe passes them.
    std::map<Par, Asignacion> asignaciones;
    std::map<std::string, std::string> tareas;
    std::map<Par, Tramo> tramos;
    std::map<std::string, Grupo> grupos;
    std::map<Par, std::string> ofertas;
    std::string pedidas;   // one letter per lookup, in order

    // Every override goes through here: it records the lookup's letter before searching, then
    // returns a pointer into the map, or nullptr when the key is missing, which the resolver reads
    // as not found.
    template <class M, class K>
    auto Buscar(M& m, const K& k, char letra) -> decltype(&m.begin()->second) {
        pedidas += letra;
        auto it = m.find(k);
        return it == m.end() ? nullptr : &it->second;
    }
    // Each override passes its own letter (A, T, D, G, O), so the recorded string shows which
    // lookups the resolver made and in what order.
    const Asignacion* AsignacionDe(const std::string& a, const std::string& g) override {
        return Buscar(asignaciones, Par{a, g}, 'A');
    }
    const std::string* TareaDe(const std::string& a) override { return Buscar(tareas, a, 'T'); }
    const Tramo* TramoDe(const std::string& d, const std::string& m) override { return Buscar(tramos, Par{d, m}, 'D'); }
    const Grupo* GrupoDe(const std::string& g) override { return Buscar(grupos, g, 'G'); }
    const std::string* MateriaOfertada(const std::string& a, const std::string& c) override {
        return Buscar(ofertas, Par{a, c}, 'O');
    }
};

TEST(ResolverLeccion, Precedencia) {
    TablasFalsas t;
    // The second and third entries hold a blank field, so the cases can show when a blank value is
    // replaced and when it is kept.
    t.asignaciones = {{{"MAT", "1A"}, {"M100", "C10"}},
                      {{"MAT", "1B"}, {"M101", " "}},      // a blank course key
                      {{"LEN", "1A"}, {" ", "C20"}}};      // a blank subject key
    t.tareas = {{"MAT", "T5"}, {"GUA", " "}};
    t.tramos = {{{"34", "0"}, {"3", "S34", "510", "570"}}, {{"34", "1"}, {"3", "S34B", "600", "660"}}};
    t.grupos = {{"1A", {"G1A", "C10G"}}, {"1B", {"G1B", "C11G"}}, {"2C", {"G2C", " "}}};
    // The entry under an empty course is what a lesson reaches when neither the assignment nor the
    // group gives a course.
    t.ofertas = {{{"LEN", "C20"}, "L200"}, {{"FIS", "C10G"}, "F300"}, {{"FIS", ""}, "F-SIN-CURSO"}};

    struct Caso {
        const char* nombre;
        Leccion leccion;           // diho, marco, asig, grupo, tarea, aula
        ValoresActividad valores;  // without the two dates (always "I", "F")
        std::string pedidas;
    };
    // Example, first case: MAT/1A gives "M100" and "C10", slot 34/0 gives "3", "S34", "510",
    // "570", group 1A gives "G1A", and the task "T5" is looked up because the lesson has none, so
    // the lookups are A, T, D, G; the second case gives its own task "X", so T is never asked.
    const Caso casos[] = {
        {"todo por la asignacion y el grupo",
         {"34", "0", "MAT", "1A", "", "A1"},
         {"3", "S34", "A1", "G1A", "C10", "M100", "I", "F", "510", "570", "T5"}, "ATDG"},
        {"el marco decide el tramo",
         {"34", "1", "MAT", "1A", "X", " "},
         {"3", "S34B", "", "G1A", "C10", "M100", "I", "F", "600", "660", "X"}, "ADG"},
        {"curso en blanco en la asignacion: el del grupo; materia de la asignacion sin oferta",
         {"34", "0", "MAT", "1B", " T ", ""},
         {"3", "S34", "", "G1B", "C11G", "M101", "I", "F", "510", "570", " T "}, "ADG"},
        {"materia en blanco en la asignacion: la oferta con el curso de la asignacion",
         {"34", "0", "LEN", "1A", "", ""},
         {"3", "S34", "", "G1A", "C20", "L200", "I", "F", "510", "570", "1"}, "ATDGO"},
        {"sin asignacion: el curso del grupo busca la oferta",
         {"11", "0", "FIS", "1A", "", ""},
         {"", "", "", "G1A", "C10G", "F300", "I", "F", "0", "0", "1"}, "ATDGO"},
        {"sin asignacion ni grupo: oferta con curso vacio",
         {"11", "0", "FIS", "9Z", "", ""},
         {"", "", "", "", "", "F-SIN-CURSO", "I", "F", "0", "0", "1"}, "ATDGO"},
        {"grupo con curso en blanco: se escribe tal cual",
         {"11", "0", "QUI", "2C", "", ""},
         {"", "", "", "G2C", " ", "", "I", "F", "0", "0", "1"}, "ATDGO"},
        {"tarea de la asignatura en blanco: 1",
         {"11", "0", "GUA", "1A", "  ", ""},
         {"", "", "", "G1A", "C10G", "", "I", "F", "0", "0", "1"}, "ATDGO"},
    };
    // One table object serves all cases, so its lookup record is cleared before each case;
    // SCOPED_TRACE names the failing case.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        t.pedidas.clear();
        // "I" and "F" are passed as the two dates and come back in the seventh and eighth places
        // of every expected result.
        EXPECT_EQ(ResolverLeccion(c.leccion, t, "I", "F"), c.valores);
        EXPECT_EQ(t.pedidas, c.pedidas);
    }
}

}  // namespace

// Leading zero and colon are both optional: "08:30", "8:30" and "830" all give 8 × 60 + 30 = 510,
// and an empty text gives "0".
TEST(MinutosDelDia, HorasYMinutosComoMinutosTrasLaMedianoche) {
    const std::pair<const char*, const char*> casos[] = {
        {"08:30", "510"}, {"8:30", "510"}, {"14:05", "845"}, {"830", "510"}, {"", "0"}, {"0", "0"}, {"23:59", "1439"}};
    for (const auto& [hora, minutos] : casos) EXPECT_EQ(to_document::MinutosDelDia(hora), minutos) << hora;
    // A text with letters is not converted; it raises core::ErrorConversion.
    EXPECT_THROW(to_document::MinutosDelDia("8h:3x"), core::ErrorConversion);
}
