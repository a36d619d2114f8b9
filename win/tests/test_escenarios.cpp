// The Win32 main window runs the table of events every desktop front-end
// shares (ventana/tests/escenarios.h), in both ways of hosting, with scripted
// conversions and a scripted user; and the window's own pieces.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pruebas/apoyo.h"
#include "tables/archivos.h"
#include "ventana/tests/escenarios.h"
#include "win/ayuda.h"
#include "win/componentes.h"
#include "win/identificadores.h"
#include "win/mform.h"
#include "win/plantillas.h"
#include "win/texto.h"

namespace {

namespace fs = std::filesystem;
using escenarios::Evento;

void Registrar() {
    static const bool hecho = [] {
        HINSTANCE i = GetModuleHandleW(nullptr);
        win::RegistrarPanel(i);
        win::TMForm::Registrar(i);
        win::TPlantillas::Registrar(i);
        WNDCLASSW k{};
        k.lpfnWndProc = DefWindowProcW;
        k.hInstance = i;
        k.lpszClassName = L"AnfitrionPrueba";
        RegisterClassW(&k);
        return true;
    }();
    (void)hecho;
}

// Handles every message the queue holds (posted closes, the first show).
void Atender() {
    MSG m;
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        Sleep(5);
    }
}

HWND Control(HWND ventana, int id) {
    for (HWND panel = GetWindow(ventana, GW_CHILD); panel; panel = GetWindow(panel, GW_HWNDNEXT))
        if (HWND c = GetDlgItem(panel, id)) return c;
    return nullptr;
}

void Pulsar(const win::TMForm& f, int id) {
    if (!f.Ventana()) return;
    HWND b = Control(f.Ventana(), id);
    // A disabled button takes no click.
    if (b && IsWindowEnabled(b)) SendMessageW(b, BM_CLICK, 0, 0);
    Atender();
}

// A window of this program for the main window to sit in, and its handle as
// the command line gives it.
HWND CrearAnfitrion() {
    return CreateWindowExW(0, L"AnfitrionPrueba", L"anfitrion", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 700, 320,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

std::string Hexadecimal(HWND ventana) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(ventana)));
    return hex;
}

// Every interaction the window asks for is the scripted user's.
win::FabricaInteraccion Usuario(prueba::RegistroUsuario& usuario) {
    return [&usuario](HWND) { return std::make_unique<prueba::InteraccionFalsa>(usuario); };
}

void Escenario(const escenarios::Escenario& e, win::Hospedaje hospedaje) {
    prueba::CarpetaTemporal dir("tmv-win");
    prueba::RegistroUsuario usuario;
    int exportadas = 0, importadas = 0;
    HWND anfitrion = CrearAnfitrion();
    ASSERT_TRUE(anfitrion);

    ventana::ConfiguracionVentana c;
    for (const std::string& a : e.argumentos)
        c.argumentos.push_back(a == escenarios::kAnfitrion ? Hexadecimal(anfitrion) : a);
    c.archivoIni = dir / "Mirantel.ini";
    c.exportar = escenarios::Contada(exportadas, e.fin);
    c.importar = escenarios::Contada(importadas, e.fin);
    {
        win::TMForm f(std::move(c), GetModuleHandleW(nullptr), hospedaje, Usuario(usuario));
        for (Evento ev : e.eventos) {
            switch (ev) {
            case Evento::Mostrar:
                ASSERT_TRUE(f.Abrir());
                Atender();
                break;
            case Evento::PulsarExportar:
                Pulsar(f, win::kBExportar);
                break;
            case Evento::PulsarImportar:
                Pulsar(f, win::kBImportar);
                break;
            case Evento::Cerrar:
                Pulsar(f, win::kBClose);
                break;
            }
        }
        EXPECT_EQ(exportadas, e.exportadas);
        EXPECT_EQ(importadas, e.importadas);
        EXPECT_EQ(f.Ventana() == nullptr, e.cerrada);
        EXPECT_EQ(f.Logica().ConversionesHabilitadas(), e.habilitadas);
        if (HWND v = f.Ventana()) {
            EXPECT_EQ(IsWindowEnabled(Control(v, win::kBExportar)) != FALSE, e.habilitadas);
            EXPECT_EQ(IsWindowEnabled(Control(v, win::kBImportar)) != FALSE, e.habilitadas);
            // Hosted mode: inside the host or over it; else a window of its own.
            const bool hospedado = f.Logica().Hospedado();
            const bool dentro = GetAncestor(v, GA_PARENT) == anfitrion || GetWindow(v, GW_OWNER) == anfitrion;
            EXPECT_EQ(dentro, hospedado);
        }
    }
    const fs::path ini = dir / "Mirantel.ini";
    if (e.ini) {
        EXPECT_EQ(prueba::LeerArchivo(ini), *e.ini);
    } else {
        EXPECT_FALSE(fs::exists(ini));
    }
    DestroyWindow(anfitrion);
    Atender();
}

