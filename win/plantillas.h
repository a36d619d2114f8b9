#pragma once
// TPlantillas: the frame selection dialog as a Windows window. It shows what
// ventana::DialogoMarcos decides and passes its events on: the first showing
// (FormActivate), clicks and keys on the frame list (ListBox2Click), and any
// close (Continuar, Enter, Esc, the close box), which runs the close check.
#include <windows.h>

#include <filesystem>
#include <vector>

#include "core/interaccion.h"
#include "ventana/dialogo_marcos.h"
#include "win/componentes.h"

namespace win {

class TPlantillas {
public:
    // `duenio`: the window the dialog is modal to (none when hosted as a child).
    TPlantillas(core::DatosMarcos marcos, HWND duenio);
    ~TPlantillas();
    TPlantillas(const TPlantillas&) = delete;
    TPlantillas& operator=(const TPlantillas&) = delete;

    // Shows the dialog modally until it closes; the close check's result.
    core::EleccionMarcos Mostrar();

    static void Registrar(HINSTANCE instancia);

private:
    static LRESULT CALLBACK Procedimiento(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Mensaje(UINT msg, WPARAM wp, LPARAM lp);
    void Crear();
    void Colocar(UINT dpi);
    void MostrarEstado(bool lista);
    void Cerrar();

    ventana::DialogoMarcos logica_;
    HWND duenio_;
    HWND ventana_ = nullptr;
    bool terminado_ = false;
    std::vector<Colocado> colocados_;
    std::vector<HFONT> fuentes_;
    UINT dpi_ = 96;

    HWND Draw3D4_ = nullptr, LabelPlantillas_ = nullptr, LabelSelec_ = nullptr, LabelMarcos_ = nullptr,
         Label1_ = nullptr, ListBox2_ = nullptr, ListBox1_ = nullptr, LabelNombre_ = nullptr,
         LabelPlanFec1_ = nullptr, LabelPlanFec2_ = nullptr, ComboBoxPlantilla_ = nullptr,
         BitBtnContinuar_ = nullptr;
    HWND consejo_ = nullptr;   // the tooltip showing a long frame name whole
    std::wstring nombreEntero_;
};

}  // namespace win
