// The main window's decisions: start-up arguments and hosted mode, the result
// code, the buttons, when the window closes and what goes to "Mirantel.ini".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/errores.h"
#include "core/mensajes.h"
#include "pruebas/apoyo.h"
#include "core/sistema.h"
#include "ventana/argumentos.h"
#include "ventana/configuracion.h"
#include "ventana/ventana_principal.h"

namespace {

namespace fs = std::filesystem;
namespace msg = core::mensajes;
using core::FinEjecucion;
using prueba::LeerArchivo;

// What the window did on the screen.
struct VistaFalsa : ventana::Vista {
    std::vector<std::uint32_t> incrustada;
    std::vector<bool> botones;   // every change of the conversion buttons
    int cierres = 0;
    void Incrustar(std::uint32_t m) override { incrustada.push_back(m); }
    void HabilitarConversiones(bool h) override { botones.push_back(h); }
    void Cerrar() override { ++cierres; }
};

// A window whose conversions end as `fin` says and record what they got.
struct Banco {
    prueba::CarpetaTemporal dir{"tmv-ventana"};
    prueba::InteraccionFalsa ui;
    VistaFalsa vista;
    FinEjecucion fin = FinEjecucion::Finalizado;
    std::vector<std::string> ejecutadas;   // "exportar" / "importar", in order
    std::vector<fs::path> documentos;      // the path each conversion got

    fs::path Ini() const { return dir / "Mirantel.ini"; }

