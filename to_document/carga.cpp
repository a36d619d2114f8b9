/*
 * Loads the chosen document on a thread of its own and hands its head over midway. The first-child
 * callback builds a Cabecera, stores it under m_, signals listo_, then blocks the loading thread
 * on seguir_ until Seguir sets sigue_. Cargar keeps the result or exception and signals listo_
 * once it has set terminada_. EsperarCabecera waits for either; EsperarFin releases the loader,
 * joins it and turns a failure into the run's error.
 */
#include "to_document/carga.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

#include "core/errores.h"
#include "core/sistema.h"
#include "exchange/procedencia.h"

namespace to_document {

namespace fs = std::filesystem;

namespace {

// The first `n` characters of UTF-8 text.
std::string PrimerosCaracteres(const std::string& utf8, int n) {
    // Each step takes one lead byte and then its continuation bytes (10xxxxxx), so a two-byte "é"
    // counts as one character.
    std::size_t i = 0;
    for (int k = 0; k < n && i < utf8.size(); ++k) {
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    }
    return utf8.substr(0, i);
}

Cabecera CabeceraDe(const exchange::Documento& doc) {
    Cabecera c;
    c.prologo = doc.PrologoLeido();
    c.codificacion = doc.CodificacionLeida();
    // No first data child leaves anno empty.
    if (const auto& primero = doc.PrimerHijoDeDatos()) c.anno = PrimerosCaracteres(*primero, 4);
    return c;
}

// What a load of the chosen document ended with, as the run reports it.
void ComprobarCarga(const exchange::ResultadoCarga& carga, const exchange::Documento& doc, const fs::path& documento) {
    if (!carga && carga.noEsIntercambio) throw core::Detencion(carga.mensaje);
    if (!carga) throw core::ErrorEjecucion(carga.mensaje);
    if (!doc.PrimerHijoDeDatos())
        throw core::Detencion("El documento '" + core::TextoRuta(documento) +
                              "' no contiene datos en /SERVICIO/BLOQUE_DATOS: no se puede leer el a\xF1o "
                              "acad\xE9mico. Elija un documento XML de VELDRA.");
    // The run's own output chosen again: its output would be a result of a result.
    if (exchange::EsDocumentoResultado(doc))
        throw core::Detencion(exchange::TextoDocumentoResultado(documento) + " No se ha escrito ning\xFAn documento.");
}

}  // namespace

CargaParalela::CargaParalela(const fs::path& documento) : documento_(documento) {
    // This runs on the loading thread and blocks it until Seguir. The destructor and EsperarFin
    // therefore call Seguir before joining, or the join would never return.
    doc_.AvisarPrimerHijo([this](const exchange::Documento& d) noexcept {
        try {
            Cabecera c = CabeceraDe(d);
            std::lock_guard<std::mutex> l(m_);
            cabecera_ = std::move(c);
        } catch (...) {
            // Returns without touching cabecera_ or waiting, so the load runs on; EsperarCabecera
            // then waits for terminada_ and builds the head from the finished document.
            return;   // no memory: the head is taken from the whole load
        }
        listo_.notify_all();
        std::unique_lock<std::mutex> l(m_);
        seguir_.wait(l, [&] { return sigue_; });
    });
    try {
        hilo_ = std::thread([this] { Cargar(); });
    } catch (const std::system_error&) {
        // Released first so the callback cannot block the only thread; the whole load then runs
        // here.
        Seguir();
        Cargar();
    }
}

CargaParalela::~CargaParalela() {
    Seguir();
    if (hilo_.joinable()) hilo_.join();
}

void CargaParalela::Seguir() noexcept {
    {
        std::lock_guard<std::mutex> l(m_);
        sigue_ = true;
    }
    seguir_.notify_all();
}

const Cabecera& CargaParalela::EsperarCabecera() {
    {
        std::unique_lock<std::mutex> l(m_);
        listo_.wait(l, [&] { return cabecera_ || terminada_; });
        if (cabecera_) return *cabecera_;
    }
    // Throws for a failed load; otherwise the loader is joined, so cabecera_ is written without
    // the lock.
    EsperarFin();
    cabecera_ = CabeceraDe(doc_);
    return *cabecera_;
}

const exchange::Prologo& CargaParalela::EsperarFin() {
    Seguir();
    if (hilo_.joinable()) hilo_.join();
    if (excepcion_) std::rethrow_exception(excepcion_);
    ComprobarCarga(resultado_, doc_, documento_);
    return doc_.PrologoLeido();
}

void CargaParalela::Cargar() noexcept {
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

bool PuedeTenerNodosTrasLaRaiz(const fs::path& documento, core::Codificacion codificacion) {
    using core::Codificacion;
    if (codificacion == Codificacion::Utf16 || codificacion == Codificacion::Utf16LE ||
        codificacion == Codificacion::Utf16BE)
        return true;
    std::ifstream f(documento, std::ios::binary | std::ios::ate);
    const std::streamoff largo = f ? static_cast<std::streamoff>(f.tellg()) : -1;
    // An empty or unreadable file is treated as one that may hold such nodes.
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
    // For example "…</SERVICIO >\r\n": blanks go, then '>', then the blank, leaving "</SERVICIO",
    // so false; a tail like "-->" gives true.
    if (!v.ends_with('>')) return true;
    v.remove_suffix(1);
    sinBlancos();
    return !v.ends_with("</SERVICIO");
}

}  // namespace to_document
