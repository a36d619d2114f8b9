#pragma once
// Pieces both windows are made of: DPI scaling, the fonts the layout names,
// the three-colour gradient panel, labels, glyph buttons and the wait cursor.
#include <windows.h>

#include <string>
#include <vector>

namespace win {

// Registers a window class of the program that behaves as a dialog (Tab,
// Enter and Esc through the dialog manager), on the button face, with the
// program's icon at the system's sizes.
void RegistrarClaseDialogo(HINSTANCE instancia, const wchar_t* clase, WNDPROC procedimiento);

// The object a window belongs to: the one given to CreateWindowExW, kept in
// the window's user data from WM_NCCREATE; at WM_NCDESTROY it is returned a
// last time and forgotten. Null before WM_NCCREATE and after WM_NCDESTROY.
void* DuenioDeVentana(HWND ventana, UINT msg, LPARAM lp);

// Positions and sizes are given at 96 DPI and scaled to the window's DPI.
inline int Escalar(int valor96, UINT dpi) { return MulDiv(valor96, static_cast<int>(dpi), 96); }

// The DPI of a window (its monitor's, for a per-monitor aware program), or of
// the screen when the system cannot tell.
UINT DpiDeVentana(HWND ventana);
// The DPI of the monitor nearest to a point of the screen.
UINT DpiEnPunto(POINT punto);
// The window rectangle that gives a client area of the given size.
RECT RectanguloParaCliente(int ancho, int alto, DWORD estilo, DWORD estiloExt, UINT dpi);
// For WM_DPICHANGED: moves the window to the rectangle the system suggests
// and returns the new DPI.
UINT MoverPorCambioDeDpi(HWND ventana, WPARAM wp, LPARAM lp);
// A window of the given outer size centred on the primary monitor and kept
// inside its work area.
RECT CentradoEnPantallaPrincipal(int ancho, int alto);
// Moves the window, keeping its size, the least that puts it wholly inside
// the work area of the monitor it is on; a window that fits stays put.
void MantenerEnAreaDeTrabajo(HWND ventana);
// Lets the program follow each monitor's DPI when the manifest could not
// (called first thing in main).
void ActivarDpiPorMonitor();

// A font of the layout: `pixeles` high at 96 DPI (character height, as a
// negative LOGFONT height).
struct Fuente {
    const wchar_t* familia;
    int pixeles;
    bool negrita = false, cursiva = false, subrayada = false;
};
HFONT CrearFuente(const Fuente& f, UINT dpi);
// The dialog font of both windows: MS Sans Serif, 11 pixels (8 points).
inline constexpr Fuente kFuenteSistema{L"MS Sans Serif", 11};

// One control placed by the layout table: its rectangle at 96 DPI in its
// parent, its font, and for labels the text colour.
struct Colocado {
    HWND ventana;
    int x, y, ancho, alto;
    Fuente fuente;
    bool creceConTexto = false;   // a one-line label grows when its text is wider
};

// Places every control at `dpi` with a new font each; the old fonts are
// released. Returns the fonts now in use (released by the caller later).
std::vector<HFONT> Distribuir(const std::vector<Colocado>& controles, UINT dpi,
                              std::vector<HFONT> anteriores);
void LiberarFuentes(std::vector<HFONT>& fuentes);

// The gradient panel: a child window painting a vertical three-colour
// gradient (start at the top, middle half way, end at the bottom) behind its
// children, whose labels show the gradient through. It passes the commands of
// its children (button clicks, list changes) to `destino`.
void RegistrarPanel(HINSTANCE instancia);
HWND CrearPanel(HWND padre, int id, COLORREF inicio, COLORREF medio, COLORREF fin, HWND destino);
// The colours a panel paints (for tests and screenshots).
bool ColoresPanel(HWND panel, COLORREF& inicio, COLORREF& medio, COLORREF& fin);

// A child control of a system class (WS_CHILD is added), with its
// identifier, to be placed by the layout.
HWND CrearControl(HWND padre, const wchar_t* clase, const std::wstring& texto, DWORD estilo, DWORD estiloExt, int id);

// A transparent label (word-wrapped or one line) in `color`.
HWND CrearEtiqueta(HWND panel, int id, const std::wstring& texto, bool ajustar, COLORREF color);
// Changes a label's text and repaints the gradient behind it.
void CambiarTextoEtiqueta(HWND etiqueta, const std::wstring& texto);
// The text as much of it fits the word-wrapped label in whole lines: the
// text itself, or its beginning followed by "…".
std::wstring TextoQueCabe(HWND etiqueta, const std::wstring& texto);
// Shows the focus frame from the start, not only after the first key.
void MostrarFoco(HWND ventana);

// Push buttons with the glyphs of the OK kind (a green check mark) and the
// close kind (a door), drawn at the window's DPI.
enum class Glifo { Ninguno, Aceptar, Cerrar };
HWND CrearBoton(HWND panel, int id, const std::wstring& texto, Glifo glifo, bool predeterminado);
// Draws the glyph again for a new DPI.
void EscalarGlifo(HWND boton, UINT dpi);

// The application-wide wait cursor: every window of the program shows it
// while `Ocupado` is on (nested calls count).
void Ocupado(bool ocupado);
// Lifts the wait cursor while the user is asked something, and puts it back.
int SuspenderOcupado();
void ReanudarOcupado(int n);
// For WM_SETCURSOR: true when the wait cursor was set.
bool CursorEspera();
// What a window of the dialog kind does with a message it leaves to others:
// the wait cursor while the program is busy, else the dialog manager's way.
LRESULT DialogoPorDefecto(HWND ventana, UINT msg, WPARAM wp, LPARAM lp);

// Changes the thread's user-interface language to Spanish, so the system's
// own dialogs and buttons speak it where the system has the texts.
void InterfazEnEspanol();

}  // namespace win
