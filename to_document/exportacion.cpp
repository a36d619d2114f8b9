#include "to_document/exportacion.h"

#include <charconv>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/claves.h"
#include "core/copia.h"
#include "core/errores.h"
#include "core/memoria.h"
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

constexpr std::uint32_t kNada = 0xFFFFFFFFu;

using core::VectorGrande;

// The position of a field the run reads; a table without it is damaged.
int Campo(const Tabla& tabla, std::string_view nombre) {
    const int i = tabla.IndiceCampo(nombre);
    if (i < 0)
        throw tablas::ErrorTabla("La tabla '" + core::TextoRuta(tabla.Archivo()) + "' no tiene el campo " +
                                 std::string(nombre) + ".");
    return i;
}

// A field's text as read, and a key as a table's index compares it:
// without trailing blanks.
std::string_view SinBlancosDer(std::string_view v) {
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
    return v;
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

// What a load of the chosen document ended with, as the run reports it.
void ComprobarCarga(const exchange::ResultadoCarga& carga, const exchange::Documento& doc, const fs::path& documento) {
    if (!carga && carga.noEsIntercambio) throw core::Detencion(carga.mensaje);
    if (!carga) throw core::ErrorEjecucion(carga.mensaje);
    if (!doc.PrimerHijoDeDatos())
        throw core::Detencion("El documento '" + core::TextoRuta(documento) +
                              "' no contiene datos en /SERVICIO/BLOQUE_DATOS: no se puede leer el a\xF1o "
                              "acad\xE9mico. Elija un documento XML de VELDRA.");
}

// What the output needs of the chosen document before its first byte.
struct Cabecera {
    exchange::Prologo prologo;   // as far as the root
    exchange::Codificacion codificacion = exchange::Codificacion::Utf8;
    std::string anno;            // the academic year (UTF-8)
};

Cabecera CabeceraDe(const exchange::Documento& doc) {
    Cabecera c;
    c.prologo = doc.PrologoLeido();
    c.codificacion = doc.CodificacionLeida();
    if (const auto& primero = doc.PrimerHijoDeDatos()) c.anno = PrimerosCaracteres(*primero, 4);
    return c;
}

// The chosen document, read in one pass on a thread of its own while the run
// reads the tables and writes its output. The load hands over the head of the
// output as soon as it has read the first child of /SERVICIO/BLOQUE_DATOS;
// whether the whole file is well-formed is known at its end, which the run
// awaits before it publishes anything. The rest of the file is read once the
// run says so (Seguir): while the run reads SOLUC it has the processors to
// itself, and the load fills the time it then spends waiting for the disk.
// When no thread can be started the document is read at once.
class CargaParalela {
public:
    explicit CargaParalela(const fs::path& documento) : documento_(documento) {
        doc_.AvisarPrimerHijo([this](const exchange::Documento& d) noexcept {
            try {
                Cabecera c = CabeceraDe(d);
                std::lock_guard<std::mutex> l(m_);
                cabecera_ = std::move(c);
            } catch (...) {
                return;   // no memory: the head is taken from the whole load
            }
            listo_.notify_all();
            std::unique_lock<std::mutex> l(m_);
            seguir_.wait(l, [&] { return sigue_; });
        });
        try {
            hilo_ = std::thread([this] { Cargar(); });
        } catch (const std::system_error&) {
            Seguir();
            Cargar();
        }
    }
    CargaParalela(const CargaParalela&) = delete;
    CargaParalela& operator=(const CargaParalela&) = delete;
    ~CargaParalela() {
        Seguir();
        if (hilo_.joinable()) hilo_.join();
    }

    // Lets the load read the rest of the file.
    void Seguir() noexcept {
        {
            std::lock_guard<std::mutex> l(m_);
            sigue_ = true;
        }
        seguir_.notify_all();
    }

    // The head, as soon as the load has it. A load that ended without it
    // throws what it ended with.
    const Cabecera& EsperarCabecera() {
        {
            std::unique_lock<std::mutex> l(m_);
            listo_.wait(l, [&] { return cabecera_ || terminada_; });
            if (cabecera_) return *cabecera_;
        }
        EsperarFin();
        cabecera_ = CabeceraDe(doc_);
        return *cabecera_;
    }

    // Waits for the end of the load and throws what a failed load ended with.
    // The whole prolog, nodes after the root included, when it succeeded.
    const exchange::Prologo& EsperarFin() {
        Seguir();
        if (hilo_.joinable()) hilo_.join();
        if (excepcion_) std::rethrow_exception(excepcion_);
        ComprobarCarga(resultado_, doc_, documento_);
        return doc_.PrologoLeido();
    }

private:
    void Cargar() noexcept {
        try {
            resultado_ = doc_.Cargar(documento_, {});
        } catch (...) {
            excepcion_ = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> l(m_);
            terminada_ = true;
        }
        listo_.notify_all();
    }

    const fs::path documento_;
    exchange::Documento doc_;
    exchange::ResultadoCarga resultado_;
    std::exception_ptr excepcion_;
    std::mutex m_;
    std::condition_variable listo_, seguir_;
    std::optional<Cabecera> cabecera_;
    bool terminada_ = false;
    bool sigue_ = false;   // the load may read past the head
    std::thread hilo_;   // last: started once everything it uses exists
};

// Whether the chosen document may hold comments or processing instructions
// after its root, which the output puts before its new root. A well-formed
// document whose last characters, but white space, are the root's end tag
// holds none: such a node would end in "-->" or "?>". Only files in an 8-bit
// encoding or UTF-8 are looked at.
bool PuedeTenerNodosTrasLaRaiz(const fs::path& documento, exchange::Codificacion codificacion) {
    using exchange::Codificacion;
    if (codificacion == Codificacion::Utf16 || codificacion == Codificacion::Utf16LE ||
        codificacion == Codificacion::Utf16BE)
        return true;
    std::ifstream f(documento, std::ios::binary | std::ios::ate);
    const std::streamoff largo = f ? static_cast<std::streamoff>(f.tellg()) : -1;
    if (largo <= 0) return true;
    std::string cola(static_cast<std::size_t>(std::min<std::streamoff>(largo, 256)), '\0');
    if (!f.seekg(largo - static_cast<std::streamoff>(cola.size())) ||
        !f.read(cola.data(), static_cast<std::streamsize>(cola.size())))
        return true;
    std::string_view v(cola);
    const auto sinBlancos = [&v] {
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n'))
            v.remove_suffix(1);
    };
    sinBlancos();
    if (!v.ends_with('>')) return true;
    v.remove_suffix(1);
    sinBlancos();
    return !v.ends_with("</SERVICIO");
}

void EscribirHorarios(exchange::EscritorXML& w, std::string_view fechaInicio, std::string_view fechaFin,
                      TablasHorario& t, core::Informe* informe, const std::function<void()>& solucLeida);

// Writes the whole output into the temporary file of `w`, the head of the
// output from `cabecera` and the prolog `prologo`; `solucLeida` is called
// once SOLUC has been read.
void EscribirSalida(exchange::EscritorXML& w, const Cabecera& cabecera, const exchange::Prologo& prologo,
                    const std::string& fechaInicio, const std::string& fechaFin, std::vector<Tabla>& t,
                    const OpcionesExportacion& op, core::Informe& informe, const std::function<void()>& solucLeida) {
    w.NodosPrevios(prologo);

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
    w.TextoUtf8(cabecera.anno);
    w.Cerrar();
    w.Cerrar();
    w.Abrir("grupo_datos");
    w.Atributo("seq", "HORARIOS_REGULARES");
    w.Atributo("registros", static_cast<std::int64_t>(t[kPROFT].ContarFilas()));
    TablasHorario th{t[kPROFT], t[kSOLUC], t[kASIGT], t[kASIGNOMT], t[kASIGNOMT2], t[kDIASHORAST], t[kGRUPOST]};
    EscribirHorarios(w, fechaInicio, fechaFin, th, &informe, solucLeida);
    w.Cerrar();
    w.Cerrar();
    w.Cerrar();
}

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

    // The chosen document gives its prolog and the academic year. It is read
    // in one pass, beside the rest of the run; none of its blocks is kept.
    CargaParalela carga(documento);
    try {
        const Cabecera& cabecera = carga.EsperarCabecera();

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
        const exchange::FormatoSalida formato = exchange::FormatoSegunDeclaracion(cabecera.prologo, cabecera.codificacion);
        // Nodes after the root come first in the output: a document that may
        // hold some is read to its end before anything is written.
        const exchange::Prologo& inicial = PuedeTenerNodosTrasLaRaiz(documento, cabecera.codificacion)
                                               ? carga.EsperarFin()
                                               : cabecera.prologo;
        std::optional<exchange::EscritorXML> w;
        w.emplace(salida, formato);
        EscribirSalida(*w, cabecera, inicial, fechaInicio, fechaFin, t, op, informe, [&carga] { carga.Seguir(); });

        // Nothing is published before the whole document has proved well-formed.
        const exchange::Prologo& prologo = carga.EsperarFin();
        if (prologo.nodos.size() != inicial.nodos.size()) {
            // A file changed while it was read: the nodes after its root belong
            // before the new root, so the output is written again.
            w.reset();
            informe = core::Informe(informe.ObtenerSentido());
            w.emplace(salida, formato);
            EscribirSalida(*w, cabecera, prologo, fechaInicio, fechaFin, t, op, informe, [] {});
        }

        for (Tabla& tabla : t) tabla.Cerrar();
        w->Terminar();
    } catch (...) {
        // A document that is not well-formed is what the run reports, as
        // when it was read before anything else.
        carga.EsperarFin();
        throw;
    }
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

// The keys of a table read once: the texts of one or two character fields
// without trailing blanks, each padded with blanks to its field's width
// and handled as 64-bit words, so that two keys are equal exactly when
// their texts are. Numbered in order of arrival. A key is put together in
// the table's scratch (Llave) and then looked up or inserted by its hash.
class ClavesFijas {
public:
    static constexpr std::size_t kNinguna = static_cast<std::size_t>(-1);

    // The fields' widths (`ancho2` 0 for a key of one field) and room for
    // `filas` keys.
    void Preparar(std::size_t ancho1, std::size_t ancho2, std::size_t filas) {
        ancho1_ = ancho1;
        ancho2_ = ancho2;
        palabras_ = (ancho1 + ancho2 + 7) / 8;
        llave_.assign(palabras_, 0);
        vacia_.assign(palabras_, 0);
        std::memset(vacia_.data(), ' ', ancho1 + ancho2);
        std::size_t huecos = 64;
        while (huecos < 2 * (filas + 1)) huecos *= 2;
        huecos_.assign(huecos, Hueco{});
        desplazamiento_ = 64 - std::countr_zero(huecos);
        claves_.reserve(filas * palabras_);
    }
    // Puts the key of `texto1` (and `texto2`), without trailing blanks,
    // together; false when a text is longer than its field, which no key
    // of the table can then equal.
    bool Llave(std::string_view texto1, std::string_view texto2 = {}) {
        texto1 = SinBlancosDer(texto1);
        texto2 = SinBlancosDer(texto2);
        if (texto1.size() > ancho1_ || texto2.size() > ancho2_) return false;
        std::uint64_t* k = llave_.data();
        for (std::size_t i = 0; i < palabras_; ++i) k[i] = vacia_[i];
        char* b = reinterpret_cast<char*>(k);
        core::CopiarCorto(b, texto1.data(), texto1.size());
        core::CopiarCorto(b + ancho1_, texto2.data(), texto2.size());
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < palabras_; ++i) h = (h + k[i]) * 0x9E3779B97F4A7C15ull;
        hash_ = h ^ (h >> 29);
        return true;
    }
    // The number of the key put together, or kNinguna.
    std::size_t Buscar() const {
        if (huecos_.empty()) return kNinguna;
        const Hueco& x = huecos_[Posicion()];
        return x.numero == kNada ? kNinguna : x.numero;
    }
    // The number of the key put together, given it when new.
    std::size_t Insertar(bool& nueva) {
        if ((std::size_t(cuantos_) + 1) * 2 > huecos_.size()) Crecer();
        Hueco& x = huecos_[Posicion()];
        nueva = x.numero == kNada;
        if (!nueva) return x.numero;
        if (cuantos_ == kNada - 1) throw std::bad_alloc();
        x = {static_cast<std::uint32_t>(hash_), cuantos_};
        claves_.insert(claves_.end(), llave_.begin(), llave_.end());
        return cuantos_++;
    }
    // Starts fetching the slot of the key put together.
    void Anticipar() const {
        if (!huecos_.empty()) __builtin_prefetch(&huecos_[hash_ >> desplazamiento_]);
    }
    // Whether the table has outgrown the processor's nearer caches (only
    // then is fetching ahead worth its cost).
    bool Grande() const { return huecos_.size() > (std::size_t(1) << 17); }
    std::size_t Tamano() const { return cuantos_; }

private:
    struct Hueco {
        std::uint32_t hash = 0;       // the low half of the key's (its high bits place it)
        std::uint32_t numero = kNada; // kNada: free
    };
    std::size_t Posicion() const {
        const std::size_t mascara = huecos_.size() - 1;
        const auto bajo = static_cast<std::uint32_t>(hash_);
        for (std::size_t i = hash_ >> desplazamiento_;; i = (i + 1) & mascara) {
            const Hueco& x = huecos_[i];
            if (x.numero == kNada) return i;
            if (x.hash == bajo && Igual(claves_.data() + std::size_t(x.numero) * palabras_)) return i;
        }
    }
    bool Igual(const std::uint64_t* clave) const {
        for (std::size_t i = 0; i < palabras_; ++i)
            if (clave[i] != llave_[i]) return false;
        return true;
    }
    void Crecer() {
        VectorGrande<Hueco> viejos(huecos_.size() * 2);
        viejos.swap(huecos_);
        const std::size_t mascara = huecos_.size() - 1;
        desplazamiento_ = 64 - std::countr_zero(huecos_.size());
        for (const Hueco& x : viejos) {
            if (x.numero == kNada) continue;
            // The position comes from the whole hash, which is not kept: the
            // key's words give it again.
            std::uint64_t h = 0;
            const std::uint64_t* k = claves_.data() + std::size_t(x.numero) * palabras_;
            for (std::size_t i = 0; i < palabras_; ++i) h = (h + k[i]) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
            std::size_t i = h >> desplazamiento_;
            while (huecos_[i].numero != kNada) i = (i + 1) & mascara;
            huecos_[i] = x;
        }
    }

    std::size_t ancho1_ = 0, ancho2_ = 0, palabras_ = 0;
    std::vector<std::uint64_t> llave_;     // the key put together
    std::vector<std::uint64_t> vacia_;     // a key of empty texts: blanks, then zeros
    std::uint64_t hash_ = 0;               // its hash
    std::uint32_t cuantos_ = 0;
    VectorGrande<Hueco> huecos_;           // a power of two long, at most half full
    int desplazamiento_ = 64;              // a hash's position in huecos_: its high bits
    VectorGrande<std::uint64_t> claves_;   // key n at n * palabras_
};

