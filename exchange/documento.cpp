#include "exchange/documento.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "core/copia.h"
#include "core/memoria.h"
#include "core/sistema.h"
#include "exchange/origen.h"

namespace exchange {

namespace {

constexpr std::size_t kTrozoLectura = 256u << 10;   // bytes read per call
constexpr std::size_t kTrozoMaximo = 1u << 30;      // the parser takes an int length
constexpr std::size_t kTrozoArena = 1u << 20;      // the arena's first piece...
constexpr std::size_t kTrozoGrande = 2u << 20;     // ...and the next ones (huge pages where lent)
constexpr std::size_t kPrimerHijoMaximo = 64;       // bytes of the first child's text kept

std::string NombreArchivo(const std::filesystem::path& archivo) { return core::TextoRuta(archivo); }

// A declared name as it may appear in a message: printable ASCII, bounded.
std::string NombreLegible(std::string_view nombre) {
    std::string r;
    for (char c : nombre.substr(0, 40)) r += (c >= 0x20 && c < 0x7F) ? c : '?';
    return r;
}

// Whether an element's name is `esperado` (an inline strcmp for the names
// met on every record).
template <std::size_t N, std::size_t... I>
bool EsNombre(const char* nombre, const char (&esperado)[N], std::index_sequence<I...>) {
    return ((nombre[I] == esperado[I]) && ...);  // stops at the first difference: never past nombre's end
}
template <std::size_t N>
bool EsNombre(const char* nombre, const char (&esperado)[N]) {
    return EsNombre(nombre, esperado, std::make_index_sequence<N>{});
}

// Whether a declared version is one XML 1.0 accepts: "1." and one or more digits.
bool VersionXml1(std::string_view v) {
    return v.size() > 2 && v.substr(0, 2) == "1." &&
           std::all_of(v.begin() + 2, v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool EsBlanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Copies 1 to 32 bytes in a few overlapping moves (writing only d[0..n)) and
// tells whether they were all ASCII, whose Windows-1252 form is the same.
[[gnu::always_inline]] inline bool CopiarAsciiCorto(char* d, const char* v, std::size_t n) {
    std::uint64_t a, b;
    if (n > 16) {
        std::uint64_t w[4];
        std::memcpy(w, v, 16);
        std::memcpy(w + 2, v + n - 16, 16);
        std::memcpy(d, w, 16);
        std::memcpy(d + n - 16, w + 2, 16);
        a = w[0] | w[1];
        b = w[2] | w[3];
    } else if (n >= 8) {
        std::memcpy(&a, v, 8);
        std::memcpy(&b, v + n - 8, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4) {
        std::uint32_t x, y;
        std::memcpy(&x, v, 4);
        std::memcpy(&y, v + n - 4, 4);
        std::memcpy(d, &x, 4);
        std::memcpy(d + n - 4, &y, 4);
        a = x;
        b = y;
    } else {
        const unsigned char x = static_cast<unsigned char>(v[0]), y = static_cast<unsigned char>(v[n / 2]),
                            z = static_cast<unsigned char>(v[n - 1]);
        d[0] = static_cast<char>(x);
        d[n / 2] = static_cast<char>(y);
        d[n - 1] = static_cast<char>(z);
        a = x | y | z;
        b = 0;
    }
    return ((a | b) & 0x8080808080808080ull) == 0;
}

// What the first bytes of a file show about its encoding.
struct Sondeo {
    enum class Marca { Ninguna, Utf8, Utf16LE, Utf16BE } marca = Marca::Ninguna;
    bool utf16SinMarca = false;          // "<?" in UTF-16 without a byte-order mark
    core::Codificacion utf16Orden = core::Codificacion::Utf16LE;
    bool declarada = false;              // an 8-bit file declares an encoding...
    std::string nombre;                  // ...by this name
};

// The value of the encoding pseudo-attribute of an XML declaration at the
// start of 8-bit text. The parser checks the declaration itself; this only
// finds the name, to pick the parser's encoding before it starts.
void EncodingDeclarado(std::string_view texto, Sondeo& s) {
    if (texto.substr(0, 5) != "<?xml" || texto.size() < 6 || !EsBlanco(texto[5])) return;
    const std::string_view decl = texto.substr(0, std::min(texto.find("?>"), std::size_t(1024)));
    std::size_t p = decl.find("encoding");
    while (p != std::string_view::npos) {
        std::size_t q = p + 8;
        if (EsBlanco(decl[p - 1])) {
            while (q < decl.size() && EsBlanco(decl[q])) ++q;
            if (q < decl.size() && decl[q] == '=') {
                ++q;
                while (q < decl.size() && EsBlanco(decl[q])) ++q;
                if (q < decl.size() && (decl[q] == '"' || decl[q] == '\'')) {
                    const std::size_t fin = decl.find(decl[q], q + 1);
                    if (fin != std::string_view::npos) {
                        s.declarada = true;
                        s.nombre = std::string(decl.substr(q + 1, fin - q - 1));
                    }
                    return;
                }
            }
        }
        p = decl.find("encoding", p + 8);
    }
}

Sondeo Sondear(std::string_view d) {
    Sondeo s;
    auto byte = [&](std::size_t i) { return i < d.size() ? static_cast<unsigned char>(d[i]) : 0x100u; };
    if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        s.marca = Sondeo::Marca::Utf8;
    } else if (byte(0) == 0xFF && byte(1) == 0xFE) {
        s.marca = Sondeo::Marca::Utf16LE;
    } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
        s.marca = Sondeo::Marca::Utf16BE;
    } else if (byte(0) == '<' && byte(1) == 0 && byte(2) == '?' && byte(3) == 0) {
        s.utf16SinMarca = true;
        s.utf16Orden = core::Codificacion::Utf16LE;
    } else if (byte(0) == 0 && byte(1) == '<' && byte(2) == 0 && byte(3) == '?') {
        s.utf16SinMarca = true;
        s.utf16Orden = core::Codificacion::Utf16BE;
    } else {
        EncodingDeclarado(d, s);
    }
    return s;
}

// Checks UTF-16 text as it streams past (the parser pairs a high surrogate
// with whatever unit follows it), and counts lines and characters as the
// parser does, for the position of a fault.
class ValidadorUtf16 {
public:
    explicit ValidadorUtf16(bool bigEndian) : bigEndian_(bigEndian) {}

    // The offset in `d` of the first byte of the first invalid unit (0 when
    // it began in an earlier piece), or `n` when the piece is valid. At the
    // end of the file FaltaFinal() tells whether a unit or a pair is left
    // incomplete.
    std::size_t Revisar(const char* d, std::size_t n) {
        std::size_t inicioUnidad = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char b = static_cast<unsigned char>(d[i]);
            if (!mitad_) {
                primerByte_ = b;
                mitad_ = true;
                inicioUnidad = i;
                continue;
            }
            mitad_ = false;
            const char32_t u = bigEndian_ ? char32_t((primerByte_ << 8) | b) : char32_t((b << 8) | primerByte_);
            if (!Unidad(u)) return inicioUnidad;
        }
        return n;
    }
    bool FaltaFinal() const { return mitad_ || altoPendiente_; }
    bool Impar() const { return mitad_; }
    std::size_t Linea() const { return linea_; }
    std::size_t Columna() const { return columna_ + 1; }

private:
    bool Unidad(char32_t u) {
        if (primera_) {
            primera_ = false;
            if (u == 0xFEFF) return true;  // the byte-order mark is no character
        }
        if (altoPendiente_) {
            altoPendiente_ = false;
            if (u < 0xDC00 || u > 0xDFFF) return false;
            ++columna_;
            return true;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            altoPendiente_ = true;
            return true;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) return false;
        if (u == '\n') {
            if (!trasCR_) {
                ++linea_;
                columna_ = 0;
            }
            trasCR_ = false;
        } else if (u == '\r') {
            ++linea_;
            columna_ = 0;
            trasCR_ = true;
        } else {
            ++columna_;
            trasCR_ = false;
        }
        return true;
    }

    bool bigEndian_;
    bool primera_ = true;
    bool mitad_ = false;
    unsigned char primerByte_ = 0;
    bool altoPendiente_ = false;
    bool trasCR_ = false;
    std::size_t linea_ = 1, columna_ = 0;
};

// The parser's reasons in Spanish: short and plain.
const char* Motivo(XML_Error e) {
    switch (e) {
        case XML_ERROR_NO_MEMORY: return "memoria insuficiente";
        case XML_ERROR_SYNTAX: return "error de sintaxis";
        case XML_ERROR_NO_ELEMENTS: return "el documento no tiene elemento ra\xEDz";
        case XML_ERROR_INVALID_TOKEN: return "marca o car\xE1" "cter no v\xE1lido";
        case XML_ERROR_UNCLOSED_TOKEN: return "una marca queda sin terminar";
        case XML_ERROR_PARTIAL_CHAR: return "car\xE1" "cter incompleto";
        case XML_ERROR_TAG_MISMATCH: return "etiqueta de cierre que no corresponde";
        case XML_ERROR_DUPLICATE_ATTRIBUTE: return "atributo repetido";
        case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: return "contenido despu\xE9s del elemento ra\xEDz";
        case XML_ERROR_PARAM_ENTITY_REF: return "referencia a una entidad de par\xE1metro";
        case XML_ERROR_UNDEFINED_ENTITY: return "entidad no declarada";
        case XML_ERROR_RECURSIVE_ENTITY_REF: return "entidad que se contiene a s\xED misma";
        case XML_ERROR_ASYNC_ENTITY: return "entidad mal anidada";
        case XML_ERROR_BAD_CHAR_REF: return "referencia a un car\xE1" "cter que XML no admite";
        case XML_ERROR_BINARY_ENTITY_REF: return "referencia a una entidad no analizable";
        case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF: return "referencia a una entidad externa en un atributo";
        case XML_ERROR_MISPLACED_XML_PI: return "declaraci\xF3n XML fuera del comienzo del documento";
        case XML_ERROR_UNKNOWN_ENCODING: return "codificaci\xF3n no admitida";
        case XML_ERROR_INCORRECT_ENCODING: return "la codificaci\xF3n declarada no es la del archivo";
        case XML_ERROR_UNCLOSED_CDATA_SECTION: return "secci\xF3n CDATA sin cerrar";
        case XML_ERROR_EXTERNAL_ENTITY_HANDLING:
            return "referencia a una entidad externa (no se leen archivos externos)";
        case XML_ERROR_NOT_STANDALONE: return "el documento no es aut\xF3nomo";
        case XML_ERROR_ENTITY_DECLARED_IN_PE: return "entidad declarada en una entidad de par\xE1metro";
        case XML_ERROR_INCOMPLETE_PE: return "entidad de par\xE1metro incompleta";
        case XML_ERROR_XML_DECL: return "declaraci\xF3n XML mal formada";
        case XML_ERROR_TEXT_DECL: return "declaraci\xF3n de texto mal formada";
        case XML_ERROR_PUBLICID: return "identificador p\xFA" "blico no v\xE1lido";
        case XML_ERROR_UNBOUND_PREFIX:
        case XML_ERROR_UNDECLARING_PREFIX:
        case XML_ERROR_RESERVED_PREFIX_XML:
        case XML_ERROR_RESERVED_PREFIX_XMLNS:
        case XML_ERROR_RESERVED_NAMESPACE_URI: return "espacio de nombres no v\xE1lido";
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4)
        case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
            return "las entidades se expanden desmesuradamente (posible ataque)";
#endif
        default: return "error del analizador XML";
    }
}

}  // namespace

