#pragma once
// The program's help. The current help file is "VLDRA.chm" at start-up and
// "VELDRA.chm" once the help button was used; F1 asks for topic 3 of it, the
// help button for its contents page. A compiled help file beside the program
// opens in the HTML Help viewer (hhctrl.ocx, loaded when first needed);
// without one, the Spanish HTML guide in the folder "help" beside the program
// opens in the default browser. Neither blocks the window.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

namespace win {

inline constexpr const wchar_t* kAyudaInicial = L"VLDRA.chm";
inline constexpr const wchar_t* kAyudaBoton = L"VELDRA.chm";
inline constexpr int kTemaPrincipal = 3;

// What a help request opens: the compiled help file when it exists (with
// the topic, 0 for the contents page), else the page of the HTML guide.
struct PeticionAyuda {
    std::filesystem::path chm;      // empty: no compiled help file beside the program
    int tema = 0;
    std::filesystem::path pagina;   // "topic3.html" or "index.html" of the guide
};

class Ayuda {
public:
    explicit Ayuda(std::filesystem::path carpetaPrograma);
    static Ayuda& Aplicacion();   // the help of the process, beside the program

    const std::wstring& Archivo() const { return archivo_; }
    void FijarArchivo(std::wstring archivo) { archivo_ = std::move(archivo); }

    PeticionAyuda Peticion(int tema) const;

    // What shows a request (the HTML Help viewer or the browser unless given;
    // tests record the requests instead).
    using Visor = std::function<void(const PeticionAyuda&, HWND ventana)>;
    void FijarVisor(Visor visor) { visor_ = std::move(visor); }

    // F1: topic `tema` of the current help file.
    void MostrarTema(int tema, HWND ventana);
    // The help button: the current file becomes "VELDRA.chm", then its contents page.
    void Button1Click(HWND ventana);

private:
    void Mostrar(const PeticionAyuda& p, HWND ventana);

    std::filesystem::path carpeta_;
    std::wstring archivo_ = kAyudaInicial;
    Visor visor_;
};

// F1 pressed in one of the program's windows: true when the message was the
// help key (and the help was asked for).
bool TeclaAyuda(const MSG& m);

}  // namespace win
