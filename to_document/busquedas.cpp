/*
 * Lazy, cached lookups over five tables, each keyed on one or two fields. Each Leida reads its
 * table once, keeping for each distinct key only the first non-deleted row, with the raw bytes of
 * its value fields. A lookup builds the value from those bytes only the first time its key is
 * asked for and returns a pointer to the stored value. A failed read is remembered and rethrown by
 * every later lookup on that table.
 */
#include "to_document/busquedas.h"

#include <algorithm>

#include "core/errores.h"
#include "to_document/soluc.h"

namespace to_document {

using tablas::Tabla;

namespace {

// A key's width in ClavesFijas: a character field's text is at most its
// width; the key of any other field may be longer (a number in canonical
// form), but never longer than this.
std::size_t AnchoClave(const Tabla& tabla, int campo) {
    // A negative position means there is no second field, which gets a key width of 0.
    if (campo < 0) return 0;
    const tablas::Campo& c = tabla.Campos()[static_cast<std::size_t>(campo)];
    const auto ancho = static_cast<std::size_t>(c.ancho);
    // For example, a numeric field 4 wide gets a key width of 24.
    return c.tipo == 'C' ? ancho : std::max<std::size_t>(ancho, 24);
}

bool DeTexto(const Tabla& tabla, int campo) {
    // A missing field counts as text, so no conversion is tried for it and its key is the empty
    // view.
    return campo < 0 || tabla.Campos()[static_cast<std::size_t>(campo)].tipo == 'C';
}

}  // namespace

template <class T>
BusquedasTablas::Leida<T>::Leida(Tabla& t, const char* campo1, const char* campo2,
                                 std::initializer_list<const char*> valores)
    : tabla(t), c1(t.PosicionCampo(campo1)), c2(campo2 ? t.PosicionCampo(campo2) : -1), texto1(DeTexto(t, c1)), texto2(DeTexto(t, c2)) {
    for (const char* v : valores) campos.push_back(t.PosicionCampo(v));
}

BusquedasTablas::BusquedasTablas(const TablasBusqueda& t)
    : asignaciones_(t.ASIGT, "CASIG", "CGRUP", {"CLAVE", "CLAVECURSO"}),
      tareas_(t.ASIGNOMT, "COD", nullptr, {"CODTAREA"}),
      ofertas_(t.ASIGNOMT2, "COD", "OFERTAMATRI", {"MATERIA"}),
      tramos_(t.DIASHORAST, "DIHO", "MARCO", {"DIA", "CODDIHO", "HORADESDE", "HORAHASTA"}),
      grupos_(t.GRUPOST, "ABREV", nullptr, {"CLAVE", "CLAVECURSO"}) {}

template <class T>
void BusquedasTablas::Leer(Leida<T>& l) {
    // A table is read at most once. After a failed attempt, each call rethrows the stored error
    // instead of reading again.
    if (l.intentada) {
        if (l.error) std::rethrow_exception(l.error);
        return;
    }
    l.intentada = true;
    try {
        LeerTabla(l);
    } catch (...) {
        l.error = std::current_exception();
        throw;
    }
}

template <class T>
void BusquedasTablas::LeerTabla(Leida<T>& l) {
    Tabla& tabla = l.tabla;
    // Each field's place in the row's bytes.
    std::vector<std::size_t> desde, ancho;
    // Offsets start at 1 because byte 0 of a row is its deletion flag. For example, widths 10 and
    // 5 start at 1 and 11.
    std::size_t d = 1;
    for (const tablas::Campo& campo : tabla.Campos()) {
        desde.push_back(d);
        ancho.push_back(static_cast<std::size_t>(campo.ancho));
        d += static_cast<std::size_t>(campo.ancho);
    }
    const auto lugar = [](const std::vector<std::size_t>& v, int c) { return v[static_cast<std::size_t>(c)]; };
    const std::size_t desde1 = lugar(desde, l.c1), ancho1 = lugar(ancho, l.c1);
    // With no second field, k2 is a zero-length view, so every row has the same second key.
    const std::size_t desde2 = l.c2 >= 0 ? lugar(desde, l.c2) : 0, ancho2 = l.c2 >= 0 ? lugar(ancho, l.c2) : 0;
    const bool texto1 = l.texto1, texto2 = l.texto2;
    for (int c : l.campos) {
        l.desde.push_back(lugar(desde, c));
        l.ancho.push_back(lugar(ancho, c));
        l.bytes += lugar(ancho, c);
    }
    l.claves.Preparar(AnchoClave(tabla, l.c1), AnchoClave(tabla, l.c2), tabla.FilasGuardadas());
    // A row's key: a character field's bytes stand for its key.
    std::string clave1, clave2;
    const auto llave = [&](const char* r) {
        std::string_view k1(r + desde1, ancho1), k2(r + desde2, ancho2);
        // The converted key is kept in clave1 or clave2 so that the view stays valid until Llave
        // uses it.
        if (!texto1) k1 = clave1 = tabla.ClaveDeCampo(l.c1, k1);
        if (!texto2) k2 = clave2 = tabla.ClaveDeCampo(l.c2, k2);
        return l.claves.Llave(k1, k2);
    };
    // A large table is slow to reach at random: each row's slot is
    // fetched a few rows ahead.
    constexpr std::size_t kAdelanto = 8;
    const bool grande = l.claves.Grande();
    for (Tabla::Filas b = tabla.LeerFilas(1); b.cuantas; b = tabla.LeerFilas(b.primera + b.cuantas)) {
        for (std::size_t i = 0; i < b.cuantas; ++i) {
            // The row eight ahead has its key made and its slot prefetched first; the current
            // row's key is then made again.
            if (grande && i + kAdelanto < b.cuantas && llave(b.bytes + (i + kAdelanto) * b.largo))
                l.claves.Anticipar();
            const char* r = b.bytes + i * b.largo;
            // '*' in the flag byte marks a deleted row, which takes no part in any lookup.
            if (r[0] == '*') continue;
            bool nueva = false;
            // A row whose key Llave rejects is left out.
            if (!llave(r)) continue;
            l.claves.Insertar(nueva);
            // A repeated key keeps the earlier row.
            if (!nueva) continue;
            // crudos holds l.bytes per kept row, with the value fields in order. indice starts at
            // kNada, meaning the value is not built yet.
            for (std::size_t v = 0; v < l.campos.size(); ++v) l.crudos.append(r + l.desde[v], l.ancho[v]);
            // Rows are numbered from 1, as LeerFilas(1) starts there.
            l.filas.push_back(static_cast<std::uint32_t>(b.primera + i));
            l.indice.push_back(kNada);
        }
    }
}

template <class T>
void BusquedasTablas::LeerSinLanzar(Leida<T>& l) noexcept {
    try {
        Leer(l);
    } catch (...) {
        // Kept in `l` for the first lookup that needs the table.
    }
}

template <class T>
bool BusquedasTablas::LlaveConsulta(Leida<T>& l, std::string_view texto1, std::string_view texto2) {
    // A query on a non-character field is converted with ClaveDeValor, so that it matches the
    // canonical key stored from the rows.
    if (!l.texto1) texto1 = l.scratch1 = l.tabla.ClaveDeValor(l.c1, texto1);
    if (!l.texto2) texto2 = l.scratch2 = l.tabla.ClaveDeValor(l.c2, texto2);
    return l.claves.Llave(texto1, texto2);
}

template <class T, class Hacer>
const T* BusquedasTablas::Buscar(Leida<T>& l, std::string_view texto1, std::string_view texto2, Hacer&& hacer) {
    Leer(l);
    if (!LlaveConsulta(l, texto1, texto2)) return nullptr;
    const std::size_t i = l.claves.Buscar();
    if (i == ClavesFijas::kNinguna) return nullptr;
    // texto(v) finds field v inside the stored bytes by summing the widths of the fields before
    // it.
    if (l.indice[i] == kNada) {
        const char* p = l.crudos.data() + i * l.bytes;
        const auto texto = [&](std::size_t v) {
            std::size_t en = 0;
            for (std::size_t k = 0; k < v; ++k) en += l.ancho[k];
            return l.tabla.TextoDeCampo(l.campos[v], std::string_view(p + en, l.ancho[v]));
        };
        l.valores.push_back(hacer(texto, l.filas[i]));
        l.indice[i] = static_cast<std::uint32_t>(l.valores.size() - 1);
    }
    return &l.valores[l.indice[i]];
}

const Asignacion* BusquedasTablas::AsignacionDe(const std::string& asig, const std::string& grupo) {
    return Buscar(asignaciones_, asig, grupo, [](auto texto, std::uint32_t) { return Asignacion{texto(0), texto(1)}; });
}

const std::string* BusquedasTablas::TareaDe(const std::string& asig) {
    return Buscar(tareas_, asig, {}, [](auto texto, std::uint32_t) { return texto(0); });
}

const Tramo* BusquedasTablas::TramoDe(const std::string& diho, const std::string& marco) {
    Leida<Tramo>& l = tramos_;
    // The row number is passed so that a bad time can point to its place.
    return Buscar(l, diho, marco, [&l](auto texto, std::uint32_t fila) {
        // A time that is no time names its place.
        const auto minutos = [&](std::size_t v) {
            const std::string hora = texto(v);
            try {
                return MinutosDelDia(hora);
            } catch (const core::ErrorConversion&) {
                // Moving to the row lets Ubicacion name the row and the field of the bad time.
                l.tabla.IrAFila(fila);
                throw core::ErrorConversion(hora, l.tabla.Ubicacion(l.campos[v]));
            }
        };
        return Tramo{texto(0), texto(1), minutos(2), minutos(3)};
    });
}

const Grupo* BusquedasTablas::GrupoDe(const std::string& grupo) {
    return Buscar(grupos_, grupo, {}, [](auto texto, std::uint32_t) { return Grupo{texto(0), texto(1)}; });
}

const std::string* BusquedasTablas::MateriaOfertada(const std::string& asig, const std::string& curso) {
    return Buscar(ofertas_, asig, curso, [](auto texto, std::uint32_t) { return texto(0); });
}

void BusquedasTablas::LeerTablas() noexcept {
    // Failures are only stored here. They surface at the first lookup of each table.
    LeerSinLanzar(asignaciones_);
    LeerSinLanzar(grupos_);
    LeerSinLanzar(tareas_);
    LeerSinLanzar(ofertas_);
    LeerSinLanzar(tramos_);
}

void BusquedasTablas::AnticiparAsignacion(std::string_view asig, std::string_view grupo) {
    // Only a table already read without error, and large, is prefetched. This never triggers a
    // read.
    if (asignaciones_.intentada && !asignaciones_.error && asignaciones_.claves.Grande() &&
        LlaveConsulta(asignaciones_, asig, grupo))
        asignaciones_.claves.Anticipar();
    if (grupos_.intentada && !grupos_.error && grupos_.claves.Grande() && LlaveConsulta(grupos_, grupo, {}))
        grupos_.claves.Anticipar();
}

}  // namespace to_document
