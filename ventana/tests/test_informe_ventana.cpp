// What the main window does with a finished run's report: the final message
// carries it, "Guardar informe..." saves it as UTF-8 text where the user says
// except in the working folder or over the run's own files; and where the
// open dialog starts, remembered across starts.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "core/mensajes.h"
#include "pruebas/apoyo.h"
#include "ventana/ventana_principal.h"

namespace {

namespace fs = std::filesystem;
using core::FinEjecucion;

struct VistaMuda : ventana::Vista {
    void Incrustar(std::uint32_t) override {}
    void HabilitarConversiones(bool) override {}
    void Cerrar() override {}
};

// The scripted user, also for the report's box and save dialog.
struct Usuario : prueba::InteraccionFalsa {
    std::vector<std::pair<std::string, std::string>> conInforme;   // message, report
    bool guardar = false;                                           // the answer in the report's box
    std::deque<std::optional<fs::path>> archivos;                   // the save dialog's answers
    std::vector<fs::path> propuestos;                               // what the save dialog was opened on
    std::vector<fs::path> carpetasIniciales;                        // where the open dialog started

    bool MensajeConInforme(const std::string& t, const std::string& i) override {
        conInforme.emplace_back(t, i);
        return guardar;
    }
    std::optional<fs::path> ElegirArchivoInforme(const fs::path& propuesto) override {
        propuestos.push_back(propuesto);
        if (archivos.empty()) return std::nullopt;
        auto r = archivos.front();
        archivos.pop_front();
        return r;
    }
    std::optional<fs::path> ElegirDocumentoDesde(const fs::path& carpeta) override {
        carpetasIniciales.push_back(carpeta);
        return ElegirDocumento();
    }
};

struct Banco {
    prueba::CarpetaTemporal dir{"tmv-informe-ventana"};
    VistaMuda vista;
    bool conAvisos = true;

    Banco() {
        fs::create_directories(dir / "MTEMP");
        fs::create_directories(dir / "docs");
        fs::create_directories(dir / "Documentos");
        prueba::EscribirArchivo(dir / "docs" / "centro.xml", "<SERVICIO/>");
    }
    ventana::ConfiguracionVentana Config() {
        ventana::ConfiguracionVentana c;
        c.archivoIni = dir / "Mirantel.ini";
        c.carpetaTrabajo = dir / "MTEMP";
        c.carpetaDocumentos = dir / "Documentos";
        c.archivoPreferencias = dir / "config" / "preferencias.ini";
        c.importar = [this](const fs::path&, core::Interaccion&) {
            core::Informe i(core::Sentido::ADocumento);
            i.Contar("profesores", "Profesores escritos", 2);
            if (conAvisos) i.Avisar(core::TipoAviso::SinTramo, "SOLUC", 7, "DIA+HORA, MARCO", "34, 0", "vac\xEDo");
            return core::Resultado{FinEjecucion::Finalizado, core::mensajes::kProcesoFinalizado, std::move(i)};
        };
        return c;
    }
};

TEST(InformeVentana, ElMensajeFinalLlevaElInformeYSeGuardaComoTextoUtf8) {
    Banco b;
    Usuario u;
    u.documento = b.dir / "docs" / "centro.xml";
    u.guardar = true;
    const fs::path destino = b.dir / "Documentos" / "mi informe.txt";
    u.archivos = {b.dir / "MTEMP" / "informe.txt",                          // the working folder: refused
                  b.dir / "docs" / "ResultadoMirancentro.xml",              // the run's output: refused
                  destino};
    ventana::VentanaPrincipal v(b.Config(), b.vista);
    v.BImportarClick(u);

    ASSERT_EQ(u.conInforme.size(), 1u);
    EXPECT_EQ(u.conInforme[0].first, core::mensajes::kProcesoFinalizado);
    EXPECT_NE(u.conInforme[0].second.find("SOLUC, fila 7"), std::string::npos);
    EXPECT_TRUE(u.mensajes.empty());   // one final box, not two
    ASSERT_EQ(u.propuestos.size(), 3u);
    EXPECT_EQ(u.propuestos[0], b.dir / "Documentos" / "Informe Mirantel-Veldra.txt");
    ASSERT_EQ(u.errores.size(), 2u);
    EXPECT_NE(u.errores[0].find("carpeta de trabajo"), std::string::npos);
    EXPECT_NE(u.errores[1].find("ResultadoMirancentro.xml"), std::string::npos);
    const std::string guardado = prueba::LeerArchivo(destino);
    EXPECT_NE(guardado.find("Informe: Mirantel -> Veldra"), std::string::npos);
    EXPECT_NE(guardado.find("vac\xC3\xADo"), std::string::npos);   // UTF-8
    EXPECT_TRUE(fs::is_empty(b.dir / "MTEMP"));
    EXPECT_EQ(v.TextoInforme(), u.conInforme[0].second);
}

TEST(InformeVentana, SinGuardarNoSeEscribeNada) {
    Banco b;
    Usuario u;
    u.documento = b.dir / "docs" / "centro.xml";
    ventana::VentanaPrincipal v(b.Config(), b.vista);
    v.BImportarClick(u);
    EXPECT_EQ(u.conInforme.size(), 1u);
    EXPECT_TRUE(u.propuestos.empty());
    EXPECT_TRUE(fs::is_empty(b.dir / "Documentos"));
}

TEST(InformeVentana, ElDialogoEmpiezaEnLaCarpetaDelUltimoDocumentoTambienTrasReiniciar) {
    Banco b;
    {
        Usuario u;
        ventana::VentanaPrincipal v(b.Config(), b.vista);
        EXPECT_EQ(v.CarpetaInicialDocumento(), b.dir / "Documentos");   // nothing remembered yet
        u.documento = b.dir / "docs" / "centro.xml";
        v.BImportarClick(u);
        ASSERT_EQ(u.carpetasIniciales.size(), 1u);
        EXPECT_EQ(u.carpetasIniciales[0], b.dir / "Documentos");
    }
    ventana::VentanaPrincipal otra(b.Config(), b.vista);   // a new start of the program
    EXPECT_TRUE(fs::equivalent(otra.CarpetaInicialDocumento(), b.dir / "docs"));
    // A remembered folder that is gone: the documents folder again.
    fs::remove_all(b.dir / "docs");
    EXPECT_EQ(otra.CarpetaInicialDocumento(), b.dir / "Documentos");
}

}  // namespace