// The lookups of the lessons in the open working tables. A table whose key
// fields are all character fields is read once, in stored order, the first
// time it is needed: each key (the key fields' texts) keeps its first row's
// values. Otherwise each key is located once through the table's index and
// remembered for the rest of the run (the tables do not change while it
// works). The slots are always located: their times are converted only when
// a lesson needs them.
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
        if (Leer(asignacionesLeidas_, t_.ASIGT, "CASIG", "CGRUP", {aClave_, aCurso_}))
            return Buscar(asignacionesLeidas_, t_.ASIGT, asig, grupo,
                          [](auto texto) { return Asignacion{texto(0), texto(1)}; });
        return Recordado(asignaciones_, core::ClaveDoble(clave_, asig, grupo), [&]() -> std::optional<Asignacion> {
            if (!t_.ASIGT.Localizar("CASIG;CGRUP", {asig, grupo})) return std::nullopt;
            return Asignacion{t_.ASIGT.LeerTexto(aClave_), t_.ASIGT.LeerTexto(aCurso_)};
        });
    }
    const std::string* TareaDe(const std::string& asig) override {
        if (Leer(tareasLeidas_, t_.ASIGNOMT, "COD", nullptr, {nTarea_}))
            return Buscar(tareasLeidas_, t_.ASIGNOMT, asig, {}, [](auto texto) { return texto(0); });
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
        if (Leer(gruposLeidos_, t_.GRUPOST, "ABREV", nullptr, {gClave_, gCurso_}))
            return Buscar(gruposLeidos_, t_.GRUPOST, grupo, {},
                          [](auto texto) { return Grupo{texto(0), texto(1)}; });
        return Recordado(grupos_, grupo, [&]() -> std::optional<Grupo> {
            if (!t_.GRUPOST.Localizar("ABREV", {grupo})) return std::nullopt;
            return Grupo{t_.GRUPOST.LeerTexto(gClave_), t_.GRUPOST.LeerTexto(gCurso_)};
        });
    }
    const std::string* MateriaOfertada(const std::string& asig, const std::string& curso) override {
        if (Leer(ofertasLeidas_, t_.ASIGNOMT2, "COD", "OFERTAMATRI", {oMateria_}))
            return Buscar(ofertasLeidas_, t_.ASIGNOMT2, asig, curso, [](auto texto) { return texto(0); });
        return Recordado(ofertas_, core::ClaveDoble(clave_, asig, curso), [&]() -> std::optional<std::string> {
            if (!t_.ASIGNOMT2.Localizar("COD;OFERTAMATRI", {asig, curso})) return std::nullopt;
            return t_.ASIGNOMT2.LeerTexto(oMateria_);
        });
    }

    // Reads the tables the lookups read whole (assignments, tasks, groups,
    // offers) at once: for a thread of its own while the lessons are read.
    // Never throws: a table that cannot be read throws its error when a
    // lookup first needs it, as when it is read then.
    void LeerTablas() noexcept {
        LeerSinLanzar(asignacionesLeidas_, t_.ASIGT, "CASIG", "CGRUP", {aClave_, aCurso_});
        LeerSinLanzar(gruposLeidos_, t_.GRUPOST, "ABREV", nullptr, {gClave_, gCurso_});
        LeerSinLanzar(tareasLeidas_, t_.ASIGNOMT, "COD", nullptr, {nTarea_});
        LeerSinLanzar(ofertasLeidas_, t_.ASIGNOMT2, "COD", "OFERTAMATRI", {oMateria_});
    }

    void AnticiparAsignacion(std::string_view asig, std::string_view grupo) override {
        if (ClavesFijas& c = asignacionesLeidas_.claves; asignacionesLeidas_.leida && c.Grande() && c.Llave(asig, grupo))
            c.Anticipar();
        if (ClavesFijas& c = gruposLeidos_.claves; gruposLeidos_.leida && c.Grande() && c.Llave(grupo)) c.Anticipar();
    }

