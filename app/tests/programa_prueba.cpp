// transmirantelveldra_prueba: the desktop program for tests that drive it from
// outside. It is the real program except for one answer: with
// "--documento RUTA" before the program's own arguments, the open dialog is
// not shown and RUTA is the document chosen.
#include <filesystem>
#include <memory>
#include <optional>

#include "app/interaccion_qt.h"
#include "app/programa.h"

namespace {

class DocumentoFijo : public core::Interaccion {
public:
    DocumentoFijo(std::unique_ptr<core::Interaccion> qt, std::filesystem::path documento)
        : qt_(std::move(qt)), documento_(std::move(documento)) {}
    std::optional<std::filesystem::path> ElegirDocumento() override { return documento_; }
    std::optional<std::filesystem::path> ElegirDocumentoDesde(const std::filesystem::path&) override {
        return documento_;
    }
    void Mensaje(const std::string& t) override { qt_->Mensaje(t); }
    void Error(const std::string& t) override { qt_->Error(t); }
    core::EleccionMarcos ElegirMarcos(const core::DatosMarcos& m) override { return qt_->ElegirMarcos(m); }
    void Ocupado(bool o) override { qt_->Ocupado(o); }
    bool MensajeConInforme(const std::string& t, const std::string& informe) override {
        return qt_->MensajeConInforme(t, informe);
    }
    std::optional<std::filesystem::path> ElegirArchivoInforme(const std::filesystem::path& p) override {
        return qt_->ElegirArchivoInforme(p);
    }

private:
    std::unique_ptr<core::Interaccion> qt_;
    std::filesystem::path documento_;
};

}  // namespace

int main(int argc, char** argv) {
    auto documento = std::make_shared<std::optional<std::filesystem::path>>();
    auto fabrica = [documento](QWidget* ventana) -> std::unique_ptr<core::Interaccion> {
        if (!*documento) return app::CrearInteraccionQt(ventana);
        return std::make_unique<DocumentoFijo>(app::CrearInteraccionQt(ventana), **documento);
    };
    auto argumentos = [documento](QStringList lista) {
        if (lista.size() >= 2 && lista.at(0) == QStringLiteral("--documento")) {
            *documento = std::filesystem::path(lista.at(1).toStdU16String());
            lista = lista.mid(2);
        }
        return lista;
    };
    return app::EjecutarPrograma(argc, argv, fabrica, argumentos);
}
