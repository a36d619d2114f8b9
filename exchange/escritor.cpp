/*
 * Writes an XML output file in a chosen encoding through a temporary file in the destination's
 * folder, which only Terminar moves onto the destination; a writer destroyed before that removes
 * it. Bytes gather in a buffer that Vaciar hands to the Volcado, which returns another to fill, so
 * writing to disk overlaps with making the next buffer. The stack pila_ and the flag
 * etiquetaAbierta_ close each start tag only once it is known whether ">" or " />" follows.
 * Preparar renders lines and records into strings instead of the file, so that Copiar can later
 * insert them as they are.
 */
#include "exchange/escritor.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <random>
#include <system_error>

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include "core/copia.h"
#include "core/errores.h"
#include "core/sistema.h"
#include "core/ansi.h"

namespace exchange {

namespace {

// The size of each output buffer; the fast paths for attributes and lines are used only for pieces
// that fit in one buffer.
constexpr std::size_t kTamanoBuffer = 1u << 20;
constexpr std::size_t kBuffers = 3;   // one filled, one written, one spare
// Separates the start of the destination's name from the process number in a temporary name;
// TemporalMuerto looks for its last occurrence.
const char* const kMarcaTemporal = ".tmv-";

}  // namespace

// Without an encoding in the declaration, UTF-16 input stays UTF-16 and anything else gets the
// default format. A declared name is looked up, and an unknown one throws. A plain "UTF-16" keeps
// the byte order the file was read in: declared "UTF-16" and read as Utf16BE gives big-endian,
// while reading it in any other encoding gives little-endian.
FormatoSalida FormatoSegunDeclaracion(const Prologo& prologo, core::Codificacion leida) {
    const bool leidoUtf16 = leida == core::Codificacion::Utf16LE || leida == core::Codificacion::Utf16BE;
    // Big-endian only when the input was read big-endian; every UTF-16 result is flagged to begin
    // with a byte order mark.
    const FormatoSalida utf16{leida == core::Codificacion::Utf16BE ? core::Codificacion::Utf16BE : core::Codificacion::Utf16LE, true};
    if (!prologo.declaracion || prologo.encoding.empty()) return leidoUtf16 ? utf16 : FormatoSalida{};
    const auto c = core::CodificacionPorNombre(prologo.encoding);
    if (!c)
        throw core::ErrorEjecucion("El documento declara la codificaci\xF3n '" + core::Utf8AAnsi(prologo.encoding) +
                                   "', que no se puede escribir. Codificaciones admitidas: " +
                                   core::kCodificacionesAdmitidas + ".");
    if (*c == core::Codificacion::Utf16) return utf16;
    return FormatoSalida{*c, false};
}

EscritorXML::EscritorXML(std::filesystem::path destino, FormatoSalida formato)
    : destino_(std::move(destino)), formato_(formato), buffer_(kTamanoBuffer) {
    // The byte tables: what each Windows-1252 byte becomes in each mode.
    for (int modo = 0; modo < 3; ++modo) {
        // Each byte is rendered by CodigoPunto into the output buffer and copied out, then pos_ is
        // rewound so nothing remains. In text mode '&' gives "&amp;" (5 bytes); in a UTF-8 output
        // 0xE9 gives 2 bytes; in an ASCII output 0x80 (U+20AC) gives "&#8364;".
        for (int b = 0; b < 256; ++b) {
            const std::size_t antes = pos_;
            CodigoPunto(core::AnsiACodigo(static_cast<unsigned char>(b)), static_cast<Modo>(modo));
            Entrada& e = tabla_[modo][b];
            e.largo = static_cast<std::uint8_t>(pos_ - antes);
            std::memcpy(e.bytes, buffer_.data() + antes, e.largo);
            // Marks bytes that come out as the same single byte; only these can be copied in runs.
            // In UTF-16 output no byte qualifies.
            identidad_[modo][b] = e.largo == 1 && static_cast<unsigned char>(e.bytes[0]) == b;
            pos_ = antes;
        }
    }

    std::filesystem::path carpeta = destino_.parent_path();
    // A bare file name has an empty parent; the current folder is used then.
    if (carpeta.empty()) carpeta = ".";
    BorrarTemporalesMuertos(carpeta);
    // A short name, whatever the destination's length: the start of its name,
    // this process's number (so that a later run knows when it is a dead
    // run's leftover) and a random part.
    std::string base = core::Utf8DeRuta(destino_.filename());
    std::size_t corte = std::min<std::size_t>(base.size(), 32);
    while (corte > 0 && corte < base.size() && (static_cast<unsigned char>(base[corte]) & 0xC0) == 0x80) --corte;
    base.resize(corte);
    std::random_device semilla;
    std::mt19937_64 azar((static_cast<std::uint64_t>(semilla()) << 32) ^ semilla());
    int error = 0;
    // At most 16 names are tried; the loop stops as soon as one opens.
    for (int intento = 0; intento < 16 && !archivo_; ++intento) {
        char sufijo[64];
        std::snprintf(sufijo, sizeof sufijo, "%s%ld-%016llx.tmp", kMarcaTemporal, core::PidActual(),
                      static_cast<unsigned long long>(azar()));
        const std::string nombre = base + sufijo;
        temporal_ = carpeta / std::filesystem::path(std::u8string(nombre.begin(), nombre.end()));
        std::error_code ec;
        // Names already present are skipped; if the check fails, the name counts as absent and the
        // open below decides.
        if (std::filesystem::exists(temporal_, ec)) continue;
#if defined(_WIN32)
        archivo_ = _wfopen(temporal_.c_str(), L"wb");
#else
        // "x" makes the open fail if the file appeared since the check, so an existing file is
        // never truncated.
        archivo_ = std::fopen(temporal_.c_str(), "wbx");
#endif
        // Keeps the reason for the last failure for the message below.
        if (!archivo_) error = errno;
    }
    if (!archivo_) {
        temporal_.clear();
        throw core::ErrorEjecucion(
            "No se puede crear el archivo de resultado en la carpeta '" + core::TextoRuta(carpeta) + "': " +
            (error ? core::RazonSistema(std::error_code(error, std::generic_category()), carpeta)
                   : std::string("no se puede escribir en ella")) + ".");
    }
    // The writer buffers: each flush is one write to the file.
    std::setvbuf(archivo_, nullptr, _IONBF, 0);
    try {
        // A throwing constructor runs no destructor, so the open temporary file is closed and
        // removed here.
        volcado_ = std::make_unique<Volcado>(archivo_, kTamanoBuffer, kBuffers);
    } catch (...) {
        Descartar();
        throw;
    }
    // The mark goes first, before any declaration, and is written raw, so it is never escaped.
    if (formato_.marcaOrden) CodigoPunto(0xFEFF, kCrudo);
}

EscritorXML::~EscritorXML() {
    // An unterminated writer never replaces the destination; its partial file is removed.
    if (!terminado_) Descartar();
}

void EscritorXML::Descartar() noexcept {
    volcado_.reset();   // its thread ends before the file is closed
    if (archivo_) {
        std::fclose(archivo_);
        archivo_ = nullptr;
    }
    if (!temporal_.empty()) {
        std::error_code ec;
        // Failure to remove is ignored: Descartar must not throw, and a later run removes
        // leftovers of dead processes.
        std::filesystem::remove(temporal_, ec);
    }
}

// An error of 0 means no system reason was available, and the generic message is used.
void EscritorXML::ErrorEscritura(int error) const {
    throw core::ErrorEjecucion("No se puede escribir el archivo '" + core::TextoRuta(destino_) + "': " +
                               (error ? core::RazonSistema(std::error_code(error, std::generic_category()), destino_)
                                      : std::string("no se pudo escribir en el disco")) + ".");
}

namespace {

// Whether a name is that of a temporary output file of a run that has
// ended: <start of the name>.tmv-<process>-<16 hex digits>.tmp
bool TemporalMuerto(std::string_view nombre) {
    // Example: "informe.xml.tmv-4242-0123456789abcdef.tmp" leaves "4242-0123456789abcdef" between
    // the marker and ".tmp", with pid 4242 and 16 lowercase hex digits.
    const std::size_t marca = nombre.rfind(kMarcaTemporal);
    if (marca == std::string_view::npos || nombre.size() < 4 || nombre.compare(nombre.size() - 4, 4, ".tmp") != 0)
        return false;
    const std::string_view resto = nombre.substr(marca + std::strlen(kMarcaTemporal),
                                                 nombre.size() - 4 - marca - std::strlen(kMarcaTemporal));
    const std::size_t guion = resto.find('-');
    // At most 9 digits of process number, so stol cannot overflow.
    if (guion == std::string_view::npos || guion == 0 || guion > 9 || resto.size() - guion - 1 != 16) return false;
    const std::string_view pid = resto.substr(0, guion), azar = resto.substr(guion + 1);
    if (pid.find_first_not_of("0123456789") != std::string_view::npos ||
        azar.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return false;
    const long numero = std::stol(std::string(pid));
    // This process's own files are kept even though it is alive, because another writer in it may
    // still be using them.
    return numero != core::PidActual() && !core::ProcesoVivo(numero);
}

}  // namespace

void BorrarTemporalesMuertos(const std::filesystem::path& carpeta) {
#if defined(_WIN32)
    std::error_code ec;
    // A folder that cannot be listed, or a listing error, simply stops the cleanup.
    for (std::filesystem::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        if (!TemporalMuerto(core::Utf8DeRuta(it->path().filename()))) continue;
        std::error_code e2;
        // Only regular files are removed; a symbolic link with a matching name is left alone.
        if (!it->is_regular_file(e2) || it->is_symlink(e2)) continue;
        std::filesystem::remove(it->path(), e2);
    }
#else
    // Names as the listing gives them: a path is made only for a leftover
    // (a folder of many documents is looked through at every run).
    DIR* d = ::opendir(carpeta.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        if (!TemporalMuerto(e->d_name)) continue;
        struct stat st {};
        // The entry itself is examined without following a link, so only regular files are
        // removed.
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        std::error_code e2;
        std::filesystem::remove(carpeta / e->d_name, e2);
    }
    ::closedir(d);
#endif
}

// While a Preparar call is active, the scratch buffer grows instead (at least doubling, e.g. 256
// to 512), since its bytes must stay together and never reach the file; otherwise the buffer is
// flushed.
void EscritorXML::HacerSitio(std::size_t n) {
    if (preparando_) {
        buffer_.resize(std::max(buffer_.size() * 2, pos_ + n));
        return;
    }
    Vaciar();
}

void EscritorXML::Vaciar() {
    // A prepared piece must never reach the file, and an empty buffer has nothing to send.
    if (preparando_) return;
    if (pos_ == 0) return;
    // Ownership of the filled buffer passes to the Volcado, and the buffer it returns becomes the
    // one to fill.
    buffer_ = volcado_->Entregar(std::move(buffer_), pos_);
    escritos_ += pos_;
    pos_ = 0;
    // A write that failed is reported at the next buffer (or by Terminar).
    if (const auto error = volcado_->Fallo()) ErrorEscritura(*error);
}

void EscritorXML::CodigoPunto(char32_t cp, Modo modo) {
    // Sixteen bytes cover any single encoded character. Entities and references are written by
    // nested calls that each ensure their own room and may flush, so p is not used after them.
    Asegurar(16);
    char* p = buffer_.data() + pos_;
    const auto referencia = [&](char32_t c) {
        // "&#N;" in the output encoding (ASCII characters in every encoding).
        char t[16];
        const int n = std::snprintf(t, sizeof t, "&#%u;", static_cast<unsigned>(c));
        for (int k = 0; k < n; ++k) CodigoPunto(static_cast<unsigned char>(t[k]), kCrudo);
    };
    // Raw mode writes the character as it is, with no escaping and no check against XML's
    // character range.
    if (modo != kCrudo) {
        const char* entidad = nullptr;
        switch (cp) {
            case '&': entidad = "&amp;"; break;
            case '<': entidad = "&lt;"; break;
            case '>': entidad = "&gt;"; break;
            // Quotes, line feeds and tabs are escaped only in attributes, where a parser would
            // otherwise change white space into spaces; a carriage return is always escaped,
            // because parsers normalise line ends.
            case '"': if (modo == kAtributo) entidad = "&quot;"; break;
            case '\r': entidad = "&#13;"; break;
            case '\n': if (modo == kAtributo) entidad = "&#10;"; break;
            case '\t': if (modo == kAtributo) entidad = "&#9;"; break;
            default: break;
        }
        if (entidad) {
            for (const char* e = entidad; *e; ++e) CodigoPunto(static_cast<unsigned char>(*e), kCrudo);
            return;
        }
        // Characters XML 1.0 cannot hold at all become '?'.
        if ((cp < 0x20 && cp != '\t' && cp != '\n') || cp == 0xFFFE || cp == 0xFFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            cp = '?';
    }
    switch (formato_.codificacion) {
        case core::Codificacion::Utf8:
            pos_ += static_cast<std::size_t>(core::EscribirUtf8(cp, p));
            return;
        case core::Codificacion::Utf16:
        case core::Codificacion::Utf16LE:
        case core::Codificacion::Utf16BE:
            // The plain Utf16 code writes little-endian.
            pos_ += static_cast<std::size_t>(core::EscribirUtf16(cp, formato_.codificacion == core::Codificacion::Utf16BE, p));
            return;
        case core::Codificacion::Latin1:
        case core::Codificacion::Windows1252:
        case core::Codificacion::Ascii: {
            int byte = -1;
            if (cp < 0x80) {
                byte = static_cast<int>(cp);
            } else if (formato_.codificacion == core::Codificacion::Latin1) {
                if (cp < 0x100) byte = static_cast<int>(cp);
            } else if (formato_.codificacion == core::Codificacion::Windows1252) {
                // The five bytes Windows-1252 leaves undefined are not written as bytes.
                if (cp < 0x80 || cp > 0x9F) byte = core::CodigoAAnsi(cp);
            }
            // A character with no single-byte form is written as a numeric reference in text and
            // attributes (in a Latin-1 output U+20AC becomes "&#8364;"), but as '?' in raw mode,
            // where markup would be wrong.
            if (byte >= 0) {
                p[0] = static_cast<char>(byte);
                pos_ += 1;
            } else if (modo == kCrudo) {
                p[0] = '?';
                pos_ += 1;
            } else {
                referencia(cp);
            }
            return;
        }
    }
}

void EscritorXML::Crudo(std::string_view ascii) {
    // In UTF-16 each ASCII byte must be widened to two bytes, so nothing can be copied directly.
    if (formato_.codificacion == core::Codificacion::Utf16 || formato_.codificacion == core::Codificacion::Utf16LE ||
        formato_.codificacion == core::Codificacion::Utf16BE) {
        for (char c : ascii) CodigoPunto(static_cast<unsigned char>(c), kCrudo);
        return;
    }
    // Pieces larger than the buffer are written one buffer at a time, so the room asked for below
    // can always be had after a flush.
    while (ascii.size() > buffer_.size()) {
        Crudo(ascii.substr(0, buffer_.size()));
        ascii.remove_prefix(buffer_.size());
    }
    Asegurar(ascii.size());
    std::memcpy(buffer_.data() + pos_, ascii.data(), ascii.size());
    pos_ += ascii.size();
}

void EscritorXML::Ansi(std::string_view s, Modo modo) {
    const bool* id = identidad_[modo];
    const Entrada* tabla = tabla_[modo];
    std::size_t i = 0;
    // Runs of bytes that stand for themselves are copied in one go, and other bytes come from the
    // table. Example: "AT&T" in text copies "AT", writes "&amp;", then copies "T".
    while (i < s.size()) {
        std::size_t j = i;
        while (j < s.size() && id[static_cast<unsigned char>(s[j])]) ++j;
        if (j > i) {
            Crudo(s.substr(i, j - i));
            i = j;
            continue;
        }
        const Entrada& e = tabla[static_cast<unsigned char>(s[i])];
        // The full entry size is asked for, so any entry fits whatever its length.
        Asegurar(sizeof e.bytes);
        std::memcpy(buffer_.data() + pos_, e.bytes, e.largo);
        pos_ += e.largo;
        ++i;
    }
}

void EscritorXML::Utf8(std::string_view s, Modo modo) {
    std::size_t i = 0;
    char32_t cp = 0;
    while (i < s.size()) {
        // LeerUtf8 advances i past the character it decodes; invalid input stops the write with an
        // error.
        if (!core::LeerUtf8(s, i, cp))
            throw core::ErrorEjecucion("No se puede escribir el archivo '" + core::TextoRuta(destino_) +
                                       "': un texto no es UTF-8 v\xE1lido.");
        CodigoPunto(cp, modo);
    }
}

void EscritorXML::Sangrar(std::size_t nivel) {
    static const std::string tabs(64, '\t');
    // Levels deeper than 64 are written in pieces of 64: level 70 gives 64 tabs, then 6.
    while (nivel > tabs.size()) {
        Crudo(tabs);
        nivel -= tabs.size();
    }
    Crudo(std::string_view(tabs).substr(0, nivel));
}

void EscritorXML::NodosPrevios(const Prologo& prologo) {
    // The declaration and nodes are written as they were read, each on its own line and in raw
    // mode, so that a comment's '<' or '&' stays as it was; characters the output encoding lacks
    // become '?'.
    if (prologo.declaracion) {
        Crudo("<?xml version=\"");
        Utf8(prologo.version, kCrudo);
        Crudo("\"");
        if (!prologo.encoding.empty()) {
            Crudo(" encoding=\"");
            Utf8(prologo.encoding, kCrudo);
            Crudo("\"");
        }
        if (prologo.standalone >= 0) Crudo(prologo.standalone ? " standalone=\"yes\"" : " standalone=\"no\"");
        Crudo("?>\n");
    }
    for (const NodoPrologo& n : prologo.nodos) {
        if (n.tipo == NodoPrologo::Tipo::Comentario) {
            Crudo("<!--");
            Utf8(n.texto, kCrudo);
            Crudo("-->\n");
        } else {
            Crudo("<?");
            Utf8(n.destino, kCrudo);
            if (!n.texto.empty()) {
                Crudo(" ");
                Utf8(n.texto, kCrudo);
            }
            Crudo("?>\n");
        }
    }
}

void EscritorXML::CerrarEtiquetaInicial() {
    if (etiquetaAbierta_) {
        Crudo(">");
        etiquetaAbierta_ = false;
    }
}

void EscritorXML::Abrir(std::string_view nombre) {
    // Closes the parent's start tag if it is still open, and indents by the depth before this
    // element is pushed.
    AbrirHijo();
    Sangrar(pila_.size());
    Crudo("<");
    Crudo(nombre);
    pila_.push_back(Abierto{std::string(nombre)});
    // The tag stays open so that attributes can follow.
    etiquetaAbierta_ = true;
}

void EscritorXML::Atributo(std::string_view nombre, std::string_view valorAnsi) {
    // In a byte-oriented output, a value whose bytes stand for themselves
    // is copied with the markup around it.
    if (const std::size_t n = nombre.size() + valorAnsi.size() + 4;
        n <= buffer_.size() && formato_.codificacion != core::Codificacion::Utf16 &&
        formato_.codificacion != core::Codificacion::Utf16LE && formato_.codificacion != core::Codificacion::Utf16BE) {
        bool directo = true;
        for (char c : valorAnsi) directo = directo && identidad_[kAtributo][static_cast<unsigned char>(c)];
        if (directo) {
            Asegurar(n);
            char* p = buffer_.data() + pos_;
            *p++ = ' ';
            core::CopiarCorto(p, nombre.data(), nombre.size());
            p += nombre.size();
            *p++ = '=';
            *p++ = '"';
            core::CopiarCorto(p, valorAnsi.data(), valorAnsi.size());
            p += valorAnsi.size();
            *p = '"';
            pos_ += n;
            return;
        }
    }
    Crudo(" ");
    Crudo(nombre);
    Crudo("=\"");
    Ansi(valorAnsi, kAtributo);
    Crudo("\"");
}

void EscritorXML::Atributo(std::string_view nombre, std::int64_t valor) {
    char t[24];
    // 24 bytes hold any 64-bit value in decimal (at most 20 characters).
    Atributo(nombre, std::string_view(t, static_cast<std::size_t>(std::to_chars(t, t + sizeof t, valor).ptr - t)));
}

void EscritorXML::Texto(std::string_view ansi) {
    // Empty text writes nothing and leaves the start tag open, so the element can still close as "
    // />".
    if (ansi.empty()) return;
    CerrarEtiquetaInicial();
    // Marks the element so that a later child begins on a new line.
    pila_.back().texto = true;
    Ansi(ansi, kTexto);
}

void EscritorXML::TextoUtf8(std::string_view utf8) {
    if (utf8.empty()) return;
    CerrarEtiquetaInicial();
    pila_.back().texto = true;
    Utf8(utf8, kTexto);
}

void EscritorXML::Cerrar() {
    Abierto& e = pila_.back();
    // A start tag still open means no content, giving "<a />". A closing tag is indented only
    // after child elements, so text stays on its line: "<a>x</a>".
    if (etiquetaAbierta_) {
        Crudo(" />\n");
        etiquetaAbierta_ = false;
    } else {
        if (e.hijos) Sangrar(pila_.size() - 1);
        Crudo("</");
        Crudo(e.nombre);
        Crudo(">\n");
    }
    // Requires an open element; pila_ must not be empty.
    pila_.pop_back();
}

void EscritorXML::AbrirHijo() {
    if (pila_.empty()) return;
    // Before a child, an open start tag is ended with a line break. A parent that so far held only
    // text also gets a line break, so the child starts on its own line.
    if (etiquetaAbierta_) {
        Crudo(">\n");
        etiquetaAbierta_ = false;
    } else if (!pila_.back().hijos && pila_.back().texto) {
        Crudo("\n");
    }
    pila_.back().hijos = true;
}

// In a byte-oriented output, a line whose values' bytes all stand for
// themselves (most lines) is made by copying: markup is ASCII there.
std::size_t EscritorXML::LargoLineaDirecta(std::size_t nivel, std::string_view nombre, std::string_view atributo,
                                           std::string_view valorAtributoAnsi, std::string_view textoAnsi) const {
    // Zero means the line cannot be copied directly; UTF-16 output, or any byte that is not its
    // own output, rules it out.
    if (formato_.codificacion == core::Codificacion::Utf16 || formato_.codificacion == core::Codificacion::Utf16LE ||
        formato_.codificacion == core::Codificacion::Utf16BE)
        return 0;
    for (char c : valorAtributoAnsi)
        if (!identidad_[kAtributo][static_cast<unsigned char>(c)]) return 0;
    for (char c : textoAnsi)
        if (!identidad_[kTexto][static_cast<unsigned char>(c)]) return 0;
    const std::size_t n = nivel + 1 + nombre.size() + 1 + atributo.size() + 2 + valorAtributoAnsi.size();
    // Example: level 2, element "dato", attribute "n" with value "3" makes 12 bytes up to the
    // value; text "AB" adds 2+2+2+4+2 for a total of 24, while empty text adds 5 for `" />` and a
    // line feed.
    return textoAnsi.empty() ? n + 5 : n + 2 + textoAnsi.size() + 2 + nombre.size() + 2;
}

// Writes exactly the count LargoLineaDirecta gave, with no room checks; the caller must have
// reserved it.
void EscritorXML::LineaDirecta(char* p, std::size_t nivel, std::string_view nombre, std::string_view atributo,
                               std::string_view valorAtributoAnsi, std::string_view textoAnsi) {
    // Short pieces (names, codes): copied inline.
    const auto poner = [&p](std::string_view v) {
        core::CopiarCorto(p, v.data(), v.size());
        p += v.size();
    };
    static constexpr std::string_view kTabuladores = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
                                                     "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    if (nivel <= kTabuladores.size()) poner(kTabuladores.substr(0, nivel));
    else poner(std::string(nivel, '\t'));
    *p++ = '<';
    poner(nombre);
    *p++ = ' ';
    poner(atributo);
    poner("=\"");
    poner(valorAtributoAnsi);
    if (textoAnsi.empty()) {
        poner("\" />\n");
        return;
    }
    poner("\">");
    poner(textoAnsi);
    poner("</");
    poner(nombre);
    poner(">\n");
}

// Indented, "<nombre atributo=\"valor": a start tag as far as its value.
void EscritorXML::InicioConAtributo(std::size_t nivel, std::string_view nombre, std::string_view atributo,
                                    std::string_view valorAtributoAnsi) {
    Sangrar(nivel);
    Crudo("<");
    Crudo(nombre);
    Crudo(" ");
    Crudo(atributo);
    Crudo("=\"");
    Ansi(valorAtributoAnsi, kAtributo);
}

void EscritorXML::LineaElemento(std::size_t nivel, std::string_view nombre, std::string_view atributo,
                                std::string_view valorAtributoAnsi, std::string_view textoAnsi) {
    if (const std::size_t n = LargoLineaDirecta(nivel, nombre, atributo, valorAtributoAnsi, textoAnsi);
        n && n <= buffer_.size()) {
        Asegurar(n);
        LineaDirecta(buffer_.data() + pos_, nivel, nombre, atributo, valorAtributoAnsi, textoAnsi);
        pos_ += n;
        return;
    }
    InicioConAtributo(nivel, nombre, atributo, valorAtributoAnsi);
    if (textoAnsi.empty()) {
        Crudo("\" />\n");
        return;
    }
    Crudo("\">");
    Ansi(textoAnsi, kTexto);
    Crudo("</");
    Crudo(nombre);
    Crudo(">\n");
}

void EscritorXML::ElementoConTexto(std::string_view nombre, std::string_view atributo,
                                   std::string_view valorAtributoAnsi, std::string_view textoAnsi) {
    AbrirHijo();
    LineaElemento(pila_.size(), nombre, atributo, valorAtributoAnsi, textoAnsi);
}

// Output is rendered into preparado_, swapped in for the output buffer with pos_ saved.
// preparando_ stops flushes and lets the buffer grow, and Restaurar undoes all of this even when
// escribir throws.
template <class Escribir>
void EscritorXML::Preparar(std::string& destino, Escribir&& escribir) {
    // Written into a scratch buffer swapped in for the output's.
    if (preparado_.empty()) preparado_.resize(256);
    buffer_.swap(preparado_);
    const std::size_t pos = pos_;
    pos_ = 0;
    preparando_ = true;
    struct Restaurar {
        EscritorXML& w;
        std::size_t pos;
        ~Restaurar() {
            w.buffer_.swap(w.preparado_);
            w.pos_ = pos;
            w.preparando_ = false;
        }
    } restaurar{*this, pos};
    escribir();
    // Appended before Restaurar swaps back, while buffer_ is still the scratch buffer.
    destino.append(buffer_.data(), pos_);
}

void EscritorXML::PrepararElemento(Lineas& lineas, std::string_view nombre, std::string_view atributo,
                                   std::string_view valorAtributoAnsi, std::string_view textoAnsi) {
    // Lines prepared by another writer would carry its encoding and tables.
    if (lineas.escritor_ != this) RegistroAjeno();
    std::string& destino = lineas.bytes_;
    const std::size_t nivel = lineas.nivel_;
    // The direct form goes straight into the string and has no buffer-size limit here.
    if (const std::size_t n = LargoLineaDirecta(nivel, nombre, atributo, valorAtributoAnsi, textoAnsi)) {
        const std::size_t antes = destino.size();
        destino.resize(antes + n);
        LineaDirecta(destino.data() + antes, nivel, nombre, atributo, valorAtributoAnsi, textoAnsi);
        return;
    }
    Preparar(destino, [&] { LineaElemento(nivel, nombre, atributo, valorAtributoAnsi, textoAnsi); });
}

// Prepares three pieces. apertura ends inside the attribute value after the prefix, so more value
// bytes can follow; finApertura closes the value and the tag; cierre is the end tag at the same
// indentation.
EscritorXML::Registro EscritorXML::PrepararRegistro(std::size_t nivel, std::string_view nombre,
                                                    std::string_view atributo, std::string_view prefijoAnsi) {
    if (nivel == 0) RegistroAjeno();   // a record is a child of an element
    Registro r;
    r.escritor_ = this;
    r.nivel_ = nivel;
    Preparar(r.apertura_, [&] { InicioConAtributo(nivel, nombre, atributo, prefijoAnsi); });
    Preparar(r.finApertura_, [&] { Crudo("\">\n"); });
    Preparar(r.cierre_, [&] {
        Sangrar(nivel);
        Crudo("</");
        Crudo(nombre);
        Crudo(">\n");
    });
    return r;
}

void EscritorXML::RegistroAjeno() const {
    throw core::ErrorEjecucion("No se puede escribir el archivo '" + core::TextoRuta(destino_) +
                               "': un registro no corresponde a su lugar en el documento.");
}

void EscritorXML::Copiar(std::string_view bytes) {
    if (bytes.empty()) return;
    // Fills the buffer to the end and flushes each time it is full, so any length can be copied.
    while (bytes.size() > buffer_.size() - pos_) {
        const std::size_t n = buffer_.size() - pos_;
        std::memcpy(buffer_.data() + pos_, bytes.data(), n);
        pos_ += n;
        bytes.remove_prefix(n);
        Vaciar();
    }
    std::memcpy(buffer_.data() + pos_, bytes.data(), bytes.size());
    pos_ += bytes.size();
}

void EscritorXML::Terminar() {
    // A second call does nothing, and so does a call after a failure that already discarded the
    // file.
    if (terminado_) return;
    try {
        // An element still open would leave the output malformed, so nothing replaces the
        // destination.
        if (!pila_.empty())
            throw core::ErrorEjecucion("El documento de resultado qued\xF3 incompleto: falta cerrar '" +
                                       pila_.back().nombre + "'.");
        Vaciar();
        // Waits for the Volcado to finish writing; a failure it met is reported here.
        const auto fallo = volcado_->Terminar();
        volcado_.reset();
        if (fallo) ErrorEscritura(*fallo);
        // On disk before it replaces the previous output: a power cut must
        // not leave an empty file in its place.
        int error = core::VolcarAlDisco(archivo_);
        // Closing can fail even after a good flush; errno 0 is reported as EIO so that an error is
        // always reported.
        if (std::fclose(archivo_) != 0 && !error) error = errno ? errno : EIO;
        archivo_ = nullptr;
        if (error) ErrorEscritura(error);
        std::error_code ec;
        // Replaces any existing destination; until this point the previous output stays whole.
        std::filesystem::rename(temporal_, destino_, ec);
        if (ec)
            throw core::ErrorEjecucion("No se puede reemplazar el archivo '" + core::TextoRuta(destino_) + "': " +
                                       core::RazonSistema(ec, destino_) + ".");
    } catch (...) {
        Descartar();
        // Set so that the destructor does not discard a second time.
        terminado_ = true;
        throw;
    }
    terminado_ = true;
}

}  // namespace exchange
