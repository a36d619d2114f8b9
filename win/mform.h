#pragma once
// TMForm: the main window as a Windows window. It shows what
// ventana::VentanaPrincipal decides and passes its events on; in hosted mode
// it sits inside the host's window (a borderless child at the host's client
// origin) or, where the system does not paint a child of another program's
// window (Wine), as a borderless window owned by the host and kept over the
// host's client area.
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/interaccion.h"
#include "ventana/ventana_principal.h"
#include "win/componentes.h"

namespace win {

// How hosted mode embeds the window.
enum class Hospedaje {
    Automatico,   // a child of the host; an owned window over it under Wine
    Hijo,         // always a child (tests force it under Wine)
};

// True when the program runs under Wine (ntdll exports wine_get_version).
bool BajoWine();

// One interaction per handler call, for the window given (the real one shows
// the system's dialogs; tests give a scripted one).
using FabricaInteraccion = std::function<std::unique_ptr<core::Interaccion>(HWND ventana)>;
FabricaInteraccion InteraccionDelSistema();

class TMForm : public ventana::Vista {
public:
    TMForm(ventana::ConfiguracionVentana config, HINSTANCE instancia, Hospedaje hospedaje,
           FabricaInteraccion interaccion = InteraccionDelSistema());
    ~TMForm() override;
    TMForm(const TMForm&) = delete;
    TMForm& operator=(const TMForm&) = delete;

    static void Registrar(HINSTANCE instancia);

    // Creates and shows the window; its first-show handler comes through the
    // message queue. False when the window could not be created.
    bool Abrir();
    // Abrir, then the message loop until the window closes.
    int Ejecutar();

    HWND Ventana() const { return ventana_; }   // null once the window is gone
    const ventana::VentanaPrincipal& Logica() const { return logica_; }

    // ventana::Vista
    void Incrustar(std::uint32_t manejador) override;
    void HabilitarConversiones(bool habilitadas) override;
    void Cerrar() override;

private:
    static LRESULT CALLBACK Procedimiento(HWND h, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Mensaje(UINT msg, WPARAM wp, LPARAM lp);
    void Crear();
    void Colocar(UINT dpi);
    void SeguirAnfitrion();
    template <typename F>
    void Manejar(F&& f);

    ventana::VentanaPrincipal logica_;
    FabricaInteraccion interaccion_;
    HINSTANCE instancia_;
    Hospedaje hospedaje_;
    HWND ventana_ = nullptr;
    HWND anfitrion_ = nullptr;   // the host window, when embedded
    bool sobreAnfitrion_ = false;   // an owned window kept over the host (Wine)
    bool mostrada_ = false;
    bool cerrada_ = false;
    bool cerrando_ = false;   // FormClose is asking (its message may be up)
    std::vector<Colocado> colocados_;
    std::vector<HFONT> fuentes_;
    UINT dpi_ = 96;

    HWND Draw3D1_ = nullptr, Draw3D2_ = nullptr, Draw3D3_ = nullptr;
    HWND Label1_ = nullptr, Label3_ = nullptr, Label4_ = nullptr;
    HWND BExportar_ = nullptr, BImportar_ = nullptr, BClose_ = nullptr, Button1_ = nullptr;
};

}  // namespace win
