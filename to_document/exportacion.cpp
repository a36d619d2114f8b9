#include "to_document/exportacion.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/claves.h"
#include "core/errores.h"
#include "core/mensajes.h"
#include "core/sistema.h"
#include "exchange/ansi.h"
#include "exchange/documento.h"
#include "exchange/texto.h"
#include "tables/archivos.h"
#include "tables/traslado.h"
#include "to_document/leccion.h"

namespace to_document {

namespace {

namespace fs = std::filesystem;
using tablas::Tabla;

// The position of a field the run reads; a table without it is damaged.
int Campo(const Tabla& tabla, std::string_view nombre) {
    const int i = tabla.IndiceCampo(nombre);
    if (i < 0)
        throw tablas::ErrorTabla("La tabla '" + core::TextoRuta(tabla.Archivo()) + "' no tiene el campo " +
                                 std::string(nombre) + ".");
    return i;
}

// The first `n` characters of UTF-8 text.
std::string PrimerosCaracteres(const std::string& utf8, int n) {
    std::size_t i = 0;
    for (int k = 0; k < n && i < utf8.size(); ++k) {
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    }
    return utf8.substr(0, i);
}

// The nine tables, in the order the run opens them.
constexpr const char* kTablas[] = {"SOLUC", "GRUPOST", "CURSOST", "PROFT", "AULAT",
                                   "ASIGNOMT", "ASIGNOMT2", "DIASHORAST", "ASIGT"};
enum { kSOLUC, kGRUPOST, kCURSOST, kPROFT, kAULAT, kASIGNOMT, kASIGNOMT2, kDIASHORAST, kASIGT };

void Ejecutar(const fs::path& documento, const OpcionesExportacion& op, core::Informe& informe) {
    const fs::path carpeta =
        op.carpetaTrabajo.empty() ? tablas::CarpetaTrabajoPredeterminada() : op.carpetaTrabajo;
    tablas::ComprobarCarpetaTrabajo(carpeta);
    // Held to the end: no document-to-tables run moves the tables meanwhile.
    const tablas::SesionCarpeta sesion(carpeta, tablas::SesionCarpeta::Uso::Lectura, op.esperaCerrojo);

    const tablas::ArchivosCarpeta archivos(carpeta);  // one listing for every table
    std::vector<Tabla> t;
    t.reserve(std::size(kTablas));
    for (const char* nombre : kTablas) {
        const std::string archivo = std::string(nombre) + ".DBF";
        const auto ruta = archivos.Buscar(archivo);
        if (!ruta)
            throw tablas::ErrorTabla("No se encuentra la tabla " + archivo + " en la carpeta de trabajo '" +
                                     core::TextoRuta(carpeta) + "'.");
        t.push_back(Tabla::Abrir(*ruta, tablas::Acceso::Exclusivo, op.reloj));
    }

    // The chosen document gives its prolog and the academic year.
    // It is read in one pass; none of its blocks is kept.
    exchange::Documento doc;
    const exchange::ResultadoCarga carga = doc.Cargar(documento, {});
    if (!carga && carga.noEsIntercambio) throw core::Detencion(carga.mensaje);
    if (!carga) throw core::ErrorEjecucion(carga.mensaje);
    const std::optional<std::string>& primero = doc.PrimerHijoDeDatos();
    if (!primero)
        throw core::Detencion("El documento '" + core::TextoRuta(documento) +
                        "' no contiene datos en /SERVICIO/BLOQUE_DATOS: no se puede leer el a\xF1o "
                        "acad\xE9mico. Elija un documento XML de VELDRA.");
    const std::string anno = PrimerosCaracteres(*primero, 4);

    const auto periodos = archivos.Buscar("PERIODOS.DBF");
    if (!periodos) throw core::Detencion(core::mensajes::kFaltaPeriodos);
    std::string fechaInicio, fechaFin;
    {
        Tabla p = Tabla::Abrir(*periodos, tablas::Acceso::Compartido, op.reloj);
        p.Primero();
        if (!p.FinDeTabla()) {
            fechaInicio = p.LeerTexto("FECINI");
            fechaFin = p.LeerTexto("FECFIN");
        }
        p.Cerrar();
    }

    // The output, beside the chosen document.
    fs::path salida = documento.parent_path() / "ResultadoMiran";
    salida += documento.filename();
    exchange::EscritorXML w(salida, exchange::FormatoSegunDeclaracion(doc.PrologoLeido(), doc.CodificacionLeida()));
    w.NodosPrevios(doc.PrologoLeido());

    const core::RelojSistema relojSistema;
    const core::FormatoFechaEspanol formatoEspanol;
    const core::Reloj& reloj = op.reloj ? *op.reloj : relojSistema;
    const core::FormatoFecha& formato = op.formato ? *op.formato : formatoEspanol;
    const core::FechaHora ahora = reloj.Ahora();

    w.Abrir("SERVICIO");
    w.Atributo("modulo", "HORARIOS");
    w.Atributo("tipo", "I");
    w.Atributo("autor", "HORARIOS");
    w.Atributo("fecha", formato.FechaCorta(ahora) + " " + formato.HoraLarga(ahora));
    w.Abrir("BLOQUE_DATOS");
    w.Abrir("grupo_datos");
    w.Atributo("seq", "ANNO_ACADEMICO");
    w.Abrir("dato");
    w.Atributo("nombre_dato", "C_ANNO");
    w.TextoUtf8(anno);
    w.Cerrar();
    w.Cerrar();
    w.Abrir("grupo_datos");
    w.Atributo("seq", "HORARIOS_REGULARES");
    w.Atributo("registros", static_cast<std::int64_t>(t[kPROFT].ContarFilas()));
    TablasHorario th{t[kPROFT], t[kSOLUC], t[kASIGT], t[kASIGNOMT], t[kASIGNOMT2], t[kDIASHORAST], t[kGRUPOST]};
    EscribirHorariosRegulares(w, fechaInicio, fechaFin, th, &informe);
    w.Cerrar();
    w.Cerrar();
    w.Cerrar();

    for (Tabla& tabla : t) tabla.Cerrar();
    w.Terminar();
}

}  // namespace

std::string MinutosDelDia(std::string_view hora) {
    std::string texto(hora);
    if (texto.size() < 5) texto.insert(texto.begin(), '0');
    const int horas = core::ConvertirEntero(exchange::Izquierda(texto, 2));
    const int minutos = core::ConvertirEntero(exchange::Derecha(texto, 2));
    return std::to_string(static_cast<long long>(horas) * 60 + minutos);
}

namespace {

// The lookups of the lessons in the open working tables. Each key is located
// once through the table's index and remembered for the rest of the run (the
// tables do not change while it works).
class BusquedasTablas final : public Busquedas {
public:
    explicit BusquedasTablas(TablasHorario& t)
        : t_(t),
          aClave_(Campo(t.ASIGT, "CLAVE")),
          aCurso_(Campo(t.ASIGT, "CLAVECURSO")),
          nTarea_(Campo(t.ASIGNOMT, "CODTAREA")),
          oMateria_(Campo(t.ASIGNOMT2, "MATERIA")),
          dDia_(Campo(t.DIASHORAST, "DIA")),
          dCodigo_(Campo(t.DIASHORAST, "CODDIHO")),
          dDesde_(Campo(t.DIASHORAST, "HORADESDE")),
          dHasta_(Campo(t.DIASHORAST, "HORAHASTA")),
          gClave_(Campo(t.GRUPOST, "CLAVE")),
          gCurso_(Campo(t.GRUPOST, "CLAVECURSO")) {}

