// tmv_capturas: draws both windows as they appear and saves them as PNG
// pictures.
//   tmv_capturas CARPETA [DOCUMENTO.xml]
// The frame dialog lists the frames of DOCUMENTO (two of them selected).
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <cstdio>

#include "app/componentes.h"
#include "app/interaccion_qt.h"
#include "app/mform.h"
#include "app/plantillas.h"
#include "ventana/dialogo_marcos.h"

int main(int argc, char** argv) {
    QApplication aplicacion(argc, argv);
    const QStringList args = QApplication::arguments();
    // Without a target folder it prints the usage and exits with 2; later failures exit with 1.
    if (args.size() < 2) {
        std::fprintf(stderr, "Uso: tmv_capturas CARPETA [DOCUMENTO.xml]\n");
        return 2;
    }
    const QDir carpeta(args.at(1));
    // mkpath also creates missing parent folders.
    if (!carpeta.exists() && !QDir().mkpath(carpeta.path())) {
        std::fprintf(stderr, "tmv_capturas: no se puede crear la carpeta %s\n", qPrintable(carpeta.path()));
        return 1;
    }
    bool bien = true;

    app::ConfiguracionVentana config;
    config.interaccion = [](QWidget* v) { return app::CrearInteraccionQt(v); };
    app::TMForm ventana(std::move(config));
    ventana.show();
    // Lets the window be laid out and painted before grab() takes its picture.
    QApplication::processEvents();
    // A failed save clears bien, yet the remaining pictures are still attempted.
    bien &= ventana.grab().save(carpeta.filePath(QStringLiteral("ventana_principal.png")));

    app::TPlantillas dialogo(
        ventana::LeerMarcos(args.size() > 2 ? args.at(2).toStdU16String() : std::u16string()), nullptr);
    dialogo.show();
    QApplication::processEvents();
    if (auto* lista = dialogo.findChild<QListWidget*>(QStringLiteral("ListBox2"))) {
        // Selects at most the first two items; a shorter list selects what it has.
        for (int i = 0; i < lista->count() && i < 2; ++i) {
            lista->item(i)->setSelected(true);
            lista->setCurrentRow(i, QItemSelectionModel::Select);
        }
        // Selecting in code emits no click, so the dialog's click handler is called directly.
        dialogo.ListBox2Click();
    }
    QApplication::processEvents();
    bien &= dialogo.grab().save(carpeta.filePath(QStringLiteral("dialogo_marcos.png")));
    dialogo.hide();
    ventana.hide();
    return bien ? 0 : 1;
}
