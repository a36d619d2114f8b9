/*
 * Implements the Windows side of core::Interaccion: the XML open dialog, the report save dialog,
 * message boxes, a task dialog with a save button, the frame dialog and a counted wait cursor.
 * Each method that asks the user something holds a Pausa, which lifts the program's wait cursor
 * while the dialog is up and puts it back on return or exception. Dialogs are owned by the
 * interaction's window unless that window is a child, in which case they get no owner and are
 * pushed to the front. The object counts the wait cursors it put on, and its destructor takes each
 * one off.
 */
#include "win/interaccion.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "win/componentes.h"
#include "win/identificadores.h"
#include "win/plantillas.h"
#include "win/texto.h"

namespace win {

namespace {

// Lifts the wait cursor while the user is asked something.
class Pausa {
public:
    // Keeps what SuspenderOcupado returned so the destructor gives back exactly that much; copying
    // is deleted so it is given back once.
    Pausa() : n_(SuspenderOcupado()) {}
    ~Pausa() { ReanudarOcupado(n_); }
    Pausa(const Pausa&) = delete;
    Pausa& operator=(const Pausa&) = delete;

private:
    int n_;
};

// One of the system's file dialogs, the open or the save one.
struct DialogoArchivo {
    const wchar_t* filtro;
    const wchar_t* titulo;
    const wchar_t* extension;   // added to a name typed without one
    DWORD opciones;
    BOOL(WINAPI* mostrar)(OPENFILENAMEW*);
};

// The file chosen in the dialog, starting in `carpeta` (the dialog's own
// choice when empty) with `nombre` proposed; none when cancelled.
std::optional<std::filesystem::path> ElegirArchivo(HWND duenio, const DialogoArchivo& d,
                                                   std::filesystem::path carpeta, const std::wstring& nombre) {
    Pausa pausa;
    // Receives the chosen path. A proposed name is copied only when it leaves room for the
    // terminating zero: a 32768-character name would be dropped, not cut.
    std::vector<wchar_t> archivo(32768, L'\0');
    if (nombre.size() < archivo.size()) std::copy(nombre.begin(), nombre.end(), archivo.begin());
    // Turns forward slashes into backslashes before the folder goes to the dialog.
    carpeta.make_preferred();
    const std::wstring textoCarpeta = carpeta.wstring();
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = duenio;
    ofn.lpstrFilter = d.filtro;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = archivo.data();
    ofn.nMaxFile = static_cast<DWORD>(archivo.size());
    // An empty folder passes null so the dialog picks its own start.
    ofn.lpstrInitialDir = textoCarpeta.empty() ? nullptr : textoCarpeta.c_str();
    ofn.lpstrTitle = d.titulo;
    ofn.lpstrDefExt = d.extension;
    // OFN_PATHMUSTEXIST checks only the folder; the open dialog passes no option requiring the
    // file itself to exist.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | d.opciones;
    // Cancelling and a failing dialog both give no path.
    if (!d.mostrar(&ofn)) return std::nullopt;
    return std::filesystem::path(std::wstring(archivo.data()));
}

}  // namespace

HWND DuenioDialogos(HWND ventana) {
    if (!ventana || !IsWindow(ventana)) return nullptr;
    // A child window gets no owner, so our dialogs never disable the window it sits in.
    return (GetWindowLongPtrW(ventana, GWL_STYLE) & WS_CHILD) ? nullptr : ventana;
}

InteraccionWin::~InteraccionWin() {
    while (ocupado_ > 0) Ocupado(false);
}

std::optional<std::filesystem::path> InteraccionWin::ElegirDocumento() { return ElegirDocumentoDesde({}); }

std::optional<std::filesystem::path> InteraccionWin::ElegirDocumentoDesde(const std::filesystem::path& carpeta) {
    // A name that does not exist may be typed: the run then says so.
    const DialogoArchivo abrir{L"*.xml\0*.xml\0", kTituloDialogoXML, L"xml", 0, GetOpenFileNameW};
    return ElegirArchivo(DuenioDialogos(ventana_), abrir, carpeta, {});
}

std::optional<std::filesystem::path> InteraccionWin::ElegirArchivoInforme(const std::filesystem::path& propuesto) {
    const DialogoArchivo guardar{L"Texto (*.txt)\0*.txt\0", L"Guardar informe", L"txt",
                                             OFN_OVERWRITEPROMPT, GetSaveFileNameW};
    // The proposed path is split into folder and name; a bare name has an empty parent, so the
    // dialog picks the folder.
    return ElegirArchivo(DuenioDialogos(ventana_), guardar, propuesto.parent_path(), propuesto.filename().wstring());
}

bool InteraccionWin::MensajeConInforme(const std::string& textoAnsi, const std::string& informeAnsi) {
    using FuncionTaskDialog = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    // Looked up once, at the first call, in the loaded comctl32; it is null when that library
    // lacks the function.
    static const FuncionTaskDialog taskDialog = [] {
        HMODULE m = GetModuleHandleW(L"comctl32.dll");
        return m ? reinterpret_cast<FuncionTaskDialog>(reinterpret_cast<void*>(GetProcAddress(m, "TaskDialogIndirect")))
                 : nullptr;
    }();
    // Without a task dialog only the message is shown; false tells the caller not to ask for a
    // file.
    if (!taskDialog) {
        Mensaje(textoAnsi);
        return false;
    }
    Pausa pausa;
    constexpr int kGuardar = 100;
    const std::wstring texto = TextoParaMostrar(textoAnsi), informe = TextoParaMostrar(informeAnsi);
    const TASKDIALOG_BUTTON botones[] = {{kGuardar, L"Guardar informe\u2026"}};
    HWND duenio = DuenioDialogos(ventana_);
    TASKDIALOGCONFIG c{};
    c.cbSize = sizeof c;
    c.hwndParent = duenio;
    c.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_EXPAND_FOOTER_AREA;
    c.dwCommonButtons = TDCBF_OK_BUTTON;
    c.pszWindowTitle = TituloAplicacion();
    c.pszContent = texto.c_str();
    c.pszExpandedInformation = informe.c_str();
    c.pszCollapsedControlText = L"Detalles";
    c.pszExpandedControlText = L"Ocultar detalles";
    c.pButtons = botones;
    c.cButtons = 1;
    c.nDefaultButton = IDOK;
    c.cxWidth = 280;   // dialog units: room for the report's lines
    int pulsado = 0;
    // On failure the plain box shows the message without the report.
    if (FAILED(taskDialog(&c, &pulsado, nullptr, nullptr))) {
        MessageBoxW(duenio, texto.c_str(), TituloAplicacion(), MB_OK | (duenio ? 0 : (MB_TOPMOST | MB_SETFOREGROUND)));
        return false;
    }
    // Only the "Guardar informe…" button gives true; OK and Esc give false.
    return pulsado == kGuardar;
}

void InteraccionWin::Caja(const std::string& textoAnsi, UINT icono) {
    Pausa pausa;
    HWND duenio = DuenioDialogos(ventana_);
    // Without an owner the box must still come to the front.
    const UINT delante = duenio ? 0 : (MB_TOPMOST | MB_SETFOREGROUND);
    MessageBoxW(duenio, TextoParaMostrar(textoAnsi).c_str(), TituloAplicacion(), MB_OK | icono | delante);
}

void InteraccionWin::Mensaje(const std::string& textoAnsi) { Caja(textoAnsi, 0); }

void InteraccionWin::Error(const std::string& textoAnsi) { Caja(textoAnsi, MB_ICONERROR); }

core::EleccionMarcos InteraccionWin::ElegirMarcos(const core::DatosMarcos& marcos) {
    Pausa pausa;
    // The Pausa lasts as long as the dialog object and its Mostrar call.
    TPlantillas Plantillas(marcos, DuenioDialogos(ventana_));
    return Plantillas.Mostrar();
}

void InteraccionWin::Ocupado(bool ocupado) {
    if (ocupado) {
        ++ocupado_;
        win::Ocupado(true);
    } else if (ocupado_ > 0) {
        --ocupado_;
        win::Ocupado(false);
    }
}

}  // namespace win