    const Asignacion* AsignacionDe(const std::string& asig, const std::string& grupo) override {
        return Recordado(asignaciones_, core::ClaveDoble(clave_, asig, grupo), [&]() -> std::optional<Asignacion> {
            if (!t_.ASIGT.Localizar("CASIG;CGRUP", {asig, grupo})) return std::nullopt;
            return Asignacion{t_.ASIGT.LeerTexto(aClave_), t_.ASIGT.LeerTexto(aCurso_)};
        });
    }
    const std::string* TareaDe(const std::string& asig) override {
        return Recordado(tareas_, asig, [&]() -> std::optional<std::string> {
            if (!t_.ASIGNOMT.Localizar("COD", {asig})) return std::nullopt;
            return t_.ASIGNOMT.LeerTexto(nTarea_);
        });
    }
    const Tramo* TramoDe(const std::string& diho, const std::string& marco) override {
        return Recordado(tramos_, core::ClaveDoble(clave_, diho, marco), [&]() -> std::optional<Tramo> {
            if (!t_.DIASHORAST.Localizar("DIHO;MARCO", {diho, marco})) return std::nullopt;
            return Tramo{t_.DIASHORAST.LeerTexto(dDia_), t_.DIASHORAST.LeerTexto(dCodigo_), Minutos(dDesde_),
                         Minutos(dHasta_)};
        });
    }
    const Grupo* GrupoDe(const std::string& grupo) override {
        return Recordado(grupos_, grupo, [&]() -> std::optional<Grupo> {
            if (!t_.GRUPOST.Localizar("ABREV", {grupo})) return std::nullopt;
            return Grupo{t_.GRUPOST.LeerTexto(gClave_), t_.GRUPOST.LeerTexto(gCurso_)};
        });
    }
    const std::string* MateriaOfertada(const std::string& asig, const std::string& curso) override {
        return Recordado(ofertas_, core::ClaveDoble(clave_, asig, curso), [&]() -> std::optional<std::string> {
            if (!t_.ASIGNOMT2.Localizar("COD;OFERTAMATRI", {asig, curso})) return std::nullopt;
            return t_.ASIGNOMT2.LeerTexto(oMateria_);
        });
    }

private:
    // A time of the current DIASHORAST row; a bad one names its place.
    std::string Minutos(int campo) const {
        const std::string texto = t_.DIASHORAST.LeerTexto(campo);
        try {
            return MinutosDelDia(texto);
        } catch (const core::ErrorConversion&) {
            throw core::ErrorConversion(texto, t_.DIASHORAST.Ubicacion(campo));
        }
    }

