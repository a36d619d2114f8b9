#pragma once
// A streaming XML writer that produces, element by element, the same file a
// DOM built with those elements would save: one element per line, indented
// with tabs, an element holding only text on one line, an empty element as
// <name attr="v" />, lines ended by "\n".
//
// The file is written through buffers, handed to a thread that writes them
// while the next is filled, into a temporary file in the folder of the
// destination and renamed over the destination by Terminar(): the
// destination is replaced whole or left as it was. A writer destroyed
// without Terminar() removes its temporary file; one of a killed run is
// removed by the next writer in that folder. The temporary name is short
// whatever the destination's length.
#include <array>
#include <charconv>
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
#include "core/ansi.h"
#include "exchange/documento.h"
#include "exchange/volcado.h"

namespace exchange {

struct FormatoSalida {
    core::Codificacion codificacion = core::Codificacion::Utf8;  // never core::Codificacion::Utf16
    bool marcaOrden = false;   // byte-order mark at the start (UTF-16)
};

// The output encoding that the XML declaration of the chosen document asks
// for: its `encoding` (a name of the table of encodings); a declaration
// without it, or none, means UTF-8, or UTF-16 when the file was read as
// UTF-16. An encoding it cannot write throws core::ErrorEjecucion with a
// Spanish message.
FormatoSalida FormatoSegunDeclaracion(const Prologo& prologo, core::Codificacion leida);

// Removes the temporary files that writers of runs no longer running left in
// `carpeta` (a writer's own process number is in its temporary file's name).
void BorrarTemporalesMuertos(const std::filesystem::path& carpeta);

class EscritorXML {
public:
    // Creates the temporary file beside `destino`. Throws core::ErrorEjecucion
    // (Spanish, naming the folder) when it cannot.
    EscritorXML(std::filesystem::path destino, FormatoSalida formato);
    EscritorXML(const EscritorXML&) = delete;
    EscritorXML& operator=(const EscritorXML&) = delete;
    ~EscritorXML();

    // The prolog of the chosen document as the parser reported it: its XML
    // declaration, then every comment and processing instruction outside its
    // root, in document order. A document type declaration is not written:
    // it described the old root, and nothing external is to be referred to.
    void NodosPrevios(const Prologo& prologo);

    // Element names are ASCII. Attribute values and text are Windows-1252
    // unless the method says UTF-8. Attributes go right after Abrir.
    void Abrir(std::string_view nombre);
    void Atributo(std::string_view nombre, std::string_view valorAnsi);
    void Atributo(std::string_view nombre, std::int64_t valor);
    void Texto(std::string_view ansi);
    void TextoUtf8(std::string_view utf8);
    void Cerrar();

    // <nombre atributo="valorAtributo">texto</nombre>, or the empty form when
    // `textoAnsi` is empty: the writer's fast path for values.
    void ElementoConTexto(std::string_view nombre, std::string_view atributo,
                          std::string_view valorAtributoAnsi, std::string_view textoAnsi);

    // Records repeated by the million, written from parts prepared once in
    // the output's encoding. Only whole elements are ever prepared and a
    // record is written whole, so the output is well-formed whatever the
    // caller prepares:
    // - Lineas: lines of whole elements at one depth, each the line
    //   ElementoConTexto writes, one after another; a Trozo is the run of
    //   lines between a Marca and the end, and a run may be repeated.
    // - Registro: <nombre atributo="prefijoN"> and its end tag at one depth,
    //   prepared once for every N.
    // - EscribirRegistro writes record N, with the runs given as its
    //   children, as a child of the open element. A record of another
    //   depth than a child of the open element, lines of another depth than
    //   the record's children, or parts of another writer throw
    //   core::ErrorEjecucion and write nothing.
    class Lineas {
    public:
        class Marca {
            friend class Lineas;
            std::size_t en_ = 0;
        };
        class Trozo {
            friend class Lineas;
            friend class EscritorXML;
            std::size_t desde_ = 0, largo_ = 0;
        };
        Marca Marcar() const {
            Marca m;
            m.en_ = bytes_.size();
            return m;
        }
        // The lines appended since `marca`.
        Trozo Desde(Marca marca) const {
            Trozo t;
            t.desde_ = marca.en_;
            t.largo_ = bytes_.size() - marca.en_;
            return t;
        }
        // Appends the lines of `trozo` again.
        void Repetir(Trozo trozo) { bytes_.append(bytes_, trozo.desde_, trozo.largo_); }
        void Reservar(std::size_t bytes) { bytes_.reserve(bytes); }