private:
    // A table read once: each key's first row's values. The values' bytes
    // are kept as stored; a key's values are read as text the first time it
    // is asked for.
    template <class T>
    struct Leida {
        bool intentada = false, leida = false;
        std::exception_ptr error;                  // of a reading that failed
        ClavesFijas claves;
        std::vector<int> campos;                   // the value fields
        std::vector<std::size_t> desde, ancho;     // each one's place in the row
        std::size_t bytes = 0;                     // theirs together
        std::string crudos;                        // key n's values' bytes at n * bytes
        std::vector<std::uint32_t> indice;         // key n's values in `valores`; kNada until asked for
        std::deque<T> valores;
    };

    // Reads the table into `l` the first time, when its key fields (one, or
    // two) exist and are character fields; false when they are not.
    template <class T>
    bool Leer(Leida<T>& l, Tabla& tabla, const char* campo1, const char* campo2, std::initializer_list<int> valores) {
        if (l.intentada) {
            if (l.error) std::rethrow_exception(l.error);
            return l.leida;
        }
        l.intentada = true;
        const int c1 = tabla.IndiceCampo(campo1), c2 = campo2 ? tabla.IndiceCampo(campo2) : -1;
        const auto caracter = [&](int c) { return c >= 0 && tabla.Campos()[static_cast<std::size_t>(c)].tipo == 'C'; };
        if (!caracter(c1) || (campo2 && !caracter(c2))) return false;
        // Each field's place in the row's bytes.
        std::vector<std::size_t> desde, ancho;
        std::size_t d = 1;
        for (const tablas::Campo& campo : tabla.Campos()) {
            desde.push_back(d);
            ancho.push_back(static_cast<std::size_t>(campo.ancho));
            d += static_cast<std::size_t>(campo.ancho);
        }
        const auto lugar = [](const std::vector<std::size_t>& v, int c) { return v[static_cast<std::size_t>(c)]; };
        const std::size_t desde1 = lugar(desde, c1), ancho1 = lugar(ancho, c1);
        const std::size_t desde2 = campo2 ? lugar(desde, c2) : 0, ancho2 = campo2 ? lugar(ancho, c2) : 0;
        for (int c : valores) {
            l.campos.push_back(c);
            l.desde.push_back(lugar(desde, c));
            l.ancho.push_back(lugar(ancho, c));
            l.bytes += lugar(ancho, c);
        }
        l.claves.Preparar(ancho1, ancho2, tabla.FilasGuardadas());
        const auto llave = [&](const char* r) {
            l.claves.Llave(std::string_view(r + desde1, ancho1), std::string_view(r + desde2, ancho2));
        };
        // A large table is slow to reach at random: each row's slot is
        // fetched a few rows ahead.
        constexpr std::size_t kAdelanto = 8;
        const bool grande = l.claves.Grande();
        for (Tabla::Filas b = tabla.LeerFilas(1); b.cuantas; b = tabla.LeerFilas(b.primera + b.cuantas)) {
            for (std::size_t i = 0; i < b.cuantas; ++i) {
                if (grande && i + kAdelanto < b.cuantas) {
                    llave(b.bytes + (i + kAdelanto) * b.largo);
                    l.claves.Anticipar();
                }
                const char* r = b.bytes + i * b.largo;
                if (r[0] == '*') continue;
                bool nueva = false;
                llave(r);
                l.claves.Insertar(nueva);
                if (!nueva) continue;
                for (std::size_t v = 0; v < l.campos.size(); ++v) l.crudos.append(r + l.desde[v], l.ancho[v]);
                l.indice.push_back(kNada);
            }
        }
        l.leida = true;
        return true;
    }
    template <class T>
    void LeerSinLanzar(Leida<T>& l, Tabla& tabla, const char* campo1, const char* campo2,
                       std::initializer_list<int> valores) noexcept {
        try {
            Leer(l, tabla, campo1, campo2, valores);
        } catch (...) {
            l.error = std::current_exception();
        }
    }
    // The values of a key of a table read, made by `hacer` of a function
    // giving the text of each value field; null when no row has the key.
    template <class T, class Hacer>
    const T* Buscar(Leida<T>& l, const Tabla& tabla, std::string_view texto1, std::string_view texto2, Hacer&& hacer) {
        if (!l.claves.Llave(texto1, texto2)) return nullptr;
        const std::size_t i = l.claves.Buscar();
        if (i == ClavesFijas::kNinguna) return nullptr;
        if (l.indice[i] == kNada) {
            const char* p = l.crudos.data() + i * l.bytes;
            l.valores.push_back(hacer([&](std::size_t v) {
                std::size_t en = 0;
                for (std::size_t k = 0; k < v; ++k) en += l.ancho[k];
                return tabla.TextoDeCampo(l.campos[v], std::string_view(p + en, l.ancho[v]));
            }));
            l.indice[i] = static_cast<std::uint32_t>(l.valores.size() - 1);
        }
        return &l.valores[l.indice[i]];
    }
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
    Leida<Asignacion> asignacionesLeidas_;
    Leida<std::string> tareasLeidas_, ofertasLeidas_;
    Leida<Grupo> gruposLeidos_;
    std::unordered_map<std::string, std::optional<Asignacion>> asignaciones_;
    std::unordered_map<std::string, std::optional<std::string>> tareas_, ofertas_;
    std::unordered_map<std::string, std::optional<Tramo>> tramos_;
    std::unordered_map<std::string, std::optional<Grupo>> grupos_;
    std::string clave_;   // scratch
};

