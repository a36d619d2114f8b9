// prueba_ventanas.exe: drives transmirantelveldra.exe from outside, as a user
// and as the timetable program do, and checks it through the window APIs.
//
//   prueba_ventanas geometria PROGRAMA.exe
//       the stand-alone main window against its layout table, its tab order,
//       and a close that writes no settings file;
//   prueba_ventanas marcos PROGRAMA.exe DOCUMENTO.xml
//       a stand-alone document-to-tables run by the button: the open dialog,
//       the frame dialog against its layout table (too many frames, then one),
//       the final message and the buttons' enabled states afterwards;
//   prueba_ventanas hospedado hijo|wine PROGRAMA.exe DOCUMENTO.xml SIMULADOR.exe
//       hosted mode inside a window of this program: "exportar" (with the
//       frame dialog), the stand-in timetable program, "importar", and a
//       cancelled open dialog; each time the embedding, the run to its end,
//       the process ending and "Mirantel.ini". "hijo" forces the child window
//       (PROGRAMA is then the program's test build, which takes the switch
//       TMV_HOSPEDAJE=hijo); Wine places such a child of another process's
//       window but does not paint it, so it is checked through the window
//       APIs, never by pixels. "wine" checks Wine's owned window kept over
//       the host;
//   prueba_ventanas escritura CASO CARPETA
//       a hosted run from CARPETA, which holds the program, NIVELLARI.DBF and
//       Mirantel.ini as the case needs them (the folder or the file may be
//       unwritable): the result lands in the right file and nothing else
//       changes, or the Spanish message says so; the program always ends,
//       also when the host's window goes first;
//   prueba_ventanas captura PROGRAMA.exe DOCUMENTO.xml CARPETA
//       pictures (BMP) of both windows, hosted mode and the message of a
//       result that cannot be written, for the documentation.
//
// The program runs from a copy in a fresh folder (with NIVELLARI.DBF beside
// it) on a fresh working folder; exit status 0 when every check passed.
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "win/identificadores.h"
#include "win/texto.h"

namespace fs = std::filesystem;
using namespace win;

namespace {

PROCESS_INFORMATION g_proceso{};
int g_fallos = 0;

void Terminar() {
    if (g_proceso.hProcess) {
        TerminateProcess(g_proceso.hProcess, 99);
        WaitForSingleObject(g_proceso.hProcess, 5000);
        CloseHandle(g_proceso.hProcess);
        CloseHandle(g_proceso.hThread);
        g_proceso = {};
    }
}

// One line "FALLO: ..." on standard output, at once.
void InformarFallo(const char* formato, va_list a) {
    std::fprintf(stdout, "FALLO: ");
    std::vfprintf(stdout, formato, a);
    std::fprintf(stdout, "\n");
    std::fflush(stdout);
}

[[noreturn]] void Abortar(const char* formato, ...) {
    va_list a;
    va_start(a, formato);
    InformarFallo(formato, a);
    va_end(a);
    Terminar();
    std::exit(1);
}

void Comprobar(bool cierto, const char* formato, ...) {
    if (cierto) return;
    ++g_fallos;
    va_list a;
    va_start(a, formato);
    InformarFallo(formato, a);
    va_end(a);
}

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// Keeps this program's own windows (the host) answering while it waits.
void Atender() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

bool Esperar(const std::function<bool()>& condicion, DWORD ms = 60000) {
    const ULONGLONG fin = GetTickCount64() + ms;
    for (;;) {
        Atender();
        if (condicion()) return true;
        if (GetTickCount64() > fin) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

std::wstring Clase(HWND h) {
    wchar_t b[256] = {};
    GetClassNameW(h, b, 256);
    return b;
}

std::wstring Texto(HWND h) {
    wchar_t b[1024] = {};
    DWORD_PTR r = 0;
    SendMessageTimeoutW(h, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(b), SMTO_ABORTIFHUNG, 5000, &r);
    return b;
}

DWORD Proceso(HWND h) {
    DWORD p = 0;
    GetWindowThreadProcessId(h, &p);
    return p;
}

// A visible top-level window of the program of the given class and title.
HWND BuscarVentana(const wchar_t* clase, const wchar_t* titulo) {
    struct B {
        const wchar_t *clase, *titulo;
        HWND encontrada;
    } b{clase, titulo, nullptr};
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
            auto* b = reinterpret_cast<B*>(lp);
            if (Proceso(h) != g_proceso.dwProcessId || !IsWindowVisible(h)) return TRUE;
            if (b->clase && Clase(h) != b->clase) return TRUE;
            if (b->titulo && Texto(h) != b->titulo) return TRUE;
            b->encontrada = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&b));
    return b.encontrada;
}

HWND EsperarVentana(const wchar_t* clase, const wchar_t* titulo, const char* que) {
    HWND h = nullptr;
    if (!Esperar([&] { return (h = BuscarVentana(clase, titulo)) != nullptr; }))
        Abortar("no aparece %s", que);
    return h;
}

HWND Control(HWND ventana, int id) {
    // Controls sit on the panels: search the whole tree.
    struct B {
        int id;
        HWND encontrada;
    } b{id, nullptr};
    EnumChildWindows(
        ventana,
        [](HWND h, LPARAM lp) -> BOOL {
            auto* b = reinterpret_cast<B*>(lp);
            if (GetDlgCtrlID(h) != b->id) return TRUE;
            b->encontrada = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&b));
    if (!b.encontrada) Abortar("falta el control %d", id);
    return b.encontrada;
}

std::vector<HWND> Hijos(HWND ventana, const wchar_t* clase) {
    std::vector<HWND> r;
    struct B {
        const wchar_t* clase;
        std::vector<HWND>* r;
    } b{clase, &r};
    EnumChildWindows(
        ventana,
        [](HWND h, LPARAM lp) -> BOOL {
            auto* b = reinterpret_cast<B*>(lp);
            if (Clase(h) == b->clase) b->r->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&b));
    return r;
}

// --- The program's folders and its start ------------------------------------

struct Carpetas {
    fs::path programa;   // the copy of the program with NIVELLARI.DBF
    fs::path trabajo;    // the working folder
    fs::path ini() const { return programa / L"Mirantel.ini"; }
    fs::path exe() const { return programa / L"transmirantelveldra.exe"; }
};

fs::path CarpetaNueva(const wchar_t* nombre) {
    wchar_t t[MAX_PATH];
    GetTempPathW(MAX_PATH, t);
    fs::path p = fs::path(t) / (std::wstring(L"tmv-") + nombre + L"-" + std::to_wstring(GetCurrentProcessId()) +
                                L"-" + std::to_wstring(GetTickCount64()));
    fs::create_directories(p);
    return p;
}

Carpetas Preparar(const fs::path& exe) {
    Carpetas c;
    const fs::path base = CarpetaNueva(L"ventanas");
    c.programa = base / L"programa";
    c.trabajo = base / L"mtemp";
    fs::create_directories(c.programa);
    fs::create_directories(c.trabajo);
    std::error_code ec;
    fs::copy_file(exe, c.exe(), ec);
    if (ec) Abortar("no se pudo copiar %s", Utf8(exe.wstring()).c_str());
    fs::copy_file(exe.parent_path() / L"NIVELLARI.DBF", c.programa / L"NIVELLARI.DBF", ec);
    if (ec) Abortar("falta NIVELLARI.DBF junto a %s", Utf8(exe.wstring()).c_str());
    return c;
}

void Arrancar(const Carpetas& c, const std::wstring& argumentos) {
    SetEnvironmentVariableW(L"TMV_CARPETA_TRABAJO", c.trabajo.c_str());
    std::wstring linea = L"\"" + c.exe().wstring() + L"\"" + (argumentos.empty() ? L"" : L" " + argumentos);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (!CreateProcessW(c.exe().c_str(), linea.data(), nullptr, nullptr, FALSE, 0, nullptr, c.programa.c_str(), &si,
                        &g_proceso))
        Abortar("no arranca el programa (error %lu)", GetLastError());
    WaitForInputIdle(g_proceso.hProcess, 10000);
}

DWORD EsperarFin(const char* que) {
    const ULONGLONG fin = GetTickCount64() + 60000;
    while (MsgWaitForMultipleObjects(1, &g_proceso.hProcess, FALSE, 50, QS_ALLINPUT) != WAIT_OBJECT_0) {
        Atender();
        if (GetTickCount64() > fin) Abortar("el programa no termina %s", que);
    }
    DWORD codigo = 0;
    GetExitCodeProcess(g_proceso.hProcess, &codigo);
    CloseHandle(g_proceso.hProcess);
    CloseHandle(g_proceso.hThread);
    g_proceso = {};
    return codigo;
}

bool Termino() { return WaitForSingleObject(g_proceso.hProcess, 0) == WAIT_OBJECT_0; }

// --- Dialogs of the run -------------------------------------------------------

// The open dialog "Archivo XML": types the path (empty: Cancel).
void ElegirDocumento(const fs::path& documento) {
    HWND d = EsperarVentana(L"#32770", kTituloDialogoXML, "el dialogo \"Archivo XML\"");
    if (documento.empty()) {
        PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    } else {
        HWND nombre = nullptr;
        for (HWND e : Hijos(d, L"Edit"))
            if (IsWindowVisible(e)) {
                nombre = e;
                break;
            }
        if (!nombre) Abortar("el dialogo \"Archivo XML\" no tiene campo de nombre");
        DWORD_PTR r = 0;
        SendMessageTimeoutW(nombre, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(documento.c_str()), SMTO_ABORTIFHUNG,
                            5000, &r);
        PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, IDOK)));
    }
    if (!Esperar([&] { return !IsWindow(d) || !IsWindowVisible(d); })) Abortar("el dialogo \"Archivo XML\" no se cierra");
}

