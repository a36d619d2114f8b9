/*
 * Checks an exchange document the way a conversion to tables would read it, and lists what the run
 * would stop on (errors) or only report (warnings), without writing any table. ComprobarDocumento
 * first looks at the path and the reference table, then loads only the blocks a run reads, with
 * their line numbers, and runs the block checks in reading order. Each check reports through one
 * Revisor, which stamps a record's problems with the line set for that record and appends them to
 * the shared Comprobacion. LugarProblema and JsonComprobacion turn the collected problems into
 * text.
 */
#include "to_tables/comprobacion.h"

#include <algorithm>
#include <initializer_list>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/claves.h"
#include "core/errores.h"
#include "core/informe.h"
#include "core/mensajes.h"
#include "core/sistema.h"
#include "core/ansi.h"
#include "exchange/documento.h"
#include "exchange/origen.h"
#include "exchange/texto.h"
#include "tables/esquemas.h"
#include "to_tables/contenido.h"
#include "to_tables/conversion.h"
#include "to_tables/espacios.h"
#include "to_tables/horas.h"
#include "to_tables/referencia.h"

namespace fs = std::filesystem;

namespace to_tables {

namespace {

using exchange::Izquierda;
using exchange::LeerDato;
using exchange::QuitarEspacios;

// The declared width of a field, or 0 when the schema has no field of that name; Revisor::Ancho
// treats 0 as nothing to check.
int Ancho(const tablas::Esquema& esquema, std::string_view campo) {
    for (const auto& c : esquema.campos)
        if (c.nombre == campo) return c.ancho;
    return 0;
}

// A value as a message quotes it: at most 60 characters.
std::string Citar(const std::string& valor) {
    // A value over 60 characters keeps its first 57 and ends in "...", so the quoted part stays at
    // 60 characters plus the quotes.
    if (valor.size() <= 60) return "'" + valor + "'";
    return "'" + valor.substr(0, 57) + "...'";
}

// Holds no problems itself: it appends to the Comprobacion it was given, which must outlive it.
class Revisor {
public:
    explicit Revisor(Comprobacion& c) : c_(c) {}

    // The line of the record being looked at; problems of a record carry it.
    void FijarLinea(std::size_t linea) { linea_ = linea; }

    void Error(const std::string& bloque, std::int64_t registro, std::string texto) {
        c_.problemas.push_back({Gravedad::Error, bloque, registro, registro > 0 ? linea_ : 0, std::move(texto)});
    }
    void Aviso(const std::string& bloque, std::int64_t registro, std::string texto) {
        c_.problemas.push_back({Gravedad::Aviso, bloque, registro, registro > 0 ? linea_ : 0, std::move(texto)});
    }

    // A value longer than the field it is stored in.
    void Ancho(const std::string& bloque, std::int64_t registro, const std::string& que,
               const std::string& valor, const tablas::Esquema& esquema, std::string_view campo) {
        const int ancho = to_tables::Ancho(esquema, campo);
        // A value that fits, or a field missing from the schema, gives no warning. Otherwise the
        // warning shows what would be stored: the first `ancho` characters, with trailing spaces
        // removed.
        if (ancho <= 0 || valor.size() <= static_cast<std::size_t>(ancho)) return;
        Aviso(bloque, registro,
              que + " " + Citar(valor) + " tiene " + std::to_string(valor.size()) + " caracteres y " +
                  esquema.nombre + "." + std::string(campo) + " solo guarda " + std::to_string(ancho) +
                  ": se guardar\xED" "a " + Citar(exchange::QuitarEspaciosDer(Izquierda(valor, ancho))) + ".");
    }

    // A record with fewer than two values, which every step skips.
    bool Omitido(const std::string& bloque, std::int64_t registro, const exchange::Registro& r) {
        const int n = exchange::ContarDatos(r);
        // n is the record's count of values. A count of 0 or 1 gives a warning and returns true,
        // so the caller skips the record.
        if (n >= 2) return false;
        Aviso(bloque, registro,
              "el registro tiene " + std::to_string(n) + (n == 1 ? " valor" : " valores") +
                  " (menos de 2): se omitir\xED" "a.");
        return true;
    }