// A task run on a thread of its own, joined when the object ends; at once
// on the caller's thread when no thread can be started.
class Hilo {
public:
    template <class Tarea>
    explicit Hilo(Tarea tarea) {
        try {
            hilo_ = std::thread(tarea);
        } catch (const std::system_error&) {
            tarea();
        }
    }
    Hilo(const Hilo&) = delete;
    Hilo& operator=(const Hilo&) = delete;
    ~Hilo() {
        if (hilo_.joinable()) hilo_.join();
    }

private:
    std::thread hilo_;
};

// Where a lesson's values are in SOLUC.
struct CamposSoluc {
    int dia, hora, marco, asig, grupo, tarea, aula;
    bool diaNumerico;   // a numeric DIA reads as its number; a character one as it is stored
    bool textos;        // MARCO, ASIG, CODGRUPO, TAREA and AULA are character fields
    bool directo;       // ... and DIA and HORA character or numeric: read from the row's bytes
    std::vector<std::size_t> desde, ancho;   // each field's place in the row's bytes
    std::size_t largo;                       // the fields' bytes and the deletion flag
};

CamposSoluc LeerCamposSoluc(const Tabla& soluc) {
    Campo(soluc, "PROF");
    CamposSoluc c{Campo(soluc, "DIA"),  Campo(soluc, "HORA"),     Campo(soluc, "MARCO"), Campo(soluc, "ASIG"),
                  Campo(soluc, "CODGRUPO"), Campo(soluc, "TAREA"), Campo(soluc, "AULA"), false, true, false, {}, {}, 0};
    const auto tipo = [&](int campo) { return soluc.Campos()[static_cast<std::size_t>(campo)].tipo; };
    c.diaNumerico = tipo(c.dia) != 'C';
    for (int campo : {c.marco, c.asig, c.grupo, c.tarea, c.aula}) c.textos = c.textos && tipo(campo) == 'C';
    const auto legible = [&](int campo) { return tipo(campo) == 'C' || tipo(campo) == 'N' || tipo(campo) == 'F'; };
    std::size_t desde = 1;
    for (const tablas::Campo& campo : soluc.Campos()) {
        c.desde.push_back(desde);
        c.ancho.push_back(static_cast<std::size_t>(campo.ancho));
        desde += static_cast<std::size_t>(campo.ancho);
    }
    c.largo = desde;
    c.directo = c.textos && legible(c.dia) && legible(c.hora) && c.largo >= 8;
    return c;
}

// A whole number of up to nine digits with blanks around, as a numeric or
// character field reads; false for any other text (the table reads it).
bool EnteroCorto(std::string_view v, int& valor) {
    v = SinBlancosDer(v);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    if (v.size() > 9) return false;
    int n = 0;
    for (char ch : v) {
        if (ch < '0' || ch > '9') return false;
        n = n * 10 + (ch - '0');
    }
    valor = n;
    return true;
}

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

// The raw key of some fixed-width fields of a row, numbered in order of
// arrival: the fields' bytes, read straight from the row's. Keys that differ
// only in their padding get two numbers; the caller maps each number to what
// its key's text means. A key is handled as 64-bit words loaded from the row:
// fields side by side as one piece, each piece in 8-byte words, its last word
// overlapping the one before it; a piece shorter than 8 bytes is taken from
// 8 bytes of the row around it, the bytes outside it shifted away. Two keys
// are thus equal exactly when their pieces' bytes are.
class LlaveCruda {
public:
    // `largoFila`: the bytes of a row, at least 8.
    LlaveCruda(const CamposSoluc& c, std::initializer_list<int> campos, std::size_t largoFila) {
        struct Pieza {
            std::size_t desde, ancho;
        };
        std::vector<Pieza> piezas;
        for (int campo : campos) {
            const std::size_t desde = c.desde[static_cast<std::size_t>(campo)];
            const std::size_t ancho = c.ancho[static_cast<std::size_t>(campo)];
            if (!piezas.empty() && piezas.back().desde + piezas.back().ancho == desde)
                piezas.back().ancho += ancho;
            else
                piezas.push_back({desde, ancho});
        }
        // A word whose bytes [a, a + ancho) are the piece's.
        const auto cargar = [&](std::size_t desde, std::size_t a, std::size_t ancho) {
            unsigned char bytes[8] = {};
            std::memset(bytes + a, 0xFF, ancho);
            Carga x{desde, 0};
            std::memcpy(&x.mascara, bytes, 8);
            cargas_.push_back(x);
        };
        for (const Pieza& x : piezas) {
            if (x.ancho >= 8) {
                for (std::size_t i = 0; i + 8 <= x.ancho; i += 8) cargar(x.desde + i, 0, 8);
                if (x.ancho % 8) cargar(x.desde + x.ancho - 8, 0, 8);
            } else if (x.ancho > 0) {
                const std::size_t desde = std::min(x.desde, largoFila - 8);
                cargar(desde, x.desde - desde, x.ancho);
            }
        }
        palabras_ = cargas_.size();
        llave_.resize(palabras_);
        if (palabras_ <= kPalabrasRecientes) {
            // An empty entry's hash cannot be one that leads to it.
            recientes_.resize(kRecientes);
            for (std::size_t i = 0; i < kRecientes; ++i) recientes_[i].hash = std::uint64_t(i ^ 1) << (64 - kBitsRecientes);
            std::copy(cargas_.begin(), cargas_.end(), fijas_);
        }
    }

    // The number of the key in the row's bytes `fila`; `nueva` tells
    // whether it was given now.
    [[gnu::always_inline]] std::uint32_t Numero(const char* fila, bool& nueva) {
        switch (palabras_) {
            case 1: return NumeroDe<1>(fila, nueva);
            case 2: return NumeroDe<2>(fila, nueva);
            case 3: return NumeroDe<3>(fila, nueva);
            case 4: return NumeroDe<4>(fila, nueva);
            default: return NumeroDe<0>(fila, nueva);
        }
    }

private:
    struct Carga {   // a word: the 8 bytes at `desde`, the bytes outside the key masked out
        std::size_t desde;
        std::uint64_t mascara;
    };
    struct Hueco {
        std::uint64_t hash = 0;
        std::uint32_t numero = kNada;
    };
    static constexpr std::size_t kPalabrasRecientes = 4;
    static constexpr int kBitsRecientes = 12;
    static constexpr std::size_t kRecientes = std::size_t(1) << kBitsRecientes;
    struct Reciente {
        std::uint64_t hash = 0;
        std::uint32_t numero = kNada;
        std::uint64_t clave[kPalabrasRecientes] = {};
    };

