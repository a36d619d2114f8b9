/*
 * Runs the frame selection dialog as its own modal loop. Mostrar calls Crear to build the window
 * and its controls from a 96-DPI layout table. It then fills the controls from logica_'s state and
 * pumps messages until Cerrar sets terminado_. Procedimiento routes the window's messages to
 * Mensaje, which passes list and combo changes to logica_ and redraws them through MostrarEstado.
 * Colocar lays out the controls and fonts for a DPI, at creation and on each DPI change. Registrar
 * must run before Mostrar, since Crear creates the window with the instance it stores.
 */
#include "win/plantillas.h"

#include <commctrl.h>

#include <algorithm>

#include "win/ayuda.h"
#include "win/identificadores.h"
#include "win/interaccion.h"
#include "win/texto.h"

namespace win {

namespace {

constexpr COLORREF kGranate = RGB(0x80, 0x00, 0x00);
constexpr int kAnchoCliente = 370, kAltoCliente = 288;   // at 96 DPI
constexpr int kAnchoPanel = 369, kAltoPanel = 281;
constexpr int kIzquierda = 424, kArriba = 285;           // on the screen, at 96 DPI
constexpr DWORD kEstilo = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;

// Set by Registrar and passed to every CreateWindowExW here; it stays null if Registrar was never
// called.
HINSTANCE g_instancia = nullptr;

}  // namespace

void TPlantillas::Registrar(HINSTANCE instancia) {
    g_instancia = instancia;
    RegistrarClaseDialogo(instancia, kClasePlantillas, Procedimiento);
}

// With no owner, Crear adds WS_EX_APPWINDOW so the dialog gets its own taskbar button.
TPlantillas::TPlantillas(core::DatosMarcos marcos, HWND duenio)
    : logica_(std::move(marcos)), duenio_(duenio) {}

// ventana_ is still set only when Mostrar did not reach its end, because Mostrar destroys the
// window and nulls the field itself.
TPlantillas::~TPlantillas() {
    if (ventana_) DestroyWindow(ventana_);
    LiberarFuentes(fuentes_);
}

void TPlantillas::Crear() {
    const POINT esquina{kIzquierda, kArriba};
    dpi_ = DpiEnPunto(esquina);
    const DWORD estiloExt = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | (duenio_ ? 0 : WS_EX_APPWINDOW);
    const RECT r = RectanguloParaCliente(Escalar(kAnchoCliente, dpi_), Escalar(kAltoCliente, dpi_), kEstilo,
                                         estiloExt, dpi_);
    ventana_ = CreateWindowExW(estiloExt, kClasePlantillas, kTituloPlantillas, kEstilo, Escalar(kIzquierda, dpi_),
                               Escalar(kArriba, dpi_), r.right - r.left, r.bottom - r.top, duenio_, nullptr,
                               g_instancia, this);
    // Mostrar sees the null handle and returns SinOpciones.
    if (!ventana_) return;
    dpi_ = DpiDeVentana(ventana_);
    // At the layout's place when the dialog fits there; else moved just
    // enough to lie inside the work area (a large DPI on a small screen).
    MantenerEnAreaDeTrabajo(ventana_);

    Draw3D4_ = CrearPanel(ventana_, kDraw3D4, RGB(166, 202, 240), RGB(255, 255, 255),
                          GetSysColor(COLOR_INACTIVECAPTIONTEXT), ventana_);
    // Created in the tab order: Continuar, the (hidden) combo, the slot list, the frame list.
    BitBtnContinuar_ = CrearBoton(Draw3D4_, kBitBtnContinuar, L"Continuar", Glifo::Aceptar, true);
    // Created without WS_VISIBLE, so it stays hidden and Tab passes over it. It is still kept in
    // step by MostrarEstado, and its changes go to the same ListBox2Click.
    ComboBoxPlantilla_ = CrearControl(Draw3D4_, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0,
                                      kComboBoxPlantilla);
    ListBox1_ = CrearControl(Draw3D4_, L"LISTBOX", L"",
                             WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                             WS_EX_CLIENTEDGE, kListBox1);
    // LBS_EXTENDEDSEL lets Ctrl+click select several frames; only Cerrar reads the whole
    // selection.
    ListBox2_ = CrearControl(Draw3D4_, L"LISTBOX", L"",
                             WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT,
                             WS_EX_CLIENTEDGE, kListBox2);
    LabelPlantillas_ = CrearEtiqueta(
        Draw3D4_, kLabelPlantillas,
        L"Seleccione 1, o los 2 Marcos Horarios que quiere aplicar a su Horario en Mirantel.", true, RGB(0, 0, 0));
    LabelSelec_ = CrearEtiqueta(Draw3D4_, kLabelSelec,
                                L"Para seleccionar mas de un Marco Horario, mantenga (Ctrl) pulsado y seleccione "
                                L"cada marco con 1 click del bot\u00f3n izquierdo del rat\u00f3n.",
                                true, RGB(255, 0, 0));
    LabelMarcos_ = CrearEtiqueta(Draw3D4_, kLabelMarcos, L"MARCOS", false, kGranate);
    Label1_ = CrearEtiqueta(Draw3D4_, kLabelHoras, L"HORAS", false, kGranate);
    LabelNombre_ = CrearEtiqueta(Draw3D4_, kLabelNombre, L"-", true, kGranate);
    // A long name ends in "…" in the label and shows whole in a tooltip.
    SetWindowLongPtrW(LabelNombre_, GWL_STYLE, GetWindowLongPtrW(LabelNombre_, GWL_STYLE) | SS_NOTIFY);
    consejo_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, ventana_, nullptr,
                               g_instancia, nullptr);
    if (consejo_) {
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        // uId is the label's handle and the tooltip subclasses the label itself. The text is asked
        // for on each showing through TTN_GETDISPINFOW, so it follows the frame shown at the time.
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = ventana_;
        ti.uId = reinterpret_cast<UINT_PTR>(LabelNombre_);
        ti.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(consejo_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        // A maximum width makes a long name wrap instead of running off the screen.
        SendMessageW(consejo_, TTM_SETMAXTIPWIDTH, 0, Escalar(360, dpi_));
    }
    LabelPlanFec1_ = CrearEtiqueta(Draw3D4_, kLabelPlanFec1, L"-", false, kGranate);
    LabelPlanFec2_ = CrearEtiqueta(Draw3D4_, kLabelPlanFec2, L"-", false, kGranate);

    const Fuente arial13{L"Arial", 13, true}, arial16{L"Arial", 16, true};
    Fuente negrita = kFuenteSistema;
    negrita.negrita = true;
    // Each entry gives a control, its x, y, width and height at 96 DPI, and its font; Colocar
    // scales them to the current DPI.
    colocados_ = {
        {LabelPlantillas_, 16, 2, 321, 33, arial13},
        {LabelSelec_, 16, 36, 321, 50, {L"Arial", 13, true, true}},
        {LabelMarcos_, 40, 86, 74, 16, arial16, true},
        {Label1_, 215, 86, 67, 18, arial16, true},
        {ListBox2_, 16, 103, 127, 45, kFuenteSistema},
        {ListBox1_, 152, 103, 193, 146, kFuenteSistema},
        {LabelNombre_, 9, 151, 120, 41, {L"Arial", 16, true, false, true}},
        {LabelPlanFec1_, 9, 196, 120, 23, arial16, true},
        {LabelPlanFec2_, 9, 226, 120, 23, arial16, true},
        {ComboBoxPlantilla_, 150, 254, 81, 21, kFuenteSistema},
        {BitBtnContinuar_, 255, 253, 89, 25, negrita},
    };
    Colocar(dpi_);
}

void TPlantillas::Colocar(UINT dpi) {
    fuentes_ = Distribuir(colocados_, dpi, std::move(fuentes_));
    // The dialog's own font is the fifth font Distribuir returns, or none if it returned none; the
    // previous fonts are handed back to Distribuir.
    SendMessageW(ventana_, WM_SETFONT, fuentes_.empty() ? 0 : reinterpret_cast<WPARAM>(fuentes_[4]), FALSE);
    RECT c;
    GetClientRect(ventana_, &c);
    // The panel covers the client area, also when the user makes it larger.
    SetWindowPos(Draw3D4_, nullptr, 0, 0, std::max<int>(Escalar(kAnchoPanel, dpi), c.right),
                 std::max<int>(Escalar(kAltoPanel, dpi), c.bottom), SWP_NOZORDER | SWP_NOACTIVATE);
}

// With lista false, as after a click, the frame list is not refilled, because a reset would drop
// the user's selection; the name, dates and hours are refreshed each time.
void TPlantillas::MostrarEstado(bool lista) {
    const ventana::EstadoDialogoMarcos& e = logica_.Estado();
    if (lista) {
        SendMessageW(ListBox2_, LB_RESETCONTENT, 0, 0);
        SendMessageW(ComboBoxPlantilla_, CB_RESETCONTENT, 0, 0);
        for (const std::string& m : e.marcos) {
            const std::wstring t = Ancho(m);
            SendMessageW(ComboBoxPlantilla_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
            SendMessageW(ListBox2_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
        }
    }
    SendMessageW(ComboBoxPlantilla_, CB_SETCURSEL, static_cast<WPARAM>(e.actual), 0);
    nombreEntero_ = Ancho(e.nombre);
    // The label gets what fits, and nombreEntero_ keeps the whole name for the tooltip.
    CambiarTextoEtiqueta(LabelNombre_, TextoQueCabe(LabelNombre_, nombreEntero_));
    CambiarTextoEtiqueta(LabelPlanFec1_, Ancho(e.fechaInicio));
    CambiarTextoEtiqueta(LabelPlanFec2_, Ancho(e.fechaFin));
    // Redraw is off while the hour list is emptied and refilled, then the list is invalidated so
    // it repaints once.
    SendMessageW(ListBox1_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(ListBox1_, LB_RESETCONTENT, 0, 0);
    for (const std::string& h : e.horas) {
        const std::wstring t = Ancho(h);
        SendMessageW(ListBox1_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    }
    SendMessageW(ListBox1_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(ListBox1_, nullptr, TRUE);
}

// The guard makes a second close request a no-op, such as a WM_CLOSE after IDCANCEL.
void TPlantillas::Cerrar() {
    if (terminado_ || !ventana_) return;
    const int n = static_cast<int>(SendMessageW(ListBox2_, LB_GETCOUNT, 0, 0));
    std::vector<bool> seleccionados;
    // One flag per entry in list order: with two frames and only the second selected, FormClose
    // gets {false, true}.
    for (int i = 0; i < n; ++i) seleccionados.push_back(SendMessageW(ListBox2_, LB_GETSEL, i, 0) > 0);
    const std::string mensaje = logica_.FormClose(seleccionados);
    // The message comes while the dialog is still on the screen; the close
    // is never refused.
    if (!mensaje.empty()) InteraccionWin(ventana_).Mensaje(mensaje);
    terminado_ = true;
}

core::EleccionMarcos TPlantillas::Mostrar() {
    core::EleccionMarcos sinOpciones;
    sinOpciones.SinOpciones = true;
    Crear();
    if (!ventana_) return sinOpciones;
    // Disabling the owner is what makes the dialog modal.
    if (duenio_) EnableWindow(duenio_, FALSE);
    ShowWindow(ventana_, SW_SHOW);
    SetForegroundWindow(ventana_);
    // FormActivate runs before the first MostrarEstado, so the state already holds the frames to
    // list.
    logica_.FormActivate();
    MostrarEstado(true);
    // TRUE in lParam makes wParam the control's handle, so the focus starts on Continuar.
    SendMessageW(ventana_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(BitBtnContinuar_), TRUE);
    MostrarFoco(ventana_);

    bool salir = false;
    while (!terminado_) {
        MSG m;
        const BOOL r = GetMessageW(&m, nullptr, 0, 0);
        // 0 means WM_QUIT was taken. It is posted again so the outer loop also ends, and the
        // dialog returns SinOpciones instead of the close check's result.
        if (r <= 0) {
            // The program is ending: the run must not ask again.
            if (r == 0) PostQuitMessage(static_cast<int>(m.wParam));
            salir = true;
            break;
        }
        if (TeclaAyuda(m)) continue;
        // IsDialogMessageW gives Tab moves, and turns Enter and Esc into IDOK and IDCANCEL
        // commands.
        if (!IsDialogMessageW(ventana_, &m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    // The owner comes back before the dialog goes, so it gets the focus again.
    if (duenio_) EnableWindow(duenio_, TRUE);
    DestroyWindow(ventana_);
    ventana_ = nullptr;
    return salir ? sinOpciones : logica_.Resultado();
}

LRESULT CALLBACK TPlantillas::Procedimiento(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* d = static_cast<TPlantillas*>(DuenioDeVentana(h, msg, lp));
    // ventana_ is set at WM_NCCREATE, so the messages sent before CreateWindowExW returns already
    // reach Mensaje.
    if (d && msg == WM_NCCREATE) d->ventana_ = h;
    if (d && d->ventana_ == h) return d->Mensaje(msg, wp, lp);
    return DefDlgProcW(h, msg, wp, lp);
}

LRESULT TPlantillas::Mensaje(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wp), codigo = HIWORD(wp);
        if (id == kListBox2 && codigo == LBN_SELCHANGE) {
            // The entry with the focus: the one just clicked, selected or not.
            logica_.ListBox2Click(static_cast<int>(SendMessageW(ListBox2_, LB_GETCARETINDEX, 0, 0)));
            MostrarEstado(false);
            return 0;
        }
        if (id == kComboBoxPlantilla && codigo == CBN_SELCHANGE) {
            logica_.ListBox2Click(static_cast<int>(SendMessageW(ComboBoxPlantilla_, CB_GETCURSEL, 0, 0)));
            MostrarEstado(false);
            return 0;
        }
        // A click on a button arrives as BN_CLICKED, while an lParam of 0 accepts a command that
        // names no control.
        if ((id == IDOK || id == IDCANCEL) && (codigo == BN_CLICKED || lp == 0)) {
            Cerrar();
            return 0;
        }
        break;
    }
    case WM_CLOSE:
        Cerrar();
        return 0;
    case WM_NOTIFY: {
        auto* n = reinterpret_cast<NMHDR*>(lp);
        if (n->hwndFrom == consejo_ && n->code == TTN_GETDISPINFOW) {
            // The pointer into nombreEntero_ stays valid until the next MostrarEstado replaces the
            // string.
            reinterpret_cast<NMTTDISPINFOW*>(lp)->lpszText = const_cast<wchar_t*>(nombreEntero_.c_str());
            return 0;
        }
        break;
    }
    case WM_SIZE:
        if (Draw3D4_) {
            // The low and high words of lp are the new client width and height; the panel keeps at
            // least its layout size at the stored DPI.
            SetWindowPos(Draw3D4_, nullptr, 0, 0, std::max<int>(Escalar(kAnchoPanel, dpi_), LOWORD(lp)),
                         std::max<int>(Escalar(kAltoPanel, dpi_), HIWORD(lp)), SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_DPICHANGED:
        // The window is moved to the rectangle the system suggests, and the returned DPI drives a
        // full re-layout with new fonts.
        dpi_ = MoverPorCambioDeDpi(ventana_, wp, lp);
        Colocar(dpi_);
        return 0;
    default:
        break;
    }
    return DialogoPorDefecto(ventana_, msg, wp, lp);
}

}  // namespace win
