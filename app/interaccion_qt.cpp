/*
 * Carries out core::Interaccion with modal Qt dialogs and a wait cursor. Ocupado pushes and pops
 * application override cursors and counts them in ocupado_. Every method that asks the user first
 * builds a Pausa, which pops that many cursors while the dialog runs and pushes them back
 * afterwards. Dialogs are owned by DuenioDialogos(ventana_). ventana_ is a QPointer, so it reads
 * null once the window is gone.
 */
#include "app/interaccion_qt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <algorithm>
#include <QPushButton>
#include <QTextEdit>
#include <QWindow>

#include "app/componentes.h"
#include "app/plantillas.h"

namespace app {

void AnchoMinimo(QMessageBox& caja, int ancho) {
    // A window manager draws the caption in the title bar beside its buttons:
    // the box is made wide enough for the whole caption (QMessageBox ignores
    // a minimum width, but not a spacer in its layout).
    const QFontMetrics m(QApplication::font("QMdiSubWindowTitleBar"));
    // Caption width plus 160 pixels for the title-bar buttons. A 300-pixel caption asks for 460,
    // and with ancho 560 the larger value, 560, is used.
    const int titulo = m.horizontalAdvance(caja.windowTitle()) + 160;
    // Only a grid layout gets the spacer. It goes into a new last row spanning all columns, zero
    // high and fixed vertically, so it adds width only.
    if (auto* rejilla = qobject_cast<QGridLayout*>(caja.layout()))
        rejilla->addItem(new QSpacerItem(std::max(ancho, titulo), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                         rejilla->rowCount(), 0, 1, rejilla->columnCount());
}

class InteraccionQt::Pausa {
public:
    explicit Pausa(int ocupado) : ocupado_(ocupado) {
        // Override cursors stack, so restoring once per counted push shows the normal cursor
        // during the dialog. The destructor pushes the same number back, which keeps later
        // Ocupado(false) calls balanced.
        for (int i = 0; i < ocupado_; ++i) QApplication::restoreOverrideCursor();
    }
    ~Pausa() {
        for (int i = 0; i < ocupado_; ++i) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // A copy would restore and push the cursors a second time.
    Pausa(const Pausa&) = delete;
    Pausa& operator=(const Pausa&) = delete;

private:
    int ocupado_;
};

InteraccionQt::InteraccionQt(QWidget* ventana) : ventana_(ventana) {}

InteraccionQt::~InteraccionQt() {
    // Pops the wait cursors still counted, so none outlives the object.
    while (ocupado_ > 0) {
        QApplication::restoreOverrideCursor();
        --ocupado_;
    }
}

std::optional<std::filesystem::path> InteraccionQt::ElegirDocumento() { return ElegirDocumentoDesde({}); }

std::optional<std::filesystem::path> InteraccionQt::ElegirDocumentoDesde(const std::filesystem::path& carpeta) {
    Pausa pausa(ocupado_);
    QFileDialog dialogo(DuenioDialogos(ventana_), QStringLiteral("Archivo XML"));
    dialogo.setObjectName(QStringLiteral("OpenDialogXML"));
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    // As the original dialog: a name that does not exist may be typed; the
    // run then reports that the file does not exist.
    dialogo.setFileMode(QFileDialog::AnyFile);
    dialogo.setNameFilter(QStringLiteral("*.xml (*.xml)"));
    dialogo.setDefaultSuffix(QStringLiteral("xml"));
    // An empty folder leaves the dialog's own starting directory.
    if (!carpeta.empty()) dialogo.setDirectory(QString::fromStdU16String(carpeta.u16string()));
    // Cancel or an empty selection gives no path; otherwise only the first selected file is
    // returned.
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialogo.selectedFiles().constFirst().toStdU16String());
}

void InteraccionQt::Mensaje(const std::string& textoAnsi) {
    Pausa pausa(ocupado_);
    QMessageBox caja(QMessageBox::NoIcon, QString::fromLatin1(kTituloAplicacion), TextoParaMostrar(textoAnsi),
                     QMessageBox::Ok, DuenioDialogos(ventana_));
    AnchoMinimo(caja, 0);
    caja.exec();
}

bool InteraccionQt::MensajeConInforme(const std::string& textoAnsi, const std::string& informeAnsi) {
    Pausa pausa(ocupado_);
    QMessageBox caja(QMessageBox::NoIcon, QString::fromLatin1(kTituloAplicacion), TextoParaMostrar(textoAnsi),
                     QMessageBox::Ok, DuenioDialogos(ventana_));
    caja.setObjectName(QStringLiteral("MensajeFinal"));
    // Setting a detailed text is what makes the toolkit add its details button.
    caja.setDetailedText(TextoParaMostrar(informeAnsi));
    QPushButton* guardar = caja.addButton(QStringLiteral("Guardar informe\u2026"), QMessageBox::ActionRole);
    guardar->setObjectName(QStringLiteral("GuardarInforme"));
    // The toolkit's "Show Details..." button is the report's "Detalles". The
    // toolkit relabels it on every press, in English where it has no
    // translation: it is labelled again after the toolkit's own handler (on
    // the button box's signal, to which the toolkit connected first).
    for (QAbstractButton* b : caja.buttons())
        if (caja.buttonRole(b) == QMessageBox::ActionRole && b != guardar) {
            b->setObjectName(QStringLiteral("Detalles"));
            b->setText(QStringLiteral("Detalles\u2026"));
            if (auto* botonera = caja.findChild<QDialogButtonBox*>())
                QObject::connect(botonera, &QDialogButtonBox::clicked, &caja, [b, &caja](QAbstractButton* pulsado) {
                    if (pulsado != b) return;
                    const QWidget* informe = caja.findChild<QTextEdit*>();
                    b->setText(informe && informe->isVisibleTo(&caja) ? QStringLiteral("Ocultar detalles")
                                                                       : QStringLiteral("Detalles\u2026"));
                });
        }
    caja.setDefaultButton(QMessageBox::Ok);
    AnchoMinimo(caja, 560);   // room for the report's lines
    caja.exec();
    // Any way of closing the box other than the save button gives false.
    return caja.clickedButton() == guardar;
}

std::optional<std::filesystem::path> InteraccionQt::ElegirArchivoInforme(const std::filesystem::path& propuesto) {
    Pausa pausa(ocupado_);
    QFileDialog dialogo(DuenioDialogos(ventana_), QStringLiteral("Guardar informe"));
    dialogo.setObjectName(QStringLiteral("SaveDialogInforme"));
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setNameFilter(QStringLiteral("Texto (*.txt)"));
    dialogo.setDefaultSuffix(QStringLiteral("txt"));
    // Without a parent folder the dialog's own directory is kept; the proposed file name is
    // preselected either way.
    if (!propuesto.parent_path().empty())
        dialogo.setDirectory(QString::fromStdU16String(propuesto.parent_path().u16string()));
    dialogo.selectFile(QString::fromStdU16String(propuesto.filename().u16string()));
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialogo.selectedFiles().constFirst().toStdU16String());
}

void InteraccionQt::Error(const std::string& textoAnsi) {
    Pausa pausa(ocupado_);
    QMessageBox caja(QMessageBox::Critical, QString::fromLatin1(kTituloAplicacion), TextoParaMostrar(textoAnsi),
                     QMessageBox::Ok, DuenioDialogos(ventana_));
    AnchoMinimo(caja, 0);
    caja.exec();
}

core::EleccionMarcos InteraccionQt::ElegirMarcos(const core::DatosMarcos& marcos) {
    Pausa pausa(ocupado_);
    TPlantillas Plantillas(marcos, this, DuenioDialogos(ventana_));
    Plantillas.exec();
    // The result is read after exec, however the dialog was closed.
    return Plantillas.Resultado();
}

void InteraccionQt::Ocupado(bool ocupado) {
    // Each true pushes one cursor; false pops only while the count is above 0. Calling
    // Ocupado(true) twice and then Ocupado(false) three times takes the count through 1, 2, 1, 0,
    // 0.
    if (ocupado) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++ocupado_;
    } else if (ocupado_ > 0) {
        QApplication::restoreOverrideCursor();
        --ocupado_;
    }
}

std::unique_ptr<core::Interaccion> CrearInteraccionQt(QWidget* ventana) {
    return std::make_unique<InteraccionQt>(ventana);
}

}  // namespace app
