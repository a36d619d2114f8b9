#pragma once
// The run report in the batch tool: printed after "Proceso finalizado", and
// written as JSON (UTF-8) to the file that --informe names.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/resultado.h"

namespace cli {

// What --help says about --informe and the JSON keys.
extern const char* const kAyudaInforme;

// The file --informe names, made ready before the run so that a report that
// cannot be written stops the command before anything is converted.
class SalidaInforme {
public:
    // Refuses (returns the Spanish reason) a report inside the working folder
    // or on one of the files the run reads or writes (`ocupados`); else makes
    // sure the report's folder takes a new file.
    std::optional<std::string> Preparar(const std::filesystem::path& archivo,
                                        const std::filesystem::path& carpetaTrabajo,
                                        const std::vector<std::filesystem::path>& ocupados);
    // Writes the report whole (a temporary file renamed over the target).
    // Returns the Spanish reason when it cannot.
    std::optional<std::string> Escribir(const core::Resultado& resultado) const;
    // The same for any report already made as JSON (Windows-1252 text,
    // written as UTF-8).
    std::optional<std::string> EscribirJson(const std::string& jsonAnsi) const;
    bool Pedido() const { return !archivo_.empty(); }

private:
    std::filesystem::path archivo_;
};

// Prints how the run ended: after a finished run "Proceso finalizado" and the
// report on standard output; otherwise the message on standard error (the
// missing document named by its path). Writes the JSON when asked. Returns
// the exit status: 0 finished, 1 otherwise (also when the JSON could not be written).
int Informar(const core::Resultado& resultado, const std::filesystem::path& documento,
             const SalidaInforme& salida);

}  // namespace cli
