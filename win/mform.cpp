#include "win/mform.h"

#include <cstdint>
#include <exception>

#include "win/ayuda.h"
#include "win/identificadores.h"
#include "win/interaccion.h"
#include "win/texto.h"

namespace win {

namespace {

constexpr int kAncho = 632, kAlto = 266;   // the client area at 96 DPI
constexpr DWORD kEstilo = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kEstiloExt = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr UINT kFormShow = WM_APP + 1;
constexpr UINT_PTR kTemporizadorAnfitrion = 1;
constexpr UINT kMsSeguir = 50;    // an owned window follows the host's moves
constexpr UINT kMsVigilar = 250;  // a child only checks that the host is there
constexpr UINT kMsDpiCambiadoTrasPadre = 0x02E3;   // WM_DPICHANGED_AFTERPARENT

}  // namespace

bool BajoWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void TMForm::Registrar(HINSTANCE instancia) { RegistrarClaseDialogo(instancia, kClaseMForm, Procedimiento); }

FabricaInteraccion InteraccionDelSistema() {
    return [](HWND ventana) { return std::make_unique<InteraccionWin>(ventana); };
}

TMForm::TMForm(ventana::ConfiguracionVentana config, HINSTANCE instancia, Hospedaje hospedaje,
               FabricaInteraccion interaccion)
    : logica_(std::move(config), *this),
      interaccion_(std::move(interaccion)),
      instancia_(instancia),
      hospedaje_(hospedaje) {}

TMForm::~TMForm() {
    if (ventana_ && IsWindow(ventana_)) {
        cerrada_ = true;
        DestroyWindow(ventana_);
    }
    LiberarFuentes(fuentes_);
}

template <typename F>
void TMForm::Manejar(F&& f) {
    // Nothing may leave a window procedure as an exception.
    try {
        const std::unique_ptr<core::Interaccion> ui = interaccion_(ventana_);
        f(*ui);
    } catch (const std::exception& e) {
        interaccion_(ventana_)->Error(e.what());
    } catch (...) {
        interaccion_(ventana_)->Error("Error interno");
    }
}

void TMForm::Crear() {
    // Centred on the primary screen, at that screen's DPI, inside its work area.
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
    const RECT pantalla = mi.rcMonitor;
    UINT dpi = DpiEnPunto(POINT{(pantalla.left + pantalla.right) / 2, (pantalla.top + pantalla.bottom) / 2});
    RECT r = RectanguloParaCliente(Escalar(kAncho, dpi), Escalar(kAlto, dpi), kEstilo, kEstiloExt, dpi);
    RECT sitio = CentradoEnPantallaPrincipal(r.right - r.left, r.bottom - r.top);
    ventana_ = CreateWindowExW(kEstiloExt, kClaseMForm, kTituloMForm, kEstilo, sitio.left, sitio.top,
                               sitio.right - sitio.left, sitio.bottom - sitio.top, nullptr, nullptr, instancia_, this);
    if (!ventana_) return;
    dpi_ = DpiDeVentana(ventana_);
    if (dpi_ != dpi) {
        r = RectanguloParaCliente(Escalar(kAncho, dpi_), Escalar(kAlto, dpi_), kEstilo, kEstiloExt, dpi_);
        sitio = CentradoEnPantallaPrincipal(r.right - r.left, r.bottom - r.top);
        SetWindowPos(ventana_, nullptr, sitio.left, sitio.top, sitio.right - sitio.left, sitio.bottom - sitio.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The bottom panel first: the tab order runs through it, then left, then right.
    Draw3D1_ = CrearPanel(ventana_, kDraw3D1, RGB(194, 205, 254), RGB(207, 242, 254), RGB(204, 216, 230), ventana_);
    Draw3D2_ = CrearPanel(ventana_, kDraw3D2, RGB(249, 211, 125), RGB(255, 255, 255), RGB(255, 238, 221), ventana_);
    Draw3D3_ = CrearPanel(ventana_, kDraw3D3, RGB(249, 211, 125), RGB(255, 255, 255), RGB(255, 238, 221), ventana_);

    BClose_ = CrearBoton(Draw3D1_, kBClose, L"&Salir", Glifo::Cerrar, false);
    Button1_ = CrearBoton(Draw3D1_, kButton1, L"F1 Ayuda", Glifo::Ninguno, false);
    Label1_ = CrearEtiqueta(Draw3D1_, kLabel1, L"TransMirantelVeldra para MX15 V-1.0", false, RGB(255, 0, 0));
    BExportar_ = CrearBoton(Draw3D2_, kBExportar, L"Aceptar", Glifo::Aceptar, false);
    Label3_ = CrearEtiqueta(Draw3D2_, kLabel3, L"Transformar datos desde Veldra hacia Mirantel ", true, RGB(0, 0, 0));
    BImportar_ = CrearBoton(Draw3D3_, kBImportar, L"Aceptar", Glifo::Aceptar, false);
    Label4_ = CrearEtiqueta(Draw3D3_, kLabel4, L"Transformar datos desde Mirantel hacia Veldra", true, RGB(0, 0, 0));

    Fuente negrita = kFuenteSistema;
    negrita.negrita = true;
    const Fuente arial16{L"Arial", 16, true};
    colocados_ = {
        {Draw3D1_, 0, 168, 633, 97, kFuenteSistema},
        {Draw3D2_, 1, 0, 315, 169, kFuenteSistema},
        {Draw3D3_, 316, 0, 317, 169, kFuenteSistema},
        {Label3_, 24, 24, 265, 57, arial16},
        {BExportar_, 96, 120, 89, 25, kFuenteSistema},
        {Label4_, 8, 24, 305, 57, arial16},
        {BImportar_, 96, 120, 89, 25, kFuenteSistema},
        {Label1_, 8, 72, 226, 13, negrita, true},
        {BClose_, 256, 32, 89, 25, kFuenteSistema},
        {Button1_, 263, 64, 75, 25, kFuenteSistema},
    };
    Colocar(dpi_);
}

void TMForm::Colocar(UINT dpi) {
    dpi_ = dpi;
    fuentes_ = Distribuir(colocados_, dpi, std::move(fuentes_));
    SendMessageW(ventana_, WM_SETFONT, reinterpret_cast<WPARAM>(fuentes_.front()), FALSE);
}

bool TMForm::Abrir() {
    Crear();
    if (!ventana_) return false;
    Manejar([this](core::Interaccion& ui) { logica_.FormCreate(ui); });
    // Over the host (Wine): placed on the host's client area first. Shown
    // and active either way, so the keyboard reaches it.
    if (anfitrion_ && sobreAnfitrion_) SeguirAnfitrion();
    mostrada_ = true;
    if (!(anfitrion_ && sobreAnfitrion_ && (IsIconic(anfitrion_) || !IsWindowVisible(anfitrion_))))
        ShowWindow(ventana_, SW_SHOWNORMAL);
    UpdateWindow(ventana_);
    SendMessageW(ventana_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(BClose_), TRUE);
    MostrarFoco(ventana_);
    // The run of hosted mode starts once the window is on the screen.
    PostMessageW(ventana_, kFormShow, 0, 0);
    return true;
}

int TMForm::Ejecutar() {
    if (!Abrir()) {
        MessageBoxW(nullptr, L"No se pudo crear la ventana principal.", TituloAplicacion(), MB_OK | MB_ICONERROR);
        return 1;
    }
    MSG m;
    BOOL r;
    while ((r = GetMessageW(&m, nullptr, 0, 0)) > 0) {
        if (TeclaAyuda(m)) continue;
        if (IsWindow(ventana_) && IsDialogMessageW(ventana_, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    // Destroyed from outside while a run held it: the run has ended by now,
    // and the host still gets its result.
    if (!logica_.Cerrada()) Manejar([this](core::Interaccion& ui) { logica_.FormClose(ui); });
    return r == 0 ? static_cast<int>(m.wParam) : 1;
}

void TMForm::Incrustar(std::uint32_t manejador) {
    HWND anfitrion = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(manejador));
    // Not a window: the window stays a normal one (hosted mode goes on).
    if (!IsWindow(anfitrion) || !ventana_) return;
    anfitrion_ = anfitrion;
    sobreAnfitrion_ = hospedaje_ == Hospedaje::Automatico && BajoWine();
    LONG_PTR estilo = GetWindowLongPtrW(ventana_, GWL_STYLE);
    estilo &= ~static_cast<LONG_PTR>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME |
                                     WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD);
    LONG_PTR ext = GetWindowLongPtrW(ventana_, GWL_EXSTYLE);
    ext &= ~static_cast<LONG_PTR>(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE |
                                  WS_EX_APPWINDOW);
    if (sobreAnfitrion_) {
        // Wine does not paint a child of another program's window: an owned
        // borderless window kept over the host's client area instead.
        SetWindowLongPtrW(ventana_, GWL_STYLE, estilo | WS_POPUP);
        SetWindowLongPtrW(ventana_, GWL_EXSTYLE, ext);
        SetWindowLongPtrW(ventana_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(anfitrion));
        SetWindowPos(ventana_, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetTimer(ventana_, kTemporizadorAnfitrion, kMsSeguir, nullptr);
        SeguirAnfitrion();
    } else {
        SetWindowLongPtrW(ventana_, GWL_STYLE, estilo | WS_CHILD);
        SetWindowLongPtrW(ventana_, GWL_EXSTYLE, ext);
        SetParent(ventana_, anfitrion);
        const UINT dpi = DpiDeVentana(ventana_);
        if (dpi != dpi_) Colocar(dpi);
        SetWindowPos(ventana_, HWND_TOP, 0, 0, Escalar(kAncho, dpi_), Escalar(kAlto, dpi_),
                     SWP_FRAMECHANGED | SWP_NOACTIVATE);
        // A child of another program's window is not always destroyed with it
        // (the host's process may simply end): the window watches for itself.
        SetTimer(ventana_, kTemporizadorAnfitrion, kMsVigilar, nullptr);
    }
}

void TMForm::SeguirAnfitrion() {
    if (!anfitrion_ || cerrada_) return;
    if (!IsWindow(anfitrion_)) {
        // The host is gone: close as the close box would. While a run holds
        // the window the close waits, and the next tick asks again.
        Cerrar();
        return;
    }
    if (!sobreAnfitrion_) return;
    if (IsIconic(anfitrion_) || !IsWindowVisible(anfitrion_)) {
        if (IsWindowVisible(ventana_)) ShowWindow(ventana_, SW_HIDE);
        return;
    }
    RECT cliente;
    GetClientRect(anfitrion_, &cliente);
    POINT origen{0, 0};
    ClientToScreen(anfitrion_, &origen);
    RECT actual;
    GetWindowRect(ventana_, &actual);
    if (actual.left != origen.x || actual.top != origen.y || actual.right - actual.left != cliente.right ||
        actual.bottom - actual.top != cliente.bottom)
        SetWindowPos(ventana_, nullptr, origen.x, origen.y, cliente.right, cliente.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (mostrada_ && !IsWindowVisible(ventana_)) ShowWindow(ventana_, SW_SHOWNA);
}

void TMForm::HabilitarConversiones(bool habilitadas) {
    HWND foco = GetFocus();
    EnableWindow(BExportar_, habilitadas);
    EnableWindow(BImportar_, habilitadas);
    // The focus does not stay on a disabled button.
    if (!habilitadas && (foco == BExportar_ || foco == BImportar_))
        SendMessageW(ventana_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(BClose_), TRUE);
}

void TMForm::Cerrar() {
    if (ventana_) PostMessageW(ventana_, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK TMForm::Procedimiento(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* f = static_cast<TMForm*>(DuenioDeVentana(h, msg, lp));
    if (f && msg == WM_NCCREATE) f->ventana_ = h;
    if (msg == WM_NCDESTROY) {
        if (f) f->ventana_ = nullptr;
        return DefDlgProcW(h, msg, wp, lp);
    }
    if (f && f->ventana_ == h) return f->Mensaje(msg, wp, lp);
    return DefDlgProcW(h, msg, wp, lp);
}

LRESULT TMForm::Mensaje(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wp) != BN_CLICKED) break;
        switch (LOWORD(wp)) {
        case kBExportar:
            Manejar([this](core::Interaccion& ui) { logica_.BExportarClick(ui); });
            return 0;
        case kBImportar:
            Manejar([this](core::Interaccion& ui) { logica_.BImportarClick(ui); });
            return 0;
        case kBClose:
            Cerrar();
            return 0;
        case kButton1:
            Ayuda::Aplicacion().Button1Click(ventana_);
            return 0;
        default:
            // Enter without a focused button, and Esc: nothing, as in the window's design.
            return 0;
        }
    case kFormShow:
        Manejar([this](core::Interaccion& ui) { logica_.FormShow(ui); });
        return 0;
    case WM_CLOSE: {
        // One close at a time: the host may go while its message is shown.
        if (cerrada_ || cerrando_) return 0;
        bool cerrar = true;
        cerrando_ = true;
        Manejar([&](core::Interaccion& ui) { cerrar = logica_.FormClose(ui); });
        cerrando_ = false;
        if (!cerrar || !ventana_) return 0;
        cerrada_ = true;
        KillTimer(ventana_, kTemporizadorAnfitrion);
        DestroyWindow(ventana_);
        return 0;
    }
    case WM_DESTROY:
        if (!cerrada_) {
            // Destroyed from outside (the host's window went away): the
            // result is still left for the host.
            cerrada_ = true;
            try {
                logica_.FormClose(*interaccion_(nullptr));
            } catch (...) {
            }
        }
        PostQuitMessage(0);
        return 0;
    case WM_TIMER:
        if (wp == kTemporizadorAnfitrion) {
            SeguirAnfitrion();
            return 0;
        }
        break;
    case WM_DPICHANGED:
        Colocar(MoverPorCambioDeDpi(ventana_, wp, lp));
        return 0;
    case kMsDpiCambiadoTrasPadre:
        Colocar(DpiDeVentana(ventana_));
        return 0;
    default:
        break;
    }
    return DialogoPorDefecto(ventana_, msg, wp, lp);
}

}  // namespace win