// The window's own tests: a fresh folder for the settings file, the scripted user.
class VentanaPrincipalWin32 : public ::testing::Test {
protected:
    void SetUp() override { Registrar(); }

    ventana::ConfiguracionVentana Config(std::vector<std::string> argumentos = {}) {
        ventana::ConfiguracionVentana c;
        c.argumentos = std::move(argumentos);
        c.archivoIni = dir / "Mirantel.ini";
        return c;
    }

    prueba::CarpetaTemporal dir{"tmv-win"};
    prueba::RegistroUsuario usuario;
};

TEST_F(VentanaPrincipalWin32, TablaDeEventosComun) {
    for (win::Hospedaje h : {win::Hospedaje::Hijo, win::Hospedaje::Automatico})
        for (const escenarios::Escenario& e : escenarios::Tabla()) {
            SCOPED_TRACE(std::string(e.nombre) + (h == win::Hospedaje::Hijo ? " (hija)" : " (automatico)"));
            Escenario(e, h);
        }
}

TEST_F(VentanaPrincipalWin32, ElAnfitrionDesapareceYQuedaElResultado) {
    // The host's window is destroyed while ours sits in it: the window goes
    // too, and the result code is still written for the host, or, where it
    // cannot be (a folder stands in its place), the user is told once.
    for (bool escribible : {true, false})
        for (win::Hospedaje h : {win::Hospedaje::Hijo, win::Hospedaje::Automatico}) {
            SCOPED_TRACE(std::string(escribible ? "escribible" : "no escribible") +
                         (h == win::Hospedaje::Hijo ? " (hija)" : " (automatico)"));
            usuario.errores.clear();
            if (!escribible) fs::create_directory(dir / "Mirantel.ini");
            HWND anfitrion = CrearAnfitrion();
            win::TMForm f(Config({"nada", Hexadecimal(anfitrion)}), GetModuleHandleW(nullptr), h, Usuario(usuario));
            ASSERT_TRUE(f.Abrir());
            Atender();
            DestroyWindow(anfitrion);
            // The owned window goes with its owner; the timer notices too.
            for (int i = 0; i < 40 && f.Ventana(); ++i) {
                Sleep(20);
                Atender();
            }
            EXPECT_EQ(f.Ventana(), nullptr);
            EXPECT_TRUE(f.Logica().Cerrada());
            if (escribible) {
                EXPECT_EQ(prueba::LeerArchivo(dir / "Mirantel.ini"), "[Transformadores]\r\nTransformado=0\r\n");
                EXPECT_TRUE(usuario.errores.empty());
            } else {
                EXPECT_EQ(usuario.errores.size(), 1u);
            }
            fs::remove(dir / "Mirantel.ini");
        }
}

TEST_F(VentanaPrincipalWin32, ColoresDeLosPanelesYCursorDeEspera) {
    win::TMForm f(Config(), GetModuleHandleW(nullptr), win::Hospedaje::Hijo, Usuario(usuario));
    ASSERT_TRUE(f.Abrir());
    Atender();
    struct Panel {
        int id;
        COLORREF inicio, medio, fin;
    };
    const Panel paneles[] = {
        {win::kDraw3D2, RGB(249, 211, 125), RGB(255, 255, 255), RGB(255, 238, 221)},
        {win::kDraw3D3, RGB(249, 211, 125), RGB(255, 255, 255), RGB(255, 238, 221)},
        {win::kDraw3D1, RGB(194, 205, 254), RGB(207, 242, 254), RGB(204, 216, 230)},
    };
    for (const Panel& p : paneles) {
        COLORREF a = 0, m = 0, z = 0;
        HWND panel = GetDlgItem(f.Ventana(), p.id);
        ASSERT_TRUE(win::ColoresPanel(panel, a, m, z)) << p.id;
        EXPECT_EQ(a, p.inicio) << p.id;
        EXPECT_EQ(m, p.medio) << p.id;
        EXPECT_EQ(z, p.fin) << p.id;
        // The gradient is painted: the top row is the start colour, the bottom row the end one.
        HDC dc = GetDC(panel);
        RECT r;
        GetClientRect(panel, &r);
        HDC memoria = CreateCompatibleDC(dc);
        HBITMAP imagen = CreateCompatibleBitmap(dc, r.right, r.bottom);
        HGDIOBJ antes = SelectObject(memoria, imagen);
        SendMessageW(panel, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memoria), PRF_CLIENT);
        EXPECT_EQ(GetPixel(memoria, 0, 0), p.inicio) << p.id;
        EXPECT_EQ(GetPixel(memoria, 0, r.bottom / 2), p.medio) << p.id;
        const COLORREF abajo = GetPixel(memoria, 0, r.bottom - 1);
        EXPECT_LE(std::abs(GetRValue(abajo) - GetRValue(p.fin)) + std::abs(GetGValue(abajo) - GetGValue(p.fin)) +
                      std::abs(GetBValue(abajo) - GetBValue(p.fin)),
                  6)
            << p.id;
        SelectObject(memoria, antes);
        DeleteObject(imagen);
        DeleteDC(memoria);
        ReleaseDC(panel, dc);
    }
    // The wait cursor: on over the program's windows while a run works, then off.
    win::Ocupado(true);
    EXPECT_TRUE(win::CursorEspera());
    win::Ocupado(false);
    EXPECT_FALSE(win::CursorEspera());
}

