#pragma once
// TMForm: the main window on Qt. A view over ventana::VentanaPrincipal, which
// decides everything: this class lays out the widgets, embeds itself into a
// host window when told, enables the buttons when told, and forwards its
// events (creation, first show, the buttons, closing) to the handlers there.
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/interaccion.h"
#include "ventana/ventana_principal.h"

class QLabel;
class QPushButton;
class QWindow;

namespace app {

class PanelDegradado;

using FabricaInteraccion = std::function<std::unique_ptr<core::Interaccion>(QWidget* ventana)>;

struct ConfiguracionVentana {
    QStringList argumentos;                  // the command line without the program
    FabricaInteraccion interaccion;          // one interaction per run or message
    std::filesystem::path archivoIni;        // "Mirantel.ini" beside the program
    ventana::Conversion exportar;            // the document-to-tables conversion
    ventana::Conversion importar;            // the tables-to-document conversion
    std::filesystem::path carpetaTrabajo;       // no report is saved there
    std::filesystem::path carpetaDocumentos;    // where the dialogs start without a remembered folder
    std::filesystem::path archivoPreferencias;  // the user's own settings; none when empty
    std::filesystem::path documentoInicial;     // the document the program was opened with; none when empty
};

// The real set-up: the Qt interaction, the settings file beside the program,
// both conversions on the working folder (TMV_CARPETA_TRABAJO, else the
// platform's default) with the reference table delivered with the program.
ConfiguracionVentana ConfiguracionPredeterminada(const QStringList& argumentos);

class TMForm : public QWidget, private ventana::Vista {
    Q_OBJECT
public:
    explicit TMForm(ConfiguracionVentana config, QWidget* padre = nullptr);
    ~TMForm() override;

    const ventana::VentanaPrincipal& Logica() const { return logica_; }
    bool Incrustada() const { return anfitrion_ != nullptr; }

    // Handlers.
    void FormCreate();
    void FormShow();
    void BExportarClick();
    void BImportarClick();
    void Button1Click();
    bool FormClose();   // false: the window stays open

signals:
    void cerrada();     // the window closed; the application ends

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // Enter presses the button that has the focus, as desktop users expect.
    void keyPressEvent(QKeyEvent* e) override;

private:
    // ventana::Vista
    void Incrustar(std::uint32_t manejador) override;
    void HabilitarConversiones(bool habilitadas) override;
    void Cerrar() override;

    FabricaInteraccion interaccion_;
    ventana::VentanaPrincipal logica_;
    bool mostrada_ = false;
    QWindow* anfitrion_ = nullptr;

    PanelDegradado *Draw3D1_, *Draw3D2_, *Draw3D3_;
    QLabel *Label1_, *Label3_, *Label4_;
    QPushButton *BExportar_, *BImportar_, *BClose_, *Button1_;
};

}  // namespace app
