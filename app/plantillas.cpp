/*
 * Lays out the frame selection dialog and passes every user action to the dialog logic
 * (ventana::DialogoMarcos), then redraws from the state that logic holds. The first show places
 * the dialog and runs FormActivate, which fills the frame list. A click on the frame list or a
 * choice in the hidden combo box each calls the logic and then Mostrar. Every close goes through
 * closeEvent, whether it comes from Continuar, Esc or the title bar. closeEvent collects the
 * selection, lets the logic check it, and shows any message through the given interaction or a
 * plain message box.
 */
#include "app/plantillas.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

#include "app/ayuda.h"
#include "app/componentes.h"

namespace app {

QColor ColorTextoTituloInactivo() {
    return QColor(212, 208, 200);  // the classic Windows scheme's value
}

TPlantillas::TPlantillas(core::DatosMarcos marcos, core::Interaccion* ui, QWidget* padre)
    : QDialog(padre), logica_(std::move(marcos)), ui_(ui) {
    setObjectName(QStringLiteral("Plantillas"));
    setWindowTitle(QStringLiteral("Planillas, Marcos o Jornadas Horarias"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(FuenteSistema());
    setModal(true);
    // Outer 378 x 315 with the platform's frame; the client area is what the
    // panel covers.
    resize(370, 288);
    move(424, 285);

    // Every control below is a child of this panel, so the panel is drawn behind them all and
    // resizeEvent only has to resize this one widget.
    Draw3D4_ = new PanelDegradado(QColor(166, 202, 240), Qt::white, ColorTextoTituloInactivo(), this);
    Draw3D4_->setObjectName(QStringLiteral("Draw3D4"));
    Draw3D4_->setGeometry(0, 0, 369, 281);
    QWidget* p = Draw3D4_;

    const QColor granate(0x80, 0x00, 0x00);
    LabelPlantillas_ = CrearEtiqueta(
        p, "LabelPlantillas",
        QStringLiteral("Seleccione 1, o los 2 Marcos Horarios que quiere aplicar a su Horario en Mirantel."),
        {16, 2, 321, 33}, FuenteArial(13), Qt::black, true);
    LabelSelec_ = CrearEtiqueta(
        p, "LabelSelec",
        QStringLiteral("Para seleccionar mas de un Marco Horario, mantenga (Ctrl) pulsado y seleccione "
                       "cada marco con 1 click del bot\u00f3n izquierdo del rat\u00f3n."),
        {16, 36, 321, 50}, FuenteArial(13, true, true), Qt::red, true);
    LabelMarcos_ = CrearEtiqueta(p, "LabelMarcos", QStringLiteral("MARCOS"), {40, 86, 74, 16},
                                 FuenteArial(16), granate, false);
    Label1_ = CrearEtiqueta(p, "Label1", QStringLiteral("HORAS"), {215, 86, 67, 18}, FuenteArial(16),
                            granate, false);

    ListBox2_ = new QListWidget(p);
    ListBox2_->setObjectName(QStringLiteral("ListBox2"));
    ListBox2_->setGeometry(16, 103, 127, 45);
    // ExtendedSelection makes a plain click select one frame and Ctrl+click add or remove another.
    // This is how the user picks two frames.
    ListBox2_->setSelectionMode(QAbstractItemView::ExtendedSelection);

    ListBox1_ = new QListWidget(p);
    ListBox1_->setObjectName(QStringLiteral("ListBox1"));
    ListBox1_->setGeometry(152, 103, 193, 146);
    // The hours list is display only and Mostrar refills it, so it takes one selection at most.
    ListBox1_->setSelectionMode(QAbstractItemView::SingleSelection);

    LabelNombre_ = CrearEtiqueta(p, "LabelNombre", QStringLiteral("-"), {9, 151, 120, 41},
                                 FuenteArial(16, true, false, true), granate, true);
    LabelPlanFec1_ = CrearEtiqueta(p, "LabelPlanFec1", QStringLiteral("-"), {9, 196, 120, 23},
                                   FuenteArial(16), granate, false);
    LabelPlanFec2_ = CrearEtiqueta(p, "LabelPlanFec2", QStringLiteral("-"), {9, 226, 120, 23},
                                   FuenteArial(16), granate, false);

    ComboBoxPlantilla_ = new QComboBox(p);
    ComboBoxPlantilla_->setObjectName(QStringLiteral("ComboBoxPlantilla"));
    ComboBoxPlantilla_->setGeometry(150, 254, 81, 21);
    // Hidden but kept filled: Mostrar sets its index from the logic's state, and its activated
    // signal still reaches the logic.
    ComboBoxPlantilla_->hide();

    BitBtnContinuar_ = CrearBotonGlifo(ClaseBoton::Aceptar, QStringLiteral("Continuar"), p);
    BitBtnContinuar_->setObjectName(QStringLiteral("BitBtnContinuar"));
    BitBtnContinuar_->setGeometry(255, 253, 89, 25);
    QFont negrita = FuenteSistema();
    negrita.setBold(true);
    BitBtnContinuar_->setFont(negrita);
    // Enter anywhere in the dialog presses Continuar, which closes the dialog and so runs the
    // close check.
    BitBtnContinuar_->setDefault(true);
    BitBtnContinuar_->setAutoDefault(true);

    setTabOrder(BitBtnContinuar_, ComboBoxPlantilla_);
    setTabOrder(ComboBoxPlantilla_, ListBox1_);
    setTabOrder(ListBox1_, ListBox2_);

    connect(BitBtnContinuar_, &QPushButton::clicked, this, &TPlantillas::BitBtnContinuarClick);
    // Both signals call the logic. A click on the row that is already current changes no row, and
    // keyboard moves click nothing. A click that moves to a new row reaches the logic twice with
    // the same row.
    connect(ListBox2_, &QListWidget::itemClicked, this, [this] { ListBox2Click(); });
    connect(ListBox2_, &QListWidget::currentRowChanged, this, [this] { ListBox2Click(); });
    connect(ComboBoxPlantilla_, &QComboBox::activated, this, [this] { ComboBoxPlantillaChange(); });

    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // WindowShortcut makes F1 work whichever child of the dialog has the focus.
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this,
            [this] { Ayuda::Aplicacion().MostrarTema(kTemaPrincipal, this); });
}

void TPlantillas::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first show places the dialog and activates the logic. A later show keeps the user's
    // position and selection.
    if (!activado_) {
        activado_ = true;
        // At the layout's place when it fits; else just inside the work area.
        MantenerEnAreaDeTrabajo(this);
        FormActivate();
    }
}

void TPlantillas::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The panel covers the client area, also when the user resizes.
    Draw3D4_->setGeometry(0, 0, std::max(369, width()), std::max(281, height()));
}