    private:
        friend class EscritorXML;
        Lineas(const EscritorXML* escritor, std::size_t nivel) : escritor_(escritor), nivel_(nivel) {}
        std::string_view Ver(Trozo t) const { return std::string_view(bytes_).substr(t.desde_, t.largo_); }
        const EscritorXML* escritor_;
        std::size_t nivel_;
        std::string bytes_;
    };
    class Registro {
    private:
        friend class EscritorXML;
        const EscritorXML* escritor_ = nullptr;
        std::size_t nivel_ = 0;
        std::string apertura_, finApertura_, cierre_;   // "<nombre atributo=\"prefijo", "\">\n", the end tag
    };
    // Empty lines for elements at depth `nivel` (Profundidad() is the depth
    // of a child of the open element).
    Lineas NuevasLineas(std::size_t nivel) const { return Lineas(this, nivel); }
    // Appends the line <nombre atributo="valorAtributo">texto</nombre> (the
    // empty form when `textoAnsi` is empty) to `lineas`.
    void PrepararElemento(Lineas& lineas, std::string_view nombre, std::string_view atributo,
                          std::string_view valorAtributoAnsi, std::string_view textoAnsi);
    // A record element at depth `nivel` (at least 1).
    Registro PrepararRegistro(std::size_t nivel, std::string_view nombre, std::string_view atributo,
                              std::string_view prefijoAnsi);
    template <std::size_t N>
    void EscribirRegistro(const Registro& r, std::uint64_t numero, const Lineas& lineas,
                          const std::array<Lineas::Trozo, N>& hijos) {
        if (r.escritor_ != this || lineas.escritor_ != this || r.nivel_ != pila_.size() || lineas.nivel_ != r.nivel_ + 1)
            RegistroAjeno();
        char cifras[32];   // room for a short copy's widest move
        const std::size_t n = static_cast<std::size_t>(std::to_chars(cifras, cifras + sizeof cifras, numero).ptr - cifras);
        if (n > 20) __builtin_unreachable();   // the digits of a 64-bit number
        std::size_t total = r.apertura_.size() + n + r.finApertura_.size() + r.cierre_.size();
        for (const Lineas::Trozo& t : hijos) total += t.largo_;
        if (formato_.codificacion == core::Codificacion::Utf16 || formato_.codificacion == core::Codificacion::Utf16LE ||
            formato_.codificacion == core::Codificacion::Utf16BE || total > buffer_.size() - pos_) {
            AbrirHijo();
            Copiar(r.apertura_);
            Crudo(std::string_view(cifras, n));
            Copiar(r.finApertura_);
            for (const Lineas::Trozo& t : hijos) Copiar(lineas.Ver(t));
            Copiar(r.cierre_);
            return;
        }
        if (etiquetaAbierta_ || !pila_.back().hijos) AbrirHijo();
        char* p = buffer_.data() + pos_;
        // The tags are short: copied inline; the lines go to memcpy.
        const auto poner = [&p](std::string_view v) {
            core::CopiarCorto(p, v.data(), v.size());
            p += v.size();
        };
        poner(r.apertura_);
        poner(std::string_view(cifras, n));
        poner(r.finApertura_);
        for (const Lineas::Trozo& t : hijos) {
            std::memcpy(p, lineas.bytes_.data() + t.desde_, t.largo_);
            p += t.largo_;
        }
        poner(r.cierre_);
        pos_ += total;
    }
    std::size_t Profundidad() const { return pila_.size(); }

    // Writes what is buffered, closes the temporary file and renames it over
    // the destination. Every element must be closed. Throws
    // core::ErrorEjecucion on failure; the temporary file is then removed.
    void Terminar();

    const std::filesystem::path& Temporal() const { return temporal_; }

private:
    enum Modo { kCrudo = 0, kTexto = 1, kAtributo = 2 };
    struct Entrada {
        std::uint8_t largo;
        char bytes[15];
    };

    void Crudo(std::string_view ascii);                 // markup, ASCII only
    void Ansi(std::string_view ansi, Modo modo);
    void Utf8(std::string_view utf8, Modo modo);
    void CodigoPunto(char32_t cp, Modo modo);
    void CerrarEtiquetaInicial();
    void AbrirHijo();                                   // the open element gets a child
    void InicioConAtributo(std::size_t nivel, std::string_view nombre, std::string_view atributo,
                           std::string_view valorAtributoAnsi);
    void LineaElemento(std::size_t nivel, std::string_view nombre, std::string_view atributo,
                       std::string_view valorAtributoAnsi, std::string_view textoAnsi);
    // The length of the line LineaElemento writes when it is copied as it
    // stands (0 when it is not), and the copy.
    std::size_t LargoLineaDirecta(std::size_t nivel, std::string_view nombre, std::string_view atributo,
                                  std::string_view valorAtributoAnsi, std::string_view textoAnsi) const;
    static void LineaDirecta(char* p, std::size_t nivel, std::string_view nombre, std::string_view atributo,
                             std::string_view valorAtributoAnsi, std::string_view textoAnsi);
    template <class Escribir>
    void Preparar(std::string& destino, Escribir&& escribir);
    void Copiar(std::string_view bytes);               // bytes already in the output's encoding
    [[noreturn]] void RegistroAjeno() const;
    void Sangrar(std::size_t nivel);
    void Asegurar(std::size_t n) {
        if (pos_ + n > buffer_.size()) HacerSitio(n);
    }
    void HacerSitio(std::size_t n);
    void Vaciar();
    [[noreturn]] void ErrorEscritura(int error) const;
    void Descartar() noexcept;

    std::filesystem::path destino_;
    std::filesystem::path temporal_;
    FormatoSalida formato_;
    std::FILE* archivo_ = nullptr;
    std::unique_ptr<Volcado> volcado_;   // full buffers go to archivo_ on a thread of their own
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    bool preparando_ = false;      // buffer_ is a scratch buffer that grows, never written out
    std::vector<char> preparado_;  // that scratch buffer, kept between preparations
    std::uint64_t escritos_ = 0;
    Entrada tabla_[3][256];        // each Windows-1252 byte, per mode, in the output encoding
    bool identidad_[3][256];       // the byte is written as itself

    struct Abierto {
        std::string nombre;
        bool hijos = false;        // holds elements (closing tag on its own line)
        bool texto = false;        // holds text (closing tag on the same line)
    };
    std::vector<Abierto> pila_;
    bool etiquetaAbierta_ = false; // "<name attr..." written, ">" not yet
    bool terminado_ = false;
};

}  // namespace exchange
