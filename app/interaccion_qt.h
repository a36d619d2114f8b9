#pragma once
// The desktop side of the user interaction: the open dialog "Archivo XML",
// plain message boxes captioned with the application title, the error box,
// the frame selection dialog and the application-wide wait cursor.
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/interaccion.h"

namespace app {

class InteraccionQt : public core::Interaccion {
public:
    explicit InteraccionQt(QWidget* ventana);
    ~InteraccionQt() override;

    std::optional<std::filesystem::path> ElegirDocumento() override;
    std::optional<std::filesystem::path> ElegirDocumentoDesde(const std::filesystem::path& carpeta) override;
    bool MensajeConInforme(const std::string& textoAnsi, const std::string& informeAnsi) override;
    std::optional<std::filesystem::path> ElegirArchivoInforme(const std::filesystem::path& propuesto) override;
    void Mensaje(const std::string& textoAnsi) override;
    void Error(const std::string& textoAnsi) override;
    core::EleccionMarcos ElegirMarcos(const core::DatosMarcos& marcos) override;
    void Ocupado(bool ocupado) override;

private:
    // Lifts the wait cursor while the user is asked something.
    class Pausa;
    QPointer<QWidget> ventana_;
    int ocupado_ = 0;
};

std::unique_ptr<core::Interaccion> CrearInteraccionQt(QWidget* ventana);

// Makes a message box at least `ancho` pixels wide, and wide enough for its
// whole caption beside a window manager's title-bar buttons.
void AnchoMinimo(QMessageBox& caja, int ancho);

}  // namespace app
