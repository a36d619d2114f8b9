/*
 * Builds and runs the main window. TMForm lays out three gradient panels holding two conversion
 * buttons, a close button and a help button. It forwards creation, first show, both conversions
 * and closing to logica_, each time with a fresh interaction made by the interaccion_ factory for
 * this window. ConfiguracionPredeterminada fills the configuration from the ventana defaults plus
 * the Qt interaction and the desktop's documents folder. Incrustar places the window inside a
 * foreign host window and closes it when that host disappears.
 */
#include "app/mform.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "app/ayuda.h"
#include "app/componentes.h"
#include "app/interaccion_qt.h"
#include "ventana/configuracion.h"

#if defined(Q_OS_LINUX)
#include <xcb/xcb.h>
#endif

namespace app {

namespace {

// Whether the X window `id` is still there (true where it cannot be asked).
bool VentanaExiste(WId id) {
#if defined(Q_OS_LINUX)
    // Without an X11 connection, as on other display servers, the window counts as present.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return true;
    xcb_generic_error_t* error = nullptr;  // asked for, so it is not reported as a fault
    xcb_get_window_attributes_reply_t* r =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(id)), &error);
    // Only a BadWindow error means the window is gone; a reply, or any other error, counts as
    // present.
    const bool existe = r != nullptr || (error && error->error_code != XCB_WINDOW);
    std::free(r);
    std::free(error);
    return existe;
#else
    (void)id;
    return true;
#endif
}

std::vector<std::string> Ansi(const QStringList& argumentos) {
    std::vector<std::string> r;
    for (const QString& a : argumentos) r.push_back(AAnsi(a));
    return r;
}

}  // namespace

ConfiguracionVentana ConfiguracionPredeterminada(const QStringList& argumentos) {
    // The defaults come from ventana with no arguments. Only the fields below are moved across,
    // and documentoInicial stays at its default.
    ventana::ConfiguracionVentana v = ventana::ConfiguracionPredeterminada({});
    ConfiguracionVentana c;
    c.argumentos = argumentos;
    c.interaccion = [](QWidget* w) { return CrearInteraccionQt(w); };
    c.archivoIni = std::move(v.archivoIni);
    c.exportar = std::move(v.exportar);
    c.importar = std::move(v.importar);
    c.carpetaTrabajo = std::move(v.carpetaTrabajo);
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    c.carpetaDocumentos = documentos.isEmpty() ? std::move(v.carpetaDocumentos)
                                               : std::filesystem::path(documentos.toStdU16String());
    c.archivoPreferencias = std::move(v.archivoPreferencias);
    return c;
}

TMForm::TMForm(ConfiguracionVentana config, QWidget* padre)
    : QWidget(padre, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      interaccion_(std::move(config.interaccion)),
      logica_(ventana::ConfiguracionVentana{Ansi(config.argumentos), std::move(config.archivoIni),
                                            std::move(config.exportar), std::move(config.importar),
                                            std::move(config.carpetaTrabajo), std::move(config.carpetaDocumentos),
                                            std::move(config.archivoPreferencias),
                                            std::move(config.documentoInicial),
                                            /*archivoIniVirtual: Windows only*/ {}},
              *this) {
    setObjectName(QStringLiteral("MForm"));
    setWindowTitle(QStringLiteral("Exportar e importar datos entre Mirantel y Veldra"));
    setFont(FuenteSistema());
    setFixedSize(632, 266);
    setWindowIcon(IconoPrograma());

    const QColor arena(249, 211, 125), crema(255, 238, 221);
    Draw3D2_ = new PanelDegradado(arena, Qt::white, crema, this);
    Draw3D2_->setObjectName(QStringLiteral("Draw3D2"));
    Draw3D2_->setGeometry(1, 0, 315, 169);
    Draw3D3_ = new PanelDegradado(arena, Qt::white, crema, this);
    Draw3D3_->setObjectName(QStringLiteral("Draw3D3"));
    Draw3D3_->setGeometry(316, 0, 317, 169);
    Draw3D1_ = new PanelDegradado(QColor(194, 205, 254), QColor(207, 242, 254), QColor(204, 216, 230), this);
    Draw3D1_->setObjectName(QStringLiteral("Draw3D1"));
    // The upper panels cover x 1 to 316 and 316 to 633 and are 169 pixels high; the lower one
    // starts at y 168. Because it is created last, it is drawn over the one-pixel overlap.
    Draw3D1_->setGeometry(0, 168, 633, 97);

    Label3_ = CrearEtiqueta(Draw3D2_, "Label3", QStringLiteral("Transformar datos desde Veldra hacia Mirantel "),
                            {24, 24, 265, 57}, FuenteArial(16), Qt::black, true);
    BExportar_ = CrearBotonGlifo(ClaseBoton::Aceptar, {}, Draw3D2_);
    BExportar_->setObjectName(QStringLiteral("BExportar"));
    BExportar_->setGeometry(96, 120, 89, 25);

    Label4_ = CrearEtiqueta(Draw3D3_, "Label4", QStringLiteral("Transformar datos desde Mirantel hacia Veldra"),
                            {8, 24, 305, 57}, FuenteArial(16), Qt::black, true);
    BImportar_ = CrearBotonGlifo(ClaseBoton::Aceptar, {}, Draw3D3_);
    BImportar_->setObjectName(QStringLiteral("BImportar"));
    BImportar_->setGeometry(96, 120, 89, 25);

    QFont negrita = FuenteSistema();
    negrita.setBold(true);
    Label1_ = CrearEtiqueta(Draw3D1_, "Label1", QStringLiteral("TransMirantelVeldra para MX15 V-1.0"),
                            {8, 72, 226, 13}, negrita, Qt::red, false);
    BClose_ = CrearBotonGlifo(ClaseBoton::Cerrar, QStringLiteral("&Salir"), Draw3D1_);
    BClose_->setObjectName(QStringLiteral("BClose"));
    BClose_->setGeometry(256, 32, 89, 25);
    Button1_ = new QPushButton(QStringLiteral("F1 Ayuda"), Draw3D1_);
    Button1_->setObjectName(QStringLiteral("Button1"));
    Button1_->setGeometry(263, 64, 75, 25);

    // With no auto-default buttons, Enter does not go to a default button; keyPressEvent presses
    // the focused button instead.
    for (QPushButton* b : {BClose_, Button1_, BExportar_, BImportar_}) b->setAutoDefault(false);
    setTabOrder(BClose_, Button1_);
    setTabOrder(Button1_, BExportar_);
    setTabOrder(BExportar_, BImportar_);
    // The close button starts with the focus and comes first in the tab order above.
    BClose_->setFocus();

    connect(BExportar_, &QPushButton::clicked, this, &TMForm::BExportarClick);
    connect(BImportar_, &QPushButton::clicked, this, &TMForm::BImportarClick);
    connect(BClose_, &QPushButton::clicked, this, &QWidget::close);
    connect(Button1_, &QPushButton::clicked, this, &TMForm::Button1Click);
    // F1 works anywhere in the window and shows topic 3 of whichever help file is current. After
    // the help button has been pressed that file is kAyudaBoton, since both use the one shared
    // Ayuda.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this,
            [this] { Ayuda::Aplicacion().MostrarTema(kTemaPrincipal, this); });

    FormCreate();
}

