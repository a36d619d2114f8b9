// transmirantelveldra.exe: the desktop program for Windows.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "ventana/configuracion.h"
#include "win/componentes.h"
#include "win/identificadores.h"
#include "win/mform.h"
#include "win/plantillas.h"
#include "win/texto.h"

namespace {

// The command line without the program, as Windows-1252 text.
std::vector<std::string> Argumentos() {
    std::vector<std::string> r;
    int n = 0;
    if (LPWSTR* lista = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 1; i < n; ++i) r.push_back(win::Ansi(lista[i]));
        LocalFree(lista);
    }
    return r;
}

#ifdef TMV_PROGRAMA_PRUEBA
std::wstring Variable(const wchar_t* nombre) {
    const DWORD n = GetEnvironmentVariableW(nombre, nullptr, 0);
    if (n == 0) return {};
    std::wstring v(n, L'\0');
    const DWORD escritos = GetEnvironmentVariableW(nombre, v.data(), n);
    v.resize(escritos < n ? escritos : 0);
    return v;
}
#endif

// A folder the system knows (the user's documents, their roaming settings).
std::filesystem::path CarpetaConocida(REFKNOWNFOLDERID id) {
    PWSTR ruta = nullptr;
    std::filesystem::path r;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &ruta)) && ruta) r = ruta;
    CoTaskMemFree(ruta);
    return r;
}

ventana::ConfiguracionVentana Configuracion() {
    ventana::ConfiguracionVentana c = ventana::ConfiguracionPredeterminada(Argumentos());
    // The system's own names for the documents folder and the user's settings.
    if (std::filesystem::path documentos = CarpetaConocida(FOLDERID_Documents); !documentos.empty())
        c.carpetaDocumentos = documentos;
    if (std::filesystem::path datos = CarpetaConocida(FOLDERID_RoamingAppData); !datos.empty())
        c.archivoPreferencias = datos / L"TransMirantelVeldra" / L"preferencias.ini";
    if (std::filesystem::path locales = CarpetaConocida(FOLDERID_LocalAppData); !locales.empty())
        c.archivoIniVirtual = ventana::CopiaVirtualStore(c.archivoIni, locales);
    return c;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instancia, HINSTANCE, LPSTR, int) {
    win::ActivarDpiPorMonitor();
    win::InterfazEnEspanol();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    int codigo = 1;
    try {
        win::RegistrarPanel(instancia);
        win::TMForm::Registrar(instancia);
        win::TPlantillas::Registrar(instancia);
        win::Hospedaje hospedaje = win::Hospedaje::Automatico;
#ifdef TMV_PROGRAMA_PRUEBA
        // The test build only: under Wine, hosted mode as a child window all
        // the same, which the tests check through the window APIs.
        if (Variable(L"TMV_HOSPEDAJE") == L"hijo") hospedaje = win::Hospedaje::Hijo;
#endif
        win::TMForm MForm(Configuracion(), instancia, hospedaje);
        codigo = MForm.Ejecutar();
    } catch (const std::exception& e) {
        MessageBoxW(nullptr, win::TextoParaMostrar(e.what()).c_str(), win::TituloAplicacion(), MB_OK | MB_ICONERROR);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return codigo;
}
