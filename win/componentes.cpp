/*
 * Win32 building blocks for the program's windows: dialog and panel classes, DPI queries,
 * placement on the monitors, layout of controls at a DPI, a gradient panel that paints behind its
 * children, buttons with drawn glyphs, and a process-wide wait cursor count. System functions that
 * may be absent are looked up at run time, and the code falls back to the screen's DPI or to older
 * calls when they are missing. Controls are created at 1 x 1 and get their place only when
 * Distribuir lays them out. The fonts Distribuir creates go to the caller, who hands them back to
 * be freed at the next layout. Per-window data lives in GWLP_USERDATA, stored by DuenioDeVentana,
 * and in window properties named TMV...
 */
#include "win/componentes.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>

#include "ventana/colocacion.h"
#include "win/identificadores.h"

namespace win {

namespace {

// An already loaded module is used before the library is loaded, and a module loaded here is never
// freed. The result is null when the library or the export is missing, and every caller below then
// falls back.
template <typename F>
F Funcion(const wchar_t* biblioteca, const char* nombre) {
    HMODULE m = GetModuleHandleW(biblioteca);
    if (!m) m = LoadLibraryW(biblioteca);
    return m ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, nombre))) : nullptr;
}

// RECT holds edges while Rectangulo holds an origin and a size: {10, 20, 110, 70} becomes 10, 20
// with width 100 and height 50.
ventana::Rectangulo Rectangulo(const RECT& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

RECT Rect(const ventana::Rectangulo& r) {
    return {r.izquierda, r.arriba, r.izquierda + r.ancho, r.arriba + r.alto};
}

// A monitor: all of it, and its work area (without task bars and docked panels).
struct Pantalla {
    RECT monitor, trabajo;
};

// The work area excludes task bars and docked panels.
Pantalla PantallaDeMonitor(HMONITOR m) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (m && GetMonitorInfoW(m, &mi)) return {mi.rcMonitor, mi.rcWork};
    // No monitor known: the primary screen's size.
    const RECT pantalla{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return {pantalla, pantalla};
}

// The screen DPI comes from the desktop's device context. It is 96 when there is no context or the
// value is not positive.
UINT DpiDePantalla() {
    HDC dc = GetDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

}  // namespace

// DLGWINDOWEXTRA bytes let template dialogs of this class run on DefDlgProcW (see
// DialogoPorDefecto). Icon resource 1 is loaded at the system's large and small icon sizes.
void RegistrarClaseDialogo(HINSTANCE instancia, const wchar_t* clase, WNDPROC procedimiento) {
    auto icono = [instancia](int ancho, int alto) {
        return static_cast<HICON>(LoadImageW(instancia, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(ancho),
                                             GetSystemMetrics(alto), LR_DEFAULTCOLOR));
    };
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = procedimiento;
    c.cbWndExtra = DLGWINDOWEXTRA;
    c.hInstance = instancia;
    c.hIcon = icono(SM_CXICON, SM_CYICON);
    c.hIconSm = icono(SM_CXSMICON, SM_CYSMICON);
    c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = clase;
    RegisterClassExW(&c);
}

// The creation parameter is stored on WM_NCCREATE and cleared on WM_NCDESTROY, but that last call
// still returns it so the procedure can free it. Messages that arrive before WM_NCCREATE get null.
void* DuenioDeVentana(HWND ventana, UINT msg, LPARAM lp) {
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(ventana, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    void* duenio = reinterpret_cast<void*>(GetWindowLongPtrW(ventana, GWLP_USERDATA));
    if (msg == WM_NCDESTROY) SetWindowLongPtrW(ventana, GWLP_USERDATA, 0);
    return duenio;
}

// Uses GetDpiForWindow when user32 has it and it answers. When there is no window or the answer is
// 0, the screen DPI is used.
UINT DpiDeVentana(HWND ventana) {
    using F = UINT(WINAPI*)(HWND);
    static const F GetDpiForWindowF = Funcion<F>(L"user32.dll", "GetDpiForWindow");
    if (GetDpiForWindowF && ventana) {
        const UINT dpi = GetDpiForWindowF(ventana);
        if (dpi > 0) return dpi;
    }
    return DpiDePantalla();
}

// Gives the effective DPI of the monitor nearest the point, so it works before a window exists. It
// uses the screen DPI when shcore lacks GetDpiForMonitor or the call fails.
UINT DpiEnPunto(POINT punto) {
    using F = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const F GetDpiForMonitorF = Funcion<F>(L"shcore.dll", "GetDpiForMonitor");
    if (GetDpiForMonitorF) {
        UINT x = 0, y = 0;
        HMONITOR m = MonitorFromPoint(punto, MONITOR_DEFAULTTONEAREST);
        if (m && SUCCEEDED(GetDpiForMonitorF(m, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && x > 0) return x;
    }
    return DpiDePantalla();
}

// Returns the outer rectangle whose client area is ancho x alto for these styles, without a menu.
// left and top come out negative by the frame, so the size is right-left by bottom-top. The
// DPI-aware adjustment is used when present; otherwise the classic one runs.
RECT RectanguloParaCliente(int ancho, int alto, DWORD estilo, DWORD estiloExt, UINT dpi) {
    RECT r{0, 0, ancho, alto};
    using F = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const F AdjustF = Funcion<F>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (!(AdjustF && AdjustF(&r, estilo, FALSE, estiloExt, dpi))) AdjustWindowRectEx(&r, estilo, FALSE, estiloExt);
    return r;
}

RECT CentradoEnPantallaPrincipal(int ancho, int alto) {
    // The primary monitor is the one that contains the point 0,0.
    const Pantalla p = PantallaDeMonitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
    return Rect(ventana::CentradoEn(Rectangulo(p.monitor), Rectangulo(p.trabajo), ancho, alto));
}

// Moves the window to the place ventana::DentroDelArea gives within the work area of its monitor,
// keeping its size. SetWindowPos is skipped when the position does not change.
void MantenerEnAreaDeTrabajo(HWND h) {
    RECT r;
    if (!GetWindowRect(h, &r)) return;
    const Pantalla p = PantallaDeMonitor(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST));
    const RECT dentro = Rect(ventana::DentroDelArea(Rectangulo(r), Rectangulo(p.trabajo)));
    if (dentro.left != r.left || dentro.top != r.top)
        SetWindowPos(h, nullptr, dentro.left, dentro.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// For WM_DPICHANGED: lp points to the rectangle suggested for the new DPI, and the new DPI comes
// back from the high word of wp so the caller can lay out again.
UINT MoverPorCambioDeDpi(HWND ventana, WPARAM wp, LPARAM lp) {
    const RECT* r = reinterpret_cast<const RECT*>(lp);
    SetWindowPos(ventana, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return HIWORD(wp);
}

// SetProcessDPIAware is used only when the context function is missing. When that function exists
// but refuses both contexts, nothing else is tried.
void ActivarDpiPorMonitor() {
    using F = BOOL(WINAPI*)(HANDLE);
    if (const F SetContextF = Funcion<F>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, then V1; refused when the
        // manifest already made the program aware.
        if (SetContextF(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)))) return;
        if (SetContextF(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3)))) return;
        return;
    }
    using G = BOOL(WINAPI*)();
    if (const G SetAwareF = Funcion<G>(L"user32.dll", "SetProcessDPIAware")) SetAwareF();
}

HFONT CrearFuente(const Fuente& f, UINT dpi) {
    LOGFONTW lf{};
    // A negative height asks for the character height without internal leading, scaled to dpi by
    // Escalar. The face name is cut to fit LF_FACESIZE.
    lf.lfHeight = -Escalar(f.pixeles, dpi);
    lf.lfWeight = f.negrita ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = f.cursiva;
    lf.lfUnderline = f.subrayada;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynW(lf.lfFaceName, f.familia, LF_FACESIZE);
    return CreateFontIndirectW(&lf);
}

// Null entries are skipped, and the vector is left empty.
void LiberarFuentes(std::vector<HFONT>& fuentes) {
    for (HFONT f : fuentes)
        if (f) DeleteObject(f);
    fuentes.clear();
}

namespace {

// A combo box's height is that of its selection field, which follows the
// field's item height: the item height that gives the layout's height (or the
// nearest one).
void AjustarAltoCombo(HWND combo, int alto) {
    auto medir = [combo] {
        RECT r;
        GetWindowRect(combo, &r);
        return static_cast<int>(r.bottom - r.top);
    };
    // Reads the item height of the selection field (index -1). There is nothing to do when the
    // combo cannot report it or is already the right height.
    const LRESULT inicial = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    if (inicial == CB_ERR || medir() == alto) return;
    int mejor = static_cast<int>(inicial), error = std::abs(medir() - alto);
    // Tries field heights up to 8 either side of the current one and stops at an exact match.
    // Example: field 18 and a wanted height of 23 try 10 upward until one measures 23.
    for (int campo = std::max(1, mejor - 8); campo <= mejor + 8 && error > 0; ++campo) {
        SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), campo);
        if (const int e = std::abs(medir() - alto); e < error) {
            error = e;
            mejor = campo;
        }
    }
    // The loop leaves the last height it tried, so the best one found is set again.
    SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), mejor);
}

}  // namespace