// ---- The streaming reader ----

class Documento::Lector {
public:
    Lector(Documento& doc, bool todos) : doc_(doc), todos_(todos), lineas_(todos || doc.lineas_) {}
    ~Lector() {
        if (parser_) XML_ParserFree(parser_);
    }
    Lector(const Lector&) = delete;
    Lector& operator=(const Lector&) = delete;

    ResultadoCarga Leer(const std::filesystem::path& archivo);

private:
    // Handlers.
    static void XMLCALL Inicio(void* u, const XML_Char* nombre, const XML_Char** atributos);
    static void XMLCALL Fin(void* u, const XML_Char* nombre);
    static void XMLCALL Texto(void* u, const XML_Char* s, int largo);
    static void XMLCALL InicioCdata(void* u);
    static void XMLCALL FinCdata(void* u);
    static void XMLCALL Comentario(void* u, const XML_Char* texto);
    static void XMLCALL Instruccion(void* u, const XML_Char* destino, const XML_Char* datos);
    static void XMLCALL Declaracion(void* u, const XML_Char* version, const XML_Char* encoding, int standalone);
    static void XMLCALL InicioDoctype(void* u, const XML_Char*, const XML_Char*, const XML_Char*, int);
    static void XMLCALL FinDoctype(void* u);
    static void XMLCALL EntidadOmitida(void* u, const XML_Char* nombre, int esDeParametro);
    static int XMLCALL EntidadExterna(XML_Parser p, const XML_Char*, const XML_Char*, const XML_Char*,
                                      const XML_Char*);
    static int XMLCALL CodificacionDesconocida(void* u, const XML_Char* nombre, XML_Encoding* info);