    template <class T, class Buscar>
    static const T* Recordado(std::unordered_map<std::string, std::optional<T>>& vistos, const std::string& clave,
                              Buscar&& buscar) {
        auto it = vistos.find(clave);
        if (it == vistos.end()) it = vistos.emplace(clave, buscar()).first;
        return it->second ? &*it->second : nullptr;
    }

    TablasHorario& t_;
    const int aClave_, aCurso_, nTarea_, oMateria_, dDia_, dCodigo_, dDesde_, dHasta_, gClave_, gCurso_;
    std::unordered_map<std::string, std::optional<Asignacion>> asignaciones_;
    std::unordered_map<std::string, std::optional<std::string>> tareas_, ofertas_;
    std::unordered_map<std::string, std::optional<Tramo>> tramos_;
    std::unordered_map<std::string, std::optional<Grupo>> grupos_;
    std::string clave_;   // scratch
};

// Where a lesson's values are in SOLUC.
struct CamposSoluc {
    int dia, hora, marco, asig, grupo, tarea, aula;
    bool diaNumerico;   // a numeric DIA reads as its number; a character one as it is stored
};

CamposSoluc LeerCamposSoluc(const Tabla& soluc) {
    Campo(soluc, "PROF");
    CamposSoluc c{Campo(soluc, "DIA"),  Campo(soluc, "HORA"),     Campo(soluc, "MARCO"), Campo(soluc, "ASIG"),
                  Campo(soluc, "CODGRUPO"), Campo(soluc, "TAREA"), Campo(soluc, "AULA"), false};
    c.diaNumerico = soluc.Campos()[static_cast<std::size_t>(c.dia)].tipo != 'C';
    return c;
}

// A warning of the run's report about one lesson; past the listing limit only counted.
void AvisarLeccion(core::Informe* informe, core::TipoAviso tipo, const Leccion& l, const char* campo,
                   std::string valor, const char* accion) {
    if (!informe) return;
    if (informe->Completo(tipo)) return informe->Sumar(tipo);
    informe->Avisar(tipo, "SOLUC", l.fila, campo, std::move(valor), accion);
}

// The teacher's placed lessons (DIA not 0), in SOLUC's order. Leaves SOLUC
// filtered on the teacher. The lessons not placed go to the report.
void LeerLecciones(Tabla& soluc, const CamposSoluc& c, const std::string& abrev, std::vector<Leccion>& lecciones,
                   core::Informe* informe, std::int64_t& sinColocar) {
    lecciones.clear();
    soluc.Filtrar("PROF", abrev);
    for (; !soluc.FinDeTabla(); soluc.Siguiente()) {
        const int dia = soluc.LeerEntero(c.dia);
        if (dia == 0) {
            ++sinColocar;
            if (informe && !informe->Completo(core::TipoAviso::LeccionSinColocar)) {
                Leccion l;
                l.fila = static_cast<std::int64_t>(soluc.NumeroFila());
                AvisarLeccion(informe, core::TipoAviso::LeccionSinColocar, l, "PROF, ASIG, CODGRUPO",
                              abrev + ", " + soluc.LeerTexto(c.asig) + ", " + soluc.LeerTexto(c.grupo),
                              "no se escribe");
            } else if (informe) {
                informe->Sumar(core::TipoAviso::LeccionSinColocar);
            }
            continue;
        }
        Leccion& l = lecciones.emplace_back();
        l.fila = static_cast<std::int64_t>(soluc.NumeroFila());
        l.diho = c.diaNumerico ? std::to_string(dia) : soluc.LeerTexto(c.dia);
        l.diho += std::to_string(soluc.LeerEntero(c.hora));
        l.marco = soluc.LeerTexto(c.marco).substr(0, 1);
        l.asig = soluc.LeerTexto(c.asig);
        l.grupo = soluc.LeerTexto(c.grupo);
        l.tarea = soluc.LeerTexto(c.tarea);
        l.aula = soluc.LeerTexto(c.aula);
    }
}

// Every teacher's lessons, read in one sequential pass over SOLUC (a filter
// per teacher would jump about the file once for each of them). Only the rows
// of teachers PROFT names are kept, compactly, each teacher's in SOLUC's
// order; a teacher then reads them as a filter on PROF would give them. The
// key is PROF as the filter compares it: its text without trailing blanks.
class LeccionesSoluc {
public:
    LeccionesSoluc(Tabla& soluc, const CamposSoluc& c, Tabla& proft, int pAbrev) : soluc_(soluc), c_(c) {
        const int prof = Campo(soluc, "PROF");
        porPasada_ = soluc.Campos()[static_cast<std::size_t>(prof)].tipo == 'C';
        if (!porPasada_) return;
        for (proft.Primero(); !proft.FinDeTabla(); proft.Siguiente())
            profesores_.Emplazar(proft.LeerTexto(pAbrev), Lista{});
        for (soluc.Primero(); !soluc.FinDeTabla(); soluc.Siguiente()) {
            Lista* lista = profesores_.Buscar(soluc.LeerTexto(prof));
            if (!lista) continue;
            const std::size_t n = inicio_.size();
            if (n >= kNada) throw std::bad_alloc();
            inicio_.push_back(datos_.size());
            siguiente_.push_back(kNada);
            if (lista->primera == kNada)
                lista->primera = static_cast<std::uint32_t>(n);
            else
                siguiente_[lista->ultima] = static_cast<std::uint32_t>(n);
            lista->ultima = static_cast<std::uint32_t>(n);
            Guardar(soluc);
        }
    }