    ventana::ConfiguracionVentana Config(std::vector<std::string> argumentos) {
        ventana::ConfiguracionVentana c;
        c.argumentos = std::move(argumentos);
        c.archivoIni = Ini();
        auto conversion = [this](const char* nombre) {
            return [this, nombre](const fs::path& documento, core::Interaccion&) {
                ejecutadas.push_back(nombre);
                documentos.push_back(documento);
                // The wait cursor is on while a conversion works.
                EXPECT_TRUE(!ui.ocupado.empty() && ui.ocupado.back());
                return core::Resultado{fin, "mensaje de " + std::string(nombre)};
            };
        };
        c.exportar = conversion("exportar");
        c.importar = conversion("importar");
        return c;
    }
};

TEST(Argumentos, ManejadorHexadecimal) {
    struct Caso { const char* texto; long long valor; };  // -1: not a number
    const Caso casos[] = {
        {"3a0012", 0x3a0012}, {"FFFFFFFF", 0xFFFFFFFF}, {"000000000001", 1}, {"100000000", -1},
        {"0x12", -1},         {"$12", -1},              {"-1", -1},          {"", -1},
        {" 12", -1},          {"xyz", -1},
    };
    for (const Caso& c : casos) {
        const auto v = ventana::LeerHexadecimal32(c.texto);
        EXPECT_EQ(v ? static_cast<long long>(*v) : -1, c.valor) << c.texto;
    }
}

TEST(Argumentos, PalabraDelPrimerArgumento) {
    using ventana::RunPedida;
    EXPECT_EQ(ventana::RunDelArgumento("EXPORTAR"), RunPedida::Exportar);
    EXPECT_EQ(ventana::RunDelArgumento("Importar"), RunPedida::Importar);
    EXPECT_EQ(ventana::RunDelArgumento("exportar "), RunPedida::Ninguna);
    // Only A-Z are lowered: an accented capital stays what it is.
    EXPECT_EQ(ventana::RunDelArgumento("IMPORT\xC1R"), RunPedida::Ninguna);
}

// What the command line asks for before any window exists; a notice or a
// refusal says what was wrong, in Spanish.
TEST(Argumentos, LineaDeOrdenes) {
    using ventana::PeticionLinea;
    struct Caso {
        std::vector<std::string> args;
        PeticionLinea peticion;
        bool documento;
        const char* texto;  // a part of the text; "" when there is none
    };
    const Caso casos[] = {
        {{}, PeticionLinea::Ventana, false, ""},
        {{"/home/ana/centro.xml"}, PeticionLinea::Ventana, true, ""},
        {{"exportar", "1f"}, PeticionLinea::Ventana, false, ""},
        {{"--help"}, PeticionLinea::Ayuda, false, "TMV_CARPETA_TRABAJO"},
        {{"-h", "exportar"}, PeticionLinea::Ayuda, false, "Uso: transmirantelveldra"},
        {{"--version", "1f"}, PeticionLinea::Version, false, "transmirantelveldra (TransMirantelVeldra) 1."},
        {{"--ayuda"}, PeticionLinea::Incorrecta, false, "opci\xF3n desconocida '--ayuda'"},
        {{"exportar", "--workdir"}, PeticionLinea::Incorrecta, false, "opci\xF3n desconocida '--workdir'"},
        {{"convertir", "1f"}, PeticionLinea::Ventana, false, "'convertir' no es exportar ni importar"},
        {{"exportar", "1f", "x"}, PeticionLinea::Ventana, false, "dos argumentos"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.args.empty() ? std::string() : c.args[0]);
        const ventana::LineaDeOrdenes l = ventana::InterpretarLinea(c.args);
        EXPECT_EQ(l.peticion, c.peticion);
        EXPECT_EQ(l.documento, c.documento);
        if (*c.texto) {
            EXPECT_NE(l.texto.find(c.texto), std::string::npos) << l.texto;
        } else {
            EXPECT_EQ(l.texto, "");
        }
    }
}

// Opened with a document (from the desktop): the left button's first run
// takes it without the dialog; the right button and later runs ask.
TEST(VentanaPrincipal, AbiertaConUnDocumento) {
    Banco b;
    b.fin = FinEjecucion::Detenido;
    const fs::path doc = b.dir / "centro.xml", otro = b.dir / "otro.xml", tercero = b.dir / "tercero.xml";
    ventana::ConfiguracionVentana c = b.Config({doc.string()});
    c.documentoInicial = doc;
    ventana::VentanaPrincipal v(std::move(c), b.vista);
    v.FormCreate(b.ui);
    v.FormShow(b.ui);
    EXPECT_EQ(v.NumParametros(), 0);
    EXPECT_TRUE(b.ejecutadas.empty());
    EXPECT_EQ(v.ArchivoXML(), doc);
    b.ui.documentos = {otro, tercero};
    v.BImportarClick(b.ui);
    v.BExportarClick(b.ui);
    EXPECT_EQ(b.ui.documentos.size(), 1u);  // no dialog for that run
    v.BExportarClick(b.ui);
    EXPECT_EQ(b.ejecutadas, (std::vector<std::string>{"importar", "exportar", "exportar"}));
    EXPECT_EQ(b.documentos, (std::vector<fs::path>{otro, doc, tercero}));
}

// Hosted mode: the run starts on first show, the window closes after a
// finished run and after a missing document, and closing writes the code.
TEST(VentanaPrincipal, ModoHospedado) {
    struct Caso {
        std::vector<std::string> args;
        FinEjecucion fin;
        std::vector<std::string> ejecutadas;
        bool seCierraSola;
        std::int32_t codigo;
    };
    const Caso casos[] = {
        {{"EXPORTAR", "3A0012"}, FinEjecucion::Finalizado, {"exportar"}, true, 1},
        {{"importar", "1f"}, FinEjecucion::SinDocumento, {"importar"}, true, -1},
        {{"exportar", "1f"}, FinEjecucion::Detenido, {"exportar"}, false, 0},
        {{"Importar", "1f"}, FinEjecucion::Error, {"importar"}, false, 0},
        {{"convertir", "1f"}, FinEjecucion::Finalizado, {}, false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.args[0]);
        Banco b;
        b.fin = c.fin;
        ventana::VentanaPrincipal v(b.Config(c.args), b.vista);
        v.FormCreate(b.ui);
        EXPECT_EQ(v.NumParametros(), 2);
        EXPECT_EQ(b.vista.incrustada, std::vector<std::uint32_t>{c.args[1] == "1f" ? 0x1fu : 0x3A0012u});
        v.FormShow(b.ui);
        EXPECT_EQ(b.ejecutadas, c.ejecutadas);
        EXPECT_EQ(v.CodigoResultado(), c.codigo);
        EXPECT_EQ(b.vista.cierres, c.seCierraSola ? 1 : 0);
        EXPECT_FALSE(fs::exists(b.Ini()));  // written only when the window closes
        ASSERT_TRUE(v.FormClose(b.ui));
        EXPECT_EQ(LeerArchivo(b.Ini()), "[Transformadores]\r\nTransformado=" + std::to_string(c.codigo) + "\r\n");
        // Only the run's own error, if any: the close wrote without one.
        EXPECT_EQ(b.ui.errores.size(), c.fin == FinEjecucion::Error && !c.ejecutadas.empty() ? 1u : 0u);
    }
}

// Every ending of a run: the message and how it is shown, the result code,
// the buttons, and whether a stand-alone window stays.
TEST(VentanaPrincipal, FinalesDeUnaEjecucion) {
    struct Caso {
        FinEjecucion fin;
        bool comoError;
        std::int32_t codigo;
        std::vector<bool> botones;
    };
    const Caso casos[] = {
        {FinEjecucion::Finalizado, false, 1, {false}},
        {FinEjecucion::SinDocumento, false, 0, {}},  // -1 only in hosted mode
        {FinEjecucion::Detenido, false, 0, {}},
        {FinEjecucion::Error, true, 0, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.fin));
        Banco b;
        b.fin = c.fin;
        ventana::VentanaPrincipal v(b.Config({}), b.vista);
        v.FormCreate(b.ui);
        v.FormShow(b.ui);
        EXPECT_TRUE(b.ejecutadas.empty());
        v.BImportarClick(b.ui);
        EXPECT_EQ(b.ejecutadas, std::vector<std::string>{"importar"});
        EXPECT_EQ(b.ui.ocupado, (std::vector<bool>{true, false}));
        const std::vector<std::string> visto{"mensaje de importar"};
        EXPECT_EQ(c.comoError ? b.ui.errores : b.ui.mensajes, visto);
        EXPECT_TRUE((c.comoError ? b.ui.mensajes : b.ui.errores).empty());
        EXPECT_EQ(v.CodigoResultado(), c.codigo);
        EXPECT_EQ(b.vista.botones, c.botones);
        EXPECT_EQ(v.ConversionesHabilitadas(), c.botones.empty());
        EXPECT_EQ(b.vista.cierres, 0);
        EXPECT_TRUE(v.FormClose(b.ui));
        EXPECT_FALSE(fs::exists(b.Ini()));  // stand-alone never writes the settings file

        // After a finished run no further run starts; after any other, one does.
        v.BExportarClick(b.ui);
        EXPECT_EQ(b.ejecutadas.size(), c.fin == FinEjecucion::Finalizado ? 1u : 2u);
    }
}