    void Detener(std::string motivo);
    bool Recogiendo() const { return recogerValor_ || recogerPrimero_; }
    // Ends the current run of character data (nothing to do when none is held).
    void CerrarCorrida(bool porCierre) {
        corridaDirecta_ = false;
        if (!corrida_.empty()) CerrarCorridaGuardada(porCierre);
    }
    [[gnu::noinline]] void CerrarCorridaGuardada(bool porCierre);
    [[gnu::always_inline]] inline void AgregarTexto(std::string_view texto);
    [[gnu::always_inline]] inline void AgregarAlValor(std::string_view texto);
    [[gnu::noinline]] void AgregarAlPrimero(std::string_view texto);
    [[gnu::noinline]] void AmpliarRegistro(std::size_t falta);
    [[gnu::noinline]] void TextoGeneral(std::string_view texto);
    [[gnu::noinline]] void AgregarTextoFuera(std::string_view texto);
    [[gnu::noinline]] void ConvertirAlValor(std::string_view texto);
    [[gnu::noinline]] static void TrasCorrida(void* u, const XML_Char* nombre, const XML_Char** atributos);
    [[gnu::noinline]] static void TrasCorrida(void* u, const XML_Char* nombre);
    [[gnu::noinline]] void InicioExterior(int nivel, const XML_Char* nombre, const XML_Char** atributos);
    [[gnu::noinline]] void FinExterior(int nivel);
    [[gnu::noinline]] void AnotarLinea();
    [[gnu::noinline]] void RegistroDemasiadoLargo();
    [[gnu::noinline]] void AmpliarFines();
    [[gnu::always_inline]] inline void TerminarValor();
    void TerminarRegistro();
    void PrimerHijoLeido() const {
        if (doc_.avisoPrimerHijo_) doc_.avisoPrimerHijo_(doc_);
    }
    BloqueGuardado* BloquePara(const char* seq);
    ResultadoCarga Fallo(const std::string& nombre, std::string motivo, bool conPosicion);
    ResultadoCarga FalloEn(const std::string& nombre, const std::string& motivo, std::size_t linea,
                           std::size_t columna);
    std::string MotivoDelAnalizador(XML_Error e);

    Documento& doc_;
    bool todos_;                               // every block is kept, not only those listed
    bool lineas_;                              // each record's line is noted
    XML_Parser parser_ = nullptr;
    Sondeo sondeo_;
    std::string motivoPropio_;                 // a stop of ours, with the parser's position

    // Where the parser is.
    int nivel_ = 0;                            // depth of the current element (root 1)
    bool raizServicio_ = false;
    bool enDatos_ = false;                     // inside a /SERVICIO/BLOQUE_DATOS
    bool hayDatos_ = false;
    bool primerHijoVisto_ = false;
    bool enDoctype_ = false;
    bool enCdata_ = false;
    bool ultimoFueApertura_ = false;           // the last event was a start tag
    Registros* bloque_ = nullptr;        // the block being read, when kept
    std::uint64_t posiciones_ = 0;             // ...and the positions of its values kept
    std::uint64_t relleno_ = 0;                // ...the top bit when every position from 64 on is kept
    std::uint64_t restantes_ = 0;              // the positions kept from the next value of the record on
    bool enRegistro_ = false;
    bool enValor_ = false;

    // Text being collected, as runs of character data: a value (until its
    // `dato` closes) and the first child of BLOQUE_DATOS (until it closes,
    // or, while `textoDeDatos_`, the first run of text directly in it).
    bool recogerValor_ = false;
    bool recogerPrimero_ = false;
    bool textoDeDatos_ = false;
    std::string corrida_;                      // the current run of character data (UTF-8)
    bool corridaBlanca_ = true;                // ...holds only white space
    bool corridaTrasApertura_ = false;         // ...began right after a start tag
    bool corridaDirecta_ = false;              // ...is not white space: it goes straight on
    bool enPrimerHijo_ = false;                // inside the first child element of BLOQUE_DATOS

    // The record being read: its values' bytes (Windows-1252).
    std::unique_ptr<char[]> registro_;
    std::size_t usados_ = 0, capacidad_ = 0;
    std::unique_ptr<std::uint32_t[]> fines_;   // ...where each of its values ends
    std::uint32_t finesUsados_ = 0, finesCapacidad_ = 0;
    std::uint64_t lineaRegistro_ = 0;   // where the record being read begins
    std::string primerHijo_;
};

void Documento::Lector::Detener(std::string motivo) {
    if (motivoPropio_.empty()) motivoPropio_ = std::move(motivo);
    XML_StopParser(parser_, XML_FALSE);
}

// A run of character data ends at any markup. White space alone is dropped
// unless it is all its element holds, as a DOM without white-space nodes has it.
void Documento::Lector::CerrarCorridaGuardada(bool porCierre) {
    if (textoDeDatos_) {
        // Text directly in BLOQUE_DATOS: the first that is not white space is
        // the first child.
        if (!corridaBlanca_) {
            doc_.primerHijo_ = corrida_;
            primerHijoVisto_ = true;
            textoDeDatos_ = false;
            recogerPrimero_ = false;
            PrimerHijoLeido();
        }
    } else if (!corridaBlanca_ || (corridaTrasApertura_ && porCierre)) {
        AgregarTexto(corrida_);
    }
    corrida_.clear();
}