    // The teacher's placed lessons (DIA not 0), in SOLUC's order; the others
    // are counted and reported as not placed.
    void Leer(const std::string& abrev, std::vector<Leccion>& lecciones, core::Informe* informe,
              std::int64_t& sinColocar) {
        if (!porPasada_) {
            LeerLecciones(soluc_, c_, abrev, lecciones, informe, sinColocar);
            return;
        }
        lecciones.clear();
        const Lista* lista = profesores_.Buscar(abrev);
        for (std::uint32_t i = lista ? lista->primera : kNada; i != kNada; i = siguiente_[i]) {
            const char* p = datos_.data() + inicio_[i];
            std::uint64_t fila = 0;
            std::memcpy(&fila, p, sizeof fila);
            p += sizeof fila;
            const bool colocada = *p++ != 0;
            if (!colocada) {
                ++sinColocar;
                const std::string asig = Texto(p), grupo = Texto(p);
                if (informe && !informe->Completo(core::TipoAviso::LeccionSinColocar)) {
                    Leccion l;
                    l.fila = static_cast<std::int64_t>(fila);
                    AvisarLeccion(informe, core::TipoAviso::LeccionSinColocar, l, "PROF, ASIG, CODGRUPO",
                                  abrev + ", " + asig + ", " + grupo, "no se escribe");
                } else if (informe) {
                    informe->Sumar(core::TipoAviso::LeccionSinColocar);
                }
                continue;
            }
            Leccion& l = lecciones.emplace_back();
            l.fila = static_cast<std::int64_t>(fila);
            l.diho = Texto(p);
            l.marco = Texto(p);
            l.asig = Texto(p);
            l.grupo = Texto(p);
            l.tarea = Texto(p);
            l.aula = Texto(p);
        }
    }

private:
    static constexpr std::uint32_t kNada = 0xFFFFFFFFu;
    struct Lista {
        std::uint32_t primera = kNada, ultima = kNada;
    };