// A cancelled dialog keeps the document chosen before (none on the first run).
TEST(VentanaPrincipal, DialogoCanceladoReutilizaElDocumento) {
    Banco b;
    b.fin = FinEjecucion::Detenido;
    ventana::VentanaPrincipal v(b.Config({}), b.vista);
    v.FormCreate(b.ui);
    const fs::path doc = b.dir / "centro.xml";
    b.ui.documentos = {std::nullopt, doc, std::nullopt};
    v.BExportarClick(b.ui);
    v.BImportarClick(b.ui);
    v.BExportarClick(b.ui);
    EXPECT_EQ(b.documentos, (std::vector<fs::path>{fs::path(), doc, doc}));
    EXPECT_EQ(v.ArchivoXML(), doc);
}

// A handle that is not hexadecimal: the error box, a normal window, the named
// run still starts, and nothing is ever written.
TEST(VentanaPrincipal, ManejadorNoValido) {
    Banco b;
    ventana::VentanaPrincipal v(b.Config({"exportar", "xyz"}), b.vista);
    v.FormCreate(b.ui);
    EXPECT_EQ(b.ui.errores, std::vector<std::string>{std::string("'xyz'") + msg::kNoEsEnteroValido});
    EXPECT_EQ(v.NumParametros(), 0);
    EXPECT_TRUE(b.vista.incrustada.empty());
    v.FormShow(b.ui);
    EXPECT_EQ(b.ejecutadas, std::vector<std::string>{"exportar"});
    EXPECT_EQ(b.vista.cierres, 0);  // a finished run does not close a stand-alone window
    EXPECT_TRUE(v.FormClose(b.ui));
    EXPECT_FALSE(fs::exists(b.Ini()));
}

