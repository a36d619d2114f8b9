#include "to_document/registros.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "to_document/aviso_soluc.h"
#include "to_document/hilo.h"
#include "to_document/leccion.h"
#include "to_document/soluc.h"

namespace to_document {

namespace {

using tablas::Tabla;

// A warning of the run's report about the lesson of a SOLUC row; its value
// is built only while warnings of its kind are still listed.
template <class Valor>
void AvisarLeccion(core::Informe* informe, core::TipoAviso tipo, std::int64_t fila, const char* campo, Valor&& valor,
                   const char* accion) {
    if (!informe) return;
    if (informe->Completo(tipo)) return informe->Sumar(tipo);
    informe->Avisar(tipo, "SOLUC", fila, campo, valor(), accion);
}

std::string Unir(std::initializer_list<std::string_view> partes) {
    std::string s;
    for (std::string_view p : partes) {
        if (!s.empty()) s += ", ";
        s.append(p);
    }
    return s;
}

// The activity records of the lessons read. Each part of SOLUC's lessons
// (Partes) gets its lines, in the output's encoding, the first time a
// lesson is written with it:
// - the slot: N_DIASEMANA, X_TRAMO and N_HORINI, N_HORFIN;
// - the room: X_DEPENDENCIA;
// - the subject and group: X_UNIDAD, X_OFERTAMATRIG, X_MATERIAOMG;
// - the task: X_ACTIVIDAD.
// F_INICIO and F_FIN are the same for all.
class Actividades {
public:
    // `nivel`: the depth of the activity records.
    Actividades(exchange::EscritorXML& w, Busquedas& b, const Partes& partes, const std::string& inicio,
                const std::string& fin, std::size_t nivel)
        : w_(w), b_(b), partes_(partes), inicio_(inicio), fin_(fin),
          registro_(w.PrepararRegistro(nivel, "grupo_datos", "seq", "ACTIVIDAD_")),
          lineas_(w.NuevasLineas(nivel + 1)),
          tramos_(partes.Tramos()), asignaciones_(partes.Asignaciones()), aulas_(partes.Aulas()),
          tareas_(partes.Tareas()) {
        const auto marca = lineas_.Marcar();
        Linea(6, inicio_);
        Linea(7, fin_);
        fechas_ = lineas_.Desde(marca);
        // Room for the lines of every part, as long as their values are
        // short: the prepared lines are not copied as they grow.
        constexpr std::size_t kLinea = 64;
        lineas_.Reservar(kLinea * (2 + 6 * tramos_.size() + aulas_.size() + 3 * asignaciones_.size() + tareas_.size()));
    }

    // Starts fetching, once, what a lesson about to be written will look
    // up for the first time.
    void Anticipar(const FilaLeccion& l) {
        if (l.tramo == kNada) return;
        Asignacion& a = asignaciones_[l.asignacion];
        if (a.lista || a.anticipada) return;
        a.anticipada = true;
        b_.AnticiparAsignacion(partes_.Asig(l.asignacion), partes_.Grupo(l.asignacion));
    }

