#pragma once
// The chosen document, read in one pass on a thread of its own while the run
// reads the tables and writes its output.
//
//   1. The load hands over the head of the output (Cabecera: the prolog as
//      far as the root, the encoding read and the academic year) as soon as
//      it has read the first child of /SERVICIO/BLOQUE_DATOS, and then waits.
//   2. The rest of the file is read once the run says so (Seguir): while
//      the run reads SOLUC it has the processors to itself, and the load
//      fills the time it then spends waiting for the disk.
//   3. Whether the whole file is well-formed is known at its end
//      (EsperarFin), which the run awaits before it publishes anything; the
//      whole prolog, nodes after the root included, comes with it.
// When no thread can be started the document is read at once. None of the
// document's blocks is kept.
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "exchange/documento.h"

namespace to_document {

// What the output needs of the chosen document before its first byte.
struct Cabecera {
    exchange::Prologo prologo;   // as far as the root
    core::Codificacion codificacion = core::Codificacion::Utf8;
    std::string anno;            // the academic year: the first four characters of the first child (UTF-8)
};

class CargaParalela {
public:
    explicit CargaParalela(const std::filesystem::path& documento);
    CargaParalela(const CargaParalela&) = delete;
    CargaParalela& operator=(const CargaParalela&) = delete;
    ~CargaParalela();

    // Lets the load read the rest of the file.
    void Seguir() noexcept;

    // The head, as soon as the load has it. A load that ended without it
    // throws what it ended with.
    const Cabecera& EsperarCabecera();

    // Waits for the end of the load and throws what a failed load ended
    // with: core::Detencion for a file that is no exchange document, has
    // no data in /SERVICIO/BLOQUE_DATOS or is a result document (the output
    // of a run, not an export), core::ErrorEjecucion otherwise.
    // The whole prolog when it succeeded.
    const exchange::Prologo& EsperarFin();

private:
    void Cargar() noexcept;

    const std::filesystem::path documento_;
    exchange::Documento doc_;
    exchange::ResultadoCarga resultado_;
    std::exception_ptr excepcion_;
    std::mutex m_;
    std::condition_variable listo_, seguir_;
    std::optional<Cabecera> cabecera_;
    bool terminada_ = false;
    bool sigue_ = false;   // the load may read past the head
    std::thread hilo_;     // last: started once everything it uses exists
};

// Whether the chosen document may hold comments or processing instructions
// after its root, which the output puts before its new root. A well-formed
// document whose last characters, but white space, are the root's end tag
// holds none: such a node would end in "-->" or "?>". Only files in an 8-bit
// encoding or UTF-8 are looked at.
bool PuedeTenerNodosTrasLaRaiz(const std::filesystem::path& documento, core::Codificacion codificacion);

}  // namespace to_document
