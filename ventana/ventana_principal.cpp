/*
 * Turns the main window's events into decisions, with the screen reached only through Vista and
 * the user through core::Interaccion. FormCreate reads a two-argument command line and embeds the
 * window under the hexadecimal handle. FormShow then starts the run the first argument names. Both
 * buttons go through Ejecutar, which picks the document, runs the conversion, maps its ending to a
 * result code, turns the buttons off after a finished run and closes a hosted window. FormClose
 * writes that code once, through DejarResultado, into the settings file or the user's VirtualStore
 * copy.
 */
#include "ventana/ventana_principal.h"

#include <exception>
#include <utility>

#include "core/ansi.h"
#include "core/errores.h"
#include "core/sistema.h"
#include "to_document/conversion.h"
#include "ventana/argumentos.h"
#include "ventana/ini.h"

namespace ventana {

namespace fs = std::filesystem;

namespace {

// The user's own settings: where the open dialog starts next time.
constexpr const char* kSeccionPreferencias = "TransMirantelVeldra";
constexpr const char* kClaveCarpeta = "CarpetaDocumento";


}  // namespace

// Returns a Spanish reason when the report would go into the working folder or onto a path in
// ocupados, comparing absolute paths; nullopt means it was written. Empty entries in ocupados are
// skipped, so an empty last output blocks nothing.
std::optional<std::string> GuardarTextoInforme(const fs::path& archivo, const std::string& textoAnsi,
                                               const fs::path& carpetaTrabajo, const std::vector<fs::path>& ocupados) {
    std::error_code ec;
    const fs::path absoluto = fs::absolute(archivo, ec);
    if (!carpetaTrabajo.empty() && core::MismaRuta(absoluto.parent_path(), carpetaTrabajo))
        return "El informe no se puede guardar en la carpeta de trabajo " + core::TextoRuta(carpetaTrabajo) +
               ": es de Mirantel. Elija otra carpeta.";
    for (const fs::path& o : ocupados)
        if (!o.empty() && core::MismaRuta(absoluto, o))
            return "El informe no se puede guardar sobre " + core::TextoRuta(o) +
                   ", que usa la conversi\xF3n. Elija otro nombre.";
    std::string texto;
#if defined(_WIN32)
    texto = "\xEF\xBB\xBF";  // Notepad then reads it as UTF-8
#endif
    // The ANSI text becomes UTF-8, and on Windows each "\n" gains a "\r" before it, so "a\nb" is
    // written as "a\r\nb" after the byte order mark.
    for (char c : core::AnsiAUtf8(textoAnsi)) {
#if defined(_WIN32)
        if (c == '\n') texto += '\r';
#endif
        texto += c;
    }
    if (const std::error_code e = core::ReemplazarArchivo(absoluto, texto, ".tmp-informe"))
        return "No se pudo guardar el informe en " + core::TextoRuta(absoluto) + ": " +
               core::RazonSistema(e, absoluto.parent_path()) + ".";
    return std::nullopt;
}

std::string TextoNoSePuedeEscribir(const fs::path& archivo, const std::error_code& error) {
    fs::path nativa = archivo;
    nativa.make_preferred();
    // Write access to the file itself is enough where it exists; to its folder otherwise.
    std::error_code ec;
    // An error from exists counts as "no file", so the folder is named.
    fs::path donde = fs::exists(nativa, ec) ? nativa : nativa.parent_path();
    return "No se pudo escribir el resultado para Mirantel en " + core::TextoRuta(nativa) + ": " +
           core::RazonSistema(error, nativa.parent_path()) +
           "; pida a quien administra el equipo permiso de escritura en " + core::TextoRuta(donde) +
           " o instale TransMirantelVeldra en una carpeta donde pueda escribir.";
}

// The code is written as decimal text, so -1 gives "Transformado=-1". The copy is tried only after
// the main file fails and only if it is already a regular file. The message always reports the
// main file's error, never the copy's.
std::optional<std::string> DejarResultado(const fs::path& archivoIni, const fs::path& copiaVirtual,
                                          std::int32_t codigo) {
    const std::string valor = std::to_string(codigo);
    const std::error_code error = EscribirValorIniArchivo(archivoIni, "Transformadores", "Transformado", valor);
    if (!error) return std::nullopt;
    // A legacy host whose writes Windows redirected reads this user's copy
    // while it exists: the result goes there. No copy is ever made.
    std::error_code ec;
    if (!copiaVirtual.empty() && fs::is_regular_file(copiaVirtual, ec) &&
        !EscribirValorIniArchivo(copiaVirtual, "Transformadores", "Transformado", valor))
        return std::nullopt;
    return TextoNoSePuedeEscribir(archivoIni, error);
}

// The document the program was opened with is pending only when one was given; the first export
// run uses it up.
VentanaPrincipal::VentanaPrincipal(ConfiguracionVentana config, Vista& vista)
    : config_(std::move(config)),
      vista_(vista),
      archivoXML_(config_.documentoInicial),
      documentoInicialPendiente_(!config_.documentoInicial.empty()) {}

void VentanaPrincipal::FormCreate(core::Interaccion& ui) {
    // A window that never finishes a run leaves 0 as its result.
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
    // Set only after a valid handle, so a bad handle or a wrong argument count leaves
    // NumParametros unchanged.
    numParametros_ = static_cast<std::int32_t>(config_.argumentos.size());
}

void VentanaPrincipal::FormShow(core::Interaccion& ui) {
    // The arguments are counted again here, not taken from NumParametros.
    if (config_.argumentos.size() != 2) return;
    // Only the count is checked, so the named run starts even when the handle was rejected.
    const RunPedida pedida = RunDelArgumento(config_.argumentos[0]);
    if (pedida == RunPedida::Importar) BImportarClick(ui);
    if (pedida == RunPedida::Exportar) BExportarClick(ui);
}

void VentanaPrincipal::BExportarClick(core::Interaccion& ui) { Ejecutar(config_.exportar, true, ui); }

void VentanaPrincipal::BImportarClick(core::Interaccion& ui) { Ejecutar(config_.importar, false, ui); }

void VentanaPrincipal::Ejecutar(const Conversion& conversion, bool tomaDocumentoInicial, core::Interaccion& ui) {
    // Refuses a nested run started from inside a conversion, any run after a finished one, and an
    // empty conversion.
    if (enEjecucion_ || !habilitadas_ || !conversion) return;
    enEjecucion_ = true;
    // The document the program was opened with is the left button's first
    // choice; otherwise the dialog, whose cancel keeps the document chosen before.
    if (tomaDocumentoInicial && documentoInicialPendiente_) {
        documentoInicialPendiente_ = false;
        archivoXML_ = config_.documentoInicial;
    } else if (auto elegido = ui.ElegirDocumentoDesde(CarpetaInicialDocumento())) {
        archivoXML_ = std::move(*elegido);
        // The folder is remembered only when a settings file is configured and the choice has a
        // folder part; it is stored as an absolute UTF-8 path.
        if (!config_.archivoPreferencias.empty() && !archivoXML_.parent_path().empty()) {
            std::error_code ec;
            fs::create_directories(config_.archivoPreferencias.parent_path(), ec);
            // A settings file that cannot be written only forgets the folder.
            EscribirValorIniArchivo(config_.archivoPreferencias, kSeccionPreferencias, kClaveCarpeta,
                                    core::Utf8DeRuta(fs::absolute(archivoXML_, ec).parent_path()));
        }
    }
    core::Resultado r;
    ui.Ocupado(true);
    // An exception becomes an Error ending, so the busy cursor and enEjecucion_ are still reset
    // below.
    try {
        r = conversion(archivoXML_, ui);
    } catch (const std::exception& e) {
        r = {core::FinEjecucion::Error, e.what()};
    }
    ui.Ocupado(false);
    // Finalizado gives 1 and SinDocumento gives -1 only when hosted; Detenido and Error keep the
    // previous code.
    if (r.fin == core::FinEjecucion::Finalizado) codigoResultado_ = 1;
    if (r.fin == core::FinEjecucion::SinDocumento && Hospedado()) codigoResultado_ = -1;
    if (r.fin == core::FinEjecucion::Error) {
        ui.Error(r.mensaje);
    } else if (r.fin == core::FinEjecucion::Finalizado && !r.informe.Vacio()) {
        textoInforme_ = core::TextoInforme(r.informe);
        const bool aTablas = r.informe.ObtenerSentido() == core::Sentido::ATablas;
        nombreInforme_ = aTablas ? "Informe Veldra-Mirantel.txt" : "Informe Mirantel-Veldra.txt";
        salidaUltima_.clear();
        // A Mirantel-to-Veldra export's output path is kept so the report cannot be saved over it;
        // the other direction leaves it empty.
        if (!aTablas) salidaUltima_ = to_document::RutaSalida(archivoXML_);
        if (ui.MensajeConInforme(r.mensaje, textoInforme_)) GuardarInforme(ui);
    } else {
        ui.Mensaje(r.mensaje);
    }
    // Cleared before Cerrar, since FormClose returns false while a run is marked as going.
    enEjecucion_ = false;
    if (r.fin == core::FinEjecucion::Finalizado) {
        habilitadas_ = false;
        vista_.HabilitarConversiones(false);
    }
    // Detenido and Error leave even a hosted window open so the user can try again.
    const bool cierra = r.fin == core::FinEjecucion::Finalizado || r.fin == core::FinEjecucion::SinDocumento;
    if (Hospedado() && cierra) vista_.Cerrar();
}

fs::path VentanaPrincipal::CarpetaInicialDocumento() const {
    if (!config_.archivoPreferencias.empty())
        if (auto carpeta = LeerValorIniArchivo(config_.archivoPreferencias, kSeccionPreferencias, kClaveCarpeta)) {
            // The value was stored as UTF-8, so it is read back through a u8string; a folder that
            // no longer exists falls back to carpetaDocumentos.
            const fs::path p(std::u8string(carpeta->begin(), carpeta->end()));
            std::error_code ec;
            if (!p.empty() && fs::is_directory(p, ec)) return p;
        }
    return config_.carpetaDocumentos;
}

void VentanaPrincipal::GuardarInforme(core::Interaccion& ui) {
    if (textoInforme_.empty()) return;
    fs::path propuesto = config_.carpetaDocumentos / nombreInforme_;
    // Each refusal shows its reason and offers the rejected path again; a cancelled dialog ends
    // the loop without saving.
    for (;;) {
        const auto elegido = ui.ElegirArchivoInforme(propuesto);
        if (!elegido) return;
        const auto motivo = GuardarTextoInforme(*elegido, textoInforme_, config_.carpetaTrabajo,
                                                {archivoXML_, salidaUltima_});
        if (!motivo) return;
        ui.Error(*motivo);
        propuesto = *elegido;
    }
}

bool VentanaPrincipal::FormClose(core::Interaccion& ui) {
    // Refused while a run is going. cerrada_ makes any later call return true without writing or
    // telling anything again. A failed write only shows the message; the close still goes ahead.
    if (enEjecucion_) return false;
    if (cerrada_) return true;
    cerrada_ = true;
    if (!Hospedado()) return true;
    if (const auto mensaje = DejarResultado(config_.archivoIni, config_.archivoIniVirtual, codigoResultado_))
        ui.Error(*mensaje);
    return true;
}

}  // namespace ventana
