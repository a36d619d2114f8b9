/*
 * Turns a topic number into a help request and shows it without blocking. Peticion joins the guide
 * folder with a page name and tags it with the current help file. Mostrar hands the request to the
 * injected viewer when one is set, otherwise to the desktop browser, and opens a non-modal note
 * when that fails. Aplicacion returns one object per process, so a help file set through it holds
 * for every later request.
 */
#include "app/ayuda.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include "app/componentes.h"
#include "app/interaccion_qt.h"
#include "ventana/configuracion.h"

namespace app {

namespace {

bool VisorDelSistema(const PeticionAyuda& peticion) {
    // A missing page returns false before the browser is asked, so the note can tell a missing
    // guide apart from a browser that failed.
    if (!QFileInfo::exists(peticion.pagina.toLocalFile())) return false;
    return QDesktopServices::openUrl(peticion.pagina);
}

}  // namespace

Ayuda& Ayuda::Aplicacion() {
    static Ayuda ayuda;
    return ayuda;
}

QString Ayuda::CarpetaGuia() const {
    return QString::fromStdU16String(ventana::CarpetaGuiaAyuda().u16string());
}

PeticionAyuda Ayuda::Peticion(int tema) const {
    PeticionAyuda p;
    p.archivo = archivo_;
    p.tema = tema;
    // Topic 3 gives "topic3.html"; 0 or a negative topic gives "index.html".
    const QString pagina =
        tema > 0 ? QStringLiteral("topic%1.html").arg(tema) : QStringLiteral("index.html");
    p.pagina = QUrl::fromLocalFile(QDir(CarpetaGuia()).filePath(pagina));
    return p;
}

void Ayuda::MostrarTema(int tema, QWidget* ventana) { Mostrar(Peticion(tema), ventana); }

void Ayuda::MostrarContenido(QWidget* ventana) { Mostrar(Peticion(0), ventana); }

void Ayuda::Mostrar(const PeticionAyuda& peticion, QWidget* ventana) {
    const bool mostrada = visor_ ? visor_(peticion) : VisorDelSistema(peticion);
    if (mostrada) return;
    // A gentle note that does not block the window.
    const QString pagina = QDir::toNativeSeparators(peticion.pagina.toLocalFile());
    // The help is the HTML guide alone: name it, not a Windows help file.
    const QString texto =
        QFileInfo::exists(peticion.pagina.toLocalFile())
            ? QStringLiteral("No se pudo abrir la gu\u00eda de ayuda en el navegador.\n"
                             "\u00c1brala usted mismo: %1").arg(pagina)
            : QStringLiteral("No se encuentra la gu\u00eda de ayuda (%1).\nReinstale el programa.").arg(pagina);
    auto* aviso = new QMessageBox(QMessageBox::NoIcon, QString::fromLatin1(kTituloAplicacion), texto, QMessageBox::Ok,
                                  DuenioDialogos(ventana));
    AnchoMinimo(*aviso, 0);
    // Opened with open() rather than exec(), so Mostrar returns at once; the box deletes itself
    // when closed.
    aviso->setAttribute(Qt::WA_DeleteOnClose);
    aviso->setObjectName(QStringLiteral("AvisoAyuda"));
    aviso->open();
}

}  // namespace app
