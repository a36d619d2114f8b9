#include "to_document/registros.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// The line <dato nombre_dato="NAME">value</dato> of one name at one depth,
// put together from prepared markup when the value's bytes stand as they
// are in the output, as the writer would write it otherwise.
class LineaDato {
public:
    LineaDato(exchange::EscritorXML& w, std::size_t nivel, std::string_view nombre) : nivel_(nivel), nombre_(nombre) {
        w.PrepararMarcado(antes_, std::string(nivel, '\t') + "<dato nombre_dato=\"" + nombre_ + "\">");
        w.PrepararElemento(vacia_, nivel, "dato", "nombre_dato", nombre_, "");
        w.PrepararMarcado(despues_, "</dato>\n");
    }
    // Appends the line of `valor` (Windows-1252) to `destino`.
    void Preparar(exchange::EscritorXML& w, std::string& destino, std::string_view valor) const {
        if (valor.empty()) {
            destino.append(vacia_);
        } else if (w.TextoTalCual(valor)) {
            destino.append(antes_);
            destino.append(valor);
            destino.append(despues_);
        } else {
            w.PrepararElemento(destino, nivel_, "dato", "nombre_dato", nombre_, valor);
        }
    }
    // The bytes of the line but its value's.
    std::size_t Marcado() const { return antes_.size() + despues_.size(); }
    // Writes the line of `valor` as a child of the writer's open element.
    void Escribir(exchange::EscritorXML& w, std::string_view valor) {
        if (valor.empty()) {
            w.Preparados(vacia_);
        } else if (w.TextoTalCual(valor)) {
            w.Preparados({antes_, valor, despues_});
        } else {
            linea_.clear();
            w.PrepararElemento(linea_, nivel_, "dato", "nombre_dato", nombre_, valor);
            w.Preparados(linea_);
        }
    }

private:
    std::size_t nivel_;
    std::string nombre_, antes_, vacia_, despues_, linea_;
};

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
        : w_(w), b_(b), partes_(partes), inicio_(inicio), fin_(fin), nivel_(nivel),
          tramos_(partes.Tramos()), asignaciones_(partes.Asignaciones()), aulas_(partes.Aulas()),
          tareas_(partes.Tareas()) {
        for (const char* nombre : kNombresActividad) lineas_.emplace_back(w, nivel + 1, nombre);
        ReservarLineas();
    }

    // Starts fetching what a lesson about to be written will look up for
    // the first time.
    void Anticipar(const FilaLeccion& l) {
        if (l.tramo == kNada || asignaciones_[l.asignacion].lista) return;
        b_.AnticiparAsignacion(partes_.Asig(l.asignacion), partes_.Grupo(l.asignacion));
    }

    // The activity record `numero` of a placed lesson, and its warnings.
    // Written as children of the open element, whose depth must not change
    // from one call to the next.
    void Escribir(const FilaLeccion& l, std::int64_t numero, core::Informe* informe) {
        Tramo& t = tramos_[l.tramo];
        Asignacion& a = asignaciones_[l.asignacion];
        Trozo& au = aulas_[l.aula];
        Tarea& ta = tareas_[l.tarea];
        if (!t.lista || !a.lista || !au.lista || !ta.lista) Preparar(l);
        // <grupo_datos seq="ACTIVIDAD_n">, its eleven values in order, </grupo_datos>
        w_.PreparadosConNumero(Ver(apertura_), static_cast<std::uint64_t>(numero),
                               std::array{Ver(t.antes), Ver(au), Ver(a.lineas), Ver(t.despues), Ver(ta.linea)});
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
    struct Trozo {   // prepared bytes in arena_
        std::size_t desde = 0, largo = 0;
        bool lista = false;
    };
    struct Tramo {
        Trozo antes;     // the end of the opening tag, N_DIASEMANA, X_TRAMO
        Trozo despues;   // F_INICIO, F_FIN, N_HORINI, N_HORFIN
        bool lista = false, falta = false;
    };
    struct Asignacion {   // kept by the hundred thousand: small
        Trozo lineas;
        bool lista = false, faltaAsignacion = false, faltaGrupo = false, faltaOferta = false;
    };
    struct Tarea {
        Trozo linea;      // X_ACTIVIDAD and the closing tag
        bool lista = false, falta = false;
    };

    // Room for the lines of every part, as long as their values are short:
    // the prepared lines are not copied as they grow.
    void ReservarLineas() {
        constexpr std::size_t kValor = 24;
        const auto linea = [&](std::size_t i) { return lineas_[i].Marcado() + kValor; };
        std::size_t n = 2 * nivel_ + 64 + linea(6) + linea(7);
        n += tramos_.size() * (4 + linea(0) + linea(1) + linea(6) + linea(7) + linea(8) + linea(9));
        n += aulas_.size() * linea(2);
        n += asignaciones_.size() * (linea(3) + linea(4) + linea(5));
        n += tareas_.size() * (linea(10) + nivel_ + 16);
        arena_.reserve(arena_.size() + n);
    }

    std::string_view Ver(const Trozo& t) const { return std::string_view(arena_.data() + t.desde, t.largo); }

    // The lines of the parts of lesson `l` not yet prepared, from the values
    // ResolverLeccion gives the lesson.
    void Preparar(const FilaLeccion& l) {
        if (!preparadas_) {
            apertura_.desde = arena_.size();
            w_.PrepararMarcado(arena_, std::string(nivel_, '\t') + "<grupo_datos seq=\"ACTIVIDAD_");
            apertura_.largo = arena_.size() - apertura_.desde;
            fechas_.desde = arena_.size();
            Linea(6, inicio_);
            Linea(7, fin_);
            fechas_.largo = arena_.size() - fechas_.desde;
            preparadas_ = true;
        }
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
            Empezar(ta.linea);
            Linea(10, v[10]);
            w_.PrepararMarcado(arena_, std::string(nivel_, '\t') + "</grupo_datos>\n");
            Terminar(ta.linea);
            ta.falta = f.tarea;
            ta.lista = true;
        }
        if (Tramo& t = tramos_[l.tramo]; !t.lista) {
            Empezar(t.antes);
            w_.PrepararMarcado(arena_, "\">\n");
            Linea(0, v[0]);
            Linea(1, v[1]);
            Terminar(t.antes);
            Empezar(t.despues);
            arena_.append(std::string(Ver(fechas_)));
            Linea(8, v[8]);
            Linea(9, v[9]);
            Terminar(t.despues);
            t.falta = f.tramo;
            t.lista = true;
        }
        if (Trozo& au = aulas_[l.aula]; !au.lista) {
            Empezar(au);
            Linea(2, v[2]);
            Terminar(au);
        }
        if (Asignacion& a = asignaciones_[l.asignacion]; !a.lista) {
            Empezar(a.lineas);
            Linea(3, v[3]);
            Linea(4, v[4]);
            Linea(5, v[5]);
            Terminar(a.lineas);
            a.faltaAsignacion = f.asignacion;
            a.faltaGrupo = f.grupo;
            a.faltaOferta = f.oferta;
            a.lista = true;
        }
    }
    void Empezar(Trozo& t) const { t.desde = arena_.size(); }
    void Terminar(Trozo& t) const {
        t.largo = arena_.size() - t.desde;
        t.lista = true;
    }
    // The line of the activity value `i`, appended to the arena.
    void Linea(std::size_t i, std::string_view valor) { lineas_[i].Preparar(w_, arena_, valor); }

    exchange::EscritorXML& w_;
    Busquedas& b_;
    const Partes& partes_;
    const std::string& inicio_;
    const std::string& fin_;
    std::size_t nivel_;   // of the activity records
    // Each part's lines, by its number in partes_.
    std::vector<Tramo> tramos_;
    std::vector<Asignacion> asignaciones_;
    std::vector<Trozo> aulas_;
    std::vector<Tarea> tareas_;
    std::string arena_;
    Trozo apertura_, fechas_;   // "<grupo_datos seq=\"ACTIVIDAD_"; F_INICIO and F_FIN
    std::vector<LineaDato> lineas_;   // of each value, by its place in kNombresActividad
    bool preparadas_ = false;
};

}  // namespace