void TPlantillas::FormActivate() {
    logica_.FormActivate();
    const auto& e = logica_.Estado();
    // The lists are rebuilt only when their length differs from the logic's frames. Both are
    // filled from the same vector, so index i names the same frame in each.
    if (ListBox2_->count() != static_cast<int>(e.marcos.size())) {
        // Clearing would emit currentRowChanged and call the logic with rows of a half-built list;
        // the blocker holds that back until the scope ends.
        const QSignalBlocker bloqueo(ListBox2_);
        ComboBoxPlantilla_->clear();
        ListBox2_->clear();
        for (const std::string& c : e.marcos) {
            ComboBoxPlantilla_->addItem(DesdeAnsi(c));
            ListBox2_->addItem(DesdeAnsi(c));
        }
    }
    Mostrar();
}

void TPlantillas::ComboBoxPlantillaChange() {
    logica_.ComboBoxPlantillaChange();
    Mostrar();
}

void TPlantillas::ListBox2Click() {
    // The entry with the focus: the one just clicked, selected or not.
    logica_.ListBox2Click(ListBox2_->currentRow());
    Mostrar();
}

void TPlantillas::Mostrar() {
    const auto& e = logica_.Estado();
    ComboBoxPlantilla_->setCurrentIndex(e.actual);
    // Only whole lines inside the label; a long name ends in "..." and is
    // shown whole in the tooltip.
    const QString nombre = DesdeAnsi(e.nombre);
    LabelNombre_->setText(TextoEnCaja(nombre, LabelNombre_->font(), LabelNombre_->size()));
    LabelNombre_->setToolTip(nombre);
    LabelPlanFec1_->setText(DesdeAnsi(e.fechaInicio));
    LabelPlanFec2_->setText(DesdeAnsi(e.fechaFin));
    // The hours list is rebuilt from scratch each time, so it shows only the frame the logic now
    // holds.
    ListBox1_->clear();
    for (const std::string& h : e.horas) ListBox1_->addItem(DesdeAnsi(h));
}

void TPlantillas::BitBtnContinuarClick() { close(); }

// QDialog's own reject hides the dialog without a closeEvent. Routing Esc through close() makes it
// run the same check as the other closes.
void TPlantillas::reject() { close(); }

void TPlantillas::closeEvent(QCloseEvent* e) {
    // A close that arrives while this one is still running is accepted at once. This way the check
    // and its message happen only once per close.
    if (cerrando_) {
        e->accept();
        return;
    }
    cerrando_ = true;
    FormClose();
    e->accept();
    // The dialog always ends as Rejected, so exec's return value carries nothing. Callers read the
    // outcome from Resultado().
    QDialog::done(QDialog::Rejected);
    cerrando_ = false;
}

void TPlantillas::FormClose() {
    std::vector<bool> seleccionados;
    // One flag per row, in the order FormActivate filled the list from the logic's frames.
    for (int i = 0; i < ListBox2_->count(); ++i) seleccionados.push_back(ListBox2_->item(i)->isSelected());
    const std::string mensaje = logica_.FormClose(seleccionados);
    // An empty message means the selection passed the check and there is nothing to show.
    if (mensaje.empty()) return;
    if (ui_) {
        ui_->Mensaje(mensaje);
    } else {
        QMessageBox caja(QMessageBox::NoIcon, QString::fromLatin1(kTituloAplicacion), TextoParaMostrar(mensaje),
                         QMessageBox::Ok, this);
        caja.exec();
    }
}

}  // namespace app