// The text of a message box captioned with the application title, which is
// then accepted.
std::wstring AceptarMensaje(const char* que) {
    HWND caja = EsperarVentana(L"#32770", TituloAplicacion(), que);
    // The first visible text (a plain box, or the final message whose report
    // stays folded under "Detalles").
    std::wstring texto;
    for (HWND s : Hijos(caja, L"Static")) {
        const std::wstring t = Texto(s);
        if (!t.empty() && IsWindowVisible(s)) {
            texto = t;
            break;
        }
    }
    PostMessageW(caja, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (!Esperar([&] { return !IsWindow(caja); })) Abortar("el mensaje no se cierra (%s)", que);
    return texto;
}

void EsperarMensaje(const wchar_t* esperado, const char* que) {
    const std::wstring t = AceptarMensaje(que);
    Comprobar(t == esperado, "%s: mensaje \"%s\", se esperaba \"%s\"", que, Utf8(t).c_str(), Utf8(esperado).c_str());
}

// In the frame dialog: selects the entries `filas` of the frame list (as
// clicks would, each one noticed by the dialog) and presses Continuar.
// The frame list once the dialog has filled it.
HWND ListaDeMarcos(HWND d) {
    HWND lista = Control(d, kListBox2);
    if (!Esperar([&] {
            DWORD_PTR n = 0;
            SendMessageTimeoutW(lista, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &n);
            return n > 0;
        }))
        Abortar("la lista de marcos sigue vacia");
    return lista;
}

void ElegirMarcos(HWND d, const std::vector<int>& filas) {
    HWND lista = ListaDeMarcos(d);
    HWND panel = GetParent(lista);
    DWORD_PTR r = 0;
    for (int f : filas) {
        SendMessageTimeoutW(lista, LB_SETSEL, TRUE, f, SMTO_ABORTIFHUNG, 5000, &r);
        SendMessageTimeoutW(lista, LB_SETCARETINDEX, f, FALSE, SMTO_ABORTIFHUNG, 5000, &r);
        SendMessageTimeoutW(panel, WM_COMMAND, MAKEWPARAM(kListBox2, LBN_SELCHANGE), reinterpret_cast<LPARAM>(lista),
                            SMTO_ABORTIFHUNG, 5000, &r);
    }
    PostMessageW(Control(d, kBitBtnContinuar), BM_CLICK, 0, 0);
}

// --- Geometry -----------------------------------------------------------------

struct Esperado {
    int id;
    int padre;   // the panel's id, 0 for the window
    int x, y, ancho, alto;
    bool creceConTexto = false;   // a one-line label may be wider (a wider substitute font)
    const wchar_t* texto = nullptr;
    bool cubreCliente = false;    // a panel that also covers a larger client area
};

// The layout tables at 96 DPI.
const Esperado kMForm[] = {
    {kDraw3D2, 0, 1, 0, 315, 169},
    {kDraw3D3, 0, 316, 0, 317, 169},
    {kDraw3D1, 0, 0, 168, 633, 97},
    {kLabel3, kDraw3D2, 24, 24, 265, 57, false, L"Transformar datos desde Veldra hacia Mirantel "},
    {kBExportar, kDraw3D2, 96, 120, 89, 25, false, L"Aceptar"},
    {kLabel4, kDraw3D3, 8, 24, 305, 57, false, L"Transformar datos desde Mirantel hacia Veldra"},
    {kBImportar, kDraw3D3, 96, 120, 89, 25, false, L"Aceptar"},
    {kLabel1, kDraw3D1, 8, 72, 226, 13, true, L"TransMirantelVeldra para MX15 V-1.0"},
    {kBClose, kDraw3D1, 256, 32, 89, 25, false, L"&Salir"},
    {kButton1, kDraw3D1, 263, 64, 75, 25, false, L"F1 Ayuda"},
};

const Esperado kPlantillas[] = {
    {kDraw3D4, 0, 0, 0, 369, 281, false, nullptr, true},
    {kLabelPlantillas, kDraw3D4, 16, 2, 321, 33, false,
     L"Seleccione 1, o los 2 Marcos Horarios que quiere aplicar a su Horario en Mirantel."},
    {kLabelSelec, kDraw3D4, 16, 36, 321, 50, false,
     L"Para seleccionar mas de un Marco Horario, mantenga (Ctrl) pulsado y seleccione cada marco con 1 click del "
     L"bot\u00f3n izquierdo del rat\u00f3n."},
    {kLabelMarcos, kDraw3D4, 40, 86, 74, 16, true, L"MARCOS"},
    {kLabelHoras, kDraw3D4, 215, 86, 67, 18, true, L"HORAS"},
    {kListBox2, kDraw3D4, 16, 103, 127, 45},
    {kListBox1, kDraw3D4, 152, 103, 193, 146},
    {kLabelNombre, kDraw3D4, 9, 151, 120, 41},
    {kLabelPlanFec1, kDraw3D4, 9, 196, 120, 23, true},
    {kLabelPlanFec2, kDraw3D4, 9, 226, 120, 23, true},
    {kComboBoxPlantilla, kDraw3D4, 150, 254, 81, 21},
    {kBitBtnContinuar, kDraw3D4, 255, 253, 89, 25, false, L"Continuar"},
};

int Escalar(int v, UINT dpi) { return MulDiv(v, static_cast<int>(dpi), 96); }

UINT Dpi(HWND h) {
    using F = UINT(WINAPI*)(HWND);
    auto f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = f ? f(h) : 96;
    return dpi ? dpi : 96;
}

template <std::size_t N>
void ComprobarDisposicion(HWND ventana, const Esperado (&tabla)[N], const char* nombre) {
    const UINT dpi = Dpi(ventana);
    for (const Esperado& e : tabla) {
        HWND c = Control(ventana, e.id);
        HWND padre = e.padre ? Control(ventana, e.padre) : ventana;
        Comprobar(GetParent(c) == padre, "%s: el control %d no esta en su panel", nombre, e.id);
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, padre, reinterpret_cast<POINT*>(&r), 2);
        const int x = Escalar(e.x, dpi), y = Escalar(e.y, dpi), an = Escalar(e.ancho, dpi), al = Escalar(e.alto, dpi);
        const int ancho = r.right - r.left, alto = r.bottom - r.top;
        RECT cliente;
        GetClientRect(padre, &cliente);
        const int anchoEsperado = e.cubreCliente ? std::max<int>(an, cliente.right) : an;
        const int altoEsperado = e.cubreCliente ? std::max<int>(al, cliente.bottom) : al;
        const bool anchoBien = e.creceConTexto ? ancho >= an : ancho == anchoEsperado;
        Comprobar(r.left == x && r.top == y && anchoBien && alto == altoEsperado,
                  "%s: el control %d esta en %ld,%ld %dx%d; se esperaba %d,%d %dx%d", nombre, e.id, r.left, r.top,
                  ancho, alto, x, y, an, al);
        if (e.texto)
            Comprobar(Texto(c) == e.texto, "%s: el control %d dice \"%s\"", nombre, e.id, Utf8(Texto(c)).c_str());
    }
}

