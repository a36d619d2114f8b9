/*
 * Runs the desktop program. It answers --help and --version before any display is needed and
 * refuses to start when no display is configured. Then it sets up the Qt application, reads the
 * arguments Qt left, builds the main window's configuration, and runs the event loop until the
 * window reports it closed. A message handler is installed before the application exists, so the
 * toolkit's fatal no-display failure ends with the program's own text and status 1.
 */
#include "app/programa.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/ayuda.h"
#include "app/componentes.h"
#include "core/consola.h"
#include "core/ansi.h"
#include "ventana/argumentos.h"

namespace app {

namespace {

constexpr const char* kSinPantalla =
    "transmirantelveldra: no se puede abrir la ventana porque no hay pantalla disponible "
    "(revise la variable DISPLAY o abra el programa desde el escritorio). Sin pantalla, "
    "use la herramienta por lotes mirveldra.\n";

// The toolkit ends the process when it finds no display; say so in Spanish
// and end with status 1 instead of its own advice to reinstall.
void MensajesDelToolkit(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
    if (tipo == QtFatalMsg && (texto.contains(QLatin1String("platform plugin")) ||
                               texto.contains(QLatin1String("display"), Qt::CaseInsensitive))) {
        std::fputs(kSinPantalla, stderr);
        std::fflush(stderr);
        // _Exit ends the process at once, without atexit handlers or destructors and before Qt's
        // own fatal handling can print or abort.
        std::_Exit(1);
    }
    // Debug and info messages are dropped. A fatal message that is not the display case still
    // aborts, because Qt expects a fatal message handler not to return.
    if (tipo == QtDebugMsg || tipo == QtInfoMsg) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(tipo, contexto, texto)));
    if (tipo == QtFatalMsg) std::abort();
}

}  // namespace

int EjecutarPrograma(int argc, char** argv, FabricaInteraccion interaccion,
                     std::function<QStringList(QStringList)> argumentos) {
    // --help and --version answer without a display.
    if (argc > 1) {
        // Only the first argument is checked here. A request further along the line is answered by
        // the full interpretation below, once a display exists.
        const ventana::LineaDeOrdenes linea = ventana::InterpretarLinea({AAnsi(QString::fromLocal8Bit(argv[1]))});
        if (linea.peticion == ventana::PeticionLinea::Ayuda || linea.peticion == ventana::PeticionLinea::Version) {
            core::EscribirSalida(stdout, core::AnsiAUtf8(linea.texto));
            return 0;
        }
    }
    const char* plataforma = std::getenv("QT_QPA_PLATFORM");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Setting any one of the three variables to a non-empty value lets the start go on; an
    // offscreen QT_QPA_PLATFORM, for instance, needs no display variable.
    if ((!plataforma || !*plataforma) && (!x11 || !*x11) && (!wayland || !*wayland)) {
        std::fputs(kSinPantalla, stderr);
        return 1;
    }
    // The handler must be in place before QApplication is built, since the platform plugin fails
    // inside that constructor.
    qInstallMessageHandler(MensajesDelToolkit);
    QApplication aplicacion(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kTituloAplicacion));
    QApplication::setWindowIcon(IconoPrograma());
    Ayuda::Aplicacion().FijarArchivoAyuda(QString::fromLatin1(kAyudaInicial));

    // The toolkit's own texts (dialog buttons, the file dialog) in Spanish.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // The translator lives until this function returns, which is after exec(). If it fails to
    // load, the toolkit's texts stay untranslated.
    QTranslator traduccion;
    if (traduccion.load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&traduccion);

    // Arguments the toolkit understood itself are no longer in the list.
    QStringList lista = QApplication::arguments().mid(1);
    // The hook may remove its own arguments first. The configuration and the window see only what
    // it leaves.
    if (argumentos) lista = argumentos(std::move(lista));
    std::vector<std::string> ansi;
    for (const QString& a : lista) ansi.push_back(AAnsi(a));
    const ventana::LineaDeOrdenes linea = ventana::InterpretarLinea(ansi);
    const bool respuesta =
        linea.peticion == ventana::PeticionLinea::Ayuda || linea.peticion == ventana::PeticionLinea::Version;
    // The text of a help or version answer goes to stdout, any other text to stderr. An incorrect
    // line then exits with status 2 and opens no window.
    if (!linea.texto.empty()) core::EscribirSalida(respuesta ? stdout : stderr, core::AnsiAUtf8(linea.texto));
    if (linea.peticion == ventana::PeticionLinea::Incorrecta) return 2;
    if (respuesta) return 0;
    ConfiguracionVentana config = ConfiguracionPredeterminada(lista);
    config.interaccion = std::move(interaccion);
    if (linea.documento) {
        std::error_code ec;
        // When the line names a document, it is the first remaining argument. If it cannot be made
        // absolute, it is kept as given.
        const std::filesystem::path documento(lista.constFirst().toStdU16String());
        config.documentoInicial = std::filesystem::absolute(documento, ec);
        if (ec) config.documentoInicial = documento;
    }
    TMForm MForm(std::move(config));
    // Queued, so quit runs only when control is back in the event loop, after the window's closing
    // handler has returned.
    QObject::connect(&MForm, &TMForm::cerrada, &aplicacion, &QApplication::quit, Qt::QueuedConnection);
    MForm.show();
    return QApplication::exec();
}

}  // namespace app