    // A key met before in the same block: `vistos` remembers each key's first record.
    // `que` names the key with its value ("la clave '5101'"); `clave` is what is compared.
    void Repetida(const std::string& bloque, std::int64_t registro, const std::string& que,
                  const std::string& clave, std::unordered_map<std::string, std::int64_t>& vistos,
                  const std::string& consecuencia) {
        // An empty key is never counted as a repeat.
        if (clave.empty()) return;
        // emplace keeps the first record's number, so every later repeat names that first record.
        auto [it, nuevo] = vistos.emplace(clave, registro);
        if (nuevo) return;
        Aviso(bloque, registro,
              que + " ya est\xE1 en el registro " + std::to_string(it->second) +
                  (consecuencia.empty() ? std::string(".") : ": " + consecuencia + "."));
    }

private:
    Comprobacion& c_;
    std::size_t linea_ = 0;
};

// Calls `f` with each record of block `b` and its number (from 1), with the
// record's line set for the messages; records with too few values are
// reported once and passed over.
template <class F>
void CadaRegistro(const exchange::Documento& doc, const std::string& b, Revisor& rv, F&& f) {
    // The numbers also count skipped records, so number i is always the i-th record of the block.
    std::int64_t i = 0;
    for (const auto& r : exchange::LeerBloque(doc, b)) {
        ++i;
        // The line is set before Omitido runs, so its warning also carries the record's line.
        rv.FijarLinea(r.Linea());
        if (!rv.Omitido(b, i, r)) f(r, i);
    }
}

// A lookup key of several texts.
std::string Clave(std::initializer_list<std::string_view> partes) {
    std::string k;
    // Each part goes in through core::AgregarParteClave rather than by plain concatenation.
    for (std::string_view p : partes) core::AgregarParteClave(k, p);
    return k;
}

// Blocks, in the order the run reads them.
void Materias(const exchange::Documento& doc, Revisor& rv) {
    namespace e = tablas::esquemas;
    const std::string b = "MATERIAS";
    std::unordered_map<std::string, std::int64_t> pares;
    CadaRegistro(doc, b, rv, [&](const exchange::Registro& r, std::int64_t i) {
        const std::string curso = LeerDato(r, 0), materia = LeerDato(r, 1), nombre = LeerDato(r, 2);
        rv.Ancho(b, i, "el nombre", nombre, e::ASIGNOMT(), "NOMBRE");
        rv.Ancho(b, i, "la clave de materia", materia, e::ASIGT(), "CLAVE");
        rv.Ancho(b, i, "la clave de curso", curso, e::ASIGT(), "CLAVECURSO");
        // Values 0, 1 and 2 are course, subject and name. Records with neither a subject nor a
        // course are not compared. The key joins subject, course and name, so the same subject
        // under another name is not a repeat.
        if (!materia.empty() || !curso.empty())
            rv.Repetida(b, i, "la materia " + Citar(materia) + " del curso " + Citar(curso) + " con el nombre " + Citar(nombre),
                        Clave({materia, curso, nombre}), pares, "el registro no a\xF1" "adir\xED" "a nada");
    });
}

void Actividades(const exchange::Documento& doc, Revisor& rv) {
    namespace e = tablas::esquemas;
    const std::string b = "ACTIVIDADES";
    std::unordered_map<std::string, std::int64_t> claves;
    CadaRegistro(doc, b, rv, [&](const exchange::Registro& r, std::int64_t i) {
        // Value 1 is the key and value 2 the name; value 0 is not checked here.
        const std::string clave = LeerDato(r, 1), nombre = LeerDato(r, 2);
        rv.Ancho(b, i, "la clave", clave, e::ASIGNOMT(), "COD");
        rv.Ancho(b, i, "el nombre", nombre, e::ASIGNOMT(), "NOMBRE");
        rv.Repetida(b, i, "la clave " + Citar(clave), clave, claves, "");
    });
}

void Empleados(const exchange::Documento& doc, Revisor& rv) {
    namespace e = tablas::esquemas;
    const std::string b = "EMPLEADOS";
    std::unordered_map<std::string, std::int64_t> claves;
    CadaRegistro(doc, b, rv, [&](const exchange::Registro& r, std::int64_t i) {
        const std::string clave = LeerDato(r, 0);
        // The name is built from values 3, 4 and 5 as "3 4, 5", so the width check sees the
        // combined name.
        const std::string nombre = LeerDato(r, 3) + " " + LeerDato(r, 4) + ", " + LeerDato(r, 5);
        rv.Ancho(b, i, "la clave", clave, e::PROFT(), "X_EMPLEADO");
        rv.Ancho(b, i, "F_TOMAPOS", LeerDato(r, 1), e::PROFT(), "F_TOMAPOS");
        rv.Ancho(b, i, "el nombre", nombre, e::PROFT(), "NOMBRE");
        rv.Repetida(b, i, "la clave " + Citar(clave), clave, claves, "");
    });
}

void Dependencias(const exchange::Documento& doc, Revisor& rv) {
    namespace e = tablas::esquemas;
    const std::string b = "DEPENDENCIAS";
    std::unordered_map<std::string, std::int64_t> claves;
    CadaRegistro(doc, b, rv, [&](const exchange::Registro& r, std::int64_t i) {
        // Value 0 is the key and value 1 the name.
        const std::string clave = LeerDato(r, 0);
        rv.Ancho(b, i, "la clave", clave, e::AULAT(), "DEPCENTRO");
        rv.Ancho(b, i, "el nombre", LeerDato(r, 1), e::AULAT(), "NOMBRE");
        rv.Repetida(b, i, "la clave " + Citar(clave), clave, claves, "");
    });
}

// Courses and groups; the reference table gives the known course numbers.
void CursosUnidades(const exchange::Documento& doc, Revisor& rv,
                    const std::unordered_map<std::int64_t, Nivel>* niveles) {
    namespace e = tablas::esquemas;
    std::string b = "CURSOS_DEL_CENTRO";
    std::unordered_map<std::string, std::int64_t> cursos, unidades;
    CadaRegistro(doc, b, rv, [&](const exchange::Registro& r, std::int64_t i) {
        const std::string clave = LeerDato(r, 0);
        // A key that is not an integer is an error, and the rest of that record is skipped. It
        // never enters `cursos`, so its units are later warned as not in CURSOS_DEL_CENTRO.
        int numero = 0;
        try {
            numero = core::ConvertirEntero(clave);
        } catch (const core::ErrorConversion& err) {
            rv.Error(b, i, std::string("la clave de curso no es un n\xFAmero entero: ") + err.what() + ".");
            return;
        }
        rv.Ancho(b, i, "la clave", clave, e::CURSOST(), "CLAVE");
        // niveles is null when the reference table could not be read; then no course is checked
        // against it.
        if (niveles) {
            auto it = niveles->find(numero);
            // A course missing from the reference table and one present with an empty abbreviation
            // get the same warning.
            if (it == niveles->end() || it->second.abreviatura.empty())
                rv.Aviso(b, i, "el curso " + Citar(clave) +
                                   " no est\xE1 en NIVELLARI: se le dar\xED" "a el nivel \"Niv\" y ning\xFAn estudio.");
        }
        rv.Repetida(b, i, "la clave " + Citar(clave), clave, cursos, "");
    });
    // Reuses `b` and the same Revisor. A unit's course must match a key in `cursos` from the first
    // block as exact text.
    b = "UNIDADES";
    CadaRegistro(doc, b, rv, [&](const exchange::Registro& r, std::int64_t i) {
        const std::string clave = LeerDato(r, 0), curso = LeerDato(r, 2);
        rv.Ancho(b, i, "la clave", clave, e::GRUPOST(), "CLAVE");
        rv.Ancho(b, i, "la clave de curso", curso, e::GRUPOST(), "CLAVECURSO");
        if (!cursos.count(curso))
            rv.Aviso(b, i, "la unidad " + Citar(LeerDato(r, 1)) + " es del curso " + Citar(curso) +
                               ", que no est\xE1 en CURSOS_DEL_CENTRO: quedar\xED" "a sin nivel ni curso.");
        rv.Repetida(b, i, "la clave " + Citar(clave), clave, unidades, "");
    });
}

// Frames and slots. `elegidos` are the frames the run will use (cut to 10
// characters, as the run compares them); empty when any may be chosen.
void MarcosTramos(const exchange::Documento& doc, Revisor& rv, const std::vector<std::string>& pedidos) {
    namespace e = tablas::esquemas;
    std::string b = "JORNADAS_ESCOLARES";
    // Read directly rather than through CadaRegistro, so records with fewer than two values are
    // still checked here; each record's line is set by hand.
    const auto jornadas = exchange::LeerBloque(doc, b);
    std::unordered_map<std::string, std::int64_t> codigos;
    std::unordered_set<std::string> cortos;   // every frame code as the slots name it
    std::int64_t i = 0;
    for (const auto& r : jornadas) {
        ++i;
        rv.FijarLinea(r.Linea());
        const std::string codigo = LeerDato(r, 0);
        if (codigo.empty()) rv.Aviso(b, i, "el Marco Horario no tiene c\xF3" "digo: no se podr\xE1 elegir.");
        if (codigo.size() > 10)
            rv.Aviso(b, i, "el c\xF3" "digo " + Citar(codigo) +
                               " tiene m\xE1s de 10 caracteres: sus tramos llevar\xE1n solo los 10 primeros y "
                               "PERIODOS no tendr\xE1 fila para \xE9l.");
        rv.Ancho(b, i, "el nombre", LeerDato(r, 1), e::PERIODOS(), "JORNADA");
        rv.Ancho(b, i, "la fecha de inicio", LeerDato(r, 2), e::PERIODOS(), "FECINI");
        rv.Ancho(b, i, "la fecha de fin", LeerDato(r, 3), e::PERIODOS(), "FECFIN");
        rv.Repetida(b, i, "el c\xF3" "digo " + Citar(codigo), codigo, codigos, "");
        // Cut to 10 characters, the way slots name their frame, so a long code still matches its
        // slots.
        cortos.insert(Izquierda(codigo, 10));
    }

    // The frames the run would use.
    std::unordered_set<std::string> elegidos;
    bool cualquiera = false;
    // A single frame is used whatever was requested. With several frames, the requested ones are
    // used; with none requested, any may be chosen.
    if (jornadas.size() == 1) {
        elegidos.insert(Izquierda(LeerDato(jornadas[0], 0), 10));
    } else if (!pedidos.empty()) {
        // More than two requested frames is an error, but each requested frame is still looked up
        // and added.
        if (pedidos.size() > 2)
            rv.Error(b, 0, "se han indicado " + std::to_string(pedidos.size()) +
                               " Marcos Horarios; como m\xE1ximo se pueden aplicar 2.");
        for (const std::string& p : pedidos) {
            // Requested codes are trimmed and must match a frame code in full, before any cut.
            const std::string codigo = QuitarEspacios(p);
            if (!codigos.count(codigo))
                rv.Error(b, 0, "el Marco Horario " + Citar(codigo) + " no est\xE1 en el documento.");
            elegidos.insert(Izquierda(codigo, 10));
        }
    } else {
        cualquiera = true;   // the run will ask; any frame may be chosen
    }

    b = "TRAMOS_HORARIOS";
    i = 0;
    std::unordered_map<std::string, std::int64_t> tramos;
    for (const auto& r : exchange::LeerBloque(doc, b)) {
        ++i;
        rv.FijarLinea(r.Linea());
        // The slot's frame is value 4, cut to 10 characters to match `cortos`.
        const std::string marco = Izquierda(LeerDato(r, 4), 10);
        // Slots of an unknown frame are warned and skipped. Slots of a known frame that was not
        // chosen are skipped without a message.
        if (!cortos.count(marco)) {
            rv.Aviso(b, i, "el tramo es del Marco Horario " + Citar(marco) +
                               ", que no est\xE1 en JORNADAS_ESCOLARES: no se usar\xED" "a.");
            continue;
        }
        if (!cualquiera && !elegidos.count(marco)) continue;
        const std::string codigo = LeerDato(r, 0);
        rv.Ancho(b, i, "el c\xF3" "digo", codigo, e::DIASHORAST(), "CODDIHO");
        rv.Ancho(b, i, "la etiqueta", LeerDato(r, 1), e::DIASHORAST(), "TEXTOHOR");
        // The same slot code may appear in different frames; only the pair of frame and code must
        // be unique.
        rv.Repetida(b, i, "el c\xF3" "digo de tramo " + Citar(codigo) + " del Marco Horario " + Citar(marco), Clave({marco, codigo}), tramos, "");
        int minutos[2] = {0, 0};
        bool enteros = true;
        // Values 2 and 3 are start and end. Both are parsed even when the first fails, so both
        // faults are reported.
        for (int k = 0; k < 2; ++k) {
            const std::string texto = LeerDato(r, 2 + k);
            try {
                minutos[k] = Minutos(texto);
            } catch (const core::ErrorConversion&) {
                enteros = false;
                rv.Error(b, i, std::string(k == 0 ? "el inicio " : "el fin ") + Citar(texto) +
                                   " no es un n\xFAmero entero de minutos" +
                                   (cualquiera ? " (si se elige su Marco Horario)" : "") + ".");
            }
        }
        // The range and order checks need both numbers.
        if (!enteros) continue;
        // Each time must lie in 0..1439; 1440, for example, would be warned.
        for (int k = 0; k < 2; ++k)
            if (minutos[k] < 0 || minutos[k] >= 1440)
                rv.Aviso(b, i, std::string(k == 0 ? "el inicio " : "el fin ") + std::to_string(minutos[k]) +
                                   " no es una hora del d\xED" "a (de 0 a 1439 minutos).");
        // A slot from 600 to 540, for example, is warned as having a negative duration.
        if (minutos[1] < minutos[0])
            rv.Aviso(b, i, "el tramo termina antes de empezar (de " + std::to_string(minutos[0]) + " a " +
                               std::to_string(minutos[1]) + " minutos): su duraci\xF3n ser\xED" "a negativa.");
    }
}

}  // namespace

// Counts only problems of Error severity.
std::size_t Comprobacion::Errores() const {
    return static_cast<std::size_t>(std::count_if(problemas.begin(), problemas.end(),
                                                  [](const Problema& p) { return p.gravedad == Gravedad::Error; }));
}

// Joins the block, the record and the line, leaving out empty or zero parts. ", " goes only
// between parts, so a problem with no block starts with its record or line.
std::string LugarProblema(const Problema& p) {
    std::string o = p.bloque;
    auto parte = [&o](const std::string& s) { o += (o.empty() ? "" : ", ") + s; };
    if (p.registro > 0) parte("registro " + std::to_string(p.registro));
    if (p.linea > 0) parte("l\xEDnea " + std::to_string(p.linea));
    return o;
}

std::string JsonComprobacion(const Comprobacion& c) {
    // Fixed header with version 1 and conversion "check". resultado is "se_detendria" when
    // Detendria() holds, else "terminaria".
    std::string o = "{\n  \"version\": 1,\n  \"conversion\": \"check\",\n  \"resultado\": ";
    core::CadenaJson(o, c.Detendria() ? "se_detendria" : "terminaria");
    o += ",\n  \"errores\": ";
    o += std::to_string(c.Errores());
    o += ",\n  \"avisos\": ";
    o += std::to_string(c.Avisos());
    o += ",\n  \"problemas\": [";
    for (std::size_t i = 0; i < c.problemas.size(); ++i) {
        const Problema& p = c.problemas[i];
        // The first object follows "[" on a new line; each later one is preceded by a comma.
        o += i ? ",\n    {" : "\n    {";
        o += "\"gravedad\": ";
        core::CadenaJson(o, p.gravedad == Gravedad::Error ? "error" : "aviso");
        o += ", \"bloque\": ";
        core::CadenaJson(o, p.bloque);
        o += ", \"registro\": ";
        o += std::to_string(p.registro);
        o += ", \"linea\": ";
        o += std::to_string(p.linea);
        o += ", \"lugar\": ";
        core::CadenaJson(o, LugarProblema(p));
        o += ", \"texto\": ";
        core::CadenaJson(o, p.texto);
        o += "}";
    }
    // An empty list closes as "[]"; otherwise the bracket goes on its own line.
    o += c.problemas.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return o;
}

Comprobacion ComprobarDocumento(const fs::path& documento, const OpcionesComprobacion& opciones) {
    Comprobacion c;
    Revisor rv(c);
    try {
        std::error_code ec;
        // A path that is not a plain file ends the check at once. A missing file gets the
        // not-found message with the quoted path; other cases get the message RevisarOrigen gave.
        if (const auto origen = exchange::RevisarOrigen(documento); origen.clase != exchange::ClaseOrigen::Archivo) {
            rv.Error("", 0, origen.clase == exchange::ClaseOrigen::NoExiste
                                ? std::string(core::mensajes::kNoExisteArchivo) + ": " + Citar(core::TextoRuta(documento)) + "."
                                : origen.mensaje);
            return c;
        }
        // The reference table: the run refuses to start without it.
        std::unordered_map<std::int64_t, Nivel> niveles;
        bool hayNiveles = false;
        // A missing or unreadable reference table is an error, but the check goes on, so the
        // document's own problems are still listed.
        if (opciones.tablaReferencia.empty() || !fs::is_regular_file(opciones.tablaReferencia, ec)) {
            rv.Error("", 0, std::string(core::mensajes::kFaltaNivellari) + " (" +
                                core::TextoRuta(opciones.tablaReferencia) + ").");
        } else {
            try {
                niveles = LeerReferencia(opciones.tablaReferencia);
                hayNiveles = true;
            } catch (const core::ErrorEjecucion& e) {
                rv.Error("", 0, e.what());
            }
        }

        // Only the blocks and values a run reads are kept, as the run keeps
        // them: a huge document needs no more memory to check than to convert.
        exchange::Documento doc;
        // Line numbers are kept so that each record's problems can name their line.
        doc.AnotarLineas(true);
        if (auto carga = doc.CargarBloques(documento, BloquesLeidos()); !carga) {
            // The problem is built directly rather than through Revisor, whose Error would drop
            // the line for registro 0; this keeps the load's own line.
            Problema p{Gravedad::Error, "", 0, carga.linea, carga.mensaje};
            c.problemas.push_back(std::move(p));
            return c;
        }
        const ContenidoDocumento contenido = ExaminarContenido(doc);
        // A document with no data ends the check with that single error.
        if (auto sinDatos = TextoSinDatos(contenido, documento)) {
            rv.Error("", 0, *sinDatos);
            return c;
        }
        // Blocks that are present but have no records are warned with registro 0.
        for (const BloqueDeDatos* b : contenido.sinRegistros) rv.Aviso(b->leido.nombre, 0, TextoBloqueSinRegistros(*b));
        Materias(doc, rv);
        Actividades(doc, rv);
        Empleados(doc, rv);
        Dependencias(doc, rv);
        CursosUnidades(doc, rv, hayNiveles ? &niveles : nullptr);
        MarcosTramos(doc, rv, opciones.marcos);
        // Each key value the walk reports as having spaces is warned with its record's number and
        // line, and with what the spaces would cause.
        CadaClaveConEspacios(doc, [&](const ClaveDocumento& clave, const exchange::Registro& r, std::int64_t numero) {
            rv.FijarLinea(r.Linea());
            const std::string_view valor = exchange::DatoRecortado(r, clave.posicion);
            rv.Aviso(clave.bloque, numero,
                     "el valor " + core::Citado(valor) + " de " + clave.campo + " " + ConsecuenciaEspacios(valor) + ".");
        });
    } catch (const std::bad_alloc&) {
        // bad_alloc is caught before std::exception because it is one. Running out of memory gets
        // its own message; any other exception becomes an unexpected error. Either way, the
        // problems found so far are kept.
        rv.Error("", 0, "No hay memoria suficiente para comprobar el documento.");
    } catch (const std::exception& e) {
        rv.Error("", 0, std::string("Error inesperado: ") + e.what() + ".");
    }
    return c;
}

}  // namespace to_tables
