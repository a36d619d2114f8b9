#pragma once
// The lookups of the lessons in the working tables, each table read once.
//
//   1. A table is read whole, in stored order, the first time a lookup
//      needs it, or beforehand by LeerTablas (on a thread of its own while
//      SOLUC is read). Deleted rows are skipped; each key (the values of the
//      key fields) keeps its first row's values, as stored bytes.
//   2. A key compares as the table's own lookup compares it
//      (tablas::Tabla::ClaveDeCampo): a character field by its text
//      without trailing blanks, exact and case-sensitive; a numeric field
//      by value when whole ("012" finds 12).
//   3. A key's values are made text the first time it is asked for, and
//      kept while the object lives (the tables do not change meanwhile).
//      The times of a slot become minutes then; a time that is no time
//      throws core::ErrorConversion naming DIASHORAST, the field and the row.
// The tables and their key and value fields:
//   ASIGT       CASIG, CGRUP    -> CLAVE, CLAVECURSO
//   ASIGNOMT    COD             -> CODTAREA
//   ASIGNOMT2   COD, OFERTAMATRI -> MATERIA
//   DIASHORAST  DIHO, MARCO     -> DIA, CODDIHO, HORADESDE, HORAHASTA
//   GRUPOST     ABREV           -> CLAVE, CLAVECURSO
// A table without one of these fields throws tablas::ErrorTabla when the
// object is made; a table that cannot be read throws its error at the first
// lookup that needs it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "tables/tabla.h"
#include "to_document/leccion.h"
#include "to_document/llaves.h"

namespace to_document {

// The working tables the lookups read.
struct TablasBusqueda {
    tablas::Tabla& ASIGT;
    tablas::Tabla& ASIGNOMT;
    tablas::Tabla& ASIGNOMT2;
    tablas::Tabla& DIASHORAST;
    tablas::Tabla& GRUPOST;
};

class BusquedasTablas final : public Busquedas {
public:
    explicit BusquedasTablas(const TablasBusqueda& t);

    const Asignacion* AsignacionDe(const std::string& asig, const std::string& grupo) override;
    const std::string* TareaDe(const std::string& asig) override;
    const Tramo* TramoDe(const std::string& diho, const std::string& marco) override;
    const Grupo* GrupoDe(const std::string& grupo) override;
    const std::string* MateriaOfertada(const std::string& asig, const std::string& curso) override;
    void AnticiparAsignacion(std::string_view asig, std::string_view grupo) override;

    // Reads every table at once. Never throws: a table that cannot be read
    // throws its error when a lookup first needs it.
    void LeerTablas() noexcept;

private:
    // A table read once: each key's first row's values.
    template <class T>
    struct Leida {
        Leida(tablas::Tabla& tabla, const char* campo1, const char* campo2, std::initializer_list<const char*> valores);
        tablas::Tabla& tabla;
        bool intentada = false;
        std::exception_ptr error;                  // of a reading that failed
        int c1, c2;                                // the key fields (c2 -1: none)
        bool texto1, texto2;                       // each a character field (or none)
        ClavesFijas claves;
        std::vector<int> campos;                   // the value fields
        std::vector<std::size_t> desde, ancho;     // each one's place in the row
        std::size_t bytes = 0;                     // theirs together
        std::string crudos;                        // key n's values' bytes at n * bytes
        std::vector<std::uint32_t> filas;          // key n's row, from 1
        std::vector<std::uint32_t> indice;         // key n's values in `valores`; kNada until asked for
        std::deque<T> valores;
        std::string scratch1, scratch2;
    };
    template <class T>
    static void Leer(Leida<T>& l);
    template <class T>
    static void LeerTabla(Leida<T>& l);
    template <class T>
    static void LeerSinLanzar(Leida<T>& l) noexcept;
    // Puts the key of the texts asked for together; false when no row's can equal it.
    template <class T>
    static bool LlaveConsulta(Leida<T>& l, std::string_view texto1, std::string_view texto2);
    // The values of a key, made by `hacer` of a function giving the text of
    // each value field and of the key's row; null when no row has the key.
    template <class T, class Hacer>
    static const T* Buscar(Leida<T>& l, std::string_view texto1, std::string_view texto2, Hacer&& hacer);

    Leida<Asignacion> asignaciones_;
    Leida<std::string> tareas_, ofertas_;
    Leida<Tramo> tramos_;
    Leida<Grupo> grupos_;
};

}  // namespace to_document
