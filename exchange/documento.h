#pragma once
// The exchange document, read in one streaming pass by a conforming XML
// parser, and the positional reading rules every conversion step shares.
//
// Nothing is held as a tree: loading keeps the records of the blocks asked
// for (their values as Windows-1252 text in one arena), the prolog (XML
// declaration, comments and processing instructions outside the root) and the
// text of the first child of /SERVICIO/BLOQUE_DATOS.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/memoria.h"
#include "core/ansi.h"
#include "exchange/texto.h"

namespace exchange {

// The outcome of a load, with the parser's reason and position on failure.
struct ResultadoCarga {
    bool correcto = false;
    std::string mensaje;       // Spanish, Windows-1252; names the file, the reason, line and column
    std::size_t linea = 0;     // 1-based, 0 when not applicable (file not readable)
    std::size_t columna = 0;   // 1-based, in characters of the file
    bool noEsIntercambio = false;  // well-formed, but without /SERVICIO/BLOQUE_DATOS
    explicit operator bool() const { return correcto; }
};

// What the parser reported outside the root element, in document order.
struct NodoPrologo {
    enum class Tipo { Comentario, Instruccion };
    Tipo tipo = Tipo::Comentario;
    std::string destino;       // the target of a processing instruction
    std::string texto;         // the comment, or the instruction's data (UTF-8)
};

struct Prologo {
    bool declaracion = false;  // the file begins with an XML declaration
    std::string version;       // as declared
    std::string encoding;      // as declared; empty when not declared
    int standalone = -1;       // -1 not declared, 0 "no", 1 "yes"
    bool doctype = false;      // the file has a document type declaration
    std::vector<NodoPrologo> nodos;
};

// One record of a block: a `grupo_datos` element whose values are its `dato`
// children, numbered from 0. Cheap to copy; valid while its document lives
// and is not loaded again. Reading a value costs the same at any position.
class Registro {
public:
    Registro() = default;
    // The number of values.
    int Cuantos() const { return datos_ ? static_cast<int>(Lee32(datos_)) : 0; }
    // Value `posicion` (from 0) as stored: Windows-1252, not stripped. Empty
    // when the record has no such position.
    std::string_view Valor(int posicion) const {
        if (!datos_ || posicion < 0) return {};
        const std::uint32_t n = Lee32(datos_);
        const auto p = static_cast<std::uint32_t>(posicion);
        if (p >= n) return {};
        const unsigned char* fines = datos_ + 8;
        const std::uint32_t desde = p ? Lee32(fines + 4 * (p - 1)) : 0;
        return std::string_view(reinterpret_cast<const char*>(fines + 4 * std::size_t(n) + desde),
                                Lee32(fines + 4 * p) - desde);
    }
    // The line of the file where the record begins, from 1, when the whole
    // document was loaded (Cargar(archivo)) or lines were asked for
    // (AnotarLineas); 0 otherwise, or when unknown.
    std::size_t Linea() const { return datos_ ? Lee32(datos_ + 4) : 0; }

private:
    friend class Documento;
    explicit Registro(const unsigned char* datos) : datos_(datos) {}
    static std::uint32_t Lee32(const unsigned char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // The value count, the line, the end of each value (from the start of
    // the bytes), then the values' bytes; counts in the machine's order.
    const unsigned char* datos_ = nullptr;
};

// A block a load keeps, and the positions of its records' values it keeps
// (bit i for position i; positions from 64 on only when every bit is set).
// A value not kept reads as empty; the record's count of values stays whole.
struct BloqueLeido {
    std::string nombre;
    std::uint64_t posiciones = ~std::uint64_t(0);
};

// The records of a block, in document order. A large list lives in huge
// pages where the system lends them: it grows by the million at scale.
using Registros = core::VectorGrande<Registro>;

class Documento {
public:
    Documento();
    ~Documento();
    Documento(const Documento&) = delete;
    Documento& operator=(const Documento&) = delete;

    // Reads the file once and keeps the records of every block.
    ResultadoCarga Cargar(const std::filesystem::path& archivo);
    // Reads the file once and keeps the records of the named blocks only
    // (none when the list is empty).
    ResultadoCarga Cargar(const std::filesystem::path& archivo, const std::vector<std::string>& bloques);
    // Reads the file once and keeps the named blocks, with the positions each lists.
    ResultadoCarga CargarBloques(const std::filesystem::path& archivo, const std::vector<BloqueLeido>& bloques);