TEST_F(VentanaPrincipalWin32, ManejadorQueNoEsVentana) {
    // A hexadecimal handle that names no window: the window stays a normal
    // one with its caption, and hosted mode goes on (the run starts, the
    // window closes after it and the result is written).
    int exportadas = 0;
    ventana::ConfiguracionVentana c = Config({"exportar", "1"});
    c.exportar = escenarios::Contada(exportadas, core::FinEjecucion::Finalizado);
    win::TMForm f(std::move(c), GetModuleHandleW(nullptr), win::Hospedaje::Automatico, Usuario(usuario));
    ASSERT_TRUE(f.Abrir());
    const LONG_PTR estilo = GetWindowLongPtrW(f.Ventana(), GWL_STYLE);
    EXPECT_EQ(estilo & WS_CAPTION, static_cast<LONG_PTR>(WS_CAPTION));
    EXPECT_FALSE(estilo & WS_CHILD);
    EXPECT_EQ(GetWindow(f.Ventana(), GW_OWNER), nullptr);
    Atender();
    EXPECT_EQ(exportadas, 1);
    EXPECT_EQ(f.Ventana(), nullptr);
    EXPECT_EQ(prueba::LeerArchivo(dir / "Mirantel.ini"), "[Transformadores]\r\nTransformado=1\r\n");
}

TEST_F(VentanaPrincipalWin32, EnterPulsaElBotonConElFocoYEscNoHaceNada) {
    int exportadas = 0;
    ventana::ConfiguracionVentana c = Config();
    c.exportar = escenarios::Contada(exportadas, core::FinEjecucion::Detenido);
    win::TMForm f(std::move(c), GetModuleHandleW(nullptr), win::Hospedaje::Hijo, Usuario(usuario));
    ASSERT_TRUE(f.Abrir());
    Atender();
    // The keys go through the dialog manager, as the message loop sends them.
    auto tecla = [&](WPARAM vk) {
        MSG m{GetFocus(), WM_KEYDOWN, vk, 0, 0, {}};
        EXPECT_TRUE(IsDialogMessageW(f.Ventana(), &m));
        Atender();
    };
    EXPECT_EQ(GetFocus(), Control(f.Ventana(), win::kBClose));
    tecla(VK_TAB);
    tecla(VK_TAB);
    EXPECT_EQ(GetFocus(), Control(f.Ventana(), win::kBExportar));
    tecla(VK_RETURN);
    EXPECT_EQ(exportadas, 1);
    tecla(VK_ESCAPE);
    EXPECT_NE(f.Ventana(), nullptr);
    EXPECT_EQ(exportadas, 1);
}

// One call of the HTML Help API: the file, the command and its datum.
struct LlamadaHtmlHelp {
    fs::path chm;
    UINT orden;
    DWORD_PTR dato;
    friend bool operator==(const LlamadaHtmlHelp&, const LlamadaHtmlHelp&) = default;
};

std::ostream& operator<<(std::ostream& o, const LlamadaHtmlHelp& l) {
    return o << l.chm.string() << " orden " << l.orden << " dato " << l.dato;
}