TEST(VentanaPrincipal, OtroNumeroDeArgumentos) {
    for (const auto& args : {std::vector<std::string>{"exportar"}, std::vector<std::string>{"exportar", "1f", "x"}}) {
        Banco b;
        ventana::VentanaPrincipal v(b.Config(args), b.vista);
        v.FormCreate(b.ui);
        v.FormShow(b.ui);
        EXPECT_EQ(v.NumParametros(), 0);
        EXPECT_TRUE(b.vista.incrustada.empty());
        EXPECT_TRUE(b.ejecutadas.empty());
        EXPECT_TRUE(v.FormClose(b.ui));
        EXPECT_FALSE(fs::exists(b.Ini()));
    }
}

// Where the result goes when "Mirantel.ini" or its folder cannot be written:
// in place, into this user's VirtualStore copy, or nowhere with the Spanish
// message; the window closes either way, and only once.
TEST(VentanaPrincipal, ResultadoDondeSePuedaEscribir) {
    const std::string inicial = "; Mirantel\r\n[Transformadores]\r\nTransformado=0\r\nOtro=5\r\n";
    const std::string escrito = "; Mirantel\r\n[Transformadores]\r\nTransformado=1\r\nOtro=5\r\n";
    const std::string copia = "[Transformadores]\r\nTransformado=-1\r\n";
    enum class Ini { Escribible, SoloLectura, Carpeta };
    struct Caso {
        const char* nombre;
        Ini ini;
        bool sinTemporal;   // the folder takes no temporary file
        bool conCopia;      // a VirtualStore copy exists
        const char* iniDespues;    // nullptr: as before
        const char* copiaDespues;  // nullptr: as before (or still missing)
    };
    const Caso casos[] = {
        {"carpeta escribible", Ini::Escribible, false, true, "1", nullptr},
        {"solo el archivo escribible", Ini::Escribible, true, false, "1", nullptr},
        {"solo lectura con copia", Ini::SoloLectura, false, true, nullptr, "1"},
        {"solo lectura sin copia", Ini::SoloLectura, true, false, nullptr, nullptr},
        {"una carpeta en su lugar", Ini::Carpeta, false, false, nullptr, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Banco b;
        const fs::path virtual_ = b.dir / "VirtualStore" / "Mirantel.ini";
        if (c.ini == Ini::Carpeta) {
            fs::create_directory(b.Ini());
        } else {
            prueba::EscribirArchivo(b.Ini(), inicial);
            if (c.ini == Ini::SoloLectura)
                fs::permissions(b.Ini(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                fs::perm_options::remove);
        }
        if (c.sinTemporal) fs::create_directories(b.dir / "Mirantel.ini.tmp" / "ocupado");
        if (c.conCopia) {
            fs::create_directory(virtual_.parent_path());
            prueba::EscribirArchivo(virtual_, copia);
        }
        ventana::ConfiguracionVentana config = b.Config({"exportar", "1f"});
        config.archivoIniVirtual = virtual_;
        ventana::VentanaPrincipal v(std::move(config), b.vista);
        v.FormCreate(b.ui);
        v.FormShow(b.ui);
        EXPECT_EQ(b.vista.cierres, 1);
        EXPECT_TRUE(v.FormClose(b.ui));
        EXPECT_TRUE(v.FormClose(b.ui));  // a second close writes and tells nothing more
        EXPECT_TRUE(v.Cerrada());
        if (c.ini != Ini::Carpeta) {
            EXPECT_EQ(LeerArchivo(b.Ini()), c.iniDespues ? escrito : inicial);
        }
        if (c.conCopia) {
            EXPECT_EQ(LeerArchivo(virtual_), c.copiaDespues ? "[Transformadores]\r\nTransformado=1\r\n" : copia);
        } else {
            EXPECT_FALSE(fs::exists(virtual_));
        }
        if (c.iniDespues || c.copiaDespues) {
            EXPECT_TRUE(b.ui.errores.empty());
        } else {
            ASSERT_EQ(b.ui.errores.size(), 1u);
            const std::string& m = b.ui.errores[0];
            EXPECT_EQ(m.find("No se pudo escribir el resultado para Mirantel en " + core::TextoRuta(b.Ini())), 0u) << m;
            EXPECT_NE(m.find("; pida a quien administra el equipo permiso de escritura en "), std::string::npos) << m;
            EXPECT_NE(m.find(" o instale TransMirantelVeldra en una carpeta donde pueda escribir."), std::string::npos);
            EXPECT_EQ(m.find("Unable"), std::string::npos);
        }
        // The temporary folder goes away also on Windows.
        if (c.ini == Ini::SoloLectura) fs::permissions(b.Ini(), fs::perms::owner_write, fs::perm_options::add);
    }
}

TEST(VentanaPrincipal, CopiaVirtualStore) {
#if defined(_WIN32)
    const fs::path locales = L"C:\\Users\\ana\\AppData\\Local";
    EXPECT_EQ(ventana::CopiaVirtualStore(L"C:\\Program Files (x86)\\Mirantel\\Mirantel.ini", locales),
              fs::path(L"C:\\Users\\ana\\AppData\\Local\\VirtualStore\\Program Files (x86)\\Mirantel\\Mirantel.ini"));
#else
    const fs::path locales = "/home/ana/.local";
    EXPECT_EQ(ventana::CopiaVirtualStore("/opt/Mirantel/Mirantel.ini", locales),
              fs::path("/home/ana/.local/VirtualStore/opt/Mirantel/Mirantel.ini"));
#endif
    EXPECT_EQ(ventana::CopiaVirtualStore("Mirantel.ini", locales), fs::path());
    EXPECT_EQ(ventana::CopiaVirtualStore(fs::absolute("Mirantel.ini"), fs::path()), fs::path());
}

// While a run is going on (its frame dialog is open, say) the window does not
// close and no second run starts.
TEST(VentanaPrincipal, DuranteUnaEjecucion) {
    Banco b;
    ventana::VentanaPrincipal* ventana = nullptr;
    bool cierre = true;
    int anidadas = 0;
    ventana::ConfiguracionVentana c = b.Config({"exportar", "1f"});
    c.exportar = [&](const fs::path&, core::Interaccion& ui) {
        EXPECT_TRUE(ventana->EnEjecucion());
        cierre = ventana->FormClose(ui);
        ventana->BImportarClick(ui);
        return core::Resultado{FinEjecucion::Finalizado, msg::kProcesoFinalizado};
    };
    c.importar = [&](const fs::path&, core::Interaccion&) {
        ++anidadas;
        return core::Resultado{};
    };
    ventana::VentanaPrincipal v(std::move(c), b.vista);
    ventana = &v;
    v.FormCreate(b.ui);
    v.FormShow(b.ui);
    EXPECT_FALSE(cierre);
    EXPECT_EQ(anidadas, 0);
    EXPECT_FALSE(v.EnEjecucion());
    EXPECT_EQ(b.ui.mensajes, std::vector<std::string>{msg::kProcesoFinalizado});
    EXPECT_TRUE(v.FormClose(b.ui));
}

}  // namespace