    // Numero for keys of W words (0: of any number, without the table of
    // recent keys).
    template <std::size_t W>
    [[gnu::always_inline]] std::uint32_t NumeroDe(const char* fila, bool& nueva) {
        std::uint64_t propia[W ? W : 1];
        std::uint64_t* k = W ? propia : llave_.data();
        const Carga* cargas = W ? fijas_ : cargas_.data();
        for (std::size_t i = 0; i < (W ? W : palabras_); ++i) {
            std::uint64_t x;
            std::memcpy(&x, fila + cargas[i].desde, 8);
            k[i] = x & cargas[i].mascara;
        }
        const std::uint64_t h = Hash<W>(k);
        if constexpr (W == 0) {
            return Buscar(k, h, nueva);
        } else {
            // Rows near each other share keys: the last keys seen, by hash, in
            // a small table that stays in the processor's cache.
            Reciente& r = recientes_[h >> (64 - kBitsRecientes)];
            if (r.hash == h && IgualesDe<W>(r.clave, k)) {
                nueva = false;
                return r.numero;
            }
            const std::uint32_t n = Buscar(k, h, nueva);
            r.hash = h;
            r.numero = n;
            for (std::size_t i = 0; i < W; ++i) r.clave[i] = k[i];
            return n;
        }
    }
    template <std::size_t W>
    static bool IgualesDe(const std::uint64_t* a, const std::uint64_t* b) {
        std::uint64_t d = 0;
        for (std::size_t i = 0; i < W; ++i) d |= a[i] ^ b[i];
        return d == 0;
    }
    bool Iguales(const std::uint64_t* a, const std::uint64_t* b) const {
        for (std::size_t i = 0; i < palabras_; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    // Out of line: most keys are found among the recent ones.
    [[gnu::noinline]] std::uint32_t Buscar(const std::uint64_t* k, std::uint64_t h, bool& nueva) {
        if ((std::size_t(cuantos_) + 1) * 2 > huecos_.size()) Crecer();
        const std::size_t mascara = huecos_.size() - 1;
        for (std::size_t i = h >> desplazamiento_;; i = (i + 1) & mascara) {
            Hueco& x = huecos_[i];
            if (x.numero == kNada) {
                if (cuantos_ == kNada - 1) throw std::bad_alloc();
                x = {h, cuantos_};
                claves_.insert(claves_.end(), k, k + palabras_);
                nueva = true;
                return cuantos_++;
            }
            if (x.hash == h && Iguales(claves_.data() + std::size_t(x.numero) * palabras_, k)) {
                nueva = false;
                return x.numero;
            }
        }
    }
    template <std::size_t W>
    std::uint64_t Hash(const std::uint64_t* k) const {
        // Each word times its own odd constant: the sum's high bits, which
        // every bit of the key reaches, are the tables' positions.
        static constexpr std::uint64_t kFactores[] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull,
                                                      0x94D049BB133111EBull, 0xFF51AFD7ED558CCDull};
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < (W ? W : palabras_); ++i) h += k[i] * kFactores[i % 4];
        return h;
    }
    void Crecer() {
        VectorGrande<Hueco> viejos(std::max<std::size_t>(64, huecos_.size() * 2));
        viejos.swap(huecos_);
        const std::size_t mascara = huecos_.size() - 1;
        desplazamiento_ = 64 - std::countr_zero(huecos_.size());
        for (const Hueco& x : viejos) {
            if (x.numero == kNada) continue;
            std::size_t i = x.hash >> desplazamiento_;
            while (huecos_[i].numero != kNada) i = (i + 1) & mascara;
            huecos_[i] = x;
        }
    }

    std::vector<Carga> cargas_;
    Carga fijas_[kPalabrasRecientes] = {};   // the same, for keys of the table of recent keys
    std::size_t palabras_ = 0;
    std::vector<std::uint64_t> llave_;    // the key of NumeroDe<0>
    std::uint32_t cuantos_ = 0;
    VectorGrande<Hueco> huecos_;          // a power of two long, at most half full
    int desplazamiento_ = 64;             // a hash's position in huecos_: its high bits
    VectorGrande<std::uint64_t> claves_;  // key n at n * palabras_
    std::vector<Reciente> recientes_;
};

// A lesson as kept from the reading of SOLUC to the writing: its row and the
// numbers of its parts (below). A lesson not placed (DIA 0) has no slot
// (tramo kNada) and only its subject and group.
struct FilaLeccion {
    std::uint32_t fila;   // in SOLUC, from 1
    std::uint32_t tramo, asignacion, aula, tarea;
    std::uint32_t siguiente = kNada;   // the teacher's next lesson, where they are kept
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

// The parts of the lessons their activity values depend on, each distinct
// one kept once, with its lines prepared in the output's encoding the first
// time a lesson is written with it:
// - the slot (DIA+HORA, MARCO): N_DIASEMANA, X_TRAMO and N_HORINI, N_HORFIN;
// - the room (AULA): X_DEPENDENCIA;
// - the subject and group (ASIG, CODGRUPO): X_UNIDAD, X_OFERTAMATRIG, X_MATERIAOMG;
// - the task (TAREA; ASIG too when it is blank): X_ACTIVIDAD.
// F_INICIO and F_FIN are the same for all. The values come from
// ResolverLeccion on the first lesson written with a new part, so the
// lookups are made in the order of the lessons written.
class Actividades {
public:
    // `nivel`: the depth of the activity records.
    Actividades(exchange::EscritorXML& w, Busquedas& b, const std::string& inicio, const std::string& fin,
                std::size_t nivel)
        : w_(w), b_(b), inicio_(inicio), fin_(fin), nivel_(nivel) {
        for (const char* nombre : kNombresActividad) lineas_.emplace_back(w, nivel + 1, nombre);
    }

    // The lesson of the current SOLUC row, its parts numbered.
    FilaLeccion Leer(Tabla& soluc, const CamposSoluc& c) {
        const auto fila = static_cast<std::uint32_t>(soluc.NumeroFila());
        if (c.directo) return LeerCrudo(soluc, soluc.Registro().data(), fila, c);
        return Leer(
            fila, c, [&](int campo, std::string& copia) { return Texto(soluc, campo, copia); },
            [&](int campo) { return soluc.LeerEntero(campo); });
    }

    // The lesson of a row of a SOLUC whose fields are read from the row's
    // bytes (CamposSoluc::directo), `r`.
    FilaLeccion Leer(Tabla& soluc, const char* r, std::uint32_t fila, const CamposSoluc& c) {
        return LeerCrudo(soluc, r, fila, c);
    }
    // Whether a lesson read since the last Asentada() moved the table.
    bool Movida() const { return movida_; }
    void Asentada() { movida_ = false; }

    // Starts fetching what a lesson about to be written will look up for
    // the first time.
    void Anticipar(const FilaLeccion& l) {
        if (l.tramo == kNada) return;
        const ParteAsignacion& a = asignaciones_[l.asignacion];
        if (!a.lista) b_.AnticiparAsignacion(Asig(a), Grupo(a));
    }

    // Room for the lines of every part read, as long as their values are
    // short: the prepared lines are not copied as they grow.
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

    // Subject and group of a lesson, for the warnings.
    std::string_view Asig(const FilaLeccion& l) const { return Asig(asignaciones_[l.asignacion]); }
    std::string_view Grupo(const FilaLeccion& l) const { return Grupo(asignaciones_[l.asignacion]); }

