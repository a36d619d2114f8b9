#pragma once
// TPlantillas: the frame selection dialog on Qt. A view over
// ventana::DialogoMarcos, which decides what is listed and shown and what
// the close leaves: this class lays out the widgets, lets the user select
// (Ctrl+click for a second frame), forwards its events and shows the state.
#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

#include "core/interaccion.h"
#include "ventana/dialogo_marcos.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace app {

class PanelDegradado;

class TPlantillas : public QDialog {
    Q_OBJECT
public:
    // `ui` shows the close check's messages (a plain message box when null).
    TPlantillas(core::DatosMarcos marcos, core::Interaccion* ui, QWidget* padre = nullptr);

    // The results, valid once the dialog has closed.
    const core::EleccionMarcos& Resultado() const { return logica_.Resultado(); }
    bool SeleccionValida() const { return Resultado().SeleccionValida; }
    const std::string& MarcosSeleccionados() const { return Resultado().MarcosSeleccionados; }

    // Handlers.
    void FormActivate();
    void ComboBoxPlantillaChange();
    void ListBox2Click();
    void BitBtnContinuarClick();
    void FormClose();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

public slots:
    void reject() override;  // Esc takes the road of every close

private:
    // Shows the state the dialog logic holds.
    void Mostrar();

    ventana::DialogoMarcos logica_;
    core::Interaccion* ui_;
    bool activado_ = false;
    bool cerrando_ = false;

    PanelDegradado* Draw3D4_;
    QLabel *LabelPlantillas_, *LabelSelec_, *LabelMarcos_, *Label1_;
    QLabel *LabelNombre_, *LabelPlanFec1_, *LabelPlanFec2_;
    QListWidget *ListBox2_, *ListBox1_;
    QComboBox* ComboBoxPlantilla_;
    QPushButton* BitBtnContinuar_;
};

// The system's inactive-caption-text colour (the end of the dialog's gradient).
QColor ColorTextoTituloInactivo();

}  // namespace app