    // The records of every block named `bloque` under /SERVICIO/BLOQUE_DATOS,
    // in document order (several such blocks read as one).
    const Registros& Bloque(std::string_view bloque) const;
    // Whether /SERVICIO/BLOQUE_DATOS held a block named `bloque`, kept by the
    // load or not, with records or without.
    bool TieneBloque(std::string_view bloque) const { return vistos_.count(std::string(bloque)) > 0; }

    const Prologo& PrologoLeido() const { return prologo_; }
    // The encoding the file was read in (never core::Codificacion::Utf16).
    core::Codificacion CodificacionLeida() const { return codificacion_; }
    bool TieneDeclaracion() const { return prologo_.declaracion; }

    // The text content (UTF-8, at least its first 16 characters) of the first
    // child of the first /SERVICIO/BLOQUE_DATOS that is an element, a CDATA
    // section or text that is not only white space; none when there is none.
    const std::optional<std::string>& PrimerHijoDeDatos() const { return primerHijo_; }

    // How many characters of the kept values had no Windows-1252 form and
    // were stored as '?'.
    std::size_t Sustituidos() const { return sustituidos_; }

    // `aviso` is called during every later load, once, on the thread that
    // loads, as soon as the first child of /SERVICIO/BLOQUE_DATOS has been
    // read whole: the document then gives CodificacionLeida, PrimerHijoDeDatos
    // and PrologoLeido as far as the root (the declaration and the nodes
    // before it), while the rest of the file is still to be read and may yet
    // prove not well-formed. `aviso` must not throw.
    void AvisarPrimerHijo(std::function<void(const Documento&)> aviso) { avisoPrimerHijo_ = std::move(aviso); }

    // Whether later loads of only some blocks note the line where each
    // record begins (a load of every block always does).
    void AnotarLineas(bool anotar) { lineas_ = anotar; }

private:
    class Lector;
    friend class Lector;

    void Vaciar();
    ResultadoCarga Leer(const std::filesystem::path& archivo, const std::vector<BloqueLeido>* bloques);
    const unsigned char* Guardar(const std::uint32_t* fines, std::size_t cuantos, std::string_view bytes,
                                 std::uint64_t linea);

    struct BloqueGuardado {
        std::string nombre;
        Registros registros;
        std::uint64_t posiciones = ~std::uint64_t(0);
    };
    std::vector<BloqueGuardado> bloques_;
    std::unordered_set<std::string> vistos_;  // the names of every block met
    struct LiberarTrozo {
        std::size_t tam = 0;
        void operator()(unsigned char* p) const noexcept;
    };
    std::vector<std::unique_ptr<unsigned char[], LiberarTrozo>> trozos_;  // the arena
    unsigned char* libre_ = nullptr;
    std::size_t quedan_ = 0;
    Prologo prologo_;
    core::Codificacion codificacion_ = core::Codificacion::Utf8;
    std::optional<std::string> primerHijo_;
    std::size_t sustituidos_ = 0;
    std::function<void(const Documento&)> avisoPrimerHijo_;
    bool lineas_ = false;
};

// The records of `bloque` (see Documento::Bloque).
const Registros& LeerBloque(const Documento& doc, std::string_view bloque);

// The number of `dato` children of a record.
inline int ContarDatos(const Registro& registro) { return registro.Cuantos(); }

// The text of value `posicion` (from 0) as LeerDato gives it, without a
// copy: valid as long as the record.
inline std::string_view DatoRecortado(const Registro& registro, int posicion) {
    return QuitarEspaciosVista(registro.Valor(posicion));
}

// Whether a value stripped of blanks still begins or ends with other white
// space (a tab, a carriage return, a line feed), which stripping keeps.
inline bool EspacioRaroEnBorde(std::string_view recortado) {
    auto raro = [](char c) { return c == '\t' || c == '\r' || c == '\n'; };
    return !recortado.empty() && (raro(recortado.front()) || raro(recortado.back()));
}

// A value stripped of every kind of white space at both ends: what it reads
// as to a person.
inline std::string_view SinEspaciosEnBordes(std::string_view v) {
    auto blanco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!v.empty() && blanco(v.back())) v.remove_suffix(1);
    while (!v.empty() && blanco(v.front())) v.remove_prefix(1);
    return v;
}

// The text of value `posicion` (from 0), in Windows-1252 ('?' for a character
// it lacks), stripped of spaces at both ends. A position the record lacks
// reads as empty text.
inline std::string LeerDato(const Registro& registro, int posicion) {
    return std::string(DatoRecortado(registro, posicion));
}

// As LeerDato, without stripping.
inline std::string LeerDatoSinRecortar(const Registro& registro, int posicion) {
    return std::string(registro.Valor(posicion));
}

}  // namespace exchange
