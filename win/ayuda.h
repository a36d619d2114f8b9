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
// the topic, 0 for the contents page), else the page of the HTML guide; the
// guide also when the viewer cannot show the file.
struct PeticionAyuda {
    std::filesystem::path chm;      // empty: no compiled help file beside the program
    int tema = 0;
    std::filesystem::path pagina;   // "topic3.html" or "index.html" of the guide
};

// The HTML Help API (htmlhelp.h), reached without linking its library: the
// commands the program gives.
inline constexpr UINT kHH_DISPLAY_TOC = 0x0001;     // the file's contents page
inline constexpr UINT kHH_HELP_CONTEXT = 0x000F;    // the topic mapped to a context number

class Ayuda {
public:
    explicit Ayuda(std::filesystem::path carpetaPrograma);
    static Ayuda& Aplicacion();   // the help of the process, beside the program

    const std::wstring& Archivo() const { return archivo_; }
    void FijarArchivo(std::wstring archivo) { archivo_ = std::move(archivo); }

    PeticionAyuda Peticion(int tema) const;

    // What shows the help: HtmlHelpW of hhctrl.ocx (its viewer's window, or
    // null when it could not show the file) and the default browser, unless
    // given; tests record the calls instead.
    using HtmlHelp = std::function<HWND(HWND duenio, const wchar_t* chm, UINT orden, DWORD_PTR dato)>;
    using Navegador = std::function<void(const std::filesystem::path& pagina)>;
    void FijarVisores(HtmlHelp htmlHelp, Navegador navegador) {
        htmlHelp_ = std::move(htmlHelp);
        navegador_ = std::move(navegador);
    }

    // F1: topic `tema` of the current help file.
    void MostrarTema(int tema, HWND ventana);
    // The help button: the current file becomes "VELDRA.chm", then its contents page.
    void Button1Click(HWND ventana);

private:
    void Mostrar(const PeticionAyuda& p, HWND ventana);

    std::filesystem::path carpeta_;
    std::wstring archivo_ = kAyudaInicial;
    HtmlHelp htmlHelp_;
    Navegador navegador_;
};

// F1 pressed in one of the program's windows: true when the message was the
// help key (and the help was asked for).
bool TeclaAyuda(const MSG& m);

}  // namespace win