void Documento::Lector::AgregarTexto(std::string_view texto) {
    if (recogerValor_) AgregarAlValor(texto);
    if (recogerPrimero_) [[unlikely]] AgregarAlPrimero(texto);
}

void Documento::Lector::AgregarAlValor(std::string_view texto) {
    // A value goes into the record in Windows-1252 as it arrives (the parser
    // never splits a character between two calls). Most pieces are short
    // and plain ASCII: copied inline, and converted only when they are not.
    const std::size_t n = texto.size();
    if (capacidad_ - usados_ < n) [[unlikely]] AmpliarRegistro(n);
    char* d = registro_.get() + usados_;
    if (n - 1 < 32 && CopiarAsciiCorto(d, texto.data(), n))
        usados_ += n;
    else
        usados_ += core::Utf8AAnsiEn(texto, d, doc_.sustituidos_);
}

void Documento::Lector::AmpliarRegistro(std::size_t falta) {
    const std::size_t nueva = std::max(usados_ + falta, std::max<std::size_t>(256, capacidad_ * 2));
    auto mayor = std::make_unique_for_overwrite<char[]>(nueva);
    if (usados_) std::memcpy(mayor.get(), registro_.get(), usados_);
    registro_ = std::move(mayor);
    capacidad_ = nueva;
}

void Documento::Lector::AgregarAlPrimero(std::string_view texto) {
    // Only its first characters are needed.
    primerHijo_.append(texto.substr(0, kPrimerHijoMaximo));
    if (primerHijo_.size() >= kPrimerHijoMaximo) recogerPrimero_ = false;
}

Documento::BloqueGuardado* Documento::Lector::BloquePara(const char* seq) {
    for (auto& b : doc_.bloques_)
        if (b.nombre == seq) return &b;
    if (!todos_) return nullptr;  // only the blocks asked for are listed
    doc_.bloques_.push_back(BloqueGuardado{seq, {}, ~std::uint64_t(0)});
    return &doc_.bloques_.back();
}

void Documento::Lector::TerminarValor() {
    // Offsets within a record are 32 bits: four gigabytes in one record is no document.
    const std::uint64_t largo = 8 + 4 * (std::uint64_t(finesUsados_) + 1) + usados_;
    if (largo > 0xFFFFFFF0u) [[unlikely]] {
        RegistroDemasiadoLargo();
        return;
    }
    if (finesUsados_ == finesCapacidad_) [[unlikely]] AmpliarFines();
    fines_[finesUsados_++] = static_cast<std::uint32_t>(usados_);
}

void Documento::Lector::AmpliarFines() {
    const std::uint32_t nueva = std::max<std::uint32_t>(64, finesCapacidad_ * 2);  // a record holds under 2^30 values
    auto mayor = std::make_unique_for_overwrite<std::uint32_t[]>(nueva);
    if (finesUsados_) std::memcpy(mayor.get(), fines_.get(), 4 * std::size_t(finesUsados_));
    fines_ = std::move(mayor);
    finesCapacidad_ = nueva;
}

void Documento::Lector::RegistroDemasiadoLargo() { Detener("un registro es demasiado largo"); }

void Documento::Lector::AnotarLinea() {
    lineaRegistro_ = static_cast<std::uint64_t>(XML_GetCurrentLineNumber(parser_));
}

void Documento::Lector::TerminarRegistro() {
    core::PrepararCrecimiento(*bloque_, 1);
    bloque_->push_back(Registro(
        doc_.Guardar(fines_.get(), finesUsados_, std::string_view(registro_.get(), usados_), lineaRegistro_)));
}

// The elements met on every record (a value, a record) are handled first;
// those around the blocks are rare.
void XMLCALL Documento::Lector::Inicio(void* u, const XML_Char* nombre, const XML_Char** atributos) {
    auto& l = *static_cast<Lector*>(u);
    if (!l.corrida_.empty()) [[unlikely]]
        return TrasCorrida(u, nombre, atributos);
    l.corridaDirecta_ = false;
    l.ultimoFueApertura_ = true;
    const int nivel = ++l.nivel_;
    if (nivel == 5) {
        if (l.enRegistro_ && EsNombre(nombre, "dato")) {
            l.enValor_ = true;
            l.recogerValor_ = l.restantes_ & 1;
            l.restantes_ = (l.restantes_ >> 1) | l.relleno_;
        }
    } else if (nivel == 4) {
        if (l.bloque_ && EsNombre(nombre, "grupo_datos")) {
            l.enRegistro_ = true;
            l.usados_ = 0;
            l.finesUsados_ = 0;
            l.restantes_ = l.posiciones_;
            // Only the check reports records by line; the count costs a
            // tenth of the parse.
            if (l.lineas_) l.AnotarLinea();
        }
    } else if (nivel < 4) {
        l.InicioExterior(nivel, nombre, atributos);
    }
}

void Documento::Lector::InicioExterior(int nivel, const XML_Char* nombre, const XML_Char** atributos) {
    if (nivel == 1) {
        raizServicio_ = std::strcmp(nombre, "SERVICIO") == 0;
    } else if (nivel == 2) {
        enDatos_ = raizServicio_ && std::strcmp(nombre, "BLOQUE_DATOS") == 0;
        if (enDatos_ && !hayDatos_) {
            hayDatos_ = true;
            textoDeDatos_ = true;
            recogerPrimero_ = true;
        }
    } else if (nivel == 3 && enDatos_) {
        if (textoDeDatos_) {
            // The first child of BLOQUE_DATOS is this element.
            textoDeDatos_ = false;
            primerHijoVisto_ = true;
            enPrimerHijo_ = true;
            primerHijo_.clear();
        }
        if (std::strcmp(nombre, "grupo_datos") == 0) {
            for (const XML_Char** a = atributos; *a; a += 2) {
                if (std::strcmp(a[0], "seq") == 0) {
                    doc_.vistos_.emplace(a[1]);
                    if (BloqueGuardado* b = BloquePara(a[1])) {
                        bloque_ = &b->registros;
                        posiciones_ = b->posiciones;
                        relleno_ = posiciones_ == ~std::uint64_t(0) ? std::uint64_t(1) << 63 : 0;
                    }
                    break;
                }
            }
        }
    }
}

