// The dBase table engine.
//
// Rows are reached through a read window (up to 1 MiB of consecutive rows read
// with one call; a short window for random access) and appended rows collect in
// a 1 MiB buffer that is written to the end of the file when full and at close.
// The header's row count and date are brought up to date at close.
//
// Lookups (Localizar, Filtrar) use an index built once per table state: a hash
// of the key to the first row in stored order, and for filters a chain of the
// rows holding each value. Appended rows extend the indices; an edit that
// changes a key field drops the indices on that field.
//
// Reading rules: text as read has its trailing blanks removed; numeric fields
// (N, F) read as their text without blanks on either side; a blank numeric or
// text value reads as 0 through LeerEntero and LeerReal. Keys of numeric
// fields compare by value when whole ("12" finds "      12" and "12.00").
#include "tables/tabla.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/claves.h"
#include "core/entero.h"
#include "core/mayusculas.h"
#include "core/sistema.h"
#include "core/tabla_claves.h"
#include "tables/formato.h"

namespace tablas {

namespace {

// The one way the engine reads a number from text (already trimmed): an
// optional sign, digits, and a decimal point written '.' or ','. False when
// the text is anything else or the value is not finite.
bool LeerNumero(std::string_view texto, double& valor) {
    if (texto.empty() || texto.size() > 64) return false;
    char b[64];
    std::size_t n = 0;
    for (char c : texto) b[n++] = c == ',' ? '.' : c;
    const char* p = b;
    if (*p == '+') ++p;
    const auto r = std::from_chars(p, b + n, valor);
    return r.ec == std::errc() && r.ptr == b + n && std::isfinite(valor);
}

constexpr std::size_t kVentana = 1u << 20;       // sequential reads and appends
constexpr std::size_t kVentanaAzar = 4u << 10;   // random access
constexpr unsigned char kFinArchivo = 0x1A;

std::uint16_t Lee16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Lee32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Pon32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool BuscarEnCadena(std::FILE* f, std::uint64_t pos) {
#ifdef _WIN32
    return _fseeki64(f, static_cast<__int64>(pos), SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0;
#endif
}

// Reads up to `n` bytes from byte `pos` of an unbuffered stream, with one
// call to the system where it has one; how many were read (fewer only at
// the end of the file or on an error). The stream's position is left
// unspecified.
std::size_t LeerEn(std::FILE* f, std::uint64_t pos, void* destino, std::size_t n) {
#ifdef _WIN32
    return BuscarEnCadena(f, pos) ? std::fread(destino, 1, n, f) : 0;
#else
    std::size_t hechos = 0;
    while (hechos < n) {
        const ssize_t r = ::pread(fileno(f), static_cast<char*>(destino) + hechos, n - hechos,
                                  static_cast<off_t>(pos + hechos));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        hechos += static_cast<std::size_t>(r);
    }
    return hechos;
#endif
}


std::string_view QuitarDer(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}
std::string_view QuitarAmbos(std::string_view s) {
    s = QuitarDer(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

bool EsNumerico(char t) { return t == 'N' || t == 'F'; }

void PonerTextoCampo(char* destino, int ancho, std::string_view valor) {
    std::size_t n = std::min<std::size_t>(valor.size(), static_cast<std::size_t>(ancho));
    std::memcpy(destino, valor.data(), n);
    std::memset(destino + n, ' ', ancho - n);
}

// Keys -> the first row with the key and the chain of rows with it, in
// stored order, on the one keyed container.
class IndiceClaves {
public:
    static constexpr std::uint32_t kNada = 0xFFFFFFFFu;
    struct Entrada {
        std::uint32_t primera, ultima;
    };

    // Returns the entry of `clave`, or nullptr.
    const Entrada* Buscar(std::string_view clave) const { return entradas_.Buscar(clave); }
    // Adds `fila` (later than every row already added) under `clave`; a
    // key met before keeps its first row and, given a chain, links the
    // new row after its last.
    void Agregar(std::string_view clave, std::uint32_t fila, std::vector<std::uint32_t>* cadena) {
        bool nueva = false;
        Entrada& en = entradas_.Emplazar(clave, {fila, fila}, &nueva);
        if (!nueva && cadena) {
            (*cadena)[en.ultima] = fila;
            en.ultima = fila;
        }
    }

private:
    core::MapaClaves<Entrada> entradas_;
};

// The rows appended and not yet written: a plain growable run of bytes whose
// append is a copy without a call.
class BuferFilas {
public:
    char* data() { return datos_ ? datos_.get() : &vacio_; }
    const char* data() const { return datos_ ? datos_.get() : &vacio_; }
    std::size_t size() const { return usados_; }
    bool empty() const { return usados_ == 0; }
    std::size_t capacity() const { return capacidad_; }
    void clear() { usados_ = 0; }
    void swap(BuferFilas& o) noexcept {
        std::swap(datos_, o.datos_);
        std::swap(usados_, o.usados_);
        std::swap(capacidad_, o.capacidad_);
    }
    // n bytes that the caller is about to overwrite (their old contents are not kept).
    void resize_for_overwrite(std::size_t n) {
        if (n > capacidad_) {
            datos_ = std::make_unique_for_overwrite<char[]>(n);
            capacidad_ = n;
        }
        usados_ = n;
    }
    void assign(const char* p, std::size_t n) {
        clear();
        append(p, n);
    }
    void reserve(std::size_t n) {
        if (n <= capacidad_) return;
        auto nuevos = std::make_unique_for_overwrite<char[]>(n);
        if (usados_) std::memcpy(nuevos.get(), datos_.get(), usados_);
        datos_ = std::move(nuevos);
        capacidad_ = n;
    }
    // `p` may lie in the buffer itself.
    void append(const char* p, std::size_t n) {
        if (capacidad_ - usados_ < n) [[unlikely]] {
            const bool propio = datos_ && p >= datos_.get() && p < datos_.get() + usados_;
            const std::size_t desde = propio ? static_cast<std::size_t>(p - datos_.get()) : 0;
            reserve(std::max(usados_ + n, capacidad_ * 2));
            if (propio) p = datos_.get() + desde;
        }
        core::CopiarCorto(datos_.get() + usados_, p, n);
        usados_ += n;
    }

private:
    std::unique_ptr<char[]> datos_;
    std::size_t usados_ = 0, capacidad_ = 0;
    char vacio_ = 0;
};

struct Localizador {
    std::string campos;          // as given, e.g. "DIHO;MARCOXML"
    std::vector<int> indices;    // field positions
    IndiceClaves claves;
};

}  // namespace

struct Tabla::Impl {
    std::filesystem::path archivo;
    // The file's name as messages show it, made when first needed.
    mutable std::string nombreAnsi;
    const std::string& NombreAnsi() const {
        if (nombreAnsi.empty()) nombreAnsi = core::TextoRuta(archivo);
        return nombreAnsi;
    }
    std::FILE* f = nullptr;
    bool soloLectura = false;
    const core::Reloj* reloj = nullptr;

    std::vector<Campo> campos;
    std::vector<int> desde;  // offset of each field in the record
    std::vector<int> anchos;
    std::vector<char> tipos;
    std::uint32_t largoCabecera = 0;
    std::uint32_t largoRegistro = 0;
    bool tieneIndiceProduccion = false;
    unsigned char version = 0;         // the header's first byte
    std::uint64_t tamAlAbrir = 0;      // bytes of the file when it was opened
    // The header of a table created by Nueva while it is not in the file
    // yet (it goes there with the rows); empty otherwise.
    std::string cabeceraNueva;
    std::uint32_t* filasAlCerrar = nullptr;  // where Cerrar notes the rows
    ArchivosPorAsegurar* entregarA = nullptr;  // where Cerrar leaves the open file
    std::string nombreEntrega;

    std::uint32_t filasArchivo = 0;   // rows written in the file
    std::uint64_t haciaDisco = 0;     // bytes from the start the system was told to write out
    std::uint32_t totalFilas = 0;     // rows in the file and in the append buffer
    BuferFilas agregadas;             // appended rows not yet written
    BuferFilas ventana;               // rows [vDesde, vHasta) of the file
    std::uint32_t vDesde = 0, vHasta = 0;
    bool modificada = false;

    // Position.
    std::uint32_t fila = 0;
    bool fin = true;
    enum class Modo { Navegar, Agregando, Editando } modo = Modo::Navegar;
    std::string edicion;  // copy of the row being edited
    std::string copiaFila;  // the row AgregarCopia copies, when the append may move it
    std::string filaBlanca;  // a new row: every byte a space
    const char* actual = nullptr;  // the current row's bytes while browsing, once looked up
    // The row being appended (in place, at the end of `agregadas`) or edited,
    // and the fields' places for the inline writer.
    Tabla::Escritura escritura;
    std::vector<Tabla::CampoEscritura> camposEscritura;

    std::optional<std::uint32_t> vivas;  // live rows, counted on demand

    std::vector<std::unique_ptr<Localizador>> localizadores;
    // Filter: field, value, chains.
    struct Filtro {
        int campo = -1;
        IndiceClaves claves;
        std::vector<std::uint32_t> siguiente;  // next row with the same value
        bool construido = false;
    };
    std::vector<std::unique_ptr<Filtro>> filtros;  // per field, built on demand
    int campoFiltro = -1;
    std::string valorFiltro;
    std::string clave;  // scratch
    // The last number written into a numeric field, as the field's bytes.
    struct { int campo = -1; double valor = 0; std::string bytes; } ultimoReal;
    std::string vista;  // the text VerTexto shows of a field that is not a character field

    ~Impl() {
        if (f) std::fclose(f);
    }

    // Reads the fields and sizes of the table from its header, `cab`
    // holding at least its first 32 bytes and `tam` the file's size; reads
    // the rest of the header from the file when `cab` does not hold it.
    // Leaves the table at its first row.
    void LeerCabecera(std::vector<unsigned char>& cab, std::uint64_t tam);

    // Reads the header of the file just opened, of `tam` bytes, with one read
    // that also brings a small table's rows.
    void LeerInicio(std::uint64_t tam) {
        tamAlAbrir = tam;
        std::vector<unsigned char> cab(static_cast<std::size_t>(std::min<std::uint64_t>(tam, 16u << 10)));
        if (tam < 32 || LeerEn(f, 0, cab.data(), cab.size()) != cab.size()) Danada("el archivo es demasiado corto");
        LeerCabecera(cab, tam);
    }

    [[noreturn]] void Error(const std::string& motivo) const {
        throw ErrorTabla("Tabla " + NombreAnsi() + ": " + motivo);
    }
    // A failed write, with the system's reason in plain words.
    [[noreturn]] void ErrorEscritura(const char* que) const {
        const int e = errno;
        Error(std::string(que) + ": " +
              (e ? core::RazonSistema(std::error_code(e, std::generic_category()), archivo)
                 : std::string("no se pudo escribir en el disco")) + ".");
    }
    [[noreturn]] void EnUso() const {
        throw ErrorTabla("La tabla " + NombreAnsi() + " est\xE1 en uso por otro programa; ci\xE9rrela y repita.");
    }
    [[noreturn]] void Danada(const std::string& motivo) const {
        throw ErrorTabla("La tabla " + NombreAnsi() + " est\xE1 da\xF1" "ada: " + motivo + ".");
    }
    // A table of a dialect or with a field this engine does not read faithfully.
    [[noreturn]] void Ilegible(const std::string& motivo) const {
        throw ErrorTabla("La tabla " + NombreAnsi() + " no es de un tipo que se pueda leer: " + motivo + ".");
    }

    // The first field of this name (A-Z in either case), or -1. A table
    // has few fields and they are looked up by name while a loop is set up.
    int BuscarCampo(std::string_view nombre) const {
        for (std::size_t i = 0; i < campos.size(); ++i)
            if (core::IgualesSinMayusculasAZ(campos[i].nombre, nombre)) return static_cast<int>(i);
        return -1;
    }
    int PosCampo(std::string_view nombre) const {
        const int i = BuscarCampo(nombre);
        if (i < 0) throw ErrorTabla("La tabla " + NombreAnsi() + " no tiene el campo " + std::string(nombre) + ".");
        return i;
    }
    // Where a general writer puts field c of the row being changed; the
    // field no longer counts as blank.
    char* Destino(int c) {
        if (c < 64) escritura.enBlanco &= ~(std::uint64_t(1) << c);
        return escritura.fila + desde[c];
    }
    void ComprobarCampo(int i) const {
        if (i < 0 || i >= static_cast<int>(campos.size())) {
            throw ErrorTabla("La tabla " + NombreAnsi() + " no tiene el campo n\xFAmero " + std::to_string(i) + ".");
        }
    }

    // The bytes of physical row i (flag byte first).
    const char* Fila(std::uint32_t i) {
        if (i >= filasArchivo) return agregadas.data() + std::size_t(i - filasArchivo) * largoRegistro;
        if (i >= vDesde && i < vHasta) return ventana.data() + std::size_t(i - vDesde) * largoRegistro;
        return CargarVentana(i);
    }
    // Reads the window of rows that holds file row i; its bytes.
    // A sequential reader gets a whole window from row i on.
    [[gnu::noinline]] const char* CargarVentana(std::uint32_t i, bool secuencial = false) {
        std::uint32_t desdeFila = i;
        std::size_t filas;
        const std::size_t porVentana = std::max<std::size_t>(1, kVentana / largoRegistro);
        if (secuencial || (i == vHasta && vHasta != 0)) {
            filas = porVentana;
        } else if (std::size_t(filasArchivo) <= porVentana) {
            desdeFila = 0;
            filas = filasArchivo;
        } else {
            filas = std::max<std::size_t>(1, kVentanaAzar / largoRegistro);
        }
        filas = std::min<std::size_t>(filas, filasArchivo - desdeFila);
        actual = nullptr;
        ventana.resize_for_overwrite(filas * largoRegistro);
        if (!BuscarEnCadena(f, largoCabecera + std::uint64_t(desdeFila) * largoRegistro) ||
            std::fread(ventana.data(), 1, ventana.size(), f) != ventana.size()) {
            vDesde = vHasta = 0;
            Danada("no se pueden leer sus filas");
        }
        actual = nullptr;
        vDesde = desdeFila;
        vHasta = static_cast<std::uint32_t>(desdeFila + filas);
        return ventana.data() + std::size_t(i - vDesde) * largoRegistro;
    }

    bool Viva(std::uint32_t i) { return Fila(i)[0] != '*'; }

    // The current row's bytes: the edit buffer while appending or editing.
    const char* Actual() {
        if (modo != Modo::Navegar) return escritura.fila;
        if (actual) return actual;
        if (fin || fila >= totalFilas) Error("no hay fila actual");
        actual = Fila(fila);
        return actual;
    }

    std::string_view Valor(const char* reg, int c) const {
        const Campo& cp = campos[c];
        return std::string_view(reg + desde[c], cp.ancho);
    }

    // The value as read, as text.
    std::string Texto(const char* reg, int c) const { return TextoValor(Valor(reg, c), c); }
    // The same of the field's stored bytes `v`.
    std::string TextoValor(std::string_view v, int c) const {
        const char tipo = tipos[c];
        if (tipo == 'C') {
            while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
            return std::string(v);
        }
        switch (tipo) {
            case 'N': case 'F':
                return std::string(QuitarAmbos(v));
            case 'I': {
                if (v.size() != 4) return std::string(QuitarDer(v));
                std::int32_t n = static_cast<std::int32_t>(Lee32(reinterpret_cast<const unsigned char*>(v.data())));
                return std::to_string(n);
            }
            case 'M':
                return std::string(QuitarAmbos(v));
            default:
                return std::string(QuitarDer(v));
        }
    }

    // The lookup key of field c in a record: the value as read; whole numbers
    // of numeric fields in canonical form.
    void ClaveCampo(std::string& out, const char* reg, int c) const { ClaveBytes(out, Valor(reg, c), c); }
    // The same of the field's stored bytes `v`.
    void ClaveBytes(std::string& out, std::string_view v, int c) const {
        char t = campos[c].tipo;
        if (EsNumerico(t)) {
            AgregarClaveNumerica(out, QuitarAmbos(v));
        } else if (t == 'I') {
            out += TextoValor(v, c);
        } else if (t == 'M') {
            out += QuitarAmbos(v);
        } else {
            out += QuitarDer(v);
        }
    }
    static void AgregarClaveNumerica(std::string& out, std::string_view v) {
        double d = 0;
        if (LeerNumero(v, d) && d == std::floor(d) && std::fabs(d) < 1e15) {
            out += std::to_string(static_cast<long long>(d));
        } else {
            out += v;
        }
    }
    void ClaveConsulta(std::string& out, int c, std::string_view v) const {
        char t = campos[c].tipo;
        if (EsNumerico(t) || t == 'I') {
            AgregarClaveNumerica(out, QuitarAmbos(v));
        } else if (t == 'M') {
            out += QuitarAmbos(v);
        } else {
            out += QuitarDer(v);
        }
    }

    void ClaveFila(std::string& out, const char* reg, const std::vector<int>& indices) const {
        out.clear();
        for (std::size_t k = 0; k < indices.size(); ++k) {
            const std::size_t antes = out.size();
            ClaveCampo(out, reg, indices[k]);
            if (indices.size() > 1) core::CerrarParteClave(out, antes);
        }
    }

    void ConstruirLocalizador(Localizador& l) {
        for (std::uint32_t i = 0; i < totalFilas; ++i) {
            const char* r = Fila(i);
            if (r[0] == '*') continue;
            ClaveFila(clave, r, l.indices);
            l.claves.Agregar(clave, i, nullptr);
        }
    }

    Filtro& FiltroDe(int c) {
        if (filtros.size() < campos.size()) filtros.resize(campos.size());
        auto& p = filtros[c];
        if (!p) p = std::make_unique<Filtro>();
        if (!p->construido) {
            p->campo = c;
            p->claves = IndiceClaves();
            p->siguiente.assign(totalFilas, IndiceClaves::kNada);
            std::vector<int> ind{c};
            for (std::uint32_t i = 0; i < totalFilas; ++i) {
                const char* r = Fila(i);
                if (r[0] == '*') continue;
                ClaveFila(clave, r, ind);
                p->claves.Agregar(clave, i, &p->siguiente);
            }
            p->construido = true;
        }
        return *p;
    }

    // Keeps indices up to date for a new row i.
    void IndexarNueva(std::uint32_t i, const char* reg) {
        for (auto& l : localizadores) {
            ClaveFila(clave, reg, l->indices);
            l->claves.Agregar(clave, i, nullptr);
        }
        for (auto& p : filtros) {
            if (!p || !p->construido) continue;
            p->siguiente.push_back(IndiceClaves::kNada);
            std::vector<int> ind{p->campo};
            ClaveFila(clave, reg, ind);
            p->claves.Agregar(clave, i, &p->siguiente);
        }
    }

    // Drops indices whose fields differ between two versions of a row.
    void InvalidarCambios(const char* antes, const char* despues) {
        auto cambio = [&](int c) { return Valor(antes, c) != Valor(despues, c); };
        localizadores.erase(std::remove_if(localizadores.begin(), localizadores.end(),
                                           [&](const std::unique_ptr<Localizador>& l) {
                                               for (int c : l->indices) if (cambio(c)) return true;
                                               return false;
                                           }),
                            localizadores.end());
        for (auto& p : filtros) {
            if (p && p->construido && cambio(p->campo)) p->construido = false;
        }
    }

    void ComprobarEscritura() const {
        if (soloLectura) {
            throw ErrorTabla("No se puede modificar la tabla " + NombreAnsi() +
                             ": el archivo es de solo lectura.");
        }
        if (tieneIndiceProduccion) {
            throw ErrorTabla("No se puede modificar la tabla " + NombreAnsi() +
                             ": tiene un \xEDndice de producci\xF3n (.MDX) que este programa no mantiene.");
        }
    }

    // Room in `agregadas` for one more row (the rows buffered are written
    // out when it is full).
    void HacerSitio() {
        if (agregadas.size() + largoRegistro > kVentana) VaciarAgregadas();
        if (agregadas.capacity() < agregadas.size() + largoRegistro) {
            // Grow in large steps: fewer copies of the rows already appended.
            agregadas.reserve(std::max(agregadas.size() + largoRegistro,
                                       std::min(kVentana, std::max<std::size_t>(agregadas.capacity() * 4, 16u << 10))));
        }
    }
    // Appends a row made of the bytes at `fila` (not moved by the append)
    // and makes it the row being appended.
    void AnadirFila(const char* fila) {
        agregadas.append(fila, largoRegistro);
        actual = nullptr;
        escritura.fila = agregadas.data() + agregadas.size() - largoRegistro;
        modo = Modo::Agregando;
    }

    void VaciarAgregadas() {
        if (agregadas.empty()) return;
        if (!cabeceraNueva.empty()) EscribirCabeceraNueva();
        if (!BuscarEnCadena(f, largoCabecera + std::uint64_t(filasArchivo) * largoRegistro) ||
            core::EscribirBytes(f, agregadas.data(), agregadas.size()) != agregadas.size()) {
            ErrorEscritura("no se pueden escribir las filas nuevas");
        }
        // The rows just written become the read window, as they now are in
        // the file: a new row copied from one of them is not read back, and
        // the two buffers take turns instead of a new one being filled.
        const std::uint32_t escritas = filasArchivo;
        filasArchivo += static_cast<std::uint32_t>(agregadas.size() / largoRegistro);
        ventana.swap(agregadas);
        vDesde = escritas;
        vHasta = filasArchivo;
        agregadas.clear();
        agregadas.reserve(ventana.capacity());
        actual = nullptr;
#if defined(__linux__)
        // A long table goes to disk while it is being written, so that the
        // wait for it to be on disk before the move is short.
        const std::uint64_t escritos = largoCabecera + std::uint64_t(filasArchivo) * largoRegistro;
        if (escritos - haciaDisco >= 8 * kVentana) {
            ::sync_file_range(fileno(f), static_cast<off_t>(haciaDisco), static_cast<off_t>(escritos - haciaDisco),
                              SYNC_FILE_RANGE_WRITE);
            haciaDisco = escritos;
        }
#endif
    }

    // Posts the row being appended or edited (a new row, the usual case, inline).
    void Grabar() {
        if (modo == Modo::Agregando) {
            escritura.fila = nullptr;
            std::uint32_t i = totalFilas;  // already in place at the end of `agregadas`
            ++totalFilas;
            if (vivas) ++*vivas;
            modo = Modo::Navegar;
            modificada = true;
            IrA(i);
            if (!localizadores.empty() || !filtros.empty()) [[unlikely]] IndexarNuevaFila(i);
        } else if (modo == Modo::Editando) {
            GrabarEdicion();
        }
    }
    [[gnu::noinline]] void IndexarNuevaFila(std::uint32_t i) { IndexarNueva(i, Fila(i)); }
    [[gnu::noinline]] void GrabarEdicion() {
        char* const fila0 = escritura.fila;
        escritura.fila = nullptr;
        const char* viejo = Fila(fila);
        InvalidarCambios(viejo, fila0);
        if (fila >= filasArchivo) {
            std::memcpy(agregadas.data() + std::size_t(fila - filasArchivo) * largoRegistro, edicion.data(),
                        largoRegistro);
        } else {
            if (!BuscarEnCadena(f, largoCabecera + std::uint64_t(fila) * largoRegistro) ||
                core::EscribirBytes(f, edicion.data(), largoRegistro) != largoRegistro) {
                ErrorEscritura("no se puede escribir la fila");
            }
            if (fila >= vDesde && fila < vHasta) {
                std::memcpy(ventana.data() + std::size_t(fila - vDesde) * largoRegistro, edicion.data(),
                            largoRegistro);
            }
        }
        modo = Modo::Navegar;
        modificada = true;
    }

    // Walking.
    std::uint32_t SiguienteViva(std::uint32_t i) {
        while (i < totalFilas && !Viva(i)) ++i;
        return i;
    }
    void IrA(std::uint32_t i) {
        actual = nullptr;
        fila = i;
        fin = i >= totalFilas;
    }
    void PrimeroFiltrado() {
        if (campoFiltro < 0) {
            IrA(SiguienteViva(0));
            return;
        }
        Filtro& p = FiltroDe(campoFiltro);
        std::string consulta;
        ClaveConsulta(consulta, campoFiltro, valorFiltro);
        const IndiceClaves::Entrada* e = p.claves.Buscar(consulta);
        IrA(e ? e->primera : totalFilas);
    }
    void SiguienteFiltrado() {
        if (fin) return;
        if (campoFiltro < 0) {
            std::uint32_t i = fila + 1;
            const char* r = nullptr;
            for (; i < totalFilas; ++i) {
                r = Fila(i);
                if (r[0] != '*') break;
            }
            IrA(i);
            if (i < totalFilas) actual = r;
            return;
        }
        Filtro& p = FiltroDe(campoFiltro);
        // The current row may no longer pass after an edit: walk from it.
        std::string consulta;
        ClaveConsulta(consulta, campoFiltro, valorFiltro);
        std::vector<int> ind{campoFiltro};
        ClaveFila(clave, Fila(fila), ind);
        if (Viva(fila) && clave == consulta) {
            std::uint32_t s = p.siguiente[fila];
            IrA(s == IndiceClaves::kNada ? totalFilas : s);
            return;
        }
        const IndiceClaves::Entrada* e = p.claves.Buscar(consulta);
        std::uint32_t s = e ? e->primera : IndiceClaves::kNada;
        while (s != IndiceClaves::kNada && s <= fila) s = p.siguiente[s];
        IrA(s == IndiceClaves::kNada ? totalFilas : s);
    }

    // The header of a new table, as created, goes to the file before its
    // first rows do.
    void EscribirCabeceraNueva() {
        if (core::EscribirBytesEn(f, 0, {{cabeceraNueva.data(), largoCabecera}}) != largoCabecera)
            ErrorEscritura("no se pueden escribir las filas nuevas");
        cabeceraNueva.clear();
    }

    // Closing a table that was changed or has just been created: the rows
    // still buffered, the end-of-file mark and the header's row count and
    // date (the time of closing for a changed table) go to the file, as few
    // writes as they take (one for a new table whose rows are all
    // buffered), and the file ends at its mark.
    void Terminar() {
        unsigned char cab[8];
        cab[0] = version;
        if (modificada) {
            const core::FechaHora ahora = (reloj ? reloj : &relojSistema)->Ahora();
            cab[1] = static_cast<unsigned char>(std::clamp(ahora.anio - 1900, 0, 255));
            cab[2] = static_cast<unsigned char>(ahora.mes);
            cab[3] = static_cast<unsigned char>(ahora.dia);
        } else if (!cabeceraNueva.empty()) {
            std::memcpy(cab + 1, cabeceraNueva.data() + 1, 3);
        }
        Pon32(cab + 4, totalFilas);
        const unsigned char fin1a = kFinArchivo;
        const std::uint64_t fin = largoCabecera + std::uint64_t(totalFilas) * largoRegistro;
        if (!cabeceraNueva.empty()) {
            // Nothing of the table is in the file yet.
            std::memcpy(cabeceraNueva.data(), cab, 8);
            if (core::EscribirBytesEn(f, 0, {{cabeceraNueva.data(), largoCabecera},
                                             {agregadas.data(), agregadas.size()},
                                             {&fin1a, 1}}) != fin + 1)
                ErrorEscritura(agregadas.empty() ? "no se puede actualizar la cabecera"
                                                 : "no se pueden escribir las filas nuevas");
        } else {
            if (core::EscribirBytesEn(f, fin - agregadas.size(), {{agregadas.data(), agregadas.size()},
                                                                 {&fin1a, 1}}) != agregadas.size() + 1)
                ErrorEscritura(agregadas.empty() ? "no se puede actualizar la cabecera"
                                                 : "no se pueden escribir las filas nuevas");
            if (core::EscribirBytesEn(f, 0, {{cab, 8}}) != 8) ErrorEscritura("no se puede actualizar la cabecera");
        }
        filasArchivo = totalFilas;
        agregadas.clear();
        cabeceraNueva.clear();
        if (tamAlAbrir > fin + 1) {
#ifdef _WIN32
            const bool cortado = _chsize_s(_fileno(f), static_cast<__int64>(fin + 1)) == 0;
#else
            const bool cortado = ::ftruncate(fileno(f), static_cast<off_t>(fin + 1)) == 0;
#endif
            (void)cortado;  // a longer file still reads right: its rows end at the mark
        }
    }

    static inline core::RelojSistema relojSistema;
};

// ---------------------------------------------------------------------------

Tabla::Tabla() = default;
Tabla::Tabla(Tabla&& o) noexcept : impl_(std::move(o.impl_)), escritura_(o.escritura_) { o.escritura_ = nullptr; }
Tabla& Tabla::operator=(Tabla&& o) noexcept {
    if (this != &o) {
        try {
            Cerrar();
        } catch (...) {
        }
        impl_ = std::move(o.impl_);
        escritura_ = o.escritura_;
        o.escritura_ = nullptr;
    }
    return *this;
}
Tabla::~Tabla() {
    try {
        Cerrar();
    } catch (...) {
    }
}

namespace {

// Whether the lock could be taken.
bool BloquearArchivo(std::FILE* f, Acceso acceso) {
#ifdef _WIN32
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
    OVERLAPPED ov{};
    ov.Offset = 0xFFFFFFF0u;
    ov.OffsetHigh = 0x7FFFFFFFu;
    DWORD banderas = LOCKFILE_FAIL_IMMEDIATELY | (acceso == Acceso::Exclusivo ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    bool ok = LockFileEx(h, banderas, 0, 1, 0, &ov) != 0;
#else
    bool ok = flock(fileno(f), (acceso == Acceso::Exclusivo ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
#endif
    return ok;
}

}  // namespace

Tabla Tabla::Abrir(const std::filesystem::path& archivo, Acceso acceso, const core::Reloj* reloj) {
    Tabla t;
    t.impl_ = std::make_unique<Impl>();
    Impl& m = *t.impl_;
    m.archivo = archivo;
    m.reloj = reloj;
#ifdef _WIN32
    std::error_code ec;
    const auto estado = std::filesystem::status(archivo, ec);
    if (!std::filesystem::exists(estado)) throw ErrorTabla("No existe la tabla " + m.NombreAnsi() + ".");
    if (!std::filesystem::is_regular_file(estado)) throw ErrorTabla("La tabla " + m.NombreAnsi() + " no es un archivo.");
    std::uint64_t tam = std::filesystem::file_size(archivo, ec);
    if (ec) throw ErrorTabla("No se puede leer la tabla " + m.NombreAnsi() + ".");
    m.f = _wfopen(archivo.c_str(), L"r+b");
    if (!m.f) {
        m.f = _wfopen(archivo.c_str(), L"rb");
        m.soloLectura = true;
    }
#else
    // One look before opening: a path that names no regular file (a
    // folder, a pipe) is never opened.
    struct stat st {};
    if (::stat(archivo.c_str(), &st) != 0) throw ErrorTabla("No existe la tabla " + m.NombreAnsi() + ".");
    if (!S_ISREG(st.st_mode)) throw ErrorTabla("La tabla " + m.NombreAnsi() + " no es un archivo.");
    const std::uint64_t tam = static_cast<std::uint64_t>(st.st_size);
    m.f = std::fopen(archivo.c_str(), "r+b");
    if (!m.f) {
        m.f = std::fopen(archivo.c_str(), "rb");
        m.soloLectura = true;
    }
#endif
    if (!m.f) throw ErrorTabla("No se puede abrir la tabla " + m.NombreAnsi() + " (\xBF" "sin permiso de lectura?).");
    std::setvbuf(m.f, nullptr, _IONBF, 0);
    if (!BloquearArchivo(m.f, acceso)) m.EnUso();
    m.LeerInicio(tam);
    t.escritura_ = &m.escritura;
    return t;
}

Tabla Tabla::Retomar(std::FILE* f, std::filesystem::path archivo, const core::Reloj* reloj) {
    Tabla t;
    t.impl_ = std::make_unique<Impl>();
    Impl& m = *t.impl_;
    m.f = f;  // closed with the table from here on
    m.archivo = std::move(archivo);
    m.reloj = reloj;
#ifdef _WIN32
    const std::uint64_t tam = static_cast<std::uint64_t>(_filelengthi64(_fileno(f)));
#else
    struct stat st {};
    if (::fstat(fileno(f), &st) != 0) m.Danada("no se puede ver su tama\xF1o");
    const std::uint64_t tam = static_cast<std::uint64_t>(st.st_size);
#endif
    m.LeerInicio(tam);
    t.escritura_ = &m.escritura;
    return t;
}

void Tabla::Impl::LeerCabecera(std::vector<unsigned char>& cab, std::uint64_t tam) {
    Impl& m = *this;
    const unsigned char* c32 = cab.data();
    const unsigned char version = c32[0];
    bool conocida = false;
    if (const std::string motivo = formato::VersionIlegible(version, conocida); !motivo.empty()) {
        if (!conocida) m.Danada("no es una tabla dBase (versi\xF3n " + std::to_string(version) + ")");
        m.Ilegible(motivo);
    }
    const bool nivel7 = version == 0x04;
    m.version = version;
    const std::uint32_t prefijo = nivel7 ? 68 : 32;
    const std::uint32_t largoDesc = nivel7 ? 48 : 32;
    m.largoCabecera = Lee16(c32 + 8);
    m.largoRegistro = Lee16(c32 + 10);
    std::uint32_t cuenta = Lee32(c32 + 4);
    m.tieneIndiceProduccion = c32[28] != 0;
    if (m.largoCabecera < prefijo + 1 || m.largoCabecera > tam) m.Danada("la longitud de la cabecera es incoherente");
    if (m.largoRegistro < 1) m.Danada("la longitud de registro es nula");
    if (cab.size() < m.largoCabecera) {
        const std::size_t leidos = cab.size();
        cab.resize(m.largoCabecera);
        if (LeerEn(m.f, leidos, cab.data() + leidos, cab.size() - leidos) != cab.size() - leidos)
            m.Danada("el archivo es demasiado corto");
    }
    std::uint32_t pos = prefijo;
    int desde = 1;
    bool terminada = false;
    const std::size_t estimados = (m.largoCabecera - prefijo) / largoDesc;
    m.campos.reserve(estimados);
    m.desde.reserve(estimados);
    m.anchos.reserve(estimados);
    m.tipos.reserve(estimados);
    while (pos < m.largoCabecera) {
        if (cab[pos] == 0x0D) {
            terminada = true;
            break;
        }
        if (pos + largoDesc > m.largoCabecera) break;
        const unsigned char* d = cab.data() + pos;
        Campo c;
        std::size_t largoNombre = nivel7 ? 32 : 11;
        std::size_t n = 0;
        while (n < largoNombre && d[n] != 0) ++n;
        c.nombre.assign(reinterpret_cast<const char*>(d), n);
        while (!c.nombre.empty() && c.nombre.back() == ' ') c.nombre.pop_back();
        c.tipo = static_cast<char>(d[nivel7 ? 32 : 11]);
        c.ancho = d[nivel7 ? 33 : 16];
        c.decimales = d[nivel7 ? 34 : 17];
        if (c.ancho == 0) m.Danada("el campo " + c.nombre + " tiene ancho nulo");
        if (const std::string motivo = formato::TipoIlegible(c.tipo); !motivo.empty())
            m.Ilegible("el campo " + c.nombre + " es de tipo " + motivo);
        m.desde.push_back(desde);
        m.anchos.push_back(c.ancho);
        m.tipos.push_back(c.tipo);
        desde += c.ancho;
        m.campos.push_back(std::move(c));
        pos += largoDesc;
    }
    if (!terminada) m.Danada("la cabecera no termina donde indica su longitud");
    if (static_cast<std::uint32_t>(desde) != m.largoRegistro) {
        m.Danada("la longitud de registro (" + std::to_string(m.largoRegistro) +
                 ") no coincide con la suma de sus campos (" + std::to_string(desde) + ")");
    }
    if (m.largoCabecera + std::uint64_t(cuenta) * m.largoRegistro > tam) {
        m.Danada("el archivo est\xE1 truncado: la cabecera anuncia " + std::to_string(cuenta) +
                 " filas y no caben en sus " + std::to_string(tam) + " bytes");
    }
    m.camposEscritura.reserve(m.campos.size());
    for (std::size_t i = 0; i < m.campos.size(); ++i)
        m.camposEscritura.push_back(
            {static_cast<std::uint16_t>(m.desde[i]), static_cast<std::uint16_t>(m.anchos[i]), m.tipos[i]});
    m.escritura.campos = m.camposEscritura.data();
    m.escritura.cuantos = static_cast<unsigned>(m.campos.size());
    m.filasArchivo = m.totalFilas = cuenta;
    // Rows that came with the header are the window a first read would load.
    const std::uint64_t bytesFilas = std::uint64_t(cuenta) * m.largoRegistro;
    if (cuenta > 0 && cab.size() >= m.largoCabecera + bytesFilas &&
        std::size_t(cuenta) <= std::max<std::size_t>(1, kVentana / m.largoRegistro)) {
        m.ventana.assign(reinterpret_cast<const char*>(cab.data()) + m.largoCabecera, bytesFilas);
        m.vDesde = 0;
        m.vHasta = cuenta;
    }
    m.IrA(m.SiguienteViva(0));
}

void Tabla::Crear(const std::filesystem::path& carpeta, const Esquema& esquema, const core::Reloj& reloj) {
    formato::CrearTabla(carpeta, esquema, reloj);
}

Tabla Tabla::Nueva(std::filesystem::path ruta, const Esquema& esquema, const core::Reloj& reloj) {
    const core::FechaHora fecha = reloj.Ahora();
    std::string bytes = formato::CabeceraVacia(esquema, fecha);
    Tabla t;
    t.impl_ = std::make_unique<Impl>();
    Impl& m = *t.impl_;
    m.archivo = std::move(ruta);
    const std::filesystem::path& archivo = m.archivo;
    m.reloj = &reloj;
    // The file must not exist: its name is the caller's own.
#ifdef _WIN32
    int fd = -1;
    if (_wsopen_s(&fd, archivo.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE) == 0) {
        m.f = _fdopen(fd, "r+b");
        if (!m.f) _close(fd);
    }
#else
    m.f = std::fopen(archivo.c_str(), "w+bx");
#endif
    if (!m.f) {
        const int e = errno;
        throw ErrorTabla("No se puede crear " + m.NombreAnsi() + ": " +
                         core::RazonSistema(std::error_code(e, std::generic_category()), archivo) + ".");
    }
    std::setvbuf(m.f, nullptr, _IONBF, 0);
    if (!BloquearArchivo(m.f, Acceso::Exclusivo)) m.EnUso();
    if (!esquema.indices.empty()) {
        std::filesystem::path indice = archivo;
        indice.replace_extension(".MDX");
        formato::CrearArchivoNuevo(indice, formato::IndiceVacio(esquema, fecha));
    }
    std::vector<unsigned char> cab(bytes.begin(), bytes.end());
    m.LeerCabecera(cab, cab.size());
    bytes.resize(m.largoCabecera);
    m.cabeceraNueva = std::move(bytes);
    t.escritura_ = &m.escritura;
    return t;
}

void Tabla::Cerrar() {
    escritura_ = nullptr;
    if (!impl_) return;
    Impl& m = *impl_;
    std::unique_ptr<Impl> cerrar = std::move(impl_);  // closed even when a write fails
    if (!m.f) return;
    if (m.modo != Impl::Modo::Navegar) m.Grabar();
    if (m.modificada || !m.cabeceraNueva.empty()) {
        m.Terminar();
#if defined(__linux__)
        // The system starts writing the table out now, while the run goes
        // on: a run that replaces the working tables waits for them to be on
        // disk before the old ones go.
        ::sync_file_range(fileno(m.f), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }
#if !defined(_WIN32)
    if (m.entregarA) {
        // Sent to disk later through this descriptor; the file is complete.
        m.entregarA->Tomar(std::move(m.nombreEntrega), m.f);
    } else {
        std::fclose(m.f);
    }
#else
    std::fclose(m.f);
#endif
    m.f = nullptr;
    if (m.filasAlCerrar) *m.filasAlCerrar = m.totalFilas;
}

void Tabla::EntregarAlCerrar(ArchivosPorAsegurar* destino, std::string nombre) {
    if (!impl_) return;
    impl_->entregarA = destino;
    impl_->nombreEntrega = std::move(nombre);
}

void ArchivosPorAsegurar::Tomar(std::string nombre, std::FILE* f) {
    Cerrar(nombre);
    archivos_.emplace_back(std::move(nombre), f);
}

std::FILE* ArchivosPorAsegurar::Soltar(std::string_view nombre) {
    for (auto it = archivos_.begin(); it != archivos_.end(); ++it)
        if (it->first == nombre) {
            std::FILE* f = it->second;
            archivos_.erase(it);
            return f;
        }
    return nullptr;
}

void ArchivosPorAsegurar::Cerrar(std::string_view nombre) {
    if (std::FILE* f = Soltar(nombre)) std::fclose(f);
}

void ArchivosPorAsegurar::CerrarTodos() {
    for (auto& a : archivos_) std::fclose(a.second);
    archivos_.clear();
}

void Tabla::NotarFilasAlCerrar(std::uint32_t* destino) {
    if (impl_) impl_->filasAlCerrar = destino;
}

bool Tabla::Abierta() const { return impl_ && impl_->f; }

namespace {
const std::filesystem::path kSinRuta;
const std::vector<Campo> kSinCampos;
}  // namespace

const std::filesystem::path& Tabla::Archivo() const { return impl_ ? impl_->archivo : kSinRuta; }
const std::vector<Campo>& Tabla::Campos() const { return impl_ ? impl_->campos : kSinCampos; }

int Tabla::IndiceCampo(std::string_view nombre) const {
    return impl_ ? impl_->BuscarCampo(nombre) : -1;
}

#define TMV_ABIERTA()                                                      \
    if (!impl_) throw ErrorTabla("La tabla no est\xE1 abierta.");          \
    Impl& m = *impl_

void Tabla::Primero() {
    TMV_ABIERTA();
    m.Grabar();
    m.PrimeroFiltrado();
}

void Tabla::Siguiente() {
    TMV_ABIERTA();
    m.Grabar();
    m.SiguienteFiltrado();
}

bool Tabla::FinDeTabla() const { return !impl_ || (impl_->modo == Impl::Modo::Navegar && impl_->fin); }

std::size_t Tabla::NumeroFila() const {
    if (!impl_ || (impl_->modo == Impl::Modo::Navegar && impl_->fin)) return 0;
    return static_cast<std::size_t>(impl_->fila) + 1;
}

std::size_t Tabla::FilasGuardadas() const {
    if (!impl_) return 0;
    return impl_->totalFilas + (impl_->modo == Impl::Modo::Agregando ? 1 : 0);
}

std::size_t Tabla::FilasSegunTamano() const {
    if (!impl_) return 0;
    const Impl& m = *impl_;
    if (m.tamAlAbrir <= m.largoCabecera || m.largoRegistro == 0) return 0;
    const std::uint64_t bytes = m.tamAlAbrir - m.largoCabecera;
    const std::uint64_t enteras = bytes / m.largoRegistro;
    // The end marker is a row's worth of bytes only when rows are one byte long.
    const bool marca = m.largoRegistro == 1 && enteras > m.filasArchivo;
    return static_cast<std::size_t>(enteras - (marca ? 1 : 0));
}

std::size_t Tabla::ContarFilas() const {
    if (!impl_) return 0;
    Impl& m = *impl_;
    if (!m.vivas) {
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < m.totalFilas; ++i) n += m.Viva(i) ? 1 : 0;
        m.vivas = n;
    }
    return *m.vivas + (m.modo == Impl::Modo::Agregando ? 1 : 0);
}

void Tabla::Agregar() {
    TMV_ABIERTA();
    if (m.soloLectura || m.tieneIndiceProduccion) m.ComprobarEscritura();
    if (m.modo != Impl::Modo::Navegar) m.Grabar();
    if (m.totalFilas == std::numeric_limits<std::uint32_t>::max()) m.Error("demasiadas filas");
    m.HacerSitio();
    if (m.filaBlanca.size() != m.largoRegistro) m.filaBlanca.assign(m.largoRegistro, ' ');
    m.AnadirFila(m.filaBlanca.data());
    m.escritura.enBlanco = ~std::uint64_t(0);
}

void Tabla::AgregarCopia(std::size_t atras) {
    TMV_ABIERTA();
    if (m.soloLectura || m.tieneIndiceProduccion) m.ComprobarEscritura();
    if (m.modo != Impl::Modo::Navegar) m.Grabar();
    if (atras == 0 || atras > m.totalFilas) m.Error("no hay fila que copiar");
    if (m.totalFilas == std::numeric_limits<std::uint32_t>::max()) m.Error("demasiadas filas");
    const std::uint32_t origen = m.totalFilas - static_cast<std::uint32_t>(atras);
    const std::size_t largo = m.largoRegistro, usados = m.agregadas.size();
    if (origen >= m.filasArchivo && usados + largo <= kVentana && usados + largo <= m.agregadas.capacity()) {
        // The row copied stays where it is in the buffer.
        m.AnadirFila(m.agregadas.data() + std::size_t(origen - m.filasArchivo) * largo);
    } else {
        m.copiaFila.assign(m.Fila(origen), largo);
        m.HacerSitio();
        m.AnadirFila(m.copiaFila.data());
    }
    m.escritura.fila[0] = ' ';
    m.escritura.enBlanco = 0;
}

void Tabla::Editar() {
    TMV_ABIERTA();
    m.ComprobarEscritura();
    if (m.modo != Impl::Modo::Navegar) return;
    if (m.fin || m.fila >= m.totalFilas) m.Error("no hay fila actual que editar");
    const char* r = m.Fila(m.fila);
    m.edicion.assign(r, m.largoRegistro);
    m.escritura.fila = m.edicion.data();
    m.escritura.enBlanco = 0;
    m.modo = Impl::Modo::Editando;
}

void Tabla::Grabar() {
    TMV_ABIERTA();
    m.Grabar();
}

int Tabla::PosicionCampo(std::string_view nombre) const {
    TMV_ABIERTA();
    return m.PosCampo(nombre);
}

std::string Tabla::LeerTexto(std::string_view campo) const {
    TMV_ABIERTA();
    return LeerTexto(m.PosCampo(campo));
}
int Tabla::LeerEntero(std::string_view campo) const {
    TMV_ABIERTA();
    return LeerEntero(m.PosCampo(campo));
}
double Tabla::LeerReal(std::string_view campo) const {
    TMV_ABIERTA();
    return LeerReal(m.PosCampo(campo));
}
bool Tabla::LeerLogico(std::string_view campo) const {
    TMV_ABIERTA();
    return LeerLogico(m.PosCampo(campo));
}

std::string Tabla::LeerTexto(int campo) const {
    // Fast path: a character field of the row being browsed.
    if (impl_ && impl_->actual && impl_->modo == Impl::Modo::Navegar &&
        static_cast<unsigned>(campo) < impl_->tipos.size() && impl_->tipos[campo] == 'C') {
        const char* p = impl_->actual + impl_->desde[campo];
        std::size_t n = static_cast<std::size_t>(impl_->anchos[campo]);
        while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
        return std::string(p, n);
    }
    TMV_ABIERTA();
    if (static_cast<unsigned>(campo) >= m.campos.size()) m.ComprobarCampo(campo);
    return m.Texto(m.Actual(), campo);
}

std::string_view Tabla::VerTexto(int campo) const {
    if (impl_ && impl_->actual && impl_->modo == Impl::Modo::Navegar &&
        static_cast<unsigned>(campo) < impl_->tipos.size() && impl_->tipos[campo] == 'C') {
        const char* p = impl_->actual + impl_->desde[campo];
        std::size_t n = static_cast<std::size_t>(impl_->anchos[campo]);
        while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
        return std::string_view(p, n);
    }
    TMV_ABIERTA();
    if (static_cast<unsigned>(campo) >= m.campos.size()) m.ComprobarCampo(campo);
    const char* r = m.Actual();
    if (m.tipos[campo] == 'C') {
        std::string_view v = m.Valor(r, campo);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
        return v;
    }
    m.vista = m.Texto(r, campo);
    return m.vista;
}

Tabla::Filas Tabla::LeerFilas(std::size_t desde) {
    TMV_ABIERTA();
    m.Grabar();
    if (desde == 0 || desde > m.totalFilas) return {};
    const auto i = static_cast<std::uint32_t>(desde - 1);
    Filas r;
    r.primera = desde;
    r.largo = m.largoRegistro;
    if (i >= m.filasArchivo) {
        r.bytes = m.agregadas.data() + std::size_t(i - m.filasArchivo) * m.largoRegistro;
        r.cuantas = m.totalFilas - i;
        return r;
    }
    if (i < m.vDesde || i >= m.vHasta) m.CargarVentana(i, true);
    r.bytes = m.ventana.data() + std::size_t(i - m.vDesde) * m.largoRegistro;
    r.cuantas = m.vHasta - i;
    return r;
}

void Tabla::IrAFila(std::size_t numero) {
    TMV_ABIERTA();
    m.Grabar();
    m.IrA(numero == 0 || numero > m.totalFilas ? m.totalFilas : static_cast<std::uint32_t>(numero - 1));
}

std::string Tabla::TextoDeCampo(int campo, std::string_view bytes) const {
    TMV_ABIERTA();
    if (static_cast<unsigned>(campo) >= m.campos.size()) m.ComprobarCampo(campo);
    if (bytes.size() != static_cast<std::size_t>(m.anchos[campo]))
        throw ErrorTabla("El campo " + m.campos[campo].nombre + " de la tabla " + m.NombreAnsi() + " no tiene " +
                         std::to_string(bytes.size()) + " bytes.");
    return m.TextoValor(bytes, campo);
}

std::string_view Tabla::Registro() const {
    TMV_ABIERTA();
    return std::string_view(m.Actual(), m.largoRegistro);
}

int Tabla::LeerEntero(int campo) const {
    // Fast path: a whole number, blanks around, in a field of the row being browsed.
    if (impl_ && impl_->actual && impl_->modo == Impl::Modo::Navegar &&
        static_cast<unsigned>(campo) < impl_->tipos.size()) {
        const char tipo = impl_->tipos[campo];
        if (tipo == 'C' || EsNumerico(tipo)) {
            const std::string_view v =
                QuitarAmbos(std::string_view(impl_->actual + impl_->desde[campo], static_cast<std::size_t>(impl_->anchos[campo])));
            if (v.empty()) return 0;
            if (int n = 0; core::LeerEntero(v, n)) return n;
        }
    }
    TMV_ABIERTA();
    if (static_cast<unsigned>(campo) >= m.campos.size()) m.ComprobarCampo(campo);
    const char* r = m.Actual();
    std::string t = m.Texto(r, campo);
    std::string_view v = QuitarAmbos(t);
    if (v.empty()) return 0;
    if (EsNumerico(m.campos[campo].tipo) && v.find('.') != std::string_view::npos) {
        double d = 0;
        if (!LeerNumero(v, d) || std::fabs(d) > 2147483647.0) throw core::ErrorConversion(std::string(v), Ubicacion(campo));
        return static_cast<int>(std::lround(d));
    }
    try {
        return core::ConvertirEntero(std::string(v));
    } catch (const core::ErrorConversion&) {
        throw core::ErrorConversion(std::string(v), Ubicacion(campo));
    }
}

std::string Tabla::Ubicacion(int campo) const {
    if (!impl_) return {};
    const Impl& m = *impl_;
    std::string r = "tabla " + core::TextoRuta(m.archivo.filename());
    if (campo >= 0 && campo < static_cast<int>(m.campos.size())) r += ", campo " + m.campos[campo].nombre;
    const std::uint32_t fila = m.modo == Impl::Modo::Agregando ? m.totalFilas : m.fila;
    r += ", fila " + std::to_string(std::uint64_t(fila) + 1);
    return r;
}

double Tabla::LeerReal(int campo) const {
    TMV_ABIERTA();
    if (static_cast<unsigned>(campo) >= m.campos.size()) m.ComprobarCampo(campo);
    std::string t = m.Texto(m.Actual(), campo);
    std::string_view v = QuitarAmbos(t);
    if (v.empty()) return 0.0;
    double d = 0;
    if (!LeerNumero(v, d)) {
        throw ErrorTabla("'" + std::string(v) + "' no es un valor num\xE9rico v\xE1lido (campo " +
                         m.campos[campo].nombre + " de " + m.NombreAnsi() + ").");
    }
    return d;
}

bool Tabla::LeerLogico(int campo) const {
    TMV_ABIERTA();
    if (static_cast<unsigned>(campo) >= m.campos.size()) m.ComprobarCampo(campo);
    std::string_view v = QuitarAmbos(m.Valor(m.Actual(), campo));
    if (v.empty()) return false;
    char c = v.front();
    return c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == 'S' || c == 's';
}

// ---- writing ----


void Tabla::EscribirTextoGeneral(int campo, std::string_view valor) {
    TMV_ABIERTA();
    if (static_cast<unsigned>(campo) >= m.campos.size()) m.ComprobarCampo(campo);
    if (m.modo == Impl::Modo::Navegar) m.Error("escritura sin Agregar ni Editar");
    const Campo& c = m.campos[campo];
    char* d = m.Destino(campo);
    switch (c.tipo) {
        case 'N': case 'F': {
            std::string_view v = QuitarAmbos(valor);
            if (v.empty()) {
                std::memset(d, ' ', c.ancho);
                return;
            }
            double x = 0;
            if (!LeerNumero(v, x)) {
                throw ErrorTabla("'" + std::string(v) + "' no es un valor num\xE9rico v\xE1lido para el campo " +
                                 c.nombre + " de " + m.NombreAnsi() + ".");
            }
            EscribirReal(campo, x);
            return;
        }
        case 'L': {
            std::string_view v = QuitarAmbos(valor);
            char l = ' ';
            if (!v.empty()) {
                char ch = core::MayusculaAZ(v.front());
                l = (ch == 'T' || ch == 'Y' || ch == 'S') ? 'T' : 'F';
            }
            *d = l;
            return;
        }
        case 'I': {
            std::string_view v = QuitarAmbos(valor);
            EscribirEntero(campo, v.empty() ? 0 : core::ConvertirEntero(std::string(v)));
            return;
        }
        default:
            PonerTextoCampo(d, c.ancho, valor);
    }
}

// A number's text right-aligned in its field; one that does not fit is an
// error naming the value, the field and the table (never cut).
static void PonerNumeroAlineado(const std::string& tabla, const Campo& c, char* d, std::string_view texto) {
    if (static_cast<int>(texto.size()) > c.ancho) {
        throw ErrorTabla("El valor " + std::string(texto) + " no cabe en el campo " + c.nombre + " (ancho " +
                         std::to_string(c.ancho) + ") de la tabla " + tabla + ".");
    }
    std::memset(d, ' ', c.ancho - texto.size());
    std::memcpy(d + c.ancho - texto.size(), texto.data(), texto.size());
}

void Tabla::EscribirEntero(int campo, std::int64_t valor) {
    TMV_ABIERTA();
    if (static_cast<unsigned>(campo) >= m.campos.size()) m.ComprobarCampo(campo);
    if (m.modo == Impl::Modo::Navegar) m.Error("escritura sin Agregar ni Editar");
    const Campo& c = m.campos[campo];
    char* d = m.Destino(campo);
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, valor);
    std::string_view texto(buf, r.ptr - buf);
    switch (c.tipo) {
        case 'N': case 'F':
            if (c.decimales > 0) {
                EscribirReal(campo, static_cast<double>(valor));
                return;
            }
            PonerNumeroAlineado(m.NombreAnsi(), c, d, texto);
            return;
        case 'I': {
            if (valor < std::numeric_limits<std::int32_t>::min() || valor > std::numeric_limits<std::int32_t>::max()) {
                throw ErrorTabla("El valor " + std::string(texto) + " no cabe en el campo " + c.nombre +
                                 " de la tabla " + m.NombreAnsi() + ".");
            }
            Pon32(reinterpret_cast<unsigned char*>(d), static_cast<std::uint32_t>(static_cast<std::int32_t>(valor)));
            return;
        }
        case 'L':
            *d = valor != 0 ? 'T' : 'F';
            return;
        default:
            PonerTextoCampo(d, c.ancho, texto);
    }
}

void Tabla::EscribirReal(int campo, double valor) {
    TMV_ABIERTA();
    // A column often holds one number on every row: its field is formatted
    // once (the field noted is a valid one).
    if (const auto& ultimo = m.ultimoReal;
        ultimo.campo == campo && ultimo.valor == valor && m.modo != Impl::Modo::Navegar) {
        core::CopiarCorto(m.Destino(campo), ultimo.bytes.data(), ultimo.bytes.size());
        return;
    }
    EscribirRealGeneral(campo, valor);
}

void Tabla::EscribirRealGeneral(int campo, double valor) {
    TMV_ABIERTA();
    if (static_cast<unsigned>(campo) >= m.campos.size()) m.ComprobarCampo(campo);
    if (m.modo == Impl::Modo::Navegar) m.Error("escritura sin Agregar ni Editar");
    const Campo& c = m.campos[campo];
    char* d = m.Destino(campo);
    auto& ultimo = m.ultimoReal;
    if (ultimo.campo == campo && ultimo.valor == valor) {
        std::memcpy(d, ultimo.bytes.data(), ultimo.bytes.size());
        return;
    }
    if (!std::isfinite(valor)) {
        throw ErrorTabla("Valor no finito para el campo " + c.nombre + " de la tabla " + m.NombreAnsi() + ".");
    }
    char buf[400];
    std::to_chars_result r;
    if ((c.tipo == 'N' || c.tipo == 'F') && c.decimales >= 0 && c.decimales <= 30 && std::fabs(valor) < 1e15 &&
        valor == std::trunc(valor)) {
        // A whole number: its integer digits and the zero decimals are the
        // fixed form's, without the cost of the general conversion ("-0"
        // comes out as "0", as it is written below).
        r = std::to_chars(buf, buf + 40, static_cast<std::int64_t>(valor));
        if (c.decimales > 0) {
            *r.ptr++ = '.';
            std::memset(r.ptr, '0', static_cast<std::size_t>(c.decimales));
            r.ptr += c.decimales;
        }
    } else if (c.tipo == 'N' || c.tipo == 'F') {
        r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed, c.decimales);
    } else {
        r = std::to_chars(buf, buf + sizeof buf, valor);
    }
    if (r.ec != std::errc()) m.Error("valor num\xE9rico ilegible");
    std::string_view texto(buf, r.ptr - buf);
    if (texto == "-0" || (texto.size() > 2 && texto.substr(0, 2) == "-0" &&
                          texto.find_first_not_of("0.", 1) == std::string_view::npos)) {
        texto.remove_prefix(1);
    }
    switch (c.tipo) {
        case 'N': case 'F':
            PonerNumeroAlineado(m.NombreAnsi(), c, d, texto);
            ultimo.campo = campo;
            ultimo.valor = valor;
            ultimo.bytes.assign(d, static_cast<std::size_t>(c.ancho));
            return;
        case 'I':
            EscribirEntero(campo, static_cast<std::int64_t>(std::llround(valor)));
            return;
        case 'L':
            *d = valor != 0 ? 'T' : 'F';
            return;
        default:
            PonerTextoCampo(d, c.ancho, texto);
    }
}

void Tabla::EscribirLogicoGeneral(int campo, bool valor) {
    TMV_ABIERTA();
    if (static_cast<unsigned>(campo) >= m.campos.size()) m.ComprobarCampo(campo);
    if (m.modo == Impl::Modo::Navegar) m.Error("escritura sin Agregar ni Editar");
    const Campo& c = m.campos[campo];
    char* d = m.Destino(campo);
    if (EsNumerico(c.tipo) || c.tipo == 'I') {
        EscribirEntero(campo, valor ? 1 : 0);
        return;
    }
    PonerTextoCampo(d, c.ancho, valor ? "T" : "F");
}

void Tabla::EscribirTexto(std::string_view campo, std::string_view valor) {
    TMV_ABIERTA();
    EscribirTexto(m.PosCampo(campo), valor);
}
void Tabla::EscribirEntero(std::string_view campo, std::int64_t valor) {
    TMV_ABIERTA();
    EscribirEntero(m.PosCampo(campo), valor);
}
void Tabla::EscribirReal(std::string_view campo, double valor) {
    TMV_ABIERTA();
    EscribirReal(m.PosCampo(campo), valor);
}
void Tabla::EscribirLogico(std::string_view campo, bool valor) {
    TMV_ABIERTA();
    EscribirLogico(m.PosCampo(campo), valor);
}

// ---- lookups ----

bool Tabla::Localizar(std::string_view campos, std::initializer_list<std::string_view> valores) {
    TMV_ABIERTA();
    m.Grabar();
    Localizador* l = nullptr;
    for (auto& x : m.localizadores) {
        if (x->campos == campos) {
            l = x.get();
            break;
        }
    }
    if (!l) {
        auto nuevo = std::make_unique<Localizador>();
        nuevo->campos = std::string(campos);
        std::string_view resto = campos;
        while (true) {
            std::size_t p = resto.find(';');
            std::string_view nombre = QuitarAmbos(resto.substr(0, p));
            nuevo->indices.push_back(m.PosCampo(nombre));
            if (p == std::string_view::npos) break;
            resto.remove_prefix(p + 1);
        }
        m.ConstruirLocalizador(*nuevo);
        m.localizadores.push_back(std::move(nuevo));
        l = m.localizadores.back().get();
    }
    if (valores.size() != l->indices.size()) {
        m.Error("Localizar con " + std::to_string(valores.size()) + " valores para los campos " + std::string(campos));
    }
    std::string consulta;
    std::size_t k = 0;
    for (std::string_view v : valores) {
        const std::size_t antes = consulta.size();
        m.ClaveConsulta(consulta, l->indices[k], v);
        if (l->indices.size() > 1) core::CerrarParteClave(consulta, antes);
        ++k;
    }
    const IndiceClaves::Entrada* e = l->claves.Buscar(consulta);
    if (!e) return false;
    m.IrA(e->primera);
    return true;
}

std::string Tabla::ClaveDeCampo(int campo, std::string_view bytes) const {
    TMV_ABIERTA();
    if (static_cast<unsigned>(campo) >= m.campos.size()) m.ComprobarCampo(campo);
    std::string clave;
    m.ClaveBytes(clave, bytes, campo);
    return clave;
}

std::string Tabla::ClaveDeValor(int campo, std::string_view valor) const {
    TMV_ABIERTA();
    if (static_cast<unsigned>(campo) >= m.campos.size()) m.ComprobarCampo(campo);
    std::string clave;
    m.ClaveConsulta(clave, campo, valor);
    return clave;
}

void Tabla::Filtrar(std::string_view campo, std::string_view valor) {
    TMV_ABIERTA();
    m.Grabar();
    m.campoFiltro = m.PosCampo(campo);
    m.valorFiltro = std::string(valor);
    m.PrimeroFiltrado();
}

void Tabla::QuitarFiltro() {
    if (!impl_) return;
    impl_->campoFiltro = -1;
}

}  // namespace tablas