// The tab order from the first control: the controls Tab reaches, in turn.
std::vector<int> OrdenTabulacion(HWND ventana) {
    std::vector<int> orden;
    HWND primero = GetNextDlgTabItem(ventana, nullptr, FALSE);
    HWND c = primero;
    while (c && orden.size() < 16) {
        orden.push_back(GetDlgCtrlID(c));
        c = GetNextDlgTabItem(ventana, c, FALSE);
        if (c == primero) break;
    }
    return orden;
}

std::string Lista(const std::vector<int>& v) {
    std::string s;
    for (int i : v) s += (s.empty() ? "" : " ") + std::to_string(i);
    return s;
}

// --- The checks ---------------------------------------------------------------

int Geometria(const fs::path& exe) {
    const Carpetas c = Preparar(exe);
    Arrancar(c, L"");
    HWND v = EsperarVentana(kClaseMForm, kTituloMForm, "la ventana principal");
    const UINT dpi = Dpi(v);
    // A screen of more dots per inch than 96 scales everything.
    if (const char* ppp = std::getenv("TMV_PPP"); ppp && *ppp)
        Comprobar(dpi == static_cast<UINT>(std::atoi(ppp)), "la ventana tiene %u ppp, la pantalla %s", dpi, ppp);
    RECT cliente;
    GetClientRect(v, &cliente);
    Comprobar(cliente.right == Escalar(632, dpi) && cliente.bottom == Escalar(266, dpi),
              "area cliente %ldx%ld, se esperaba 632x266 a %u ppp", cliente.right, cliente.bottom, dpi);
    const LONG_PTR estilo = GetWindowLongPtrW(v, GWL_STYLE), ext = GetWindowLongPtrW(v, GWL_EXSTYLE);
    Comprobar((estilo & WS_CAPTION) == WS_CAPTION && (estilo & WS_SYSMENU), "sin titulo ni menu de sistema");
    Comprobar(!(estilo & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD)),
              "el borde no es fijo de dialogo (estilo %llx)", static_cast<unsigned long long>(estilo));
    Comprobar(ext & WS_EX_DLGMODALFRAME, "sin marco de dialogo");
    // Centred on the screen.
    RECT w;
    GetWindowRect(v, &w);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(v, MONITOR_DEFAULTTOPRIMARY), &mi);
    const int cx = (w.left + w.right) / 2 - (mi.rcMonitor.left + mi.rcMonitor.right) / 2;
    const int cy = (w.top + w.bottom) / 2 - (mi.rcMonitor.top + mi.rcMonitor.bottom) / 2;
    Comprobar(std::abs(cx) <= 1 && std::abs(cy) <= 1, "la ventana no esta centrada (%d,%d)", cx, cy);
    ComprobarDisposicion(v, kMForm, "ventana principal");

    const std::vector<int> orden = OrdenTabulacion(v);
    const std::vector<int> esperado{kBClose, kButton1, kBExportar, kBImportar};
    Comprobar(orden == esperado, "orden de tabulacion %s, se esperaba %s", Lista(orden).c_str(),
              Lista(esperado).c_str());
    for (int id : {kBExportar, kBImportar, kBClose, kButton1})
        Comprobar(IsWindowEnabled(Control(v, id)), "el boton %d no esta habilitado al empezar", id);

    // Esc does nothing here; "&Salir" closes, and stand-alone writes no settings.
    PostMessageW(v, WM_KEYDOWN, VK_ESCAPE, 0);
    Esperar([] { return false; }, 300);
    Comprobar(IsWindow(v) && !Termino(), "Esc cerro la ventana principal");
    PostMessageW(Control(v, kBClose), BM_CLICK, 0, 0);
    Comprobar(EsperarFin("tras \"Salir\"") == 0, "codigo de salida distinto de 0");
    Comprobar(!fs::exists(c.ini()), "el programa independiente escribio Mirantel.ini");
    return g_fallos;
}

