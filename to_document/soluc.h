#pragma once
// The reading of SOLUC: every lesson of the teachers PROFT names, in SOLUC's
// order, each as the numbers of its parts.
//
// SOLUC is read once, in one sequential pass over the rows' stored bytes (a
// filter per teacher would jump about the file once for each of them):
//   1. a deleted row is skipped, and so is the row of a PROF no PROFT row
//      names. PROF matches ABREV as the table's own filter on PROF would
//      match it (a character PROF by its text without trailing blanks, a
//      numeric one by value);
//   2. each distinct raw key of a lesson's parts is read as text once, when
//      it first appears, and numbered in Partes:
//        the slot (DIA+HORA, MARCO's first character), only when DIA is not 0;
//        the subject and group (ASIG, CODGRUPO);
//        the room (AULA) and the task (TAREA; ASIG too when it is blank),
//        only for a placed lesson;
//      a numeric DIA reads as its number (DIA+HORA is its number followed by
//      HORA's), a character one as it is stored;
//   3. a DIA or HORA that is not a short whole number in the row's bytes is
//      read by the table on its own row, which rounds decimals and names
//      the row when the value is no number.
// The fields are found by name; a SOLUC without one of PROF, DIA, HORA,
// MARCO, ASIG, CODGRUPO, TAREA or AULA throws tablas::ErrorTabla.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/memoria.h"
#include "core/tabla_claves.h"
#include "tables/tabla.h"
#include "to_document/llaves.h"

namespace to_document {


// A lesson as kept from the reading of SOLUC to the writing: its row and the
// numbers of its parts in Partes. A lesson not placed (DIA 0) has no slot
// (tramo kNada) and only its subject and group.
struct FilaLeccion {
    std::uint32_t fila;   // in SOLUC, from 1
    std::uint32_t tramo, asignacion, aula, tarea;
    std::uint32_t siguiente = kNada;   // the teacher's next lesson
};

// A teacher's lessons, in SOLUC's order: linked from the first through
// `siguiente`, in the array that keeps them.
class ListaLecciones {
public:
    ListaLecciones() = default;
    ListaLecciones(const FilaLeccion* filas, std::uint32_t primera) : filas_(filas), primera_(primera) {}

    class Iterador {
    public:
        Iterador(const FilaLeccion* filas, std::uint32_t i) : filas_(filas), i_(i) {}
        const FilaLeccion& operator*() const { return filas_[i_]; }
        Iterador& operator++() {
            i_ = filas_[i_].siguiente;
            return *this;
        }
        bool operator!=(const Iterador& otro) const { return i_ != otro.i_; }

    private:
        const FilaLeccion* filas_;
        std::uint32_t i_;
    };
    Iterador begin() const { return {filas_, primera_}; }
    Iterador end() const { return {filas_, kNada}; }

private:
    const FilaLeccion* filas_ = nullptr;
    std::uint32_t primera_ = kNada;
};

// The distinct parts of the lessons read, by number, with their texts as
// read (Windows-1252).
class Partes {
public:
    struct Tramo {
        std::string diho, marco;   // DIA+HORA, MARCO's first character
    };
    std::size_t Tramos() const { return tramos_.size(); }
    std::size_t Asignaciones() const { return asignaciones_.size(); }
    std::size_t Aulas() const { return aulas_.size(); }
    std::size_t Tareas() const { return tareas_.size(); }

    const Tramo& TramoDe(std::uint32_t n) const { return tramos_[n]; }
    std::string_view Asig(std::uint32_t asignacion) const {
        const Asignacion& a = asignaciones_[asignacion];
        return std::string_view(textos_.data() + a.textos, a.largoAsig);
    }
    std::string_view Grupo(std::uint32_t asignacion) const {
        const Asignacion& a = asignaciones_[asignacion];
        return std::string_view(textos_.data() + a.textos + a.largoAsig, a.largoGrupo);
    }
    const std::string& Aula(std::uint32_t n) const { return aulas_[n]; }
    // As read: blank when the lesson takes its subject's task.
    const std::string& Tarea(std::uint32_t n) const { return tareas_[n]; }

private:
    friend class LectorSoluc;
    struct Asignacion {   // kept by the hundred thousand: small
        std::size_t textos = 0;   // ASIG and CODGRUPO, one after the other, in textos_
        std::uint16_t largoAsig = 0, largoGrupo = 0;
    };
    std::uint32_t NuevoTramo(std::string_view diho, std::string_view marco);
    std::uint32_t NuevaAsignacion(std::string_view asig, std::string_view grupo);
    std::uint32_t NuevaAula(std::string_view aula);
    std::uint32_t NuevaTarea(std::string_view tarea);

    std::vector<Tramo> tramos_;
    std::vector<Asignacion> asignaciones_;
    std::string textos_;
    std::vector<std::string> aulas_, tareas_;
};

// SOLUC read for the teachers of PROFT (see above).
class LeccionesSoluc {
public:
    // Reads the whole of `soluc`; `proft` is walked from its first row.
    // Throws core::ErrorEjecucion (tablas::ErrorTabla, core::ErrorConversion).
    LeccionesSoluc(tablas::Tabla& soluc, tablas::Tabla& proft);

    // The lessons, placed or not, of the teacher of PROFT's row `fila`
    // (from 0, in stored order, deleted rows not counted).
    ListaLecciones De(std::size_t fila) const {
        return ListaLecciones(filas_.data(), primera_[deFilaProft_[fila]]);
    }
    const Partes& LasPartes() const { return partes_; }
    // SOLUC's rows read that are not deleted.
    std::uint64_t Vivas() const { return vivas_; }

private:
    Partes partes_;
    std::uint64_t vivas_ = 0;
    std::vector<std::uint32_t> deFilaProft_;        // each PROFT row's teacher
    std::vector<std::uint32_t> primera_;           // each teacher's first lesson in filas_
    core::VectorGrande<FilaLeccion> filas_;
};

}  // namespace to_document