// A run of character data held back ends before the element does (out of
// line: the handlers' usual path then calls nothing it must come back from).
void Documento::Lector::TrasCorrida(void* u, const XML_Char* nombre, const XML_Char** atributos) {
    static_cast<Lector*>(u)->CerrarCorridaGuardada(false);
    Inicio(u, nombre, atributos);
}

void Documento::Lector::TrasCorrida(void* u, const XML_Char* nombre) {
    static_cast<Lector*>(u)->CerrarCorridaGuardada(true);
    Fin(u, nombre);
}

void XMLCALL Documento::Lector::Fin(void* u, const XML_Char* nombre) {
    auto& l = *static_cast<Lector*>(u);
    if (!l.corrida_.empty()) [[unlikely]]
        return TrasCorrida(u, nombre);
    l.corridaDirecta_ = false;
    l.ultimoFueApertura_ = false;
    const int nivel = l.nivel_--;
    if (nivel == 5) {
        if (l.enValor_) {
            l.enValor_ = false;
            l.recogerValor_ = false;
            l.TerminarValor();
        }
    } else if (nivel == 4) {
        if (l.enRegistro_) {
            l.enRegistro_ = false;
            l.TerminarRegistro();
        }
    } else if (nivel < 4) {
        l.FinExterior(nivel);
    }
}

void Documento::Lector::FinExterior(int nivel) {
    if (nivel == 3) {
        bloque_ = nullptr;
        if (enPrimerHijo_) {
            enPrimerHijo_ = false;
            recogerPrimero_ = false;
            doc_.primerHijo_ = std::move(primerHijo_);
            PrimerHijoLeido();
        }
    } else if (nivel == 2) {
        enDatos_ = false;
        textoDeDatos_ = false;
        recogerPrimero_ = false;
    }
}

void XMLCALL Documento::Lector::Texto(void* u, const XML_Char* s, int largo) {
    auto& l = *static_cast<Lector*>(u);
    const std::string_view texto(s, static_cast<std::size_t>(largo));
    if (!l.corridaDirecta_) {
        if (!l.Recogiendo()) return;
        if (l.enCdata_ || l.textoDeDatos_ || !l.corrida_.empty() || largo <= 0 || EsBlanco(s[0]))
            return l.TextoGeneral(texto);
        // A value's text right after its start tag (the usual case): kept,
        // as what follows it until the next markup.
        l.corridaDirecta_ = true;
    }
    if (l.recogerPrimero_) [[unlikely]]
        return l.AgregarTextoFuera(texto);
    if (!l.recogerValor_) return;
    // The value's piece, inline when it is short ASCII; what calls
    // anything is the handler's last step.
    const std::size_t n = texto.size();
    if (l.capacidad_ - l.usados_ < n) [[unlikely]]
        return l.AgregarTextoFuera(texto);
    if (n - 1 < 32 && CopiarAsciiCorto(l.registro_.get() + l.usados_, s, n)) {
        l.usados_ += n;
        return;
    }
    return l.ConvertirAlValor(texto);
}

void Documento::Lector::AgregarTextoFuera(std::string_view texto) { AgregarTexto(texto); }

void Documento::Lector::ConvertirAlValor(std::string_view texto) {
    usados_ += core::Utf8AAnsiEn(texto, registro_.get() + usados_, doc_.sustituidos_);
}

void Documento::Lector::TextoGeneral(std::string_view texto) {
    if (enCdata_) {
        if (textoDeDatos_) {
            // A CDATA section directly in BLOQUE_DATOS is a first child.
            corrida_.append(texto);
            corridaBlanca_ = false;
        } else {
            AgregarTexto(texto);  // kept whole, white space or not
        }
        return;
    }
    if (corrida_.empty()) {
        corridaBlanca_ = true;
        corridaTrasApertura_ = ultimoFueApertura_;
    }
    if (corridaBlanca_)
        for (std::size_t i = 0; i < texto.size() && corridaBlanca_; ++i) corridaBlanca_ = EsBlanco(texto[i]);
    if (!corridaBlanca_ && !textoDeDatos_) {
        // Text that is kept in any case goes straight to its destination.
        if (!corrida_.empty()) AgregarTexto(corrida_);
        corrida_.clear();
        AgregarTexto(texto);
        corridaDirecta_ = true;
        return;
    }
    corrida_.append(texto);
}

void XMLCALL Documento::Lector::InicioCdata(void* u) {
    auto& l = *static_cast<Lector*>(u);
    l.CerrarCorrida(false);
    l.enCdata_ = true;
    l.ultimoFueApertura_ = false;
}

void XMLCALL Documento::Lector::FinCdata(void* u) {
    auto& l = *static_cast<Lector*>(u);
    l.enCdata_ = false;
    if (l.textoDeDatos_) {
        // A CDATA section directly in BLOQUE_DATOS is the first child, even empty.
        l.doc_.primerHijo_ = l.corrida_.substr(0, kPrimerHijoMaximo);
        l.corrida_.clear();
        l.primerHijoVisto_ = true;
        l.textoDeDatos_ = false;
        l.recogerPrimero_ = false;
        l.PrimerHijoLeido();
    }
    l.ultimoFueApertura_ = false;
}

void XMLCALL Documento::Lector::Comentario(void* u, const XML_Char* texto) {
    auto& l = *static_cast<Lector*>(u);
    l.CerrarCorrida(false);
    l.ultimoFueApertura_ = false;
    if (l.nivel_ == 0 && !l.enDoctype_)
        l.doc_.prologo_.nodos.push_back(NodoPrologo{NodoPrologo::Tipo::Comentario, {}, texto});
}