// Each control gets a new font, a position and a size scaled to dpi, a corrected combo height and
// a redrawn glyph. The old fonts are freed only after every control holds its new one, so no
// control keeps a deleted font. The returned fonts belong to the caller until the next call.
std::vector<HFONT> Distribuir(const std::vector<Colocado>& controles, UINT dpi, std::vector<HFONT> anteriores) {
    std::vector<HFONT> fuentes;
    fuentes.reserve(controles.size());
    for (const Colocado& c : controles) {
        HFONT fuente = CrearFuente(c.fuente, dpi);
        fuentes.push_back(fuente);
        // FALSE means no redraw yet; the InvalidateRect at the end repaints once at the new size.
        SendMessageW(c.ventana, WM_SETFONT, reinterpret_cast<WPARAM>(fuente), FALSE);
        int ancho = Escalar(c.ancho, dpi);
        if (c.creceConTexto) {
            // The substitute of a missing font may be wider: nothing is cut.
            wchar_t texto[256];
            // Only the first 255 characters are measured. The width only grows, to the measured
            // text plus one pixel.
            const int n = GetWindowTextW(c.ventana, texto, 256);
            if (HDC dc = GetDC(c.ventana)) {
                HGDIOBJ antes = SelectObject(dc, fuente);
                SIZE s{};
                if (GetTextExtentPoint32W(dc, texto, n, &s)) ancho = std::max(ancho, static_cast<int>(s.cx) + 1);
                SelectObject(dc, antes);
                ReleaseDC(c.ventana, dc);
            }
        }
        SetWindowPos(c.ventana, nullptr, Escalar(c.x, dpi), Escalar(c.y, dpi), ancho, Escalar(c.alto, dpi),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        wchar_t clase[16] = {};
        GetClassNameW(c.ventana, clase, 16);
        // Compared without case. clase holds at most 15 characters, which is enough for
        // "COMBOBOX".
        if (lstrcmpiW(clase, L"COMBOBOX") == 0) AjustarAltoCombo(c.ventana, Escalar(c.alto, dpi));
        // Only buttons created with a glyph carry this property.
        if (GetPropW(c.ventana, L"TMVGlifo")) EscalarGlifo(c.ventana, dpi);
        InvalidateRect(c.ventana, nullptr, TRUE);
    }
    LiberarFuentes(anteriores);
    return fuentes;
}

// --- The gradient panel -------------------------------------------------------

namespace {

// Owned by the panel window: CrearPanel allocates it and passes it as the creation parameter, and
// WM_NCDESTROY frees it together with its bitmap and brush. destino receives the notifications of
// the panel's children.
struct DatosPanel {
    COLORREF color[3];
    HWND destino;
    HBITMAP imagen = nullptr;   // the gradient at the panel's size
    HBRUSH pincel = nullptr;    // a pattern of that image, for the labels' background
    int ancho = 0, alto = 0;
};

void TrivertexDe(COLORREF c, LONG x, LONG y, TRIVERTEX& v) {
    v.x = x;
    v.y = y;
    // GradientFill takes 16-bit channels, so the 8-bit value goes into the high byte: 0x80 becomes
    // 0x8000.
    v.Red = static_cast<COLOR16>(GetRValue(c) << 8);
    v.Green = static_cast<COLOR16>(GetGValue(c) << 8);
    v.Blue = static_cast<COLOR16>(GetBValue(c) << 8);
    v.Alpha = 0;
}

// Paints the gradient of `d` over a rectangle of `ancho` x `alto` in `dc`.
void PintarDegradado(HDC dc, const DatosPanel& d, int ancho, int alto) {
    // Paints two vertical bands: color[0] to color[1] over the top half and color[1] to color[2]
    // below. With alto 101 the split falls at 50.
    const int mitad = alto / 2;
    TRIVERTEX v[4];
    TrivertexDe(d.color[0], 0, 0, v[0]);
    TrivertexDe(d.color[1], ancho, mitad, v[1]);
    TrivertexDe(d.color[1], 0, mitad, v[2]);
    TrivertexDe(d.color[2], ancho, alto, v[3]);
    GRADIENT_RECT r[2] = {{0, 1}, {2, 3}};
    GradientFill(dc, v, 4, r, 2, GRADIENT_FILL_RECT_V);
}

void PrepararImagen(HWND panel, DatosPanel& d) {
    RECT rc;
    GetClientRect(panel, &rc);
    // A zero client size is taken as 1 x 1 so the bitmap and brush can still be made. The image is
    // rebuilt only when the size changed.
    const int ancho = std::max(1L, rc.right), alto = std::max(1L, rc.bottom);
    if (d.imagen && ancho == d.ancho && alto == d.alto) return;
    // The brush is a pattern of the old bitmap, so both are replaced together.
    if (d.pincel) DeleteObject(d.pincel);
    if (d.imagen) DeleteObject(d.imagen);
    HDC pantalla = GetDC(panel);
    // The bitmap is made compatible with the window's screen DC, because one compatible with a
    // fresh memory DC would be monochrome.
    d.imagen = CreateCompatibleBitmap(pantalla, ancho, alto);
    HDC memoria = CreateCompatibleDC(pantalla);
    HGDIOBJ antes = SelectObject(memoria, d.imagen);
    PintarDegradado(memoria, d, ancho, alto);
    SelectObject(memoria, antes);
    DeleteDC(memoria);
    ReleaseDC(panel, pantalla);
    d.pincel = CreatePatternBrush(d.imagen);
    d.ancho = ancho;
    d.alto = alto;
}

void CopiarImagen(HWND panel, DatosPanel& d, HDC destino) {
    // Makes sure the image matches the current size before it is copied whole at 0,0.
    PrepararImagen(panel, d);
    HDC memoria = CreateCompatibleDC(destino);
    HGDIOBJ antes = SelectObject(memoria, d.imagen);
    BitBlt(destino, 0, 0, d.ancho, d.alto, memoria, 0, 0, SRCCOPY);
    SelectObject(memoria, antes);
    DeleteDC(memoria);
}

LRESULT CALLBACK ProcedimientoPanel(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* d = static_cast<DatosPanel*>(DuenioDeVentana(h, msg, lp));
    switch (msg) {
    case WM_NCDESTROY:
        if (d) {
            if (d->pincel) DeleteObject(d->pincel);
            if (d->imagen) DeleteObject(d->imagen);
            delete d;
        }
        break;
    case WM_ERASEBKGND:
        // WM_PAINT covers the whole client area, so skipping the erase avoids flicker.
        return 1;
    case WM_SIZE:
        if (d) {
            PrepararImagen(h, *d);
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (d) CopiarImagen(h, *d, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        // Themed buttons draw their parent's background through this.
        if (d) CopiarImagen(h, *d, reinterpret_cast<HDC>(wp));
        return 0;
    // Labels and buttons get the panel's pattern brush with its origin shifted by the control's
    // offset, so the gradient behind a control lines up with the panel around it. Their text is
    // drawn transparent.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (d) {
            PrepararImagen(h, *d);
            HDC dc = reinterpret_cast<HDC>(wp);
            HWND control = reinterpret_cast<HWND>(lp);
            POINT origen{0, 0};
            MapWindowPoints(control, h, &origen, 1);
            SetBkMode(dc, TRANSPARENT);
            // Colours are stored plus one so that black (0) is not mistaken for a missing
            // property. Labels without the property keep the default text colour.
            if (HANDLE c = GetPropW(control, L"TMVColor"))
                SetTextColor(dc, static_cast<COLORREF>(reinterpret_cast<UINT_PTR>(c) - 1));
            SetBrushOrgEx(dc, -origen.x, -origen.y, nullptr);
            return reinterpret_cast<LRESULT>(d->pincel);
        }
        break;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
        // The panel is the parent of its controls, so their commands and notifications are passed
        // on to destino.
        if (d && d->destino) return SendMessageW(d->destino, msg, wp, lp);
        break;
    case WM_SETCURSOR:
        // While the wait count is above zero, the wait cursor is set and TRUE keeps the default
        // handling from restoring the arrow.
        if (CursorEspera()) return TRUE;
        break;
    default:
        break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

void RegistrarPanel(HINSTANCE instancia) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = ProcedimientoPanel;
    c.hInstance = instancia;
    c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    c.lpszClassName = kClasePanel;
    RegisterClassExW(&c);
}

HWND CrearPanel(HWND padre, int id, COLORREF inicio, COLORREF medio, COLORREF fin, HWND destino) {
    auto* d = new DatosPanel{{inicio, medio, fin}, destino};
    HWND h = CreateWindowExW(WS_EX_CONTROLPARENT, kClasePanel, L"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, padre,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(padre, GWLP_HINSTANCE)), d);
    // When creation fails the data is freed here; once the window exists, WM_NCDESTROY frees it.
    if (!h) delete d;
    return h;
}

bool ColoresPanel(HWND panel, COLORREF& inicio, COLORREF& medio, COLORREF& fin) {
    // Reads the data that DuenioDeVentana stored, and returns false for a window without it.
    auto* d = reinterpret_cast<DatosPanel*>(GetWindowLongPtrW(panel, GWLP_USERDATA));
    if (!d) return false;
    inicio = d->color[0];
    medio = d->color[1];
    fin = d->color[2];
    return true;
}

HWND CrearControl(HWND padre, const wchar_t* clase, const std::wstring& texto, DWORD estilo, DWORD estiloExt, int id) {
    // Every control starts at 1 x 1 and hidden unless estilo adds WS_VISIBLE; a later layout gives
    // it its place.
    return CreateWindowExW(estiloExt, clase, texto.c_str(), WS_CHILD | estilo, 0, 0, 1, 1, padre,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(padre, GWLP_HINSTANCE)), nullptr);
}

HWND CrearEtiqueta(HWND panel, int id, const std::wstring& texto, bool ajustar, COLORREF color) {
    HWND h = CrearControl(panel, L"STATIC", texto, WS_VISIBLE | SS_NOPREFIX | (ajustar ? SS_LEFT : SS_LEFTNOWORDWRAP),
                          0, id);
    // Stored as the colour plus one; see the panel's WM_CTLCOLORSTATIC.
    if (h) SetPropW(h, L"TMVColor", reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(color) + 1));
    return h;
}

void CambiarTextoEtiqueta(HWND etiqueta, const std::wstring& texto) {
    SetWindowTextW(etiqueta, texto.c_str());
    // Erasing lets the panel's background show again under the transparent text, so the old text
    // does not stay beneath the new one.
    InvalidateRect(etiqueta, nullptr, TRUE);
}

// Returns the text as it fits the label's client area with word wrapping. Otherwise it returns the
// longest beginning that still fits with an ellipsis, found by binary search over the length: if
// 60 of 100 characters fit, bajo ends at 60, trailing spaces are dropped and the ellipsis follows.
// When nothing fits the result is the ellipsis alone. Without a DC the text comes back unchanged.
std::wstring TextoQueCabe(HWND etiqueta, const std::wstring& texto) {
    RECT caja;
    GetClientRect(etiqueta, &caja);
    HDC dc = GetDC(etiqueta);
    if (!dc) return texto;
    HGDIOBJ antes = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(etiqueta, WM_GETFONT, 0, 0)));
    auto cabe = [&](const std::wstring& t) {
        RECT r{0, 0, caja.right, 0};
        DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r,
                  DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
        return r.bottom <= caja.bottom && r.right <= caja.right;
    };
    std::wstring r = texto;
    if (!cabe(texto)) {
        // The longest beginning that fits with the ellipsis.
        std::size_t bajo = 0, alto = texto.size();
        while (bajo < alto) {
            // Rounding up makes bajo = medio always move forward, so the search ends.
            const std::size_t medio = (bajo + alto + 1) / 2;
            std::wstring t = texto.substr(0, medio);
            while (!t.empty() && t.back() == L' ') t.pop_back();
            if (cabe(t + L"\u2026"))
                bajo = medio;
            else
                alto = medio - 1;
        }
        r = texto.substr(0, bajo);
        while (!r.empty() && r.back() == L' ') r.pop_back();
        r += L"\u2026";
    }
    SelectObject(dc, antes);
    ReleaseDC(etiqueta, dc);
    return r;
}

void MostrarFoco(HWND ventana) {
    SendMessageW(ventana, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

// --- Glyphs -------------------------------------------------------------------

namespace {

struct Punto {
    double x, y;
};

// A shape of a glyph in a 16 x 16 square: a filled polygon, a thick line
// through points (round ends and joints) or a filled circle.
struct Forma {
    enum Tipo { Poligono, Trazo, Circulo } tipo;
    std::vector<Punto> puntos;   // the circle: its centre
    double grosor;               // the line's width, the circle's radius
    COLORREF color;
};

// The projection parameter t is clamped to the segment. A zero-length segment measures the
// distance to a.
double DistanciaASegmento(Punto p, Punto a, Punto b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

bool Cubre(const Forma& f, Punto p) {
    switch (f.tipo) {
    case Forma::Poligono: {
        bool dentro = false;
        for (std::size_t i = 0, j = f.puntos.size() - 1; i < f.puntos.size(); j = i++) {
            const Punto a = f.puntos[i], b = f.puntos[j];
            // Counts the edges crossed by a horizontal ray to the right of p, and an odd count
            // means inside. The first test rules out horizontal edges, so the division never meets
            // b.y == a.y.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                dentro = !dentro;
        }
        return dentro;
    }
    case Forma::Trazo:
        for (std::size_t i = 0; i + 1 < f.puntos.size(); ++i)
            if (DistanciaASegmento(p, f.puntos[i], f.puntos[i + 1]) <= f.grosor / 2) return true;
        return false;
    case Forma::Circulo: {
        const double dx = p.x - f.puntos[0].x, dy = p.y - f.puntos[0].y;
        return dx * dx + dy * dy <= f.grosor * f.grosor;
    }
    }
    return false;
}

// Coordinates are in the 16 x 16 square. Later shapes lie on top, because DibujarGlifo checks them
// from the last one.
std::vector<Forma> FormasDe(Glifo g) {
    if (g == Glifo::Aceptar)
        return {{Forma::Trazo, {{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}}, 2.6, RGB(0, 128, 0)}};
    // An open door in its frame.
    return {
        {Forma::Poligono, {{4, 1}, {14, 1}, {14, 15}, {4, 15}}, 0, RGB(64, 64, 64)},
        {Forma::Poligono, {{5, 2}, {13, 2}, {13, 14}, {5, 14}}, 0, RGB(128, 128, 128)},
        {Forma::Poligono, {{4, 1}, {10, 3}, {10, 16}, {4, 15}}, 0, RGB(64, 40, 20)},
        {Forma::Poligono, {{5, 2.3}, {9.2, 3.8}, {9.2, 14.9}, {5, 14.1}}, 0, RGB(160, 82, 45)},
        {Forma::Circulo, {{8.2, 9}}, 0.9, RGB(255, 215, 0)},
    };
}

// The glyph as a 32-bit icon of `lado` pixels, 4 x 4 samples per pixel.
HICON DibujarGlifo(Glifo g, int lado) {
    const std::vector<Forma> formas = FormasDe(g);
    BITMAPV5HEADER bi{};
    bi.bV5Size = sizeof bi;
    bi.bV5Width = lado;
    // A negative height makes rows run top down, matching px[y * lado + x].
    bi.bV5Height = -lado;
    bi.bV5Planes = 1;
    bi.bV5BitCount = 32;
    bi.bV5Compression = BI_BITFIELDS;
    bi.bV5RedMask = 0x00FF0000;
    bi.bV5GreenMask = 0x0000FF00;
    bi.bV5BlueMask = 0x000000FF;
    bi.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC pantalla = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(pantalla, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, pantalla);
    if (!color) return nullptr;
    auto* px = static_cast<std::uint32_t*>(bits);
    // Each pixel spans 16/lado units. With lado 24 the step is 0.667, so pixel 3's samples fall at
    // 2.08, 2.25 and so on.
    const double escala = 16.0 / lado;
    constexpr int n = 4;
    for (int y = 0; y < lado; ++y)
        for (int x = 0; x < lado; ++x) {
            double r = 0, v = 0, a = 0, alfa = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    const Punto p{(x + (sx + 0.5) / n) * escala, (y + (sy + 0.5) / n) * escala};
                    // Checks shapes from the topmost down; the first one that covers the sample
                    // gives its colour, and uncovered samples add nothing.
                    for (auto f = formas.rbegin(); f != formas.rend(); ++f)
                        if (Cubre(*f, p)) {
                            r += GetRValue(f->color);
                            v += GetGValue(f->color);
                            a += GetBValue(f->color);
                            alfa += 1;
                            break;
                        }
                }
            const double total = n * n;
            // Premultiplied, as 32-bit icons with alpha are.
            px[y * lado + x] = (static_cast<std::uint32_t>(alfa / total * 255 + 0.5) << 24) |
                               (static_cast<std::uint32_t>(r / total + 0.5) << 16) |
                               (static_cast<std::uint32_t>(v / total + 0.5) << 8) |
                               static_cast<std::uint32_t>(a / total + 0.5);
        }
    HBITMAP mascara = CreateBitmap(lado, lado, 1, 1, nullptr);
    ICONINFO ii{TRUE, 0, 0, mascara, color};
    HICON icono = CreateIconIndirect(&ii);
    // CreateIconIndirect copies both bitmaps, so they are deleted here.
    DeleteObject(mascara);
    DeleteObject(color);
    return icono;
}

// Removes and frees whichever image the button holds: the image list or the icon.
void LiberarGlifo(HWND boton) {
    if (auto lista = reinterpret_cast<HIMAGELIST>(RemovePropW(boton, L"TMVListaGlifo"))) ImageList_Destroy(lista);
    if (auto icono = reinterpret_cast<HICON>(RemovePropW(boton, L"TMVIconoGlifo"))) DestroyIcon(icono);
}

LRESULT CALLBACK ProcedimientoBoton(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (msg == WM_NCDESTROY) {
        LiberarGlifo(h);
        RemovePropW(h, L"TMVGlifo");
        // Subclass id 1 removes itself on the button's last message, after its images are freed.
        RemoveWindowSubclass(h, ProcedimientoBoton, 1);
    }
    return DefSubclassProc(h, msg, wp, lp);
}

}  // namespace

// The glyph is kept as a property of the button (the enum value) so that EscalarGlifo can draw it
// again at any DPI.
HWND CrearBoton(HWND panel, int id, const std::wstring& texto, Glifo glifo, bool predeterminado) {
    HWND h = CrearControl(panel, L"BUTTON", texto,
                          WS_VISIBLE | WS_TABSTOP | (predeterminado ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0, id);
    if (h && glifo != Glifo::Ninguno) {
        SetPropW(h, L"TMVGlifo", reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(glifo)));
        SetWindowSubclass(h, ProcedimientoBoton, 1, 0);
        EscalarGlifo(h, DpiDeVentana(h));
    }
    return h;
}

void EscalarGlifo(HWND boton, UINT dpi) {
    const auto glifo = static_cast<Glifo>(reinterpret_cast<UINT_PTR>(GetPropW(boton, L"TMVGlifo")));
    if (glifo == Glifo::Ninguno) return;
    // The images of the previous DPI go before new ones are drawn at Escalar(16, dpi) pixels.
    LiberarGlifo(boton);
    const int lado = Escalar(16, dpi);
    HICON icono = DibujarGlifo(glifo, lado);
    if (!icono) return;
    HIMAGELIST lista = ImageList_Create(lado, lado, ILC_COLOR32, 1, 0);
    BUTTON_IMAGELIST bil{};
    bil.himl = lista;
    bil.margin = {Escalar(4, dpi), 0, 0, 0};
    bil.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
    if (lista && ImageList_AddIcon(lista, icono) >= 0 &&
        SendMessageW(boton, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&bil))) {
        SetPropW(boton, L"TMVListaGlifo", lista);
        // The image list holds its own copy, so the icon is destroyed, while the list stays as a
        // property until the next scaling or destruction.
        DestroyIcon(icono);
        return;
    }
    // Without image lists on buttons: the icon beside the text.
    if (lista) ImageList_Destroy(lista);
    // On this path the button uses the icon itself, so the icon stays alive as a property until
    // LiberarGlifo.
    SendMessageW(boton, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icono));
    SetPropW(boton, L"TMVIconoGlifo", icono);
}

// --- Wait cursor ----------------------------------------------------------------

namespace {
// Counts nested Ocupado(true) calls; the wait cursor shows while the count is above zero.
int g_ocupado = 0;
}

// true adds a level, and false removes one but never goes below zero. The cursor changes at once,
// and CursorEspera keeps it through later WM_SETCURSOR messages.
void Ocupado(bool ocupado) {
    if (ocupado) {
        ++g_ocupado;
    } else if (g_ocupado > 0) {
        --g_ocupado;
    }
    SetCursor(LoadCursorW(nullptr, g_ocupado > 0 ? IDC_WAIT : IDC_ARROW));
}

// Clears the count and returns it, so the arrow shows until ReanudarOcupado adds that count back.
int SuspenderOcupado() {
    const int n = g_ocupado;
    g_ocupado = 0;
    if (n > 0) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return n;
}

void ReanudarOcupado(int n) {
    g_ocupado += n;
    if (g_ocupado > 0) SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

bool CursorEspera() {
    if (g_ocupado == 0) return false;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
}

// Default handling for windows of classes registered by RegistrarClaseDialogo, keeping the wait
// cursor while the count is above zero.
LRESULT DialogoPorDefecto(HWND ventana, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETCURSOR && CursorEspera()) return TRUE;
    return DefDlgProcW(ventana, msg, wp, lp);
}

void InterfazEnEspanol() {
    // Asks for Spanish in the system's texts for this thread where Windows has them.
    SetThreadUILanguage(MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN));
}

}  // namespace win