    // The activity record `numero` of a placed lesson, and its warnings.
    // Written as children of the open element, whose depth must not change
    // from one call to the next.
    void Escribir(const FilaLeccion& l, std::int64_t numero, core::Informe* informe) {
        ParteTramo& t = tramos_[l.tramo];
        ParteAsignacion& a = asignaciones_[l.asignacion];
        ParteAula& au = aulas_[l.aula];
        ParteTarea& ta = tareas_[l.tarea];
        if (!t.lista || !a.lista || !au.lista || !ta.lista) Preparar(t, a, au, ta);
        // <grupo_datos seq="ACTIVIDAD_n">, its eleven values in order, </grupo_datos>
        w_.PreparadosConNumero(Ver(apertura_), static_cast<std::uint64_t>(numero),
                               std::array{Ver(t.antes), Ver(au.linea), Ver(a.lineas), Ver(t.despues), Ver(ta.linea)});
        if (!informe) return;
        using core::TipoAviso;
        const std::int64_t fila = l.fila;
        if (a.faltaAsignacion)
            AvisarLeccion(informe, TipoAviso::SinAsignacion, fila, "ASIG, CODGRUPO", [&] { return Unir({Asig(a), Grupo(a)}); },
                          "sin claves de ASIGT");
        if (a.faltaOferta)
            AvisarLeccion(informe, TipoAviso::SinOferta, fila, "ASIG", [&] { return std::string(Asig(a)); },
                          "X_MATERIAOMG vac\xED" "o");
        if (a.faltaGrupo)
            AvisarLeccion(informe, TipoAviso::SinGrupo, fila, "CODGRUPO", [&] { return std::string(Grupo(a)); },
                          "X_UNIDAD vac\xED" "o");
        if (t.falta)
            AvisarLeccion(informe, TipoAviso::SinTramo, fila, "DIA+HORA, MARCO", [&] { return Unir({t.diho, t.marco}); },
                          "X_TRAMO y N_DIASEMANA vac\xED" "os, horas 0");
        if (ta.falta)
            AvisarLeccion(informe, TipoAviso::SinActividad, fila, "ASIG", [&] { return std::string(Asig(a)); },
                          "X_ACTIVIDAD \"1\"");
    }

private:
    struct Trozo {   // prepared bytes in arena_
        std::size_t desde = 0, largo = 0;
    };
    struct ParteTramo {
        std::string diho, marco;
        bool lista = false, falta = false;
        Trozo antes;     // the end of the opening tag, N_DIASEMANA, X_TRAMO
        Trozo despues;   // F_INICIO, F_FIN, N_HORINI, N_HORFIN
    };
    struct ParteAsignacion {   // kept by the hundred thousand: small
        Trozo lineas;
        std::size_t textos = 0;                     // ASIG and CODGRUPO, one after the other, in textos_
        std::uint16_t largoAsig = 0, largoGrupo = 0;
        bool lista = false, faltaAsignacion = false, faltaGrupo = false, faltaOferta = false;
    };
    std::string_view Asig(const ParteAsignacion& a) const {
        return std::string_view(textos_.data() + a.textos, a.largoAsig);
    }
    std::string_view Grupo(const ParteAsignacion& a) const {
        return std::string_view(textos_.data() + a.textos + a.largoAsig, a.largoGrupo);
    }
    struct ParteAula {
        std::string aula;
        bool lista = false;
        Trozo linea;
    };
    struct ParteTarea {
        std::string tarea;   // as read; blank: the key holds the subject
        bool lista = false, falta = false;
        Trozo linea;         // X_ACTIVIDAD and the closing tag
    };

    template <class P, class Nueva>
    static std::uint32_t Numero(exchange::TablaTextos& claves, std::vector<P>& partes, std::string_view clave,
                                Nueva&& nueva) {
        bool nuevo = false;
        const std::size_t i = claves.Insertar(clave, &nuevo);
        if (nuevo) partes.push_back(nueva());
        return static_cast<std::uint32_t>(i);
    }
    std::uint32_t Tramo(std::string_view diho, std::string_view marco) {
        return Numero(cTramos_, tramos_, core::ClaveDoble(clave_, diho, marco),
                      [&] {
                          ParteTramo p;
                          p.diho = diho;
                          p.marco = marco;
                          return p;
                      });
    }
    std::uint32_t Asignacion(std::string_view asig, std::string_view grupo) {
        return Numero(cAsignaciones_, asignaciones_, core::ClaveDoble(clave_, asig, grupo),
                      [&] { return NuevaParteAsignacion(asig, grupo); });
    }
    // A part of its own for each raw key of the subject and group: keys
    // that differ only in their padding prepare the same lines twice, which
    // costs less than finding every new key among all the others' texts.
    std::uint32_t NuevaAsignacion(std::string_view asig, std::string_view grupo) {
        asignaciones_.push_back(NuevaParteAsignacion(asig, grupo));
        return static_cast<std::uint32_t>(asignaciones_.size() - 1);
    }
    // A part of a subject and group, its texts kept (a field's text is
    // shorter than 256 bytes).
    ParteAsignacion NuevaParteAsignacion(std::string_view asig, std::string_view grupo) {
        ParteAsignacion p;
        p.textos = textos_.size();
        p.largoAsig = static_cast<std::uint16_t>(asig.size());
        p.largoGrupo = static_cast<std::uint16_t>(grupo.size());
        textos_.append(asig);
        textos_.append(grupo);
        return p;
    }
    std::uint32_t Aula(std::string_view aula) {
        return Numero(cAulas_, aulas_, aula, [&] {
            ParteAula p;
            p.aula = aula;
            return p;
        });
    }
    // The lesson of a row read from its bytes: each distinct key of raw
    // bytes (slot: DIA, HORA, MARCO; assignment: ASIG, CODGRUPO; room: AULA;
    // task: TAREA, ASIG) is read as text once, when it first appears.
    // `r`: the row's bytes. A value the row's bytes do not give as a whole
    // number is read by the table, on the row made current: Movida() tells
    // the caller its own pointers into the table may have moved.
    FilaLeccion LeerCrudo(Tabla& soluc, const char* r, std::uint32_t fila, const CamposSoluc& c) {
        if (!crudos_) crudos_ = std::make_unique<Crudos>(c, c.largo);
        Crudos& k = *crudos_;
        const auto bytes = [&](int campo) {
            return std::string_view(r + c.desde[static_cast<std::size_t>(campo)], c.ancho[static_cast<std::size_t>(campo)]);
        };
        const auto texto = [&](int campo, std::string&) { return SinBlancosDer(bytes(campo)); };
        const auto entero = [&](int campo) {
            int v = 0;
            if (EnteroCorto(bytes(campo), v)) return v;
            soluc.IrAFila(fila);
            movida_ = true;
            r = soluc.Registro().data();
            return soluc.LeerEntero(campo);
        };
        bool nueva = false;
        FilaLeccion l{fila, kNada, 0, 0, 0};
        std::uint32_t n = k.tramos.Numero(r, nueva);
        if (nueva) {
            // As the row's text reads: DIA first, HORA only when placed.
            std::uint32_t tramo = kNada;
            if (const int dia = entero(c.dia); dia != 0) {
                const int hora = entero(c.hora);
                const std::string_view marco = texto(c.marco, copias_[2]).substr(0, 1);
                if (c.diaNumerico) {
                    tramo = Tramo(dia, hora, marco);
                } else {
                    char cifras[16];
                    diho_.assign(texto(c.dia, copias_[3]));
                    diho_.append(cifras, std::to_chars(cifras, cifras + sizeof cifras, hora).ptr);
                    tramo = Tramo(diho_, marco);
                }
            }
            k.tramo.push_back(tramo);
        }
        l.tramo = k.tramo[n];
        n = k.asignaciones.Numero(r, nueva);
        if (nueva) k.asignacion.push_back(NuevaAsignacion(texto(c.asig, copias_[0]), texto(c.grupo, copias_[1])));
        l.asignacion = k.asignacion[n];
        if (l.tramo == kNada) return l;
        n = k.aulas.Numero(r, nueva);
        if (nueva) k.aula.push_back(Aula(texto(c.aula, copias_[3])));
        l.aula = k.aula[n];
        n = k.tareas.Numero(r, nueva);
        if (nueva) k.tarea.push_back(Tarea(texto(c.tarea, copias_[4]), texto(c.asig, copias_[0])));
        l.tarea = k.tarea[n];
        return l;
    }