void XMLCALL Documento::Lector::Instruccion(void* u, const XML_Char* destino, const XML_Char* datos) {
    auto& l = *static_cast<Lector*>(u);
    l.CerrarCorrida(false);
    l.ultimoFueApertura_ = false;
    if (l.nivel_ == 0 && !l.enDoctype_)
        l.doc_.prologo_.nodos.push_back(NodoPrologo{NodoPrologo::Tipo::Instruccion, destino, datos ? datos : ""});
}

void XMLCALL Documento::Lector::Declaracion(void* u, const XML_Char* version, const XML_Char* encoding,
                                            int standalone) {
    auto& l = *static_cast<Lector*>(u);
    if (!version) return;  // a text declaration: never, nothing external is read
    // XML 1.0 reads any "1.x" as its own; any other version is no XML 1.0
    // document, and the output would copy it.
    if (!VersionXml1(version)) {
        l.Detener("declaraci\xF3n XML mal formada: la versi\xF3n '" + NombreLegible(version) +
                  "' no es 1.0 (se admite '1.' seguido de cifras)");
        return;
    }
    Prologo& p = l.doc_.prologo_;
    p.declaracion = true;
    p.version = version;
    p.encoding = encoding ? encoding : "";
    p.standalone = standalone;
    if (!encoding) return;
    // A byte-order mark decides the encoding; a declaration that names
    // another one is an error (as the XML recommendation has it).
    const auto declarada = core::CodificacionPorNombre(encoding);
    using M = Sondeo::Marca;
    const M marca = l.sondeo_.marca;
    bool contradice = false;
    if (marca == M::Utf8) contradice = declarada != core::Codificacion::Utf8;
    if (marca == M::Utf16LE)
        contradice = declarada != core::Codificacion::Utf16 && declarada != core::Codificacion::Utf16LE;
    if (marca == M::Utf16BE)
        contradice = declarada != core::Codificacion::Utf16 && declarada != core::Codificacion::Utf16BE;
    if (contradice)
        l.Detener(std::string("declara la codificaci\xF3n '") + NombreLegible(encoding) +
                  "' pero empieza con la marca de orden de bytes de " +
                  (marca == M::Utf8 ? "UTF-8" : marca == M::Utf16LE ? "UTF-16LE" : "UTF-16BE"));
}

void XMLCALL Documento::Lector::InicioDoctype(void* u, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto& l = *static_cast<Lector*>(u);
    l.enDoctype_ = true;
    l.doc_.prologo_.doctype = true;
}

void XMLCALL Documento::Lector::FinDoctype(void* u) { static_cast<Lector*>(u)->enDoctype_ = false; }

// An entity whose declaration the parser could not see (it would lie in an
// external DTD, which is never read): its text would be missing silently.
void XMLCALL Documento::Lector::EntidadOmitida(void* u, const XML_Char* nombre, int esDeParametro) {
    auto& l = *static_cast<Lector*>(u);
    l.Detener(std::string(esDeParametro ? "entidad de par\xE1metro '%" : "entidad no declarada '&") +
              core::Utf8AAnsi(nombre) + (esDeParametro ? "'" : ";'") +
              " (las declaraciones externas al documento no se leen)");
}

int XMLCALL Documento::Lector::EntidadExterna(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                              const XML_Char*) {
    return XML_STATUS_ERROR;  // never read: the parser reports the reference as an error
}

// Encodings the parser lacks: Windows-1252 (its five undefined bytes are
// invalid) and the 8-bit aliases of the table of names.
int XMLCALL Documento::Lector::CodificacionDesconocida(void* u, const XML_Char* nombre, XML_Encoding* info) {
    auto& l = *static_cast<Lector*>(u);
    const auto c = core::CodificacionPorNombre(nombre);
    if (!c || l.sondeo_.marca != Sondeo::Marca::Ninguna || l.sondeo_.utf16SinMarca) return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
        int cp;
        switch (*c) {
            case core::Codificacion::Windows1252:
                cp = core::AnsiIndefinido(static_cast<unsigned char>(b)) ? -1
                                                                   : static_cast<int>(core::AnsiACodigo(static_cast<unsigned char>(b)));
                break;
            case core::Codificacion::Latin1: cp = b; break;
            case core::Codificacion::Ascii: cp = b < 0x80 ? b : -1; break;
            default: return XML_STATUS_ERROR;  // the multi-byte ones come with the parser
        }
        info->map[b] = cp;
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    l.doc_.codificacion_ = *c;
    return XML_STATUS_OK;
}

ResultadoCarga Documento::Lector::Fallo(const std::string& nombre, std::string motivo, bool conPosicion) {
    if (conPosicion)
        return FalloEn(nombre, motivo, static_cast<std::size_t>(XML_GetCurrentLineNumber(parser_)),
                       static_cast<std::size_t>(XML_GetCurrentColumnNumber(parser_)) + 1);
    ResultadoCarga r;
    r.mensaje = MensajeIlegible(nombre, motivo);
    return r;
}

ResultadoCarga Documento::Lector::FalloEn(const std::string& nombre, const std::string& motivo, std::size_t linea,
                                          std::size_t columna) {
    ResultadoCarga r;
    r.linea = linea;
    r.columna = columna;
    r.mensaje = "El documento '" + nombre + "' no es un XML v\xE1lido: " + motivo + " (l\xEDnea " +
                std::to_string(r.linea) + ", columna " + std::to_string(r.columna) + ").";
    return r;
}

