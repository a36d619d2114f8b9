/*
 * Builds a made-up SOLUC table in the working folder from the teachers, rooms, groups, subjects
 * and time slots of the working tables. GenerarSoluc reads the five tables into memory, keeps only
 * weekday slots when there are any, and takes every random choice from one 64-bit Mersenne Twister
 * seeded from the options, so a given seed and the same tables give the same rows. With a
 * non-negative row count it writes that many independent random rows. Otherwise it places each
 * subject's sessions in free periods of its group's frame, with no clash for the teacher or the
 * group. All rows are built before SOLUC is deleted, recreated and filled.
 */
#include "tools/horario_simulado.h"

#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/errores.h"
#include "core/reloj.h"
#include "tables/archivos.h"
#include "tables/esquemas.h"
#include "tables/tabla.h"

namespace simulado {

namespace {

using tablas::Tabla;

// One ASIGT row, kept as text: subject, group, a session string whose digits 1-9 each give one
// session's length in periods, and task.
struct Asignacion {
    std::string asig, grupo, sesiones, tarea;
};
// One DIASHORAST row; day and period are 0 when their text is empty or not a number.
struct Tramo {
    int dia, hora;
    std::string marco;
};

// A table that cannot be found throws ErrorEjecucion, which main prints before exiting with code
// 1; a table that is found is opened shared.
Tabla AbrirTabla(const std::filesystem::path& carpeta, const std::string& nombre) {
    const auto ruta = tablas::BuscarArchivo(carpeta, nombre + ".DBF");
    if (!ruta)
        throw core::ErrorEjecucion("No se encuentra la tabla " + nombre + ".DBF en la carpeta de trabajo.");
    return Tabla::Abrir(*ruta, tablas::Acceso::Compartido);
}

// Only ErrorConversion is caught, so bad DIA or HORA text becomes 0 rather than stopping the run;
// any other exception passes through.
int EnteroOCero(const std::string& t) {
    try {
        return t.empty() ? 0 : core::ConvertirEntero(t);
    } catch (const core::ErrorConversion&) {
        return 0;
    }
}

}  // namespace

ResumenSimulado GenerarSoluc(const OpcionesSimulado& op) {
    tablas::ComprobarCarpetaTrabajo(op.carpeta);
    std::vector<std::string> profesores, aulas;
    std::map<std::string, std::string> marcoDeGrupo;
    std::vector<Asignacion> asignaciones;
    std::vector<Tramo> tramos;
    {
        Tabla t = AbrirTabla(op.carpeta, "PROFT");
        for (t.Primero(); !t.FinDeTabla(); t.Siguiente()) profesores.push_back(t.LeerTexto("ABREV"));
    }
    {
        Tabla t = AbrirTabla(op.carpeta, "AULAT");
        for (t.Primero(); !t.FinDeTabla(); t.Siguiente()) aulas.push_back(t.LeerTexto("DEPCENTRO"));
    }
    {
        Tabla t = AbrirTabla(op.carpeta, "GRUPOST");
        for (t.Primero(); !t.FinDeTabla(); t.Siguiente()) marcoDeGrupo.emplace(t.LeerTexto("ABREV"), t.LeerTexto("MARCO"));
    }
    {
        Tabla t = AbrirTabla(op.carpeta, "ASIGT");
        for (t.Primero(); !t.FinDeTabla(); t.Siguiente())
            asignaciones.push_back({t.LeerTexto("CASIG"), t.LeerTexto("CGRUP"), t.LeerTexto("SESIONES"),
                                    t.LeerTexto("CTAREA")});
    }
    {
        Tabla t = AbrirTabla(op.carpeta, "DIASHORAST");
        for (t.Primero(); !t.FinDeTabla(); t.Siguiente())
            tramos.push_back({EnteroOCero(t.LeerTexto("DIA")), EnteroOCero(t.LeerTexto("HORA")), t.LeerTexto("MARCO")});
    }
    // A school works Monday to Friday: days 6 and 7 only when there is nothing else.
    std::vector<Tramo> laborables;
    // If no slot has a day from 1 to 5 (for example, only days 6 and 7, or all 0), laborables
    // stays empty and every slot is kept.
    for (const Tramo& s : tramos)
        if (s.dia >= 1 && s.dia <= 5) laborables.push_back(s);
    if (!laborables.empty()) tramos.swap(laborables);
    // Checked before any draw because every row needs a teacher, and uno(0) would divide by zero.
    if (profesores.empty()) throw core::ErrorEjecucion("PROFT no tiene profesores: no hay horario que simular.");

    std::mt19937_64 azar(op.semilla);
    // An index in [0, n) by remainder; n must not be 0, which the emptiness checks before each use
    // ensure.
    const auto uno = [&](std::size_t n) { return static_cast<std::size_t>(azar() % n); };
    // Drawn by hand so that every standard library gives the same tables.
    const auto probabilidad = [&](double p) { return static_cast<double>(azar() >> 11) * 0x1.0p-53 < p; };

    // One output row; day and period 0 mark a session that was not placed.
    struct Fila {
        std::string prof;
        int dia, hora;
        std::string marco, asig, grupo, tarea, aula;
    };
    std::vector<Fila> filas;
    // The task is copied in about 30% of rows and left empty otherwise; aulaAzar gives no room
    // when AULAT is empty, and in about 10% of rows otherwise.
    const auto tareaDe = [&](const Asignacion& a) { return probabilidad(0.3) ? a.tarea : std::string(); };
    const auto aulaAzar = [&]() { return aulas.empty() || probabilidad(0.1) ? std::string() : aulas[uno(aulas.size())]; };

    // A non-negative count selects the load mode: each row draws its subject, slot and teacher
    // independently, with no clash check.
    if (op.filas >= 0) {
        if (asignaciones.empty() || tramos.empty())
            throw core::ErrorEjecucion("ASIGT y DIASHORAST deben tener filas para simular un horario.");
        filas.reserve(static_cast<std::size_t>(op.filas));
        while (static_cast<std::int64_t>(filas.size()) < op.filas) {
            const Asignacion& a = asignaciones[uno(asignaciones.size())];
            const Tramo& s = tramos[uno(tramos.size())];
            const bool fuera = probabilidad(op.sinColocar);
            // Braced initialisers are evaluated left to right, so each row's draws happen in a
            // fixed order and the seed fixes the output. An unplaced row keeps the drawn slot's
            // frame but gets day and period 0.
            filas.push_back({profesores[uno(profesores.size())], fuera ? 0 : s.dia, fuera ? 0 : s.hora, s.marco,
                             a.asig, a.grupo, tareaDe(a), aulaAzar()});
        }
    } else {
        // The periods of each frame and day, and who is busy when.
        std::map<std::string, std::map<int, std::set<int>>> periodos;
        // Frame, then day, then the sorted set of periods, so a run of consecutive periods is
        // checked by looking up hora + k.
        for (const Tramo& s : tramos) periodos[s.marco][s.dia].insert(s.hora);
        std::set<std::tuple<std::string, int, int>> ocupadoProf, ocupadoGrupo;
        for (const Asignacion& a : asignaciones) {
            // One teacher is drawn per subject row and teaches all of its sessions.
            const std::string prof = profesores[uno(profesores.size())];
            // An unknown group gets frame "0"; a frame with no slots is replaced by the first
            // frame in code order. With no slots at all, periodos[marco] is empty and every
            // session goes unplaced.
            std::string marco = marcoDeGrupo.count(a.grupo) ? marcoDeGrupo[a.grupo] : "0";
            if (!periodos.count(marco) && !periodos.empty()) marco = periodos.begin()->first;
            const auto& dias = periodos[marco];
            // For example, "21" gives one session of 2 periods and one of 1; characters other than
            // 1-9 are skipped.
            for (char c : a.sesiones) {
                if (c < '1' || c > '9') continue;
                const int largo = c - '0';
                bool colocada = false;
                // A session is only tried if its frame has days and it was not drawn as unplaced;
                // it then gets up to 60 random day-and-period tries.
                if (!dias.empty() && !probabilidad(op.sinColocar)) {
                    for (int intento = 0; intento < 60 && !colocada; ++intento) {
                        auto d = dias.begin();
                        std::advance(d, static_cast<long>(uno(dias.size())));
                        auto h = d->second.begin();
                        std::advance(h, static_cast<long>(uno(d->second.size())));
                        bool libre = true;
                        // A session of 2 periods starting at period 3 needs periods 3 and 4 to
                        // exist on that day and be free for both the teacher and the group; a day
                        // with periods 3 and 5 fails.
                        for (int k = 0; k < largo && libre; ++k)
                            libre = d->second.count(*h + k) && !ocupadoProf.count({prof, d->first, *h + k}) &&
                                    !ocupadoGrupo.count({a.grupo, d->first, *h + k});
                        if (!libre) continue;
                        // The task and room are drawn once per session and shared by all of its
                        // periods.
                        const std::string tarea = tareaDe(a), aula = aulaAzar();
                        for (int k = 0; k < largo; ++k) {
                            ocupadoProf.insert({prof, d->first, *h + k});
                            ocupadoGrupo.insert({a.grupo, d->first, *h + k});
                            filas.push_back({prof, d->first, *h + k, marco, a.asig, a.grupo, tarea, aula});
                        }
                        colocada = true;
                    }
                }
                // After 60 failed tries, or when skipped, the session gives one row with day and
                // period 0 and no room, whatever its length.
                if (!colocada) filas.push_back({prof, 0, 0, marco, a.asig, a.grupo, tareaDe(a), ""});
            }
        }
    }

    // SOLUC, replaced whatever the case of its file name.
    tablas::BorrarSiExiste(op.carpeta, "SOLUC.DBF");
    const core::RelojSistema reloj;
    const tablas::Esquema& esquema = tablas::esquemas::SOLUC();
    Tabla::Crear(op.carpeta, esquema, reloj);
    // The table is opened exclusively for writing right after Crear, with the same clock.
    Tabla t = Tabla::Abrir(op.carpeta / "SOLUC.DBF", tablas::Acceso::Exclusivo, &reloj);
    ResumenSimulado r;
    for (const Fila& f : filas) {
        t.Agregar();
        t.EscribirTexto("PROF", f.prof);
        t.EscribirEntero("DIA", f.dia);
        t.EscribirEntero("HORA", f.hora);
        t.EscribirTexto("MARCO", f.marco);
        t.EscribirTexto("ASIG", f.asig);
        t.EscribirTexto("CODGRUPO", f.grupo);
        t.EscribirTexto("TAREA", f.tarea);
        t.EscribirTexto("AULA", f.aula);
        t.Grabar();
        // The summary counts every row written; rows with day 0 count as unplaced.
        ++r.filas;
        (f.dia != 0 ? r.colocadas : r.sinColocar)++;
    }
    t.Cerrar();
    return r;
}

}  // namespace simulado
