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
    Pausa() : n_(SuspenderOcupado()) {}
    ~Pausa() { ReanudarOcupado(n_); }
    Pausa(const Pausa&) = delete;
    Pausa& operator=(const Pausa&) = delete;

private:
    int n_;
};

}  // namespace

HWND DuenioDialogos(HWND ventana) {
    if (!ventana || !IsWindow(ventana)) return nullptr;
    return (GetWindowLongPtrW(ventana, GWL_STYLE) & WS_CHILD) ? nullptr : ventana;
}

InteraccionWin::~InteraccionWin() {
    while (ocupado_ > 0) Ocupado(false);
}

std::optional<std::filesystem::path> InteraccionWin::ElegirDocumento() { return ElegirDocumentoDesde({}); }

std::optional<std::filesystem::path> InteraccionWin::ElegirDocumentoDesde(const std::filesystem::path& carpeta) {
    Pausa pausa;
    std::vector<wchar_t> archivo(32768, L'\0');
    std::filesystem::path inicial = carpeta;
    inicial.make_preferred();
    const std::wstring textoInicial = inicial.wstring();
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = DuenioDialogos(ventana_);
    ofn.lpstrFilter = L"*.xml\0*.xml\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = archivo.data();
    ofn.nMaxFile = static_cast<DWORD>(archivo.size());
    ofn.lpstrInitialDir = textoInicial.empty() ? nullptr : textoInicial.c_str();
    ofn.lpstrTitle = kTituloDialogoXML;
    ofn.lpstrDefExt = L"xml";
    // A name that does not exist may be typed: the run then says so.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    return std::filesystem::path(std::wstring(archivo.data()));
}

std::optional<std::filesystem::path> InteraccionWin::ElegirArchivoInforme(const std::filesystem::path& propuesto) {
    Pausa pausa;
    std::vector<wchar_t> archivo(32768, L'\0');
    const std::wstring nombre = propuesto.filename().wstring();
    if (nombre.size() < archivo.size()) std::copy(nombre.begin(), nombre.end(), archivo.begin());
    std::filesystem::path carpeta = propuesto.parent_path();
    carpeta.make_preferred();
    const std::wstring textoCarpeta = carpeta.wstring();
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = DuenioDialogos(ventana_);
    ofn.lpstrFilter = L"Texto (*.txt)\0*.txt\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = archivo.data();
    ofn.nMaxFile = static_cast<DWORD>(archivo.size());
    ofn.lpstrInitialDir = textoCarpeta.empty() ? nullptr : textoCarpeta.c_str();
    ofn.lpstrTitle = L"Guardar informe";
    ofn.lpstrDefExt = L"txt";
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameW(&ofn)) return std::nullopt;
    return std::filesystem::path(std::wstring(archivo.data()));
}

bool InteraccionWin::MensajeConInforme(const std::string& textoAnsi, const std::string& informeAnsi) {
    using FuncionTaskDialog = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    static const FuncionTaskDialog taskDialog = [] {
        HMODULE m = GetModuleHandleW(L"comctl32.dll");
        return m ? reinterpret_cast<FuncionTaskDialog>(reinterpret_cast<void*>(GetProcAddress(m, "TaskDialogIndirect")))
                 : nullptr;
    }();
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
    c.pszWindowTitle = kTituloAplicacion;
    c.pszContent = texto.c_str();
    c.pszExpandedInformation = informe.c_str();
    c.pszCollapsedControlText = L"Detalles";
    c.pszExpandedControlText = L"Ocultar detalles";
    c.pButtons = botones;
    c.cButtons = 1;
    c.nDefaultButton = IDOK;
    c.cxWidth = 280;   // dialog units: room for the report's lines
    int pulsado = 0;
    if (FAILED(taskDialog(&c, &pulsado, nullptr, nullptr))) {
        MessageBoxW(duenio, texto.c_str(), kTituloAplicacion, MB_OK | (duenio ? 0 : (MB_TOPMOST | MB_SETFOREGROUND)));
        return false;
    }
    return pulsado == kGuardar;
}

void InteraccionWin::Caja(const std::string& textoAnsi, UINT icono) {
    Pausa pausa;
    HWND duenio = DuenioDialogos(ventana_);
    // Without an owner the box must still come to the front.
    const UINT delante = duenio ? 0 : (MB_TOPMOST | MB_SETFOREGROUND);
    MessageBoxW(duenio, TextoParaMostrar(textoAnsi).c_str(), kTituloAplicacion, MB_OK | icono | delante);
}

void InteraccionWin::Mensaje(const std::string& textoAnsi) { Caja(textoAnsi, 0); }

void InteraccionWin::Error(const std::string& textoAnsi) { Caja(textoAnsi, MB_ICONERROR); }

core::EleccionMarcos InteraccionWin::ElegirMarcos(const std::filesystem::path& documento) {
    Pausa pausa;
    TPlantillas Plantillas(documento, DuenioDialogos(ventana_));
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
