/*
 * Turns a schema into the bytes of an empty dBase table and, when it has an index, of its one-tag
 * production index, and writes them to disk. Both builders run ComprobarEsquema first, so a schema
 * that cannot be stored throws ErrorTabla before any byte is laid out. CrearTabla removes other
 * spellings of each name, then writes the .DBF and the .MDX through EscribirArchivo;
 * CrearArchivoNuevo only creates files that do not exist yet. VersionIlegible and TipoIlegible
 * give the table reader its reasons for refusing a header or a field.
 */
#include "tables/formato.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <sys/file.h>
#endif

#include "core/mayusculas.h"
#include "core/sistema.h"
#include "tables/archivos.h"

namespace tablas::formato {

namespace {

// Little-endian, as header numbers are stored: Pon16(b, 8, 193) puts 193 at b[8] and 0 at b[9].
void Pon16(std::string& b, std::size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Pon32(std::string& b, std::size_t at, unsigned v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// The year as years since 1900 in one byte, clamped to 0..255 (2024 gives 124); month and day are
// stored as they come.
void PonFecha(std::string& b, std::size_t at, const core::FechaHora& f) {
    b[at] = static_cast<char>(std::clamp(f.anio - 1900, 0, 255));
    b[at + 1] = static_cast<char>(f.mes);
    b[at + 2] = static_cast<char>(f.dia);
}

bool TieneIndice(const Esquema& e, const Campo& c) {
    for (const Indice& i : e.indices) {
        if (i.campo == c.nombre) return true;
    }
    return false;
}

std::string Hex(unsigned char b) {
    const char* cifras = "0123456789ABCDEF";
    return {cifras[b >> 4], cifras[b & 0x0F]};
}

[[noreturn]] void Mal(const Esquema& e, const std::string& motivo) {
    throw ErrorTabla("No se puede crear la tabla " + e.nombre + ": " + motivo + ".");
}

}  // namespace

// `conocida` starts true, so every listed dialect counts as a dBase version that is refused, not a
// damaged file; 0x03 and 0x04 are the only bytes that return empty.
std::string VersionIlegible(unsigned char version, bool& conocida) {
    conocida = true;
    switch (version) {
        case 0x03: case 0x04: return {};
        case 0x02: case 0xFB: return "versi\xF3n 0x" + Hex(version) + " (FoxBASE)";
        case 0x30: case 0x31: case 0x32: return "versi\xF3n 0x" + Hex(version) + " (Visual FoxPro)";
        case 0x43: case 0x63: case 0xCB: return "versi\xF3n 0x" + Hex(version) + " (dBase IV con SQL)";
        case 0x7B: case 0x8B: return "versi\xF3n 0x" + Hex(version) + " (dBase IV con memo)";
        case 0x83: return "versi\xF3n 0x83 (dBase III con memo)";
        case 0x8C: return "versi\xF3n 0x8C (dBase de nivel 7 con memo)";
        case 0xE5: return "versi\xF3n 0xE5 (Clipper con memo)";
        case 0xF5: return "versi\xF3n 0xF5 (FoxPro con memo)";
        default: break;
    }
    // Other dialects keep the level in the low bits.
    conocida = (version & 0x07) == 3 || (version & 0x07) == 4;
    return "versi\xF3n 0x" + Hex(version) + (conocida ? " (ni dBase III o IV sin memo ni de nivel 7)" : "");
}

// The five readable types return empty; other types get a name when listed, and the letter is
// quoted only when printable, so a byte 0x01 gives "desconocido (0x01)".
std::string TipoIlegible(char tipo) {
    const char* nombre = nullptr;
    switch (tipo) {
        case 'C': case 'N': case 'F': case 'L': case 'D': return {};
        case 'M': nombre = "memo"; break;
        case 'B': nombre = "binario"; break;
        case 'G': nombre = "general (OLE)"; break;
        case 'P': nombre = "imagen"; break;
        case 'I': case '+': nombre = "entero binario"; break;
        case 'O': nombre = "real binario"; break;
        case '@': case 'T': nombre = "fecha y hora binaria"; break;
        case 'Y': nombre = "moneda"; break;
        case 'V': case 'W': case 'Q': nombre = "de longitud variable"; break;
        default: break;
    }
    const bool imprimible = tipo > 0x20 && tipo < 0x7F;
    const std::string letra = imprimible ? std::string("'") + tipo + "'" : "0x" + Hex(static_cast<unsigned char>(tipo));
    return nombre ? std::string(nombre) + " (" + letra + ")" : "desconocido (" + letra + ")";
}

void ComprobarEsquema(const Esquema& e) {
    const bool n7 = e.nivel == Nivel::DBase7;
    if (e.campos.empty()) Mal(e, "no tiene campos");
    if (e.campos.size() > 255) Mal(e, "tiene m\xE1s de 255 campos");
    // Starts at 1 for the flag byte that begins every record, so fields of widths 10 and 80 make
    // 91-byte records; the total must fit the header's 16-bit record length.
    long largo = 1;
    for (const Campo& c : e.campos) {
        if (c.nombre.empty() || c.nombre.size() > (n7 ? 31u : 11u)) Mal(e, "el nombre de campo '" + c.nombre + "' no cabe");
        switch (c.tipo) {
            case 'C':
                if (c.ancho < 1 || c.ancho > 254) Mal(e, "ancho inv\xE1lido en el campo " + c.nombre);
                break;
            case 'N': case 'F':
                // Numeric widths are 1..20 with at most 18 decimals, and any decimals must leave
                // room for a digit and the point: N(5,3) passes, N(4,3) is refused since 3 > 4 -
                // 2.
                if (c.ancho < 1 || c.ancho > 20 || c.decimales < 0 || c.decimales > 18 ||
                    (c.decimales > 0 && c.decimales > c.ancho - 2)) {
                    Mal(e, "ancho o decimales inv\xE1lidos en el campo " + c.nombre);
                }
                break;
            case 'L':
                if (c.ancho != 1) Mal(e, "un campo l\xF3gico tiene ancho 1 (" + c.nombre + ")");
                break;
            case 'D':
                if (c.ancho != 8) Mal(e, "un campo de fecha tiene ancho 8 (" + c.nombre + ")");
                break;
            default:
                Mal(e, std::string("tipo de campo no admitido al crear: ") + c.tipo);
        }
        largo += c.ancho;
    }
    if (largo > 65535) Mal(e, "los registros son demasiado largos");
    // One index at most, as IndiceVacio writes a single tag; its field must exist and be N, F or
    // C, and a character key may be at most 100 bytes.
    if (e.indices.size() > 1) Mal(e, "solo se admite un \xEDndice");
    for (const Indice& i : e.indices) {
        auto it = std::find_if(e.campos.begin(), e.campos.end(), [&](const Campo& c) { return c.nombre == i.campo; });
        if (it == e.campos.end()) Mal(e, "el \xEDndice " + i.nombre + " nombra un campo que no existe");
        if (i.nombre.empty() || i.nombre.size() > 10) Mal(e, "nombre de \xEDndice inv\xE1lido");
        if (it->tipo != 'N' && it->tipo != 'C' && it->tipo != 'F') Mal(e, "\xEDndice sobre un tipo no admitido");
        if (it->tipo == 'C' && it->ancho > 100) Mal(e, "clave de \xEDndice demasiado larga");
    }
}

// The header is the prefix, one descriptor per field and the 0x0D terminator: five fields at level
// 4 take 32 + 5*32 + 1 = 193 bytes. The string has one more byte for the 0x1A end mark, since
// there are no rows.
std::string CabeceraVacia(const Esquema& e, const core::FechaHora& fecha) {
    ComprobarEsquema(e);
    const bool n7 = e.nivel == Nivel::DBase7;
    const std::size_t prefijo = n7 ? 68 : 32, desc = n7 ? 48 : 32;
    const std::size_t largoCab = prefijo + desc * e.campos.size() + 1;
    unsigned largoReg = 1;
    for (const Campo& c : e.campos) largoReg += static_cast<unsigned>(c.ancho);
    std::string b(largoCab + 1, '\0');
    b[0] = n7 ? 0x04 : 0x03;
    PonFecha(b, 1, fecha);
    // Row count 0; Tabla's closing step overwrites these four bytes, and FilasDeCabecera reads
    // them.
    Pon32(b, 4, 0);
    Pon16(b, 8, static_cast<unsigned>(largoCab));
    Pon16(b, 10, largoReg);
    b[28] = e.indices.empty() ? 0 : 1;
    b[29] = static_cast<char>(kMarcaPaginaCodigos);
    if (n7) std::memcpy(&b[32], kControladorIdioma, std::strlen(kControladorIdioma));
    std::size_t p = prefijo;
    for (const Campo& c : e.campos) {
        std::memcpy(&b[p], c.nombre.data(), c.nombre.size());  // NUL-filled; an 11-letter name fills its slot
        // Type, width and decimals sit at offsets 11, 16 and 17 of a level 3/4 descriptor and 32,
        // 33 and 34 of a level 7 one, where Tabla's header reader looks for them.
        const std::size_t t = n7 ? 32 : 11;
        b[p + t] = c.tipo;
        if (n7) {
            b[p + 33] = static_cast<char>(c.ancho);
            b[p + 34] = static_cast<char>(c.decimales);
            b[p + 37] = TieneIndice(e, c) ? 1 : 0;
        } else {
            b[p + 16] = static_cast<char>(c.ancho);
            b[p + 17] = static_cast<char>(c.decimales);
            b[p + 31] = TieneIndice(e, c) ? 1 : 0;
        }
        p += desc;
    }
    b[p] = 0x0D;
    b[p + 1] = 0x1A;
    return b;
}

std::string IndiceVacio(const Esquema& e, const core::FechaHora& fecha) {
    ComprobarEsquema(e);
    if (e.indices.empty()) return {};
    const Indice& ind = e.indices.front();
    // ComprobarEsquema above has already thrown when no field has the index's name, so this search
    // finds one.
    const Campo& campo = *std::find_if(e.campos.begin(), e.campos.end(),
                                       [&](const Campo& c) { return c.nombre == ind.campo; });
    // Numeric and float keys are stored as 12-byte 'N' keys, character keys at the field's width;
    // each item adds 4 bytes and is rounded up to a multiple of 4: a C(10) key gives (4 + 10 + 3)
    // / 4 * 4 = 16.
    const char tipoClave = campo.tipo == 'C' ? 'C' : 'N';
    const unsigned largoClave = tipoClave == 'N' ? 12 : static_cast<unsigned>(campo.ancho);
    const unsigned largoItem = (4 + largoClave + 3) / 4 * 4;
    // A 4096-byte file, zero except for the file header at 0, the tag table entry at 544 and the
    // tag header at 2048.
    std::string b(4096, '\0');
    // File header.
    b[0] = 0x02;
    PonFecha(b, 1, fecha);
    std::string base = e.nombre.substr(0, 16);
    for (char& c : base) c = core::MayusculaAZ(c);
    std::memcpy(&b[4], base.data(), base.size());
    Pon16(b, 20, 2);
    Pon16(b, 22, 1024);
    b[24] = 0x01;
    b[25] = 0x30;
    b[26] = 0x20;
    Pon16(b, 28, 1);
    b[30] = 2;
    b[31] = 0x1B;
    Pon32(b, 32, 8);
    PonFecha(b, 44, fecha);
    b[529] = 0x01;
    // Tag table entry.
    const std::size_t t = 544;
    Pon32(b, t, 4);
    std::memcpy(&b[t + 4], ind.nombre.data(), ind.nombre.size());
    b[t + 15] = 0x10;
    b[t + 19] = 0x02;
    b[t + 20] = tipoClave;
    // Tag header.
    const std::size_t h = 2048;
    Pon32(b, h, 6);
    Pon32(b, h + 4, 2);
    b[h + 8] = 0x10;
    b[h + 9] = tipoClave;
    b[h + 11] = 0x1B;
    Pon16(b, h + 12, largoClave);
    Pon16(b, h + 14, (1024 - 12) / largoItem);
    Pon16(b, h + 16, 0);
    Pon16(b, h + 18, largoItem);
    b[h + 20] = 0x01;
    std::memcpy(&b[h + 24], ind.campo.data(), ind.campo.size());
    Pon32(b, h + 248, 6);
    Pon32(b, h + 252, 6);
    PonFecha(b, h + 257, fecha);
    b[h + 480] = 0x01;
    return b;
}

namespace {

void Escribir(std::FILE* f, const std::filesystem::path& ruta, const std::string& bytes);

void EscribirArchivo(const std::filesystem::path& ruta, const std::string& bytes) {
    const std::string nombre = core::TextoRuta(ruta);
#ifdef _WIN32
    std::FILE* f = _wfopen(ruta.c_str(), L"wb");
#else
    // A table held by another of our processes is not replaced under it.
    if (std::FILE* viejo = std::fopen(ruta.c_str(), "rb")) {
        // A nonblocking exclusive flock fails while another open of the file holds a shared or
        // exclusive flock, as an open Tabla does; closing the probe stream releases the lock it
        // took.
        bool libre = flock(fileno(viejo), LOCK_EX | LOCK_NB) == 0;
        std::fclose(viejo);
        if (!libre) throw ErrorTabla("La tabla " + nombre + " est\xE1 en uso por otro programa; ci\xE9rrela y repita.");
    }
    std::FILE* f = std::fopen(ruta.c_str(), "wb");
#endif
    if (!f) {
        const int e = errno;
        throw ErrorTabla("No se puede crear " + nombre + ": " +
                         core::RazonSistema(std::error_code(e, std::generic_category()), ruta) + ".");
    }
    Escribir(f, ruta, bytes);
}

// Writes the bytes into a file just created and closes it.
void Escribir(std::FILE* f, const std::filesystem::path& ruta, const std::string& bytes) {
    // Only the first failure's errno is kept: a failed fclose counts only after a good write, and
    // when errno is 0 the plain disk message is used. The stream is closed in every case.
    bool ok = core::EscribirBytes(f, bytes.data(), bytes.size()) == bytes.size();
    int e = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok)
        throw ErrorTabla("No se puede escribir " + core::TextoRuta(ruta) + ": " +
                         (e ? core::RazonSistema(std::error_code(e, std::generic_category()), ruta)
                            : std::string("no se pudo escribir en el disco")) + ".");
}

}  // namespace

// Creation is exclusive (_O_EXCL on Windows, "x" mode elsewhere), so an existing file makes the
// open fail and its errno is reported; a descriptor that _fdopen cannot wrap is closed and leaves
// f null.
void CrearArchivoNuevo(const std::filesystem::path& ruta, const std::string& bytes) {
#ifdef _WIN32
    std::FILE* f = nullptr;
    int fd = -1;
    if (_wsopen_s(&fd, ruta.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE) == 0) {
        f = _fdopen(fd, "wb");
        if (!f) _close(fd);
    }
#else
    std::FILE* f = std::fopen(ruta.c_str(), "wbx");
#endif
    if (!f) {
        const int e = errno;
        throw ErrorTabla("No se puede crear " + core::TextoRuta(ruta) + ": " +
                         core::RazonSistema(std::error_code(e, std::generic_category()), ruta) + ".");
    }
    std::setvbuf(f, nullptr, _IONBF, 0);
    Escribir(f, ruta, bytes);
}

std::uint32_t FilasDeCabecera(const std::filesystem::path& archivo) {
#ifdef _WIN32
    std::FILE* f = _wfopen(archivo.c_str(), L"rb");
#else
    std::FILE* f = std::fopen(archivo.c_str(), "rb");
#endif
    unsigned char c[8];
    // A file that cannot be opened or has fewer than 8 bytes throws; bytes 4 to 7 are the
    // little-endian row count that CabeceraVacia writes as 0.
    const bool leida = f && std::fread(c, 1, sizeof c, f) == sizeof c;
    if (f) std::fclose(f);
    if (!leida) throw ErrorTabla("No se puede leer la tabla " + core::TextoRuta(archivo) + ".");
    return std::uint32_t(c[4]) | std::uint32_t(c[5]) << 8 | std::uint32_t(c[6]) << 16 | std::uint32_t(c[7]) << 24;
}

void CrearTabla(const std::filesystem::path& carpeta, const Esquema& e, const core::Reloj& reloj) {
    // The header, and with it the schema check, comes first: a schema that cannot be stored throws
    // before the folder is looked at or anything is removed.
    const core::FechaHora fecha = reloj.Ahora();
    std::string cab = CabeceraVacia(e, fecha);
    std::error_code ec;
    if (!std::filesystem::is_directory(carpeta, ec)) {
        throw ErrorTabla("No existe la carpeta " + core::TextoRuta(carpeta) + ": no se puede crear la tabla " + e.nombre + ".");
    }
    // A table of another spelling (periodos.dbf) would stand beside the new one.
    BorrarOtrasGrafias(carpeta, e.nombre + ".DBF");
    EscribirArchivo(carpeta / (e.nombre + ".DBF"), cab);
    if (!e.indices.empty()) {
        BorrarOtrasGrafias(carpeta, e.nombre + ".MDX");
        EscribirArchivo(carpeta / (e.nombre + ".MDX"), IndiceVacio(e, fecha));
    }
}

}  // namespace tablas::formato