int Marcos(const fs::path& exe, const fs::path& documento) {
    const Carpetas c = Preparar(exe);
    Arrancar(c, L"");
    HWND v = EsperarVentana(kClaseMForm, kTituloMForm, "la ventana principal");
    PostMessageW(Control(v, kBExportar), BM_CLICK, 0, 0);
    ElegirDocumento(documento);

    HWND d = EsperarVentana(kClasePlantillas, kTituloPlantillas, "el dialogo de marcos");
    const UINT dpi = Dpi(d);
    if (const char* ppp = std::getenv("TMV_PPP"); ppp && *ppp)
        Comprobar(dpi == static_cast<UINT>(std::atoi(ppp)), "el dialogo tiene %u ppp, la pantalla %s", dpi, ppp);
    RECT w, cliente;
    GetWindowRect(d, &w);
    GetClientRect(d, &cliente);
    // At the layout's place, 424,285, when it fits the work area; else moved
    // just enough to lie inside it (a small screen at a large DPI).
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(d, MONITOR_DEFAULTTONEAREST), &mi);
    const RECT& a = mi.rcWork;
    const int x0 = Escalar(424, dpi), y0 = Escalar(285, dpi);
    Comprobar(w.left >= a.left && w.top >= a.top && w.right <= a.right && w.bottom <= a.bottom,
              "dialogo de marcos en %ld,%ld-%ld,%ld, fuera del area de trabajo %ld,%ld-%ld,%ld", w.left, w.top,
              w.right, w.bottom, a.left, a.top, a.right, a.bottom);
    Comprobar((w.left == x0 || (w.left < x0 && w.right == a.right)) && (w.top == y0 || (w.top < y0 && w.bottom == a.bottom)),
              "dialogo de marcos en %ld,%ld; se esperaba %d,%d o lo justo para caber en %ldx%ld", w.left, w.top, x0,
              y0, a.right - a.left, a.bottom - a.top);
    if (const char* pantalla = std::getenv("TMV_PANTALLA"); pantalla && *pantalla) {
        const std::string esperada = std::to_string(mi.rcMonitor.right - mi.rcMonitor.left) + "x" +
                                     std::to_string(mi.rcMonitor.bottom - mi.rcMonitor.top);
        Comprobar(esperada == pantalla, "la pantalla mide %s, se esperaba %s", esperada.c_str(), pantalla);
    }
    Comprobar(cliente.right == Escalar(370, dpi) && cliente.bottom == Escalar(288, dpi),
              "area cliente del dialogo %ldx%ld", cliente.right, cliente.bottom);
    const LONG_PTR estilo = GetWindowLongPtrW(d, GWL_STYLE);
    Comprobar((estilo & WS_THICKFRAME) && (estilo & WS_SYSMENU) && !(estilo & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)),
              "el dialogo no tiene borde ajustable con solo el boton de cerrar");
    Comprobar(GetWindow(d, GW_OWNER) == v && !IsWindowEnabled(v), "el dialogo no es modal sobre la ventana principal");
    ComprobarDisposicion(d, kPlantillas, "dialogo de marcos");
    Comprobar(!IsWindowVisible(Control(d, kComboBoxPlantilla)), "el combo de marcos se ve");
    const std::vector<int> orden = OrdenTabulacion(d);
    const std::vector<int> esperado{kBitBtnContinuar, kListBox1, kListBox2};   // the hidden combo is passed over
    Comprobar(orden == esperado, "orden de tabulacion del dialogo %s", Lista(orden).c_str());

    HWND lista = ListaDeMarcos(d);
    DWORD_PTR n = 0;
    SendMessageTimeoutW(lista, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &n);
    Comprobar(n == 2, "la lista de marcos tiene %u entradas", static_cast<unsigned>(n));
    Comprobar(Texto(Control(d, kLabelNombre)) == L"Jornada ordinaria", "detalle del primer marco: \"%s\"",
              Utf8(Texto(Control(d, kLabelNombre))).c_str());
    // Nothing chosen: the message, then a new dialog; then the second frame.
    PostMessageW(d, WM_CLOSE, 0, 0);
    EsperarMensaje(L"Debe al menos seleccionar 1 Marco Horario.", "sin marcos elegidos");
    if (!Esperar([&] { return !IsWindow(d); })) Abortar("el dialogo de marcos no se cierra");
    d = EsperarVentana(kClasePlantillas, kTituloPlantillas, "el dialogo de marcos otra vez");
    ListaDeMarcos(d);
    // Esc takes the same road.
    PostMessageW(Control(d, kBitBtnContinuar), WM_KEYDOWN, VK_ESCAPE, 0);
    EsperarMensaje(L"Debe al menos seleccionar 1 Marco Horario.", "Esc sin marcos elegidos");
    if (!Esperar([&] { return !IsWindow(d); })) Abortar("el dialogo de marcos no se cierra con Esc");
    d = EsperarVentana(kClasePlantillas, kTituloPlantillas, "el dialogo de marcos por tercera vez");
    ListaDeMarcos(d);
    SendMessageTimeoutW(Control(d, kListBox2), LB_SETSEL, TRUE, 1, SMTO_ABORTIFHUNG, 5000, &n);
    SendMessageTimeoutW(Control(d, kListBox2), LB_SETCARETINDEX, 1, FALSE, SMTO_ABORTIFHUNG, 5000, &n);
    SendMessageTimeoutW(GetParent(Control(d, kListBox2)), WM_COMMAND, MAKEWPARAM(kListBox2, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(Control(d, kListBox2)), SMTO_ABORTIFHUNG, 5000, &n);
    // The name in whole lines: all of it, or its beginning and "…".
    const std::wstring nombre = Texto(Control(d, kLabelNombre)), entero = L"Jornada reducida de junio";
    const bool cortado = nombre.size() > 1 && nombre.back() == L'\u2026' &&
                         entero.compare(0, nombre.size() - 1, nombre, 0, nombre.size() - 1) == 0;
    Comprobar(nombre == entero || cortado, "detalle del marco pulsado: \"%s\"", Utf8(nombre).c_str());
    // Enter presses Continuar, the default button.
    PostMessageW(Control(d, kBitBtnContinuar), WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(Control(d, kBitBtnContinuar), WM_KEYUP, VK_RETURN, 0);
    EsperarMensaje(L"Proceso finalizado", "final de la conversion");

    // The buttons change once the message box is gone and the handler goes on.
    Comprobar(Esperar([&] { return !IsWindowEnabled(Control(v, kBExportar)) && !IsWindowEnabled(Control(v, kBImportar)); },
                      10000),
              "los botones de conversion siguen habilitados tras una conversion terminada");
    Comprobar(IsWindowEnabled(Control(v, kBClose)) && IsWindowEnabled(Control(v, kButton1)),
              "\"Salir\" o \"F1 Ayuda\" deshabilitados tras la conversion");
    Comprobar(fs::exists(c.trabajo / L"DIASHORAST.DBF"), "no se escribieron las tablas");
    Comprobar(IsWindow(v) && !Termino(), "la ventana independiente se cerro tras la conversion");
    PostMessageW(v, WM_CLOSE, 0, 0);
    Comprobar(EsperarFin("tras cerrar") == 0, "codigo de salida distinto de 0");
    Comprobar(!fs::exists(c.ini()), "el programa independiente escribio Mirantel.ini");
    return g_fallos;
}

// --- Hosted mode ---------------------------------------------------------------

HWND CrearAnfitrion() {
    WNDCLASSW k{};
    k.lpfnWndProc = DefWindowProcW;
    k.hInstance = GetModuleHandleW(nullptr);
    k.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    k.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    k.lpszClassName = L"MirantelAnfitrion";
    RegisterClassW(&k);
    HWND h = CreateWindowExW(0, L"MirantelAnfitrion", L"Mirantel (anfitri\u00f3n de prueba)",
                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, 760, 420, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (!h) Abortar("no se pudo crear la ventana anfitriona");
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    return h;
}

RECT ClienteEnPantalla(HWND h) {
    RECT c;
    GetClientRect(h, &c);
    MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&c), 2);
    return c;
}

