#include "win/interaccion.h"

#include <commdlg.h>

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

std::optional<std::filesystem::path> InteraccionWin::ElegirDocumento() {
    Pausa pausa;
    std::vector<wchar_t> archivo(32768, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = DuenioDialogos(ventana_);
    ofn.lpstrFilter = L"*.xml\0*.xml\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = archivo.data();
    ofn.nMaxFile = static_cast<DWORD>(archivo.size());
    ofn.lpstrTitle = kTituloDialogoXML;
    ofn.lpstrDefExt = L"xml";
    // A name that does not exist may be typed: the run then says so.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    return std::filesystem::path(std::wstring(archivo.data()));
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
