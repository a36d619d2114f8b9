#pragma once
// The dBase table engine: create, open, walk, read, write, locate, count and
// filter tables as the two conversions need them.
//
// Files written: dBase IV without memo (version 0x03, code page mark 0x03,
// Windows-1252) or, for schemas that need long field names, dBase level 7.
// Files read: dBase III/IV, level 7 and FoxPro-style headers, field types
// C N F L D I M (memo contents ignored); deleted rows are invisible.
// Text is Windows-1252 throughout.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/copia.h"
#include "core/errores.h"
#include "core/reloj.h"

namespace tablas {

// An error of the table engine; the message (Windows-1252 Spanish) names the file.
class ErrorTabla : public core::ErrorEjecucion {
public:
    using core::ErrorEjecucion::ErrorEjecucion;
};

enum class Nivel { DBase4, DBase7 };

struct Campo {
    std::string nombre;
    char tipo = 'C';       // C, N, F, L, D, I, M
    int ancho = 0;
    int decimales = 0;
};

// A production index tag on one field (kept in <NAME>.MDX).
struct Indice {
    std::string nombre;
    std::string campo;
};

struct Esquema {
    std::string nombre;              // table name, file name without .DBF
    std::vector<Campo> campos;
    std::vector<Indice> indices;     // empty: no .MDX
    Nivel nivel = Nivel::DBase4;
};

enum class Acceso { Compartido, Exclusivo };

// The files of tables written and closed whose bytes still have to be sent
// to disk, kept open from the table's closing so that they are sent through
// the descriptor that wrote them instead of a new open by name (POSIX; on
// Windows a table's file closes with the table). A kept file keeps the
// table's lock until it is closed.
class ArchivosPorAsegurar {
public:
    ArchivosPorAsegurar() = default;
    ArchivosPorAsegurar(const ArchivosPorAsegurar&) = delete;
    ArchivosPorAsegurar& operator=(const ArchivosPorAsegurar&) = delete;
    ~ArchivosPorAsegurar() { CerrarTodos(); }

    // Keeps the open file of the table file `nombre` (a name in its folder),
    // closing one kept earlier under that name.
    void Tomar(std::string nombre, std::FILE* f);
    // The file kept under `nombre`, no longer kept (the caller closes it);
    // null when there is none.
    std::FILE* Soltar(std::string_view nombre);
    // Closes the file kept under `nombre`, if any: before its table is
    // opened or created again.
    void Cerrar(std::string_view nombre);
    void CerrarTodos();

private:
    std::vector<std::pair<std::string, std::FILE*>> archivos_;
};

class Tabla {
public:
    // Creates `carpeta`/<nombre>.DBF empty with exactly these fields (and its
    // .MDX when the schema has indices), replacing an existing table. The
    // header date comes from `reloj`.
    static void Crear(const std::filesystem::path& carpeta, const Esquema& esquema,
                      const core::Reloj& reloj);

    // Creates the table file `archivo` (and its .MDX when the schema has
    // indices) with exactly these fields and no row, and returns it open
    // exclusively, as Abrir with `reloj` would. For a folder that is the
    // caller's own: the file must not exist yet (ErrorTabla if it does), and
    // no other spelling of its name is looked for. The header goes to the
    // file with the first rows written, at the latest when the table is
    // closed; until then the file is empty.
    static Tabla Nueva(std::filesystem::path archivo, const Esquema& esquema, const core::Reloj& reloj);

    // Opens an existing table file. Throws ErrorTabla for a missing, locked or
    // damaged file. `reloj` dates the header when the table is changed (the
    // machine's clock when null). Access takes an advisory lock on the file
    // (flock / LockFileEx): an exclusive open fails while any other open of the
    // file holds it, a shared open fails while another holds it exclusively.
    // A read-only file opens for reading; changing it is an ErrorTabla, as is
    // changing a table whose header announces a production index (.MDX).
    static Tabla Abrir(const std::filesystem::path& archivo, Acceso acceso = Acceso::Compartido,
                       const core::Reloj* reloj = nullptr);
    // Opens again, exclusively, the table whose file Cerrar left open (see
    // EntregarAlCerrar) and that was taken back with
    // ArchivosPorAsegurar::Soltar: through that file, which still holds the
    // table's lock, without looking its path up again. The table owns `f`.
    static Tabla Retomar(std::FILE* f, std::filesystem::path archivo, const core::Reloj* reloj);

