#pragma once
// The batch tool's side of a run: the interaction a conversion may ask (only
// the frame choice; see cmd_to_tables.cpp) and how a run's end is reported.
#include <filesystem>
#include <string>

#include "core/interaccion.h"
#include "core/resultado.h"

namespace cli {

// Nothing is asked and nothing waits: messages go straight to standard error.
class InteraccionLote : public core::Interaccion {
public:
    std::optional<std::filesystem::path> ElegirDocumento() override { return std::nullopt; }
    void Mensaje(const std::string& textoAnsi) override;
    void Error(const std::string& textoAnsi) override;
    core::EleccionMarcos ElegirMarcos(const core::DatosMarcos&) override {
        return core::EleccionMarcos{false, {}, true};
    }
    bool PreguntaMarcos() const override { return false; }
    void Ocupado(bool) override {}
};

}  // namespace cli
