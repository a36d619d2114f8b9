#pragma once
// The Windows side of the user interaction: the open dialog "Archivo XML",
// plain message boxes captioned with the application title, the error box,
// the frame selection dialog and the wait cursor.
#include <windows.h>

#include "core/interaccion.h"

namespace win {

// The owner for the dialogs of `ventana`: the window itself, or none when it
// sits as a child inside a window of another program (which must not be
// disabled by our dialogs).
HWND DuenioDialogos(HWND ventana);

class InteraccionWin : public core::Interaccion {
public:
    explicit InteraccionWin(HWND ventana) : ventana_(ventana) {}
    ~InteraccionWin() override;

    std::optional<std::filesystem::path> ElegirDocumento() override;
    std::optional<std::filesystem::path> ElegirDocumentoDesde(const std::filesystem::path& carpeta) override;
    void Mensaje(const std::string& textoAnsi) override;
    // The final message with the report under "Detalles" and a button
    // "Guardar informe…" (a task dialog; a plain box where there is none).
    bool MensajeConInforme(const std::string& textoAnsi, const std::string& informeAnsi) override;
    // The save dialog "Guardar informe" (*.txt).
    std::optional<std::filesystem::path> ElegirArchivoInforme(const std::filesystem::path& propuesto) override;
    void Error(const std::string& textoAnsi) override;
    core::EleccionMarcos ElegirMarcos(const core::DatosMarcos& marcos) override;
    void Ocupado(bool ocupado) override;

private:
    void Caja(const std::string& textoAnsi, UINT icono);

    HWND ventana_;
    int ocupado_ = 0;   // the wait cursors this interaction put on
};

}  // namespace win
