/*
 * Shows the program's help. A request names the compiled help file when that file exists beside
 * the program, and it always names a page of the HTML guide. Mostrar first tries the HTML Help
 * viewer: the function set with FijarVisores if there is one, otherwise HtmlHelpW loaded once from
 * hhctrl.ocx. It opens the guide in the browser when there is no file or the viewer returns no
 * window. F1 messages reach the process-wide Ayuda through TeclaAyuda, which climbs to this
 * process's outermost window so that window owns the viewer.
 */
#include "win/ayuda.h"

#include <objbase.h>
#include <shellapi.h>

#include <system_error>
#include <thread>

#include "tables/archivos.h"
#include "win/identificadores.h"
#include "win/interaccion.h"
#include "win/texto.h"

namespace win {

namespace {

using FuncionHtmlHelp = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

// Loaded once per process by a function-local static, and the module is never freed, so the
// pointer stays usable. It is null when the library or its export is missing, and Mostrar then
// goes to the browser unless a viewer was set.
FuncionHtmlHelp HtmlHelpDelSistema() {
    static FuncionHtmlHelp f = [] {
        HMODULE m = LoadLibraryW(L"hhctrl.ocx");
        return m ? reinterpret_cast<FuncionHtmlHelp>(reinterpret_cast<void*>(GetProcAddress(m, "HtmlHelpW")))
                 : nullptr;
    }();
    return f;
}

// Only a regular file counts. An error such as a missing path or denied access reads as absent
// instead of throwing.
bool Existe(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

// Opens the guide's page in the default browser on a thread of its own, so
// that a slow start of the browser never holds the window; says so in a box
// of that thread when nothing could open it.
void AbrirEnNavegador(std::filesystem::path pagina, std::wstring archivo) {
    // The detached thread owns its own path and file name, so it can outlive the caller and its
    // arguments.
    std::thread([pagina = std::move(pagina), archivo = std::move(archivo)] {
        // COM is set up on this thread for ShellExecuteW, and it is undone at the end only when
        // this call succeeded.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        const bool hay = Existe(pagina);
        const auto r = hay ? reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", pagina.c_str(), nullptr,
                                                                     nullptr, SW_SHOWNORMAL))
                           : 0;
        // ShellExecuteW reports success with a value above 32. A missing page gives 0, so both
        // failures end in the same box, which shows the path with backslashes.
        if (r <= 32) {
            std::filesystem::path nativa = pagina;
            nativa.make_preferred();
            const std::wstring aviso = L"No se pudo abrir la ayuda (" + archivo +
                                       L").\r\nPuede leerla en su navegador: " + nativa.wstring();
            MessageBoxW(nullptr, aviso.c_str(), TituloAplicacion(), MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
        }
        if (SUCCEEDED(com)) CoUninitialize();
    }).detach();
}

}  // namespace

Ayuda::Ayuda(std::filesystem::path carpetaPrograma) : carpeta_(std::move(carpetaPrograma)) {}

Ayuda& Ayuda::Aplicacion() {
    static Ayuda ayuda(tablas::CarpetaPrograma());
    return ayuda;
}

// Example: tema 3 gives carpeta/help/topic3.html, and tema 0 or less gives index.html. chm stays
// empty when the current file is not beside the program.
PeticionAyuda Ayuda::Peticion(int tema) const {
    PeticionAyuda p;
    p.tema = tema;
    if (const std::filesystem::path chm = carpeta_ / archivo_; Existe(chm)) p.chm = chm;
    p.pagina = carpeta_ / L"help" / (tema > 0 ? L"topic" + std::to_wstring(tema) + L".html" : L"index.html");
    return p;
}

void Ayuda::MostrarTema(int tema, HWND ventana) { Mostrar(Peticion(tema), ventana); }

void Ayuda::Button1Click(HWND ventana) {
    // The file switches before the request is built, so this request and every later one name
    // "VELDRA.chm".
    FijarArchivo(kAyudaBoton);
    Mostrar(Peticion(0), ventana);
}

void Ayuda::Mostrar(const PeticionAyuda& p, HWND ventana) {
    if (!p.chm.empty()) {
        // The viewer's own window; it does not hold ours.
        HWND duenio = DuenioDialogos(ventana);
        // A positive topic opens that context number; any other value shows the contents page with
        // 0 as data.
        const UINT orden = p.tema > 0 ? kHH_HELP_CONTEXT : kHH_DISPLAY_TOC;
        const auto dato = static_cast<DWORD_PTR>(p.tema > 0 ? p.tema : 0);
        HWND visor = nullptr;
        if (htmlHelp_) {
            visor = htmlHelp_(duenio, p.chm.c_str(), orden, dato);
        } else if (FuncionHtmlHelp hh = HtmlHelpDelSistema()) {
            visor = hh(duenio, p.chm.c_str(), orden, dato);
        }
        // A null viewer window means HTML Help could not show the file, so the guide opens
        // instead.
        if (visor) return;
    }
    if (navegador_) navegador_(p.pagina);
    else AbrirEnNavegador(p.pagina, archivo_);
}

bool TeclaAyuda(const MSG& m) {
    if (m.message != WM_KEYDOWN || m.wParam != VK_F1) return false;
    // Only in the program's own windows (not in a host's): the outermost of
    // them owns the viewer.
    auto propia = [](HWND h) {
        DWORD proceso = 0;
        GetWindowThreadProcessId(h, &proceso);
        // A null handle is refused; any other window must belong to this process.
        return h && proceso == GetCurrentProcessId();
    };
    if (!propia(m.hwnd)) return false;
    HWND raiz = m.hwnd;
    // Parents are climbed only while they belong to this process and are not the desktop, so a
    // window embedded in another process's window stops at its own top window.
    for (HWND p = GetAncestor(raiz, GA_PARENT); p && p != GetDesktopWindow() && propia(p); p = GetAncestor(p, GA_PARENT))
        raiz = p;
    Ayuda::Aplicacion().MostrarTema(kTemaPrincipal, raiz);
    return true;
}

}  // namespace win
