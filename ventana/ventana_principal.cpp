#include "ventana/ventana_principal.h"

#include <exception>
#include <utility>

#include "core/errores.h"
#include "tables/traslado.h"
#include "ventana/argumentos.h"
#include "ventana/ini.h"

namespace ventana {

std::string TextoNoSePuedeEscribir(const std::filesystem::path& archivo) {
    std::filesystem::path nativa = archivo;
    nativa.make_preferred();
    return "Unable to write to " + tablas::TextoRuta(nativa);
}

VentanaPrincipal::VentanaPrincipal(ConfiguracionVentana config, Vista& vista)
    : config_(std::move(config)), vista_(vista) {}

void VentanaPrincipal::FormCreate(core::Interaccion& ui) {
    codigoResultado_ = 0;
    if (config_.argumentos.size() != 2) return;
    const std::string& texto = config_.argumentos[1];
    const std::optional<std::uint32_t> manejador = LeerHexadecimal32(texto);
    if (!manejador) {
        // The error box; the window stays a normal one and no result is written.
        ui.Error(core::ErrorConversion(texto).what());
        return;
    }
    vista_.Incrustar(*manejador);
    numParametros_ = static_cast<std::int32_t>(config_.argumentos.size());
}

void VentanaPrincipal::FormShow(core::Interaccion& ui) {
    // The arguments are counted again here, not taken from NumParametros.
    if (config_.argumentos.size() != 2) return;
    const RunPedida pedida = RunDelArgumento(config_.argumentos[0]);
    if (pedida == RunPedida::Importar) BImportarClick(ui);
    if (pedida == RunPedida::Exportar) BExportarClick(ui);
}

void VentanaPrincipal::BExportarClick(core::Interaccion& ui) { Ejecutar(config_.exportar, ui); }

void VentanaPrincipal::BImportarClick(core::Interaccion& ui) { Ejecutar(config_.importar, ui); }

void VentanaPrincipal::Ejecutar(const Conversion& conversion, core::Interaccion& ui) {
    if (enEjecucion_ || !habilitadas_ || !conversion) return;
    enEjecucion_ = true;
    // A cancelled dialog keeps the document chosen before.
    if (auto elegido = ui.ElegirDocumento()) archivoXML_ = std::move(*elegido);
    core::Resultado r;
    ui.Ocupado(true);
    try {
        r = conversion(archivoXML_, ui);
    } catch (const std::exception& e) {
        r = {core::FinEjecucion::Error, e.what()};
    }
    ui.Ocupado(false);
    if (r.fin == core::FinEjecucion::Finalizado) codigoResultado_ = 1;
    if (r.fin == core::FinEjecucion::SinDocumento && Hospedado()) codigoResultado_ = -1;
    if (r.fin == core::FinEjecucion::Error)
        ui.Error(r.mensaje);
    else
        ui.Mensaje(r.mensaje);
    enEjecucion_ = false;
    if (r.fin == core::FinEjecucion::Finalizado) {
        habilitadas_ = false;
        vista_.HabilitarConversiones(false);
    }
    const bool cierra = r.fin == core::FinEjecucion::Finalizado || r.fin == core::FinEjecucion::SinDocumento;
    if (Hospedado() && cierra) vista_.Cerrar();
}

bool VentanaPrincipal::FormClose(core::Interaccion& ui) {
    if (enEjecucion_) return false;
    if (!Hospedado()) return true;
    if (EscribirValorIniArchivo(config_.archivoIni, "Transformadores", "Transformado",
                                std::to_string(codigoResultado_)))
        return true;
    ui.Error(TextoNoSePuedeEscribir(config_.archivoIni));
    return false;
}

}  // namespace ventana