// The parser's reason for `e`, made more telling by the bytes at the fault
// when the file is in an 8-bit encoding or UTF-8.
std::string Documento::Lector::MotivoDelAnalizador(XML_Error e) {
    std::string motivo = Motivo(e);
    if (e == XML_ERROR_NO_ELEMENTS && nivel_ > 0) return "el documento termina sin cerrar todos sus elementos";
    if (e == XML_ERROR_UNKNOWN_ENCODING && sondeo_.marca != Sondeo::Marca::Ninguna)
        return "la codificaci\xF3n declarada no es la de su marca de orden de bytes";
    if (e == XML_ERROR_PARTIAL_CHAR)
        return std::string("car\xE1" "cter incompleto al final del archivo en la codificaci\xF3n ") +
               core::NombreCanonico(doc_.codificacion_);
    const bool ochoBits = doc_.codificacion_ != core::Codificacion::Utf16LE && doc_.codificacion_ != core::Codificacion::Utf16BE;
    int desplazamiento = 0, tam = 0;
    const char* contexto = XML_GetInputContext(parser_, &desplazamiento, &tam);
    if (!ochoBits || !contexto || desplazamiento < 0 || desplazamiento >= tam) return motivo;
    const std::string_view resto(contexto + desplazamiento, static_cast<std::size_t>(tam - desplazamiento));
    const unsigned char c = static_cast<unsigned char>(resto[0]);
    if (e == XML_ERROR_UNDEFINED_ENTITY && c == '&') {
        const std::size_t fin = resto.substr(0, 64).find(';');
        if (fin != std::string_view::npos) return motivo + " '" + NombreLegible(resto.substr(0, fin + 1)) + "'";
        return motivo;
    }
    if (e != XML_ERROR_INVALID_TOKEN) return motivo;
    if (c == 0) return "contiene un car\xE1" "cter nulo (c\xF3" "digo 0)";
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
        return "contiene un car\xE1" "cter de control (c\xF3" "digo " + std::to_string(c) + ") que XML no admite";
    if (c >= 0x80) return std::string("bytes no v\xE1lidos en la codificaci\xF3n ") + core::NombreCanonico(doc_.codificacion_);
    if (desplazamiento >= 2 && contexto[desplazamiento - 1] == '-' && contexto[desplazamiento - 2] == '-')
        return "un comentario contiene '--'";
    if (c > 0x20 && c < 0x7F) return std::string("car\xE1" "cter '") + char(c) + "' donde no se admite";
    return motivo;
}

ResultadoCarga Documento::Lector::Leer(const std::filesystem::path& archivo) {
    const std::string nombre = NombreArchivo(archivo);
    std::FILE* f = nullptr;
    if (std::string motivo = AbrirOrigen(archivo, f); !motivo.empty()) return Fallo(nombre, motivo, false);
    struct Cerrar {
        std::FILE* f;
        ~Cerrar() { std::fclose(f); }
    } cerrar{f};

    // The first bytes choose the encoding the parser starts in. (The piece
    // is not cleared first: only what is read into it is looked at.)
    auto primero = std::make_unique_for_overwrite<char[]>(kTrozoLectura);
    std::size_t n = std::fread(primero.get(), 1, kTrozoLectura, f);
    if (std::ferror(f)) return Fallo(nombre, "error de lectura", false);
    sondeo_ = Sondear(std::string_view(primero.get(), n));
    const char* protocolo = nullptr;
    using M = Sondeo::Marca;
    switch (sondeo_.marca) {
        case M::Utf8: doc_.codificacion_ = core::Codificacion::Utf8; break;
        case M::Utf16LE: doc_.codificacion_ = core::Codificacion::Utf16LE; break;
        case M::Utf16BE: doc_.codificacion_ = core::Codificacion::Utf16BE; break;
        case M::Ninguna:
            if (sondeo_.utf16SinMarca) {
                doc_.codificacion_ = sondeo_.utf16Orden;
            } else if (sondeo_.declarada) {
                const auto c = core::CodificacionPorNombre(sondeo_.nombre);
                if (!c)
                    return Fallo(nombre,
                                 "declara la codificaci\xF3n '" + NombreLegible(sondeo_.nombre) +
                                     "', que no se admite (se admiten " + core::kCodificacionesAdmitidas + ")",
                                 false);
                if (*c == core::Codificacion::Utf16 || *c == core::Codificacion::Utf16LE || *c == core::Codificacion::Utf16BE)
                    return Fallo(nombre,
                                 "declara la codificaci\xF3n '" + NombreLegible(sondeo_.nombre) +
                                     "' pero no est\xE1 escrito en ella",
                                 false);
                doc_.codificacion_ = *c;
                protocolo = core::NombreCanonico(*c);
            } else {
                doc_.codificacion_ = core::Codificacion::Utf8;
            }
            break;
    }

    parser_ = XML_ParserCreate(protocolo);
    if (!parser_) return Fallo(nombre, "memoria insuficiente", false);
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &Inicio, &Fin);
    XML_SetCharacterDataHandler(parser_, &Texto);
    XML_SetCdataSectionHandler(parser_, &InicioCdata, &FinCdata);
    XML_SetCommentHandler(parser_, &Comentario);
    XML_SetProcessingInstructionHandler(parser_, &Instruccion);
    XML_SetXmlDeclHandler(parser_, &Declaracion);
    XML_SetDoctypeDeclHandler(parser_, &InicioDoctype, &FinDoctype);
    XML_SetSkippedEntityHandler(parser_, &EntidadOmitida);
    XML_SetExternalEntityRefHandler(parser_, &EntidadExterna);
    XML_SetUnknownEncodingHandler(parser_, &CodificacionDesconocida, this);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