bool MismoRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

const char kIniInicial[] =
    "; ajustes de Mirantel\r\n[General]\r\nIdioma=es\r\n\r\n[Transformadores]\r\nOtro=5\r\nTransformado=7\r\n\r\n"
    "[Final]\r\nx=1\r\n";

std::string Leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Checks the embedding: a child at the host's client origin, or Wine's owned
// window over the host's client area, following it.
HWND ComprobarIncrustacion(HWND anfitrion, bool hijo, const char* que) {
    HWND v = nullptr;
    if (hijo) {
        if (!Esperar([&] { return (v = FindWindowExW(anfitrion, nullptr, kClaseMForm, nullptr)) != nullptr; }))
            Abortar("%s: la ventana no aparece dentro de la anfitriona", que);
        const LONG_PTR estilo = GetWindowLongPtrW(v, GWL_STYLE);
        Comprobar(GetAncestor(v, GA_PARENT) == anfitrion, "%s: la ventana no es hija de la anfitriona", que);
        Comprobar((estilo & WS_CHILD) && !(estilo & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | WS_POPUP)),
                  "%s: la hija tiene borde o no es WS_CHILD (estilo %llx)", que, static_cast<unsigned long long>(estilo));
        RECT r;
        GetWindowRect(v, &r);
        const RECT c = ClienteEnPantalla(anfitrion);
        const UINT dpi = Dpi(v);
        Comprobar(r.left == c.left && r.top == c.top && r.right - r.left == Escalar(632, dpi) &&
                      r.bottom - r.top == Escalar(266, dpi),
                  "%s: la hija esta en %ld,%ld %ldx%ld", que, r.left, r.top, r.right - r.left, r.bottom - r.top);
        return v;
    }
    if (!Esperar([&] {
            v = BuscarVentana(kClaseMForm, nullptr);
            return v && GetWindow(v, GW_OWNER) == anfitrion;
        }))
        Abortar("%s: no aparece la ventana propiedad de la anfitriona", que);
    const LONG_PTR estilo = GetWindowLongPtrW(v, GWL_STYLE);
    Comprobar((estilo & WS_POPUP) && !(estilo & (WS_CHILD | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)),
              "%s: la ventana sobre la anfitriona tiene borde (estilo %llx)", que,
              static_cast<unsigned long long>(estilo));
    auto sobreCliente = [&] {
        RECT r;
        GetWindowRect(v, &r);
        return MismoRect(r, ClienteEnPantalla(anfitrion)) && IsWindowVisible(v);
    };
    Comprobar(Esperar(sobreCliente, 5000), "%s: la ventana no cubre el area cliente de la anfitriona", que);
    // It follows the host's moves and resizes, and hides while it is minimised.
    SetWindowPos(anfitrion, nullptr, 90, 70, 820, 460, SWP_NOZORDER);
    Comprobar(Esperar(sobreCliente, 5000), "%s: la ventana no sigue a la anfitriona", que);
    ShowWindow(anfitrion, SW_MINIMIZE);
    Comprobar(Esperar([&] { return !IsWindowVisible(v); }, 5000), "%s: la ventana no se oculta con la anfitriona minimizada", que);
    ShowWindow(anfitrion, SW_RESTORE);
    Comprobar(Esperar(sobreCliente, 5000), "%s: la ventana no vuelve con la anfitriona", que);
    SetWindowPos(anfitrion, nullptr, 40, 40, 760, 420, SWP_NOZORDER);
    Esperar(sobreCliente, 5000);
    return v;
}