    // One row: its number, whether it is placed, and its values as the
    // filter's reading gives them (placed: DIA+HORA, MARCO's first
    // character, ASIG, CODGRUPO, TAREA, AULA; not placed: ASIG, CODGRUPO).
    void Guardar(Tabla& soluc) {
        const std::uint64_t fila = soluc.NumeroFila();
        datos_.append(reinterpret_cast<const char*>(&fila), sizeof fila);
        const int dia = soluc.LeerEntero(c_.dia);
        datos_.push_back(dia != 0 ? 1 : 0);
        if (dia == 0) {
            Agregar(soluc.LeerTexto(c_.asig));
            Agregar(soluc.LeerTexto(c_.grupo));
            return;
        }
        std::string diho = c_.diaNumerico ? std::to_string(dia) : soluc.LeerTexto(c_.dia);
        diho += std::to_string(soluc.LeerEntero(c_.hora));
        Agregar(diho);
        Agregar(soluc.LeerTexto(c_.marco).substr(0, 1));
        Agregar(soluc.LeerTexto(c_.asig));
        Agregar(soluc.LeerTexto(c_.grupo));
        Agregar(soluc.LeerTexto(c_.tarea));
        Agregar(soluc.LeerTexto(c_.aula));
    }
    void Agregar(const std::string& v) {
        for (std::size_t n = v.size();; n >>= 7) {
            datos_.push_back(static_cast<char>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0)));
            if (n < 0x80) break;
        }
        datos_.append(v);
    }
    static std::string Texto(const char*& p) {
        std::size_t n = 0;
        for (int desplazamiento = 0;; desplazamiento += 7) {
            const unsigned char b = static_cast<unsigned char>(*p++);
            n |= std::size_t(b & 0x7F) << desplazamiento;
            if (!(b & 0x80)) break;
        }
        std::string v(p, n);
        p += n;
        return v;
    }

    Tabla& soluc_;
    const CamposSoluc& c_;
    bool porPasada_ = false;
    exchange::MapaTextos<Lista> profesores_;
    std::vector<std::uint64_t> inicio_;     // where each kept row starts in datos_
    std::vector<std::uint32_t> siguiente_;  // the teacher's next kept row
    std::string datos_;
};

// One activity record: "ACTIVIDAD_" + its number, and its eleven values.
void EscribirActividad(exchange::EscritorXML& w, std::int64_t numero, const ValoresActividad& valores) {
    w.Abrir("grupo_datos");
    w.Atributo("seq", "ACTIVIDAD_" + std::to_string(numero));
    for (std::size_t i = 0; i < valores.size(); ++i)
        w.ElementoConTexto("dato", "nombre_dato", kNombresActividad[i], valores[i]);
    w.Cerrar();
}

}  // namespace