#if defined(XML_DTD) && (XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4))
    // Entity expansion stays within the parser's limits (its defaults).
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, 100.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, 8ull << 20);
#endif

    // One pass in fixed-size pieces. A token longer than a piece (a huge
    // comment or attribute) is parsed again from its start with each new
    // piece: the piece then grows with it, so the work stays linear.
    std::optional<ValidadorUtf16> utf16;
    if (doc_.codificacion_ == core::Codificacion::Utf16LE || doc_.codificacion_ == core::Codificacion::Utf16BE)
        utf16.emplace(doc_.codificacion_ == core::Codificacion::Utf16BE);
    bool falloUtf16 = false;
    // Parses a piece, already in the parser's buffer or not.
    auto analizar = [&](char* datos, std::size_t largo, bool final, bool enBufer) -> bool {
        auto parte = [&](std::size_t m, bool fin) {
            return (enBufer ? XML_ParseBuffer(parser_, static_cast<int>(m), fin)
                            : XML_Parse(parser_, datos, static_cast<int>(m), fin)) != XML_STATUS_ERROR;
        };
        if (utf16) {
            const std::size_t malo = utf16->Revisar(datos, largo);
            if (malo < largo || (final && utf16->FaltaFinal())) {
                // What comes before the fault is parsed first: an earlier fault is reported first.
                if (parte(malo, false)) falloUtf16 = true;
                return false;
            }
        }
        return parte(largo, final);
    };
    std::size_t trozo = kTrozoLectura;
    std::uint64_t leidos = n;
    bool final = n < kTrozoLectura;
    bool bien = analizar(primero.get(), n, final, false);
    primero.reset();
    while (bien && !final) {
        const XML_Index indice = XML_GetCurrentByteIndex(parser_);
        if (indice >= 0 && leidos - static_cast<std::uint64_t>(indice) > trozo / 2)
            trozo = std::min(trozo * 2, kTrozoMaximo);
        void* bufer = XML_GetBuffer(parser_, static_cast<int>(trozo));
        if (!bufer) return Fallo(nombre, "memoria insuficiente", false);
        n = std::fread(bufer, 1, trozo, f);
        if (std::ferror(f)) return Fallo(nombre, "error de lectura", false);
        leidos += n;
        final = n < trozo;
        bien = analizar(static_cast<char*>(bufer), n, final, true);
    }
    if (falloUtf16)
        return FalloEn(nombre,
                       utf16->Impar() ? "el archivo UTF-16 tiene un n\xFAmero impar de bytes"
                                      : "secuencia no v\xE1lida en UTF-16 (un sustituto sin su pareja)",
                       utf16->Linea(), utf16->Columna());
    if (!bien) {
        const XML_Error e = XML_GetErrorCode(parser_);
        if (!motivoPropio_.empty()) return Fallo(nombre, motivoPropio_, true);
        if (e == XML_ERROR_NO_MEMORY) return Fallo(nombre, "memoria insuficiente", false);
        return Fallo(nombre, MotivoDelAnalizador(e), true);
    }
    if (!raizServicio_ || !hayDatos_) {
        ResultadoCarga r;
        r.noEsIntercambio = true;
        r.mensaje = "El documento '" + nombre +
                    "' no es un documento de intercambio de VELDRA: le falta /SERVICIO/BLOQUE_DATOS.";
        return r;
    }
    ResultadoCarga r;
    r.correcto = true;
    return r;
}

// ---- The document ----

Documento::Documento() = default;
Documento::~Documento() = default;

void Documento::LiberarTrozo::operator()(unsigned char* p) const noexcept {
    core::MemoriaGrande<unsigned char>().deallocate(p, tam);
}

void Documento::Vaciar() {
    bloques_.clear();
    vistos_.clear();
    trozos_.clear();
    libre_ = nullptr;
    quedan_ = 0;
    prologo_ = Prologo{};
    codificacion_ = core::Codificacion::Utf8;
    primerHijo_.reset();
    sustituidos_ = 0;
}

const unsigned char* Documento::Guardar(const std::uint32_t* fines, std::size_t cuantos, std::string_view bytes,
                                        std::uint64_t linea) {
    // The value count, the line, the end of each value, then the bytes;
    // records start on a 4-byte boundary.
    const std::size_t cabecera = 8 + 4 * cuantos;
    const std::size_t largo = (cabecera + bytes.size() + 3) & ~std::size_t(3);
    if (largo > quedan_) {
        // A document that needs more than the first piece gets its next
        // pieces in huge pages, which cost one fault each.
        const std::size_t tam = std::max(largo, trozos_.empty() ? kTrozoArena : kTrozoGrande);
        trozos_.reserve(trozos_.size() + 1);
        trozos_.emplace_back(core::MemoriaGrande<unsigned char>().allocate(tam), LiberarTrozo{tam});
        libre_ = trozos_.back().get();
        quedan_ = tam;
    }
    unsigned char* p = libre_;
    const std::uint32_t cabeza[2] = {static_cast<std::uint32_t>(cuantos),
                                     static_cast<std::uint32_t>(std::min<std::uint64_t>(linea, 0xFFFFFFFFu))};
    std::memcpy(p, cabeza, 8);
    core::CopiarCorto(reinterpret_cast<char*>(p + 8), reinterpret_cast<const char*>(fines), 4 * cuantos);
    core::CopiarCorto(reinterpret_cast<char*>(p + cabecera), bytes.data(), bytes.size());
    libre_ += largo;
    quedan_ -= largo;
    return p;
}

ResultadoCarga Documento::Leer(const std::filesystem::path& archivo, const std::vector<BloqueLeido>* bloques) {
    Vaciar();
    if (bloques)
        for (const auto& b : *bloques)
            if (std::none_of(bloques_.begin(), bloques_.end(), [&](const auto& x) { return x.nombre == b.nombre; }))
                bloques_.push_back(BloqueGuardado{b.nombre, {}, b.posiciones});
    ResultadoCarga r;
    try {
        Lector lector(*this, bloques == nullptr);
        r = lector.Leer(archivo);
    } catch (const std::bad_alloc&) {
        r = ResultadoCarga{};
        r.mensaje = MensajeIlegible(NombreArchivo(archivo), "memoria insuficiente");
    }
    if (!r) Vaciar();
    return r;
}

ResultadoCarga Documento::Cargar(const std::filesystem::path& archivo) { return Leer(archivo, nullptr); }

ResultadoCarga Documento::Cargar(const std::filesystem::path& archivo, const std::vector<std::string>& bloques) {
    std::vector<BloqueLeido> leidos;
    for (const auto& b : bloques) leidos.push_back(BloqueLeido{b});
    return Leer(archivo, &leidos);
}

ResultadoCarga Documento::CargarBloques(const std::filesystem::path& archivo, const std::vector<BloqueLeido>& bloques) {
    return Leer(archivo, &bloques);
}

const Registros& Documento::Bloque(std::string_view bloque) const {
    static const Registros kNinguno;
    for (const auto& b : bloques_)
        if (b.nombre == bloque) return b.registros;
    return kNinguno;
}

// ---- The reading rules ----

const Registros& LeerBloque(const Documento& doc, std::string_view bloque) { return doc.Bloque(bloque); }

}  // namespace exchange