    Tabla();
    Tabla(Tabla&&) noexcept;
    Tabla& operator=(Tabla&&) noexcept;
    ~Tabla();  // closes without throwing; call Cerrar() to see write errors

    // Posts a pending row, writes what is buffered, updates the header's row
    // count and date (when the table was changed) and releases the file.
    void Cerrar();
    // Cerrar notes the table's rows in `*destino` once it has closed the
    // table (the pointer must be valid until then).
    void NotarFilasAlCerrar(std::uint32_t* destino);
    // Cerrar leaves the table's file open in `destino`, under `nombre`, for
    // its bytes to be sent to disk later (POSIX; elsewhere it closes it).
    void EntregarAlCerrar(ArchivosPorAsegurar* destino, std::string nombre);
    bool Abierta() const;
    const std::filesystem::path& Archivo() const;
    const std::vector<Campo>& Campos() const;
    // "tabla SOLUC.DBF, campo DIA, fila 3": where the current row's field is,
    // for messages (rows counted from 1 in stored order).
    std::string Ubicacion(int campo) const;
    // Position of a field by name (exact, case-insensitive A-Z), or -1.
    int IndiceCampo(std::string_view nombre) const;
    // The same for a field the caller needs: a table without it is damaged,
    // and ErrorTabla names the table and the field.
    int PosicionCampo(std::string_view nombre) const;

    // Walking, in stored (appended) order; respects the filter.
    void Primero();
    void Siguiente();     // also posts a row being edited or appended
    bool FinDeTabla() const;
    std::size_t ContarFilas() const;   // live rows of the table (ignores the filter)
    // Rows stored, deleted ones included, without reading them: the live
    // rows of a table that never had one deleted (as every table a run writes).
    std::size_t FilasGuardadas() const;
    // Whole rows the file held past its header when it was opened (a final
    // end marker not counted). More than FilasGuardadas when rows lie beyond
    // the header's count: they are never read, as no dBase reader reads them.
    std::size_t FilasSegunTamano() const;
    // The current row's number in the file, from 1 (deleted rows count, as a
    // dBase program numbers its records); 0 at the end or when not open.
    std::size_t NumeroFila() const;

    // Changing rows.
    void Agregar();       // a new row at the end, every field empty, made current
    // A new row at the end that starts as a copy of the row `atras` rows
    // before it (1: the last row), made current: rows that repeat most of
    // an earlier row's values are written by writing only those that
    // differ. ErrorTabla when the table has fewer rows than that.
    void AgregarCopia(std::size_t atras = 1);
    void Editar();        // makes the current row changeable
    void Grabar();        // writes the appended or edited row

    // Reading the current row. Unknown field: ErrorTabla.
    // Text: trailing blanks removed; a numeric field's text has no blanks on
    // either side. A blank value reads as 0 through LeerEntero and LeerReal;
    // a numeric value with decimals reads through LeerEntero rounded.
    std::string LeerTexto(std::string_view campo) const;
    // Not whole: core::ErrorConversion naming the table, the field and the row.
    int LeerEntero(std::string_view campo) const;
    double LeerReal(std::string_view campo) const;
    bool LeerLogico(std::string_view campo) const;
    // The same by field position (for inner loops).
    std::string LeerTexto(int campo) const;
    int LeerEntero(int campo) const;
    double LeerReal(int campo) const;
    bool LeerLogico(int campo) const;
    // LeerTexto(campo) without a copy, for inner loops: valid until the table
    // moves or changes, or the next VerTexto of a field that is not a
    // character field.
    std::string_view VerTexto(int campo) const;
    // The current row's stored bytes, its deletion flag first and then each
    // field's bytes in the order of Campos(); valid until the table moves or
    // changes. For inner loops that read every field of every row.
    std::string_view Registro() const;

    // Reading every row in stored order, for inner loops: the stored bytes
    // of the rows from number `desde` (from 1, as NumeroFila counts) on, as
    // many as one read brings, each as Registro() gives it, one after the
    // other, deleted rows included (flag '*'). `cuantas` 0: no row from
    // `desde` on. Posts a row being appended or edited; ignores the filter
    // and does not move the current row. Valid until the table moves,
    // changes or reads again.
    struct Filas {
        const char* bytes = nullptr;
        std::size_t primera = 0;   // the first row's number
        std::size_t cuantas = 0;
        std::size_t largo = 0;     // bytes of each row
    };
    Filas LeerFilas(std::size_t desde);
    // Makes row `numero` (from 1) current whatever the filter; past the
    // last row, the end of the table.
    void IrAFila(std::size_t numero);
    // The text LeerTexto(campo) reads from a row whose field holds the
    // stored bytes `bytes` (exactly the field's width).
    std::string TextoDeCampo(int campo, std::string_view bytes) const;