    // The lesson of a row, its fields read through `texto` and `entero`.
    template <class LeerTexto, class LeerEntero>
    FilaLeccion Leer(std::uint32_t fila, const CamposSoluc& c, LeerTexto&& texto, LeerEntero&& entero) {
        FilaLeccion r{fila, kNada, 0, 0, 0};
        const int dia = entero(c.dia);
        const std::string_view asig = texto(c.asig, copias_[0]);
        r.asignacion = Asignacion(asig, texto(c.grupo, copias_[1]));
        if (dia == 0) return r;
        const int hora = entero(c.hora);
        const std::string_view marco = texto(c.marco, copias_[2]).substr(0, 1);
        if (c.diaNumerico) {
            r.tramo = Tramo(dia, hora, marco);
        } else {
            char cifras[16];
            diho_.assign(texto(c.dia, copias_[3]));
            diho_.append(cifras, std::to_chars(cifras, cifras + sizeof cifras, hora).ptr);
            r.tramo = Tramo(diho_, marco);
        }
        r.aula = Aula(texto(c.aula, copias_[3]));
        r.tarea = Tarea(texto(c.tarea, copias_[4]), asig);
        return r;
    }

    // A task as read, or the subject's when it is blank.
    std::uint32_t Tarea(std::string_view tarea, std::string_view asig) {
        const bool blanca = tarea.find_first_not_of(' ') == std::string_view::npos;
        std::vector<std::uint32_t>& partes = blanca ? tareasDeAsignatura_ : tareasPropias_;
        bool nueva = false;
        const std::size_t i = (blanca ? cTareasDeAsignatura_ : cTareas_).Insertar(blanca ? asig : tarea, &nueva);
        if (nueva) {
            partes.push_back(static_cast<std::uint32_t>(tareas_.size()));
            tareas_.emplace_back().tarea = tarea;
        }
        return partes[i];
    }
    // A slot of a numeric DIA, by its numbers (the text of DIA+HORA is made
    // once for each).
    std::uint32_t Tramo(int dia, int hora, std::string_view marco) {
        char clave[2 * sizeof(int) + 1];
        std::memcpy(clave, &dia, sizeof dia);
        std::memcpy(clave + sizeof dia, &hora, sizeof hora);
        std::size_t largo = 2 * sizeof(int);
        if (!marco.empty()) clave[largo++] = marco[0];
        return Numero(cTramos_, tramos_, std::string_view(clave, largo), [&] {
            ParteTramo p;
            p.diho = std::to_string(dia);
            p.diho += std::to_string(hora);
            p.marco = marco;
            return p;
        });
    }
    // The text of a SOLUC field: a view of the row, or of `copia` for a
    // field that is not a character field.
    static std::string_view Texto(const Tabla& soluc, int campo, std::string& copia) {
        if (soluc.Campos()[static_cast<std::size_t>(campo)].tipo == 'C') return soluc.VerTexto(campo);
        copia = soluc.LeerTexto(campo);
        return copia;
    }

    std::string_view Ver(const Trozo& t) const { return std::string_view(arena_.data() + t.desde, t.largo); }

    // The lines of the parts not yet prepared. Each part's values are
    // resolved once, with the lookups in the order ResolverLeccion makes them.
    void Preparar(ParteTramo& t, ParteAsignacion& a, ParteAula& au, ParteTarea& ta) {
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
        Faltas f;
        const std::string asig(Asig(a)), grupo(Grupo(a));
        const to_document::Asignacion* asignacion = a.lista ? nullptr : b_.AsignacionDe(asig, grupo);
        if (!ta.lista) {
            ta.linea.desde = arena_.size();
            Linea(10, ResolverTarea(ta.tarea, asig, b_, f));
            w_.PrepararMarcado(arena_, std::string(nivel_, '\t') + "</grupo_datos>\n");
            ta.linea.largo = arena_.size() - ta.linea.desde;
            ta.falta = f.tarea;
            ta.lista = true;
        }
        if (!t.lista) {
            const to_document::Tramo& v = ResolverTramo(t.diho, t.marco, b_, f);
            t.antes.desde = arena_.size();
            w_.PrepararMarcado(arena_, "\">\n");
            Linea(0, v.dia);
            Linea(1, v.codigo);
            t.antes.largo = arena_.size() - t.antes.desde;
            t.despues.desde = arena_.size();
            arena_.append(std::string(Ver(fechas_)));
            Linea(8, v.minutosDesde);
            Linea(9, v.minutosHasta);
            t.despues.largo = arena_.size() - t.despues.desde;
            t.falta = f.tramo;
            t.lista = true;
        }
        if (!au.lista) {
            au.linea.desde = arena_.size();
            Linea(2, ResolverAula(au.aula));
            au.linea.largo = arena_.size() - au.linea.desde;
            au.lista = true;
        }
        if (!a.lista) {
            const ValoresAsignacion v = ResolverAsignacion(asignacion, asig, grupo, b_, f);
            a.lineas.desde = arena_.size();
            Linea(3, v.unidad);
            Linea(4, v.curso);
            Linea(5, v.materia);
            a.lineas.largo = arena_.size() - a.lineas.desde;
            a.faltaAsignacion = f.asignacion;
            a.faltaGrupo = f.grupo;
            a.faltaOferta = f.oferta;
            a.lista = true;
        }
    }
    // The line of the activity value `i`, appended to the arena.
    void Linea(std::size_t i, std::string_view valor) { lineas_[i].Preparar(w_, arena_, valor); }

    exchange::EscritorXML& w_;
    Busquedas& b_;
    const std::string& inicio_;
    const std::string& fin_;
    // The numbers of the parts; a slot's key is its text (DIA+HORA, MARCO) or,
    // when DIA is numeric, its numbers.
    exchange::TablaTextos cTramos_, cAsignaciones_, cAulas_, cTareas_, cTareasDeAsignatura_;
    std::vector<std::uint32_t> tareasPropias_, tareasDeAsignatura_;   // task keys -> parts
    std::vector<ParteTramo> tramos_;
    std::vector<ParteAsignacion> asignaciones_;
    std::string textos_;   // the subjects' and groups' texts of asignaciones_
    std::vector<ParteAula> aulas_;
    std::vector<ParteTarea> tareas_;
    std::string arena_;
    Trozo apertura_, fechas_;   // "<grupo_datos seq=\"ACTIVIDAD_"; F_INICIO and F_FIN
    std::vector<LineaDato> lineas_;   // of each value, by its place in kNombresActividad
    std::size_t nivel_;               // of the activity records
    bool preparadas_ = false;
    std::string clave_, diho_, copias_[5];   // scratch

