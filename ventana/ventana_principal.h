#pragma once
// What the main window decides, without any window toolkit: start-up
// arguments and hosted mode, the result code, which buttons are enabled,
// when the window closes and what it writes to "Mirantel.ini".
//
// A front-end (the Qt window, the Win32 window) owns one VentanaPrincipal,
// implements Vista for what only it can do on the screen, and calls the
// handlers below from its events, each with an Interaccion for the dialogs
// and message boxes of that call:
//
//   window created             -> FormCreate
//   window first shown         -> FormShow (once the window is on screen)
//   BExportar / BImportar      -> BExportarClick / BImportarClick
//   any close (BClose, the close box, Vista::Cerrar)
//                              -> FormClose; close only when it returns true
//
// The view decides nothing itself: it enables its two conversion buttons
// when told (HabilitarConversiones) and closes when told (Cerrar). Everything
// runs on the user-interface thread; a handler returns when its run, with its
// final message, has ended.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/interaccion.h"
#include "core/resultado.h"

namespace ventana {

// The screen side of the main window.
class Vista {
public:
    virtual ~Vista() = default;
    // Hosted mode: show the window without border or caption as a child, at
    // 0,0, of the host window whose handle (X11 window id, Windows HWND) is given.
    virtual void Incrustar(std::uint32_t manejador) = 0;
    // Enables or disables both conversion buttons (BExportar, BImportar).
    virtual void HabilitarConversiones(bool habilitadas) = 0;
    // Closes the window as its close box would (the close then asks FormClose).
    virtual void Cerrar() = 0;
};

// One conversion: the chosen document's path and the interaction for its
// questions in, how it ended out. The front-end's factory wires the real ones.
using Conversion =
    std::function<core::Resultado(const std::filesystem::path& documento, core::Interaccion& ui)>;

struct ConfiguracionVentana {
    std::vector<std::string> argumentos;    // the command line without the program, Windows-1252
    std::filesystem::path archivoIni;       // "Mirantel.ini" beside the program
    Conversion exportar;                    // document to tables (BExportar)
    Conversion importar;                    // tables to document (BImportar)
    std::filesystem::path carpetaTrabajo;       // the working folder: a report is never saved there
    std::filesystem::path carpetaDocumentos;    // the user's documents folder
    std::filesystem::path archivoPreferencias;  // the user's own settings (the last document's folder); none when empty
    std::filesystem::path documentoInicial;     // the document the program was opened with; none when empty
    // Windows: this user's VirtualStore copy of "Mirantel.ini", the file a
    // redirected legacy host reads while it exists; none when empty.
    std::filesystem::path archivoIniVirtual;
};

class VentanaPrincipal {
public:
    VentanaPrincipal(ConfiguracionVentana config, Vista& vista);

    // Window created: CodigoResultado 0; with exactly two arguments, hosted
    // mode: the handle is read and the view embeds itself. A handle that is
    // not hexadecimal shows the conversion error and leaves a normal window.
    void FormCreate(core::Interaccion& ui);
    // Window first shown: with exactly two arguments, the run the first one
    // names ("importar", "exportar", any case of A-Z) starts as if its button
    // were pressed.
    void FormShow(core::Interaccion& ui);
    // The two runs: the open dialog (a cancel keeps the earlier document),
    // except for the first BExportarClick of a program opened with a
    // document, which takes that document without asking,
    // the wait cursor, the conversion, its message; a finished run disables
    // both buttons, and in hosted mode a finished run or a missing document
    // closes the window. Ignored while a run is going on or after a finished one.
    void BExportarClick(core::Interaccion& ui);
    void BImportarClick(core::Interaccion& ui);
    // Any close: refused while a run is going on. Otherwise the window
    // closes, and the first such close in hosted mode leaves CodigoResultado
    // for the host (DejarResultado), telling the user when it could not: the
    // host is waiting for the window to go, so it goes all the same. A later
    // call only answers true.
    bool FormClose(core::Interaccion& ui);
    // True once FormClose has let the window close.
    bool Cerrada() const { return cerrada_; }

    // "Guardar informe\x85" of a finished run's message: the save dialog,
    // opened on the documents folder with a name for the report, until the
    // user cancels or the report is saved (as UTF-8 text). A file in the
    // working folder, the chosen document and the output document are
    // refused with a message. Nothing when no report is held.
    void GuardarInforme(core::Interaccion& ui);
    // The last finished run's report as text (Windows-1252); empty before.
    const std::string& TextoInforme() const { return textoInforme_; }
    // Where the open dialog starts: the folder of the document chosen last
    // (remembered across starts), else the user's documents folder.
    std::filesystem::path CarpetaInicialDocumento() const;

    std::int32_t CodigoResultado() const { return codigoResultado_; }
    std::int32_t NumParametros() const { return numParametros_; }
    bool Hospedado() const { return numParametros_ == 2; }
    const std::filesystem::path& ArchivoXML() const { return archivoXML_; }
    bool ConversionesHabilitadas() const { return habilitadas_; }
    bool EnEjecucion() const { return enEjecucion_; }

private:
    void Ejecutar(const Conversion& conversion, bool tomaDocumentoInicial, core::Interaccion& ui);

    ConfiguracionVentana config_;
    Vista& vista_;
    std::int32_t codigoResultado_ = 0;  // 0 at start, 1 after a finished run, -1 hosted without document
    std::int32_t numParametros_ = 0;    // 2 in hosted mode, else 0
    std::filesystem::path archivoXML_;  // the exchange document last chosen
    bool documentoInicialPendiente_;    // the left button has not yet taken the start-up document
    bool habilitadas_ = true;
    bool enEjecucion_ = false;
    bool cerrada_ = false;
    std::string textoInforme_;
    std::string nombreInforme_;           // the file name proposed for it
    std::filesystem::path salidaUltima_;  // the output document of the last run ("ResultadoMiran...")
};

// Saves a report's text (Windows-1252) as UTF-8 text at `archivo`, whole or
// not at all. Refuses the working folder and the files in `ocupados`.
// Returns the Spanish reason when it does not save.
std::optional<std::string> GuardarTextoInforme(const std::filesystem::path& archivo, const std::string& textoAnsi,
                                               const std::filesystem::path& carpetaTrabajo,
                                               const std::vector<std::filesystem::path>& ocupados);

// Writes the result code as "Transformado" of "Transformadores" into
// `archivoIni`; when that fails and `copiaVirtual` (the VirtualStore copy,
// may be empty) exists, into that copy instead, the file the host then reads.
// Nothing else changes in either. The Spanish message for the user when the
// code could not be left anywhere.
std::optional<std::string> DejarResultado(const std::filesystem::path& archivoIni,
                                          const std::filesystem::path& copiaVirtual, std::int32_t codigo);

// The message for a result that could not be written to `archivo`, with the
// reason and what the user can do about it.
std::string TextoNoSePuedeEscribir(const std::filesystem::path& archivo, const std::error_code& error);

}  // namespace ventana