TMForm::~TMForm() {
    if (anfitrion_) {
        // The host window belongs to another program: let go of it first.
        if (QWindow* propia = windowHandle()) propia->setParent(nullptr);
        delete anfitrion_;
    }
}

void TMForm::FormCreate() {
    CentrarEnPantalla(this);
    // The interaction is a temporary that is destroyed at the end of this statement, which
    // releases any wait cursors it still counts.
    logica_.FormCreate(*interaccion_(this));
}

void TMForm::Incrustar(std::uint32_t manejador) {
    // No border, no caption; a child at 0,0 of the host window. The same path
    // serves a window id (X11) and a window handle (Windows).
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    move(0, 0);
    QWindow* anfitrion = QWindow::fromWinId(static_cast<WId>(manejador));
    // A null wrapper means the platform cannot wrap foreign windows; the window then stays
    // unembedded and frameless at 0,0.
    if (!anfitrion) {
        std::fprintf(stderr, "transmirantelveldra: esta plataforma no permite incrustar la ventana\n");
        return;
    }
    winId();
    if (QWindow* propia = windowHandle()) {
        propia->setParent(anfitrion);
        propia->setPosition(0, 0);
        anfitrion_ = anfitrion;
        // The host's window may go (its program ends) while this one waits in
        // it: then this one closes too, as soon as no run holds it.
        auto* vigilancia = new QTimer(this);
        connect(vigilancia, &QTimer::timeout, this, [this, manejador] {
            // close() goes through closeEvent, so FormClose can refuse while a run holds the
            // window; the next tick tries again.
            if (!VentanaExiste(static_cast<WId>(manejador))) close();
        });
        // Checks every 250 ms; the timer is a child of the window and stops with it.
        vigilancia->start(250);
    } else {
        delete anfitrion;
    }
}

void TMForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only the first show does this; later shows, as after a hide, skip it.
    if (mostrada_) return;
    mostrada_ = true;
    // With its frame known, the window lies inside the screen's work area.
    if (!Incrustada()) MantenerEnAreaDeTrabajo(this);
    // The focus frame is drawn from the start, not only after a Tab: the user
    // sees which button Enter or Space will press.
    if (QWidget* foco = focusWidget()) foco->setFocus(Qt::TabFocusReason);
    setAttribute(Qt::WA_KeyboardFocusChange);
    // The run starts once the window is on screen.
    QMetaObject::invokeMethod(this, &TMForm::FormShow, Qt::QueuedConnection);
}

void TMForm::FormShow() { logica_.FormShow(*interaccion_(this)); }

void TMForm::BExportarClick() { logica_.BExportarClick(*interaccion_(this)); }

void TMForm::BImportarClick() { logica_.BImportarClick(*interaccion_(this)); }

void TMForm::HabilitarConversiones(bool habilitadas) {
    BExportar_->setEnabled(habilitadas);
    BImportar_->setEnabled(habilitadas);
}

void TMForm::Cerrar() { close(); }

void TMForm::Button1Click() {
    Ayuda& ayuda = Ayuda::Aplicacion();
    ayuda.FijarArchivoAyuda(QString::fromLatin1(kAyudaBoton));
    ayuda.MostrarContenido(this);
}

bool TMForm::FormClose() { return logica_.FormClose(*interaccion_(this)); }

void TMForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (auto* boton = qobject_cast<QPushButton*>(focusWidget()); boton && boton->isEnabled()) {
            e->accept();
            // animateClick shows the press and emits clicked. A disabled button, or focus on
            // anything other than a button, falls through to the base handler.
            boton->animateClick();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void TMForm::closeEvent(QCloseEvent* e) {
    // A refusal from the logic ignores the event and keeps the window open; cerrada is emitted
    // only when the close goes ahead.
    if (!FormClose()) {
        e->ignore();
        return;
    }
    e->accept();
    emit cerrada();
}

}  // namespace app
