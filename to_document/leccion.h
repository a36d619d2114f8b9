#pragma once
// One placed lesson of SOLUC and the eleven values of its activity record:
// which working table gives which key, and which wins when several could.
// Pure: the lookups come in through Busquedas.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace to_document {

// A placed lesson as SOLUC holds it (texts as read, Windows-1252).
struct Leccion {
    std::string diho;    // the slot key: DIA as text followed by HORA in decimal
    std::string marco;   // the first character of MARCO (empty when MARCO is)
    std::string asig, grupo, tarea, aula;   // ASIG, CODGRUPO, TAREA, AULA
    std::int64_t fila = 0;                  // its row in SOLUC, from 1 (for the run's report)
};

// What the lookups give; each is the first matching row in stored order.
struct Asignacion { std::string clave, curso; };   // ASIGT: CLAVE, CLAVECURSO
struct Grupo { std::string clave, curso; };        // GRUPOST: CLAVE, CLAVECURSO
struct Tramo {                                     // DIASHORAST: DIA, CODDIHO and the
    std::string dia, codigo, minutosDesde, minutosHasta;   // minutes of HORADESDE, HORAHASTA
};

// The lookups in the working tables, exact and case-sensitive; null when no
// row matches. A returned value stays valid while the object lives.
class Busquedas {
public:
    virtual ~Busquedas() = default;
    virtual const Asignacion* AsignacionDe(const std::string& asig, const std::string& grupo) = 0;  // CASIG, CGRUP
    virtual const std::string* TareaDe(const std::string& asig) = 0;                  // ASIGNOMT COD -> CODTAREA
    virtual const Tramo* TramoDe(const std::string& diho, const std::string& marco) = 0;  // DIHO, MARCO
    virtual const Grupo* GrupoDe(const std::string& grupo) = 0;                       // GRUPOST ABREV
    virtual const std::string* MateriaOfertada(const std::string& asig,
                                               const std::string& curso) = 0;         // ASIGNOMT2 COD, OFERTAMATRI -> MATERIA
    // A hint that the assignment of a subject and group, and the group,
    // will be asked for soon: the lookups may start fetching them.
    virtual void AnticiparAsignacion(std::string_view /*asig*/, std::string_view /*grupo*/) {}
};

// The names of the activity record's values, in document order.
inline constexpr std::array<const char*, 11> kNombresActividad = {
    "N_DIASEMANA", "X_TRAMO", "X_DEPENDENCIA", "X_UNIDAD", "X_OFERTAMATRIG", "X_MATERIAOMG",
    "F_INICIO", "F_FIN", "N_HORINI", "N_HORFIN", "X_ACTIVIDAD"};

using ValoresActividad = std::array<std::string, 11>;

// The values of the lesson's activity record:
// - the assignment (subject and group) gives the subject and course keys;
// - a blank TAREA takes the subject's task, and "1" when still blank;
// - the slot (day and period in the lesson's frame) gives day, code and times
//   ("0" minutes without a slot);
// - a blank AULA is written empty;
// - the group gives its key, and the course key when the assignment gave a blank one;
// - a blank subject key is the subject offered in that course.
// `faltas`, when given, learns which lookups found nothing.
struct Faltas {
    bool asignacion = false;   // no ASIGT row for the subject and group
    bool tarea = false;        // TAREA blank and no ASIGNOMT row for the subject
    bool tramo = false;        // no DIASHORAST row for the day, period and frame
    bool grupo = false;        // no GRUPOST row for the group
    bool oferta = false;       // subject key blank and no ASIGNOMT2 row for subject and course
};
ValoresActividad ResolverLeccion(const Leccion& leccion, Busquedas& busquedas, const std::string& fechaInicio,
                                 const std::string& fechaFin, Faltas* faltas = nullptr);

// "hh:mm" (or "h:mm", "hhmm") as minutes after midnight, in decimal; an empty
// time gives "0". Throws core::ErrorConversion when a part is not a whole number.
std::string MinutosDelDia(std::string_view hora);

}  // namespace to_document
