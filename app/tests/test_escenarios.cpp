// The Qt main window runs the table of events every desktop front-end shares
// (ventana/tests/escenarios.h), with scripted conversions and a scripted user.
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/mform.h"
#include "pruebas/apoyo.h"
#include "ventana/tests/escenarios.h"

namespace fs = std::filesystem;
using escenarios::Evento;

// Runs every scenario of the shared table on a fresh main window. Each window gets a temporary
// folder, a fake user and conversions that count their runs. The scenario's events are replayed by
// clicking buttons found by object name. The checks then cover the number of runs of each kind,
// whether cerrada fired exactly once, the logic's and the buttons' enabled state, and the settings
// file's exact bytes or its absence.
class PruebaEscenarios : public QObject {
    Q_OBJECT
private slots:
    void tabla_de_eventos_comun() {
        for (const escenarios::Escenario& e : escenarios::Tabla()) {
            // A new temporary folder per scenario, so one scenario's settings file cannot be read
            // by the next.
            prueba::CarpetaTemporal dir("tmv-qt");
            prueba::RegistroUsuario usuario;
            int exportadas = 0, importadas = 0;
            app::ConfiguracionVentana c;
            // Offscreen, any window id stands for the host.
            for (const std::string& a : e.argumentos)
                c.argumentos << (a == escenarios::kAnfitrion ? QStringLiteral("1f") : QString::fromStdString(a));
            c.interaccion = [&](QWidget*) { return std::make_unique<prueba::InteraccionFalsa>(usuario); };
            c.archivoIni = dir / "Mirantel.ini";
            // Each conversion adds to its own counter and ends as the scenario's e.fin says.
            c.exportar = escenarios::Contada(exportadas, e.fin);
            c.importar = escenarios::Contada(importadas, e.fin);
            app::TMForm w(std::move(c));
            QSignalSpy cerrada(&w, &app::TMForm::cerrada);
            auto pulsar = [&](const char* nombre) {
                auto* b = w.findChild<QPushButton*>(QString::fromLatin1(nombre));
                QVERIFY2(b, nombre);
                // A button is pressed only as a user could press it. After the window closed or
                // the buttons were disabled, the press is skipped and no run is counted.
                if (w.isVisible() && b->isEnabled()) QTest::mouseClick(b, Qt::LeftButton);
                QCoreApplication::processEvents();
            };
            for (Evento ev : e.eventos) {
                switch (ev) {
                case Evento::Mostrar:
                    w.show();
                    // Two passes, so that work queued during the first one, such as the run a
                    // first show can start, is also done before the next event.
                    QCoreApplication::processEvents();
                    QCoreApplication::processEvents();
                    break;
                case Evento::PulsarExportar:
                    pulsar("BExportar");
                    break;
                case Evento::PulsarImportar:
                    pulsar("BImportar");
                    break;
                case Evento::Cerrar:
                    pulsar("BClose");
                    break;
                }
            }
            const QByteArray caso(e.nombre);
            QVERIFY2(exportadas == e.exportadas && importadas == e.importadas, caso);
            // cerrada must have fired exactly once when the scenario expects a close; zero or two
            // signals both fail when one is expected.
            QVERIFY2((cerrada.count() == 1) == e.cerrada, caso);
            QVERIFY2(w.Logica().ConversionesHabilitadas() == e.habilitadas, caso);
            QVERIFY2(w.findChild<QPushButton*>("BExportar")->isEnabled() == e.habilitadas, caso);
            QVERIFY2(w.findChild<QPushButton*>("BImportar")->isEnabled() == e.habilitadas, caso);
            // With an expected content, the file must match it byte for byte. Without one, the
            // file must not exist at all.
            if (e.ini)
                QVERIFY2(prueba::LeerArchivo(dir / "Mirantel.ini") == *e.ini, caso);
            else
                QVERIFY2(!fs::exists(dir / "Mirantel.ini"), caso);
        }
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn.
QTEST_MAIN(PruebaEscenarios)
#include "test_escenarios.moc"