    // The raw keys of LeerCrudo and the parts their numbers stand for.
    struct Crudos {
        Crudos(const CamposSoluc& c, std::size_t largo)
            : tramos(c, {c.dia, c.hora, c.marco}, largo),
              asignaciones(c, {c.asig, c.grupo}, largo),
              aulas(c, {c.aula}, largo),
              tareas(c, {c.tarea, c.asig}, largo) {}
        LlaveCruda tramos, asignaciones, aulas, tareas;
        std::vector<std::uint32_t> tramo, asignacion, aula, tarea;   // a raw key's part (tramo kNada: DIA 0)
    };
    std::unique_ptr<Crudos> crudos_;
    bool movida_ = false;
};

// Every teacher's lessons, in SOLUC's order. SOLUC is read in one sequential
// pass (a filter per teacher would jump about the file once for each of
// them); only the rows of teachers PROFT names are kept, as the filter on
// PROF would give them: the key is PROF's text without trailing blanks. A
// PROF that is not a character field is read through the filter, teacher by
// teacher.
class LeccionesSoluc {
public:
    LeccionesSoluc(Tabla& soluc, const CamposSoluc& c, Tabla& proft, int pAbrev, Actividades& actividades)
        : soluc_(soluc), c_(c), actividades_(actividades) {
        const int prof = Campo(soluc, "PROF");
        porPasada_ = soluc.Campos()[static_cast<std::size_t>(prof)].tipo == 'C';
        if (!porPasada_) return;
        for (proft.Primero(); !proft.FinDeTabla(); proft.Siguiente())
            deFilaProft_.push_back(static_cast<std::uint32_t>(profesores_.Insertar(proft.VerTexto(pAbrev))));
        // Room for every stored row at once (the header's count, which the
        // file's size has proved): no copying as they grow. Each teacher's
        // lessons are linked in the order they are read.
        filas_.reserve(soluc.FilasGuardadas());
        primera_.assign(profesores_.Tamano(), kNada);
        ultima_.assign(profesores_.Tamano(), kNada);
        // PROF by its raw bytes: each distinct one looked up once.
        LlaveCruda crudos(c, {prof}, c.largo);
        std::vector<std::uint32_t> profesorDe;
        const std::size_t desdeProf = c.desde[static_cast<std::size_t>(prof)];
        const std::size_t anchoProf = c.ancho[static_cast<std::size_t>(prof)];
        const auto profesor = [&](const char* r) __attribute__((always_inline)) {
            bool nuevo = false;
            const std::uint32_t n = crudos.Numero(r, nuevo);
            if (nuevo) {
                const std::size_t p = profesores_.Buscar(SinBlancosDer(std::string_view(r + desdeProf, anchoProf)));
                profesorDe.push_back(p == exchange::TablaTextos::kNinguno ? kNada : static_cast<std::uint32_t>(p));
            }
            return profesorDe[n];
        };
        const auto agregar = [&](std::uint32_t p, const FilaLeccion& l) {
            const auto i = static_cast<std::uint32_t>(filas_.size());
            if (i == kNada) throw std::bad_alloc();
            filas_.push_back(l);
            if (ultima_[p] == kNada)
                primera_[p] = i;
            else
                filas_[ultima_[p]].siguiente = i;
            ultima_[p] = i;
        };
        if (c.directo) {
            // The rows' bytes as the table reads them, a window at a time.
            Tabla::Filas b;
            for (std::size_t fila = 1;; ++fila) {
                if (fila >= b.primera + b.cuantas) {
                    b = soluc.LeerFilas(fila);
                    if (b.cuantas == 0) break;
                }
                const char* r = b.bytes + (fila - b.primera) * b.largo;
                if (r[0] == '*') continue;
                const std::uint32_t p = profesor(r);
                if (p == kNada) continue;
                agregar(p, actividades.Leer(soluc, r, static_cast<std::uint32_t>(fila), c));
                if (actividades.Movida()) {
                    actividades.Asentada();
                    b = {};
                }
            }
        } else {
            for (soluc.Primero(); !soluc.FinDeTabla(); soluc.Siguiente()) {
                const std::uint32_t p = profesor(soluc.Registro().data());
                if (p != kNada) agregar(p, actividades.Leer(soluc, c));
            }
        }
    }

    // The lessons of the teacher of PROFT's row `fila` (from 0, in stored
    // order), whose ABREV is `abrev`; placed or not.
    ListaLecciones Leer(std::size_t fila, const std::string& abrev) {
        if (!porPasada_) {
            filas_.clear();
            soluc_.Filtrar("PROF", abrev);
            for (; !soluc_.FinDeTabla(); soluc_.Siguiente()) {
                if (!filas_.empty()) filas_.back().siguiente = static_cast<std::uint32_t>(filas_.size());
                filas_.push_back(actividades_.Leer(soluc_, c_));
            }
            return ListaLecciones(filas_.data(), filas_.empty() ? kNada : 0);
        }
        return ListaLecciones(filas_.data(), primera_[deFilaProft_[fila]]);
    }

private:
    Tabla& soluc_;
    const CamposSoluc& c_;
    Actividades& actividades_;
    bool porPasada_ = false;
    exchange::TablaTextos profesores_;
    std::vector<std::uint32_t> deFilaProft_;   // each PROFT row's number in profesores_
    std::vector<std::uint32_t> primera_, ultima_;   // each teacher's first and last lesson in filas_
    VectorGrande<FilaLeccion> filas_;
};

}  // namespace

void EscribirHorariosRegulares(exchange::EscritorXML& w, std::string_view fechaInicio,
                               std::string_view fechaFin, TablasHorario& t, core::Informe* informe) {
    EscribirHorarios(w, fechaInicio, fechaFin, t, informe, [] {});
}

namespace {

void EscribirHorarios(exchange::EscritorXML& w, std::string_view fechaInicio, std::string_view fechaFin,
                      TablasHorario& t, core::Informe* informe, const std::function<void()>& solucLeida) {
    using core::TipoAviso;
    std::int64_t profesores = 0, escritas = 0, sinColocar = 0, sinLecciones = 0;
    const int pAbrev = Campo(t.PROFT, "ABREV");
    const int pEmpleado = Campo(t.PROFT, "X_EMPLEADO");
    const int pTomaPos = Campo(t.PROFT, "F_TOMAPOS");
    const CamposSoluc campos = LeerCamposSoluc(t.SOLUC);
    BusquedasTablas busquedas(t);
    const std::string inicio(fechaInicio), fin(fechaFin);

    // The teacher records are children of the open element, the activity
    // records theirs; both are put together from prepared markup.
    const std::size_t nivel = w.Profundidad();
    std::string abreProfesor, registrosProfesor, finAperturaProfesor, cierraProfesor;
    w.PrepararMarcado(abreProfesor, std::string(nivel, '\t') + "<grupo_datos seq=\"HORARIO_REGULAR_PROFESOR_");
    w.PrepararMarcado(registrosProfesor, "\" registros=\"");
    w.PrepararMarcado(finAperturaProfesor, "\">\n");
    w.PrepararMarcado(cierraProfesor, std::string(nivel, '\t') + "</grupo_datos>\n");
    LineaDato lineaEmpleado(w, nivel + 1, "X_EMPLEADO"), lineaTomaPos(w, nivel + 1, "F_TOMAPOS");
    Actividades actividades(w, busquedas, inicio, fin, nivel + 1);
    // The tables the lookups read whole are read beside SOLUC.
    std::optional<Hilo> tablasLeidas;
    tablasLeidas.emplace([&busquedas] { busquedas.LeerTablas(); });
    LeccionesSoluc porProfesor(t.SOLUC, campos, t.PROFT, pAbrev, actividades);
    solucLeida();
    tablasLeidas.reset();
    actividades.ReservarLineas();
    std::int64_t profesor = 1;
    std::size_t filaProft = 0;
    for (t.PROFT.Primero(); !t.PROFT.FinDeTabla(); t.PROFT.Siguiente(), ++filaProft) {
        const std::string empleado = t.PROFT.LeerTexto(pEmpleado);
        const std::string tomaPos = t.PROFT.LeerTexto(pTomaPos);
        const std::string abrev = t.PROFT.LeerTexto(pAbrev);
        const ListaLecciones lecciones = porProfesor.Leer(filaProft, abrev);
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
                          [&] { return Unir({abrev, actividades.Asig(l), actividades.Grupo(l)}); }, "no se escribe");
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

}  // namespace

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