    // The activity record `numero` of a placed lesson, and its warnings.
    // Written as a child of the open element.
    void Escribir(const FilaLeccion& l, std::int64_t numero, core::Informe* informe) {
        Tramo& t = tramos_[l.tramo];
        Asignacion& a = asignaciones_[l.asignacion];
        Aula& au = aulas_[l.aula];
        Tarea& ta = tareas_[l.tarea];
        if (!t.lista || !a.lista || !au.lista || !ta.lista) Preparar(l);
        // Its eleven values in order.
        w_.EscribirRegistro(registro_, static_cast<std::uint64_t>(numero), lineas_,
                            std::array{t.antes, au.linea, a.lineas, t.despues, ta.linea});
        if (!informe) return;
        using core::TipoAviso;
        const std::int64_t fila = l.fila;
        const std::string_view asig = partes_.Asig(l.asignacion), grupo = partes_.Grupo(l.asignacion);
        if (a.faltaAsignacion)
            AvisarLeccion(informe, TipoAviso::SinAsignacion, fila, "ASIG, CODGRUPO", [&] { return Unir({asig, grupo}); },
                          "sin claves de ASIGT");
        if (a.faltaOferta)
            AvisarLeccion(informe, TipoAviso::SinOferta, fila, "ASIG", [&] { return std::string(asig); },
                          "X_MATERIAOMG vac\xED" "o");
        if (a.faltaGrupo)
            AvisarLeccion(informe, TipoAviso::SinGrupo, fila, "CODGRUPO", [&] { return std::string(grupo); },
                          "X_UNIDAD vac\xED" "o");
        if (t.falta)
            AvisarLeccion(informe, TipoAviso::SinTramo, fila, "DIA+HORA, MARCO",
                          [&] { return Unir({partes_.TramoDe(l.tramo).diho, partes_.TramoDe(l.tramo).marco}); },
                          "X_TRAMO y N_DIASEMANA vac\xED" "os, horas 0");
        if (ta.falta)
            AvisarLeccion(informe, TipoAviso::SinActividad, fila, "ASIG", [&] { return std::string(asig); },
                          "X_ACTIVIDAD \"1\"");
    }

private:
    using Trozo = exchange::EscritorXML::Lineas::Trozo;
    struct Tramo {
        Trozo antes;     // N_DIASEMANA, X_TRAMO
        Trozo despues;   // F_INICIO, F_FIN, N_HORINI, N_HORFIN
        bool lista = false, falta = false;
    };
    struct Asignacion {   // kept by the hundred thousand: small
        Trozo lineas;     // X_UNIDAD, X_OFERTAMATRIG, X_MATERIAOMG
        bool lista = false, anticipada = false, faltaAsignacion = false, faltaGrupo = false, faltaOferta = false;
    };
    struct Aula {
        Trozo linea;      // X_DEPENDENCIA
        bool lista = false;
    };
    struct Tarea {
        Trozo linea;      // X_ACTIVIDAD
        bool lista = false, falta = false;
    };

    // The lines of the parts of lesson `l` not yet prepared, from the values
    // ResolverLeccion gives the lesson.
    void Preparar(const FilaLeccion& l) {
        const Partes::Tramo& parteTramo = partes_.TramoDe(l.tramo);
        Leccion leccion;
        leccion.diho = parteTramo.diho;
        leccion.marco = parteTramo.marco;
        leccion.asig = partes_.Asig(l.asignacion);
        leccion.grupo = partes_.Grupo(l.asignacion);
        leccion.tarea = partes_.Tarea(l.tarea);
        leccion.aula = partes_.Aula(l.aula);
        leccion.fila = l.fila;
        Faltas f;
        const ValoresActividad v = ResolverLeccion(leccion, b_, inicio_, fin_, &f);
        if (Tarea& ta = tareas_[l.tarea]; !ta.lista) {
            const auto marca = lineas_.Marcar();
            Linea(10, v[10]);
            ta.linea = lineas_.Desde(marca);
            ta.falta = f.tarea;
            ta.lista = true;
        }
        if (Tramo& t = tramos_[l.tramo]; !t.lista) {
            auto marca = lineas_.Marcar();
            Linea(0, v[0]);
            Linea(1, v[1]);
            t.antes = lineas_.Desde(marca);
            marca = lineas_.Marcar();
            lineas_.Repetir(fechas_);
            Linea(8, v[8]);
            Linea(9, v[9]);
            t.despues = lineas_.Desde(marca);
            t.falta = f.tramo;
            t.lista = true;
        }
        if (Aula& au = aulas_[l.aula]; !au.lista) {
            const auto marca = lineas_.Marcar();
            Linea(2, v[2]);
            au.linea = lineas_.Desde(marca);
            au.lista = true;
        }
        if (Asignacion& a = asignaciones_[l.asignacion]; !a.lista) {
            const auto marca = lineas_.Marcar();
            Linea(3, v[3]);
            Linea(4, v[4]);
            Linea(5, v[5]);
            a.lineas = lineas_.Desde(marca);
            a.faltaAsignacion = f.asignacion;
            a.faltaGrupo = f.grupo;
            a.faltaOferta = f.oferta;
            a.lista = true;
        }
    }
    // The line of the activity value `i`.
    void Linea(std::size_t i, std::string_view valor) {
        w_.PrepararElemento(lineas_, "dato", "nombre_dato", kNombresActividad[i], valor);
    }