// kIniInicial with the result `valor`.
std::string IniCon(int valor) {
    std::string esperado = kIniInicial;
    esperado.replace(esperado.find("Transformado=7"), 14, "Transformado=" + std::to_string(valor));
    return esperado;
}

void ComprobarIni(const Carpetas& c, int valor, const char* que) {
    const int leido = static_cast<int>(GetPrivateProfileIntW(L"Transformadores", L"Transformado", -99, c.ini().c_str()));
    Comprobar(leido == valor, "%s: Transformado=%d en Mirantel.ini, se esperaba %d", que, leido, valor);
    Comprobar(Leer(c.ini()) == IniCon(valor), "%s: Mirantel.ini cambio en algo mas", que);
}

int Hospedado(bool hijo, const fs::path& exe, const fs::path& original, const fs::path& simulador) {
    SetEnvironmentVariableW(L"TMV_HOSPEDAJE", hijo ? L"hijo" : nullptr);
    const Carpetas c = Preparar(exe);
    // The document in a folder of its own, so that the output lands there.
    const fs::path documento = c.programa.parent_path() / L"Centro A\u00f1o" / L"horario.xml";
    fs::create_directories(documento.parent_path());
    fs::copy_file(original, documento);
    HWND anfitrion = CrearAnfitrion();
    wchar_t hex[32];
    std::swprintf(hex, 32, L"%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(anfitrion)));
    auto sembrarIni = [&] { std::ofstream(c.ini(), std::ios::binary) << kIniInicial; };

    // Document to tables, named in capitals: the open dialog at once, then the
    // frame dialog (two frames), then the final message; the window closes.
    sembrarIni();
    Arrancar(c, std::wstring(L"EXPORTAR ") + hex);
    ComprobarIncrustacion(anfitrion, hijo, "exportar");
    ElegirDocumento(documento);
    HWND d = EsperarVentana(kClasePlantillas, kTituloPlantillas, "el dialogo de marcos (exportar)");
    ElegirMarcos(d, {0});
    EsperarMensaje(L"Proceso finalizado", "exportar");
    Comprobar(EsperarFin("tras exportar") == 0, "exportar: codigo de salida distinto de 0");
    Comprobar(!FindWindowExW(anfitrion, nullptr, kClaseMForm, nullptr), "exportar: la ventana sigue en la anfitriona");
    for (const wchar_t* t : {L"ASIGNOMT.DBF", L"ASIGNOMT2.DBF", L"PROFT.DBF", L"AULAT.DBF", L"CURSOST.DBF",
                             L"GRUPOST.DBF", L"ASIGT.DBF", L"DIASHORAST.DBF", L"DIASHORAST2.DBF", L"PERIODOS.DBF"})
        Comprobar(fs::exists(c.trabajo / t), "exportar: falta la tabla %s", Utf8(t).c_str());
    ComprobarIni(c, 1, "exportar");

    // The stand-in timetable program writes SOLUC; then tables to document.
    if (!simulador.empty()) {
        std::wstring linea = L"\"" + simulador.wstring() + L"\" \"" + c.trabajo.wstring() + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (!CreateProcessW(simulador.c_str(), linea.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                            &g_proceso))
            Abortar("no arranca %s", Utf8(simulador.wstring()).c_str());
        Comprobar(EsperarFin("(simulador)") == 0, "el simulador del programa de horarios fallo");
        sembrarIni();
        Arrancar(c, std::wstring(L"importar ") + hex);
        ComprobarIncrustacion(anfitrion, hijo, "importar");
        ElegirDocumento(documento);
        EsperarMensaje(L"Proceso finalizado", "importar");
        Comprobar(EsperarFin("tras importar") == 0, "importar: codigo de salida distinto de 0");
        Comprobar(fs::exists(documento.parent_path() / L"ResultadoMiranhorario.xml"),
                  "importar: no se escribio ResultadoMiranhorario.xml");
        ComprobarIni(c, 1, "importar");
    }

    // A cancelled open dialog on the first run: "No existe archivo", -1.
    sembrarIni();
    Arrancar(c, std::wstring(L"exportar ") + hex);
    ComprobarIncrustacion(anfitrion, hijo, "cancelado");
    ElegirDocumento({});
    EsperarMensaje(L"No existe archivo", "cancelado");
    Comprobar(EsperarFin("tras cancelar") == 0, "cancelado: codigo de salida distinto de 0");
    ComprobarIni(c, -1, "cancelado");

    DestroyWindow(anfitrion);
    return g_fallos;
}

// --- Where the result goes ------------------------------------------------------------

// This user's VirtualStore copy of a file (Windows keeps it under the local
// application data, at the file's path without its drive).
fs::path CopiaVirtual(const fs::path& archivo) {
    wchar_t locales[MAX_PATH] = {};
    GetEnvironmentVariableW(L"LOCALAPPDATA", locales, MAX_PATH);
    return fs::path(locales) / L"VirtualStore" / archivo.relative_path();
}

// The cases, by the folder the script prepared:
//   escribible            everything may be written;
//   archivo_escribible    Mirantel.ini may be written, its folder may not;
//   solo_lectura_copia    Mirantel.ini is read-only and this user has a VirtualStore copy;
//   solo_lectura          Mirantel.ini is read-only and there is no copy;
//   anfitrion_se_va       the host's window goes while the program waits in it.
int Escritura(const std::wstring& caso, const fs::path& carpeta) {
    Carpetas c;
    c.programa = carpeta;
    c.trabajo = CarpetaNueva(L"mtemp");
    const fs::path copia = CopiaVirtual(c.ini());
    const bool conCopia = caso == L"solo_lectura_copia";
    std::error_code ec;
    if (conCopia) {
        fs::create_directories(copia.parent_path(), ec);
        std::ofstream(copia, std::ios::binary) << kIniInicial;
    } else {
        fs::remove(copia, ec);
    }
    std::vector<fs::path> antes;
    for (const auto& e : fs::directory_iterator(carpeta)) antes.push_back(e.path().filename());

    HWND anfitrion = CrearAnfitrion();
    wchar_t hex[32];
    std::swprintf(hex, 32, L"%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(anfitrion)));
    const std::string que = Utf8(caso);
    if (caso == L"anfitrion_se_va") {
        // A word that starts no run: the window waits in the host until it goes.
        Arrancar(c, std::wstring(L"mostrar ") + hex);
        ComprobarIncrustacion(anfitrion, false, que.c_str());
        DestroyWindow(anfitrion);
        Comprobar(EsperarFin("cuando se va la anfitriona") == 0, "%s: codigo de salida distinto de 0", que.c_str());
        Comprobar(Leer(c.ini()) == IniCon(0), "%s: Mirantel.ini no tiene Transformado=0 y lo demas igual", que.c_str());
        return g_fallos;
    }
    // A cancelled open dialog: "No existe archivo", then -1 for the host.
    Arrancar(c, std::wstring(L"exportar ") + hex);
    ComprobarIncrustacion(anfitrion, false, que.c_str());
    ElegirDocumento({});
    EsperarMensaje(L"No existe archivo", que.c_str());
    if (caso == L"solo_lectura") {
        const std::wstring t = AceptarMensaje("el aviso de que no se pudo escribir");
        const std::wstring ruta = c.ini().wstring();
        Comprobar(t.rfind(L"No se pudo escribir el resultado para Mirantel en " + ruta + L": ", 0) == 0 &&
                      t.find(L"; pida a quien administra el equipo permiso de escritura en " + ruta +
                             L" o instale TransMirantelVeldra en una carpeta donde pueda escribir.") != std::wstring::npos,
                  "%s: aviso \"%s\"", que.c_str(), Utf8(t).c_str());
    }
    Comprobar(EsperarFin("tras el resultado") == 0, "%s: codigo de salida distinto de 0", que.c_str());
    const bool enElIni = caso == L"escribible" || caso == L"archivo_escribible";
    Comprobar(Leer(c.ini()) == (enElIni ? IniCon(-1) : std::string(kIniInicial)), "%s: Mirantel.ini: \"%s\"",
              que.c_str(), Leer(c.ini()).c_str());
    if (conCopia)
        Comprobar(Leer(copia) == IniCon(-1), "%s: la copia de VirtualStore: \"%s\"", que.c_str(), Leer(copia).c_str());
    else
        Comprobar(!fs::exists(copia), "%s: se creo una copia en VirtualStore", que.c_str());
    std::vector<fs::path> despues;
    for (const auto& e : fs::directory_iterator(carpeta)) despues.push_back(e.path().filename());
    std::sort(antes.begin(), antes.end());
    std::sort(despues.begin(), despues.end());
    Comprobar(antes == despues, "%s: la carpeta del programa cambio", que.c_str());
    DestroyWindow(anfitrion);
    return g_fallos;
}

// --- Pictures -------------------------------------------------------------------

void GuardarBmp(HWND v, const fs::path& archivo) {
    RECT r;
    GetWindowRect(v, &r);
    const int ancho = r.right - r.left, alto = r.bottom - r.top;
    HDC pantalla = GetDC(nullptr);
    HDC memoria = CreateCompatibleDC(pantalla);
    HBITMAP imagen = CreateCompatibleBitmap(pantalla, ancho, alto);
    HGDIOBJ antes = SelectObject(memoria, imagen);
    BitBlt(memoria, 0, 0, ancho, alto, pantalla, r.left, r.top, SRCCOPY);
    SelectObject(memoria, antes);
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof bi;
    bi.biWidth = ancho;
    bi.biHeight = alto;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biCompression = BI_RGB;
    const int fila = ((ancho * 3 + 3) / 4) * 4;
    std::vector<char> px(static_cast<std::size_t>(fila) * alto);
    GetDIBits(memoria, imagen, 0, alto, px.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
    BITMAPFILEHEADER bf{};
    bf.bfType = 0x4D42;
    bf.bfSize = static_cast<DWORD>(sizeof bf + sizeof bi + px.size());
    bf.bfOffBits = sizeof bf + sizeof bi;
    std::ofstream f(archivo, std::ios::binary);
    f.write(reinterpret_cast<char*>(&bf), sizeof bf);
    f.write(reinterpret_cast<char*>(&bi), sizeof bi);
    f.write(px.data(), static_cast<std::streamsize>(px.size()));
    DeleteObject(imagen);
    DeleteDC(memoria);
    ReleaseDC(nullptr, pantalla);
}

int Captura(const fs::path& exe, const fs::path& documento, const fs::path& carpeta) {
    const Carpetas c = Preparar(exe);
    Arrancar(c, L"");
    HWND v = EsperarVentana(kClaseMForm, kTituloMForm, "la ventana principal");
    Esperar([] { return false; }, 1500);
    GuardarBmp(v, carpeta / L"ventana_principal_windows.bmp");
    PostMessageW(Control(v, kBExportar), BM_CLICK, 0, 0);
    ElegirDocumento(documento);
    HWND d = EsperarVentana(kClasePlantillas, kTituloPlantillas, "el dialogo de marcos");
    HWND lista = ListaDeMarcos(d);
    DWORD_PTR r = 0;
    SendMessageTimeoutW(lista, LB_SETSEL, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &r);
    SendMessageTimeoutW(GetParent(lista), WM_COMMAND, MAKEWPARAM(kListBox2, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(lista), SMTO_ABORTIFHUNG, 5000, &r);
    Esperar([] { return false; }, 1500);
    GuardarBmp(d, carpeta / L"dialogo_marcos_windows.bmp");
    PostMessageW(Control(d, kBitBtnContinuar), BM_CLICK, 0, 0);
    HWND caja = EsperarVentana(L"#32770", TituloAplicacion(), "el mensaje final");
    Esperar([] { return false; }, 1000);
    GuardarBmp(caja, carpeta / L"mensaje_final_windows.bmp");
    AceptarMensaje("final de la conversion");
    PostMessageW(v, WM_CLOSE, 0, 0);
    EsperarFin("tras las capturas");

    // Hosted under Wine: over the host's client area (a word that starts no run).
    HWND anfitrion = CrearAnfitrion();
    wchar_t hex[32];
    std::swprintf(hex, 32, L"%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(anfitrion)));
    Arrancar(c, std::wstring(L"mostrar ") + hex);
    v = ComprobarIncrustacion(anfitrion, false, "captura");
    Esperar([] { return false; }, 1500);
    GuardarBmp(anfitrion, carpeta / L"hospedado_wine.bmp");
    PostMessageW(Control(v, kBClose), BM_CLICK, 0, 0);
    EsperarFin("tras la captura hospedada");

    // The message of a result that cannot be written: a read-only
    // Mirantel.ini in the timetable program's folder.
    Carpetas m;
    m.programa = L"C:\\Program Files (x86)\\Mirantel";
    m.trabajo = c.trabajo;
    fs::create_directories(m.programa);
    SetFileAttributesW(m.ini().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::copy_file(c.exe(), m.exe(), fs::copy_options::overwrite_existing);
    fs::copy_file(c.programa / L"NIVELLARI.DBF", m.programa / L"NIVELLARI.DBF", fs::copy_options::overwrite_existing);
    std::ofstream(m.ini(), std::ios::binary | std::ios::trunc) << kIniInicial;
    SetFileAttributesW(m.ini().c_str(), FILE_ATTRIBUTE_READONLY);
    Arrancar(m, std::wstring(L"exportar ") + hex);
    ComprobarIncrustacion(anfitrion, false, "captura del aviso");
    ElegirDocumento({});
    AceptarMensaje("No existe archivo");
    caja = EsperarVentana(L"#32770", TituloAplicacion(), "el aviso de que no se pudo escribir");
    Esperar([] { return false; }, 1000);
    GuardarBmp(caja, carpeta / L"resultado_no_escrito_windows.bmp");
    AceptarMensaje("el aviso de que no se pudo escribir");
    EsperarFin("tras el aviso");
    SetFileAttributesW(m.ini().c_str(), FILE_ATTRIBUTE_NORMAL);
    DestroyWindow(anfitrion);
    return g_fallos;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring orden = argc > 1 ? argv[1] : L"";
    int r = 2;
    if (orden == L"geometria" && argc == 3) {
        r = Geometria(argv[2]);
    } else if (orden == L"marcos" && argc == 4) {
        r = Marcos(argv[2], argv[3]);
    } else if (orden == L"hospedado" && (argc == 5 || argc == 6)) {
        r = Hospedado(std::wstring(argv[2]) == L"hijo", argv[3], argv[4], argc == 6 ? fs::path(argv[5]) : fs::path());
    } else if (orden == L"escritura" && argc == 4) {
        r = Escritura(argv[2], argv[3]);
    } else if (orden == L"captura" && argc == 5) {
        r = Captura(argv[2], argv[3], argv[4]);
    } else {
        std::fprintf(stderr,
                     "uso: prueba_ventanas geometria PROGRAMA | marcos PROGRAMA DOCUMENTO |\n"
                     "     hospedado hijo|wine PROGRAMA DOCUMENTO [SIMULADOR] | escritura CASO CARPETA |\n"
                     "     captura PROGRAMA DOCUMENTO CARPETA\n");
        return 2;
    }
    Terminar();
    if (r == 0) std::printf("correcto\n");
    return r == 0 ? 0 : 1;
}