void EscribirHorariosRegulares(exchange::EscritorXML& w, std::string_view fechaInicio,
                               std::string_view fechaFin, TablasHorario& t, core::Informe* informe) {
    using core::TipoAviso;
    std::int64_t profesores = 0, escritas = 0, sinColocar = 0, sinLecciones = 0;
    const int pAbrev = Campo(t.PROFT, "ABREV");
    const int pEmpleado = Campo(t.PROFT, "X_EMPLEADO");
    const int pTomaPos = Campo(t.PROFT, "F_TOMAPOS");
    const CamposSoluc campos = LeerCamposSoluc(t.SOLUC);
    BusquedasTablas busquedas(t);
    const std::string inicio(fechaInicio), fin(fechaFin);

    LeccionesSoluc porProfesor(t.SOLUC, campos, t.PROFT, pAbrev);
    std::vector<Leccion> lecciones;
    std::int64_t profesor = 1;
    for (t.PROFT.Primero(); !t.PROFT.FinDeTabla(); t.PROFT.Siguiente()) {
        const std::string empleado = t.PROFT.LeerTexto(pEmpleado);
        const std::string tomaPos = t.PROFT.LeerTexto(pTomaPos);
        // Read in one pass: the count goes before the records.
        const std::string abrev = t.PROFT.LeerTexto(pAbrev);
        porProfesor.Leer(abrev, lecciones, informe, sinColocar);
        ++profesores;
        escritas += static_cast<std::int64_t>(lecciones.size());
        if (lecciones.empty()) {
            ++sinLecciones;
            if (informe)
                informe->Avisar(TipoAviso::ProfesorSinLecciones, "PROFT", static_cast<std::int64_t>(t.PROFT.NumeroFila()),
                                "ABREV", abrev, "se escribe sin sesiones");
        }

        w.Abrir("grupo_datos");
        w.Atributo("seq", "HORARIO_REGULAR_PROFESOR_" + std::to_string(profesor++));
        w.Atributo("registros", static_cast<std::int64_t>(lecciones.size()));
        w.ElementoConTexto("dato", "nombre_dato", "X_EMPLEADO", empleado);
        w.ElementoConTexto("dato", "nombre_dato", "F_TOMAPOS", tomaPos);
        std::int64_t actividad = 1;
        for (const Leccion& l : lecciones) {
            Faltas f;
            EscribirActividad(w, actividad++, ResolverLeccion(l, busquedas, inicio, fin, informe ? &f : nullptr));
            if (!informe) continue;
            if (f.asignacion)
                AvisarLeccion(informe, TipoAviso::SinAsignacion, l, "ASIG, CODGRUPO", l.asig + ", " + l.grupo,
                              "sin claves de ASIGT");
            if (f.oferta)
                AvisarLeccion(informe, TipoAviso::SinOferta, l, "ASIG", l.asig, "X_MATERIAOMG vac\xED" "o");
            if (f.grupo)
                AvisarLeccion(informe, TipoAviso::SinGrupo, l, "CODGRUPO", l.grupo, "X_UNIDAD vac\xED" "o");
            if (f.tramo)
                AvisarLeccion(informe, TipoAviso::SinTramo, l, "DIA+HORA, MARCO", l.diho + ", " + l.marco,
                              "X_TRAMO y N_DIASEMANA vac\xED" "os, horas 0");
            if (f.tarea)
                AvisarLeccion(informe, TipoAviso::SinActividad, l, "ASIG", l.asig, "X_ACTIVIDAD \"1\"");
        }
        w.Cerrar();
    }
    if (informe) {
        informe->Contar("profesores", "Profesores escritos", profesores);
        informe->Contar("lecciones", "Sesiones escritas", escritas);
        informe->Contar("sin_colocar", "Sesiones sin colocar (DIA 0)", sinColocar);
        informe->Contar("profesores_sin_lecciones", "Profesores sin sesiones", sinLecciones);
    }
}

core::Resultado ConvertirTablasADocumento(const fs::path& documento, const OpcionesExportacion& opciones) {
    using core::FinEjecucion;
    std::error_code ec;
    if (documento.empty() || !fs::is_regular_file(documento, ec))
        return {FinEjecucion::SinDocumento, core::mensajes::kNoExisteArchivo};
    try {
        core::Informe informe(core::Sentido::ADocumento);
        Ejecutar(documento, opciones, informe);
        return {FinEjecucion::Finalizado, core::mensajes::kProcesoFinalizado, std::move(informe)};
    } catch (const std::exception&) {
        return core::ResultadoDeError(std::current_exception());
    }
}

}  // namespace to_document