    exchange::EscritorXML& w_;
    Busquedas& b_;
    const Partes& partes_;
    const std::string& inicio_;
    const std::string& fin_;
    const exchange::EscritorXML::Registro registro_;   // <grupo_datos seq="ACTIVIDAD_n">
    exchange::EscritorXML::Lineas lineas_;              // every part's lines
    Trozo fechas_;                                      // F_INICIO and F_FIN
    // Each part's lines, by its number in partes_.
    std::vector<Tramo> tramos_;
    std::vector<Asignacion> asignaciones_;
    std::vector<Aula> aulas_;
    std::vector<Tarea> tareas_;
};

}  // namespace

void EscribirHorariosRegulares(exchange::EscritorXML& w, std::string_view fechaInicio, std::string_view fechaFin,
                               TablasHorario& t, core::Informe* informe, const std::function<void()>& solucLeida) {
    using core::TipoAviso;
    std::int64_t profesores = 0, escritas = 0, sinColocar = 0, sinLecciones = 0;
    const int pAbrev = t.PROFT.PosicionCampo("ABREV");
    const int pEmpleado = t.PROFT.PosicionCampo("X_EMPLEADO");
    const int pTomaPos = t.PROFT.PosicionCampo("F_TOMAPOS");
    BusquedasTablas busquedas(t.busqueda);
    const std::string inicio(fechaInicio), fin(fechaFin);

    // The lookup tables are read beside SOLUC.
    std::optional<Hilo> tablasLeidas;
    tablasLeidas.emplace([&busquedas] { busquedas.LeerTablas(); });
    const LeccionesSoluc porProfesor(t.SOLUC, t.PROFT);
    solucLeida();
    tablasLeidas.reset();
    const Partes& partes = porProfesor.LasPartes();

    // The teacher records are children of the open element, the activity
    // records theirs.
    Actividades actividades(w, busquedas, partes, inicio, fin, w.Profundidad() + 1);
    std::int64_t profesor = 1;
    std::size_t filaProft = 0;
    for (t.PROFT.Primero(); !t.PROFT.FinDeTabla(); t.PROFT.Siguiente(), ++filaProft) {
        const std::string empleado = t.PROFT.LeerTexto(pEmpleado);
        const std::string tomaPos = t.PROFT.LeerTexto(pTomaPos);
        const std::string abrev = t.PROFT.LeerTexto(pAbrev);
        const ListaLecciones lecciones = porProfesor.De(filaProft);
        // The lessons not placed are counted and reported, not written.
        std::int64_t colocadas = 0;
        for (const FilaLeccion& l : lecciones) {
            if (l.tramo != kNada) {
                ++colocadas;
                actividades.Anticipar(l);
                continue;
            }
            ++sinColocar;
            AvisarLeccion(informe, TipoAviso::LeccionSinColocar, l.fila, "PROF, ASIG, CODGRUPO",
                          [&] { return Unir({abrev, partes.Asig(l.asignacion), partes.Grupo(l.asignacion)}); },
                          "no se escribe");
        }
        ++profesores;
        escritas += colocadas;
        if (colocadas == 0) {
            ++sinLecciones;
            if (informe)
                informe->Avisar(TipoAviso::ProfesorSinLecciones, "PROFT", static_cast<std::int64_t>(t.PROFT.NumeroFila()),
                                "ABREV", abrev, "se escribe sin sesiones");
        }

        w.Abrir("grupo_datos");
        w.Atributo("seq", "HORARIO_REGULAR_PROFESOR_" + std::to_string(profesor++));
        w.Atributo("registros", colocadas);
        w.ElementoConTexto("dato", "nombre_dato", "X_EMPLEADO", empleado);
        w.ElementoConTexto("dato", "nombre_dato", "F_TOMAPOS", tomaPos);
        std::int64_t actividad = 1;
        for (const FilaLeccion& l : lecciones)
            if (l.tramo != kNada) actividades.Escribir(l, actividad++, informe);
        w.Cerrar();
    }
    if (informe) {
        informe->Contar("profesores", "Profesores escritos", profesores);
        informe->Contar("lecciones", "Sesiones escritas", escritas);
        informe->Contar("sin_colocar", "Sesiones sin colocar (DIA 0)", sinColocar);
        informe->Contar("profesores_sin_lecciones", "Profesores sin sesiones", sinLecciones);
        AvisarSoluc(*informe, {t.SOLUC.FilasGuardadas(), t.SOLUC.FilasSegunTamano(), porProfesor.Vivas(),
                               static_cast<std::uint64_t>(escritas + sinColocar), static_cast<std::uint64_t>(escritas)});
    }
}

}  // namespace to_document