void EscribirHorariosRegulares(exchange::EscritorXML& w, std::string_view fechaInicio, std::string_view fechaFin,
                               TablasHorario& t, core::Informe* informe, const std::function<void()>& solucLeida) {
    using core::TipoAviso;
    std::int64_t profesores = 0, escritas = 0, sinColocar = 0, sinLecciones = 0;
    const int pAbrev = Campo(t.PROFT, "ABREV");
    const int pEmpleado = Campo(t.PROFT, "X_EMPLEADO");
    const int pTomaPos = Campo(t.PROFT, "F_TOMAPOS");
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
    // records theirs; both are put together from prepared markup.
    const std::size_t nivel = w.Profundidad();
    std::string abreProfesor, registrosProfesor, finAperturaProfesor, cierraProfesor;
    w.PrepararMarcado(abreProfesor, std::string(nivel, '\t') + "<grupo_datos seq=\"HORARIO_REGULAR_PROFESOR_");
    w.PrepararMarcado(registrosProfesor, "\" registros=\"");
    w.PrepararMarcado(finAperturaProfesor, "\">\n");
    w.PrepararMarcado(cierraProfesor, std::string(nivel, '\t') + "</grupo_datos>\n");
    LineaDato lineaEmpleado(w, nivel + 1, "X_EMPLEADO"), lineaTomaPos(w, nivel + 1, "F_TOMAPOS");
    Actividades actividades(w, busquedas, partes, inicio, fin, nivel + 1);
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

        // <grupo_datos seq="HORARIO_REGULAR_PROFESOR_n" registros="m">
        w.PreparadosConNumero(abreProfesor, static_cast<std::uint64_t>(profesor++),
                              std::array{std::string_view(registrosProfesor)});
        w.NumeroPreparado(static_cast<std::uint64_t>(colocadas));
        w.Preparados(finAperturaProfesor);
        lineaEmpleado.Escribir(w, empleado);
        lineaTomaPos.Escribir(w, tomaPos);
        std::int64_t actividad = 1;
        for (const FilaLeccion& l : lecciones)
            if (l.tramo != kNada) actividades.Escribir(l, actividad++, informe);
        w.Preparados(cierraProfesor);
    }
    if (informe) {
        informe->Contar("profesores", "Profesores escritos", profesores);
        informe->Contar("lecciones", "Sesiones escritas", escritas);
        informe->Contar("sin_colocar", "Sesiones sin colocar (DIA 0)", sinColocar);
        informe->Contar("profesores_sin_lecciones", "Profesores sin sesiones", sinLecciones);
    }
}

}  // namespace to_document