    // Writing the current row (after Agregar or Editar).
    void EscribirTexto(std::string_view campo, std::string_view valor);  // cut to the width
    void EscribirEntero(std::string_view campo, std::int64_t valor);     // into a C field: decimal text
    void EscribirReal(std::string_view campo, double valor);
    void EscribirLogico(std::string_view campo, bool valor);
    // The same by field position (for inner loops).
    [[gnu::always_inline]] void EscribirTexto(int campo, std::string_view valor) {
        // Inline for a character field of the row being appended or edited.
        if (Escritura* e = escritura_; e && e->fila && static_cast<unsigned>(campo) < e->cuantos) {
            const CampoEscritura c = e->campos[campo];
            if (c.tipo == 'C') {
                char* d = e->fila + c.desde;
                const std::size_t n = valor.size() < c.ancho ? valor.size() : c.ancho;
                core::CopiarCorto(d, valor.data(), n);
                // A field of a new row is still blank until its first write.
                const std::uint64_t bit = campo < 64 ? std::uint64_t(1) << campo : 0;
                if (!(e->enBlanco & bit)) core::RellenarCorto(d + n, ' ', c.ancho - n);
                e->enBlanco &= ~bit;
                return;
            }
        }
        EscribirTextoGeneral(campo, valor);
    }
    void EscribirEntero(int campo, std::int64_t valor);
    void EscribirReal(int campo, double valor);
    void EscribirLogico(int campo, bool valor) {
        // Inline for a logical field of the row being appended or edited.
        if (Escritura* e = escritura_; e && e->fila && static_cast<unsigned>(campo) < e->cuantos &&
                                       e->campos[campo].tipo == 'L' && e->campos[campo].ancho == 1) {
            e->fila[e->campos[campo].desde] = valor ? 'T' : 'F';
            if (campo < 64) e->enBlanco &= ~(std::uint64_t(1) << campo);
            return;
        }
        EscribirLogicoGeneral(campo, valor);
    }

    // The first row in stored order whose key fields ("A" or "A;B") equal the
    // values exactly (whole value, case-sensitive, trailing blanks ignored as
    // when read). Makes it current and returns true; false leaves the position
    // unspecified. Indexed: no scan per call. A numeric key field compares by
    // value when whole: "12" finds a stored "      12" (and "12.00").
    bool Localizar(std::string_view campos, std::initializer_list<std::string_view> valores);
    // The key Localizar and Filtrar compare for field `campo`: of a row whose
    // field holds the stored bytes `bytes` (exactly the field's width), and
    // of a value asked for. A row's field matches the value exactly when the
    // two keys are equal; for callers that read a table once and look it up
    // by the same rule.
    std::string ClaveDeCampo(int campo, std::string_view bytes) const;
    std::string ClaveDeValor(int campo, std::string_view valor) const;

    // While on, Primero/Siguiente visit only rows whose character field equals
    // `valor` (as read), in stored order. Setting it moves to the first such row.
    void Filtrar(std::string_view campo, std::string_view valor);
    void QuitarFiltro();

    // Where the inline writer finds a field: its offset in the row, width and type.
    struct CampoEscritura {
        std::uint16_t desde;
        std::uint16_t ancho;
        char tipo;
    };
    // The row being appended or edited, as the inline writer sees it; part
    // of the table's state.
    struct Escritura {
        char* fila = nullptr;              // null unless appending or editing
        std::uint64_t enBlanco = 0;        // fields (below 64) of a new row not written yet
        const CampoEscritura* campos = nullptr;
        unsigned cuantos = 0;
    };

private:
    struct Impl;
    void EscribirTextoGeneral(int campo, std::string_view valor);
    [[gnu::noinline]] void EscribirRealGeneral(int campo, double valor);
    void EscribirLogicoGeneral(int campo, bool valor);
    std::unique_ptr<Impl> impl_;
    Escritura* escritura_ = nullptr;  // inside *impl_; null when closed
};

}  // namespace tablas