TEST_F(VentanaPrincipalWin32, F1YBotonDeAyuda) {
    // F1 anywhere in the window opens topic 3 of VLDRA.chm beside the
    // program (built there with it); "F1 Ayuda" switches to VELDRA.chm and
    // opens its contents page; F1 then uses VELDRA.chm.
    win::Ayuda& ayuda = win::Ayuda::Aplicacion();
    std::vector<LlamadaHtmlHelp> llamadas;
    std::vector<fs::path> paginas;
    ayuda.FijarVisores(
        [&](HWND, const wchar_t* chm, UINT orden, DWORD_PTR dato) {
            llamadas.push_back({chm, orden, dato});
            return GetDesktopWindow();   // any window: the viewer opened
        },
        [&](const fs::path& pagina) { paginas.push_back(pagina); });
    ayuda.FijarArchivo(win::kAyudaInicial);
    win::TMForm f(Config(), GetModuleHandleW(nullptr), win::Hospedaje::Hijo, Usuario(usuario));
    ASSERT_TRUE(f.Abrir());
    Atender();
    auto f1 = [&](HWND destino) {
        MSG m{destino, WM_KEYDOWN, VK_F1, 0, 0, {}};
        EXPECT_TRUE(win::TeclaAyuda(m));
    };
    f1(Control(f.Ventana(), win::kBExportar));
    SendMessageW(Control(f.Ventana(), win::kButton1), BM_CLICK, 0, 0);
    Atender();
    f1(f.Ventana());
    const fs::path carpeta = tablas::CarpetaPrograma();
    const std::vector<LlamadaHtmlHelp> esperadas = {{carpeta / "VLDRA.chm", win::kHH_HELP_CONTEXT, 3},
                                                    {carpeta / "VELDRA.chm", win::kHH_DISPLAY_TOC, 0},
                                                    {carpeta / "VELDRA.chm", win::kHH_HELP_CONTEXT, 3}};
    EXPECT_EQ(llamadas, esperadas);
    EXPECT_TRUE(paginas.empty());
    // A key other than F1 is none of help's business.
    MSG otra{f.Ventana(), WM_KEYDOWN, VK_F2, 0, 0, {}};
    EXPECT_FALSE(win::TeclaAyuda(otra));
    ayuda.FijarVisores(nullptr, nullptr);
    ayuda.FijarArchivo(win::kAyudaInicial);
}

TEST(TextoWin32, Windows1252IdaYVuelta) {
    std::string todos;
    for (int b = 1; b < 256; ++b) todos.push_back(static_cast<char>(b));
    bool exacto = false;
    EXPECT_EQ(win::Ansi(win::Ancho(todos), &exacto), todos);
    EXPECT_TRUE(exacto);
    EXPECT_EQ(win::Ancho("\x80\xD1"), L"\u20AC\u00D1");
    // A character without a Windows-1252 form is said to be lost.
    EXPECT_EQ(win::Ansi(L"a\u4E2D\U0001F600b", &exacto), "a??b");
    EXPECT_FALSE(exacto);
    EXPECT_EQ(win::TextoParaMostrar("uno\r\ndos\ntres\rcuatro"), L"uno\r\ndos\r\ntres\r\ncuatro");
}

TEST(AyudaWin32, ElVisorDeAyudaOLaGuia) {
    // Without a compiled help file beside the program, or when the viewer
    // cannot show it, the page of the HTML guide opens instead.
    prueba::CarpetaTemporal dir("tmv-ayuda");
    win::Ayuda ayuda(dir.Ruta());
    std::vector<LlamadaHtmlHelp> llamadas;
    std::vector<fs::path> paginas;
    bool visorAbre = true;
    ayuda.FijarVisores(
        [&](HWND, const wchar_t* chm, UINT orden, DWORD_PTR dato) {
            llamadas.push_back({chm, orden, dato});
            return visorAbre ? GetDesktopWindow() : nullptr;
        },
        [&](const fs::path& pagina) { paginas.push_back(pagina); });
    struct Paso {
        const char* nombre;
        const char* chmPresente;   // written beside the program first (or none)
        bool visorAbre;
        bool boton;                // the help button instead of F1
        std::vector<LlamadaHtmlHelp> llamadas;
        std::vector<fs::path> paginas;
    };
    const Paso pasos[] = {
        {"F1 sin archivo de ayuda", nullptr, true, false, {}, {dir / "help" / "topic3.html"}},
        {"F1 con VLDRA.chm", "VLDRA.chm", true, false, {{dir / "VLDRA.chm", win::kHH_HELP_CONTEXT, 3}}, {}},
        {"F1, el visor no puede", nullptr, false, false, {{dir / "VLDRA.chm", win::kHH_HELP_CONTEXT, 3}},
         {dir / "help" / "topic3.html"}},
        {"boton sin VELDRA.chm", nullptr, true, true, {}, {dir / "help" / "index.html"}},
        {"boton con VELDRA.chm", "VELDRA.chm", true, true, {{dir / "VELDRA.chm", win::kHH_DISPLAY_TOC, 0}}, {}},
        {"F1 tras el boton", nullptr, true, false, {{dir / "VELDRA.chm", win::kHH_HELP_CONTEXT, 3}}, {}},
    };
    for (const Paso& p : pasos) {
        llamadas.clear();
        paginas.clear();
        visorAbre = p.visorAbre;
        if (p.chmPresente) prueba::EscribirArchivo(dir / p.chmPresente, "x");
        if (p.boton) ayuda.Button1Click(nullptr);
        else ayuda.MostrarTema(win::kTemaPrincipal, nullptr);
        EXPECT_EQ(llamadas, p.llamadas) << p.nombre;
        EXPECT_EQ(paginas, p.paginas) << p.nombre;
    }
}

}  // namespace
