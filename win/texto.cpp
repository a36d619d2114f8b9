/*
 * Converts between the core's one-byte Windows-1252 text and Windows UTF-16 strings. Ancho maps
 * each byte to one code unit through the core's table, and Ansi maps each character back, writing
 * '?' where the core gives no byte. TextoParaMostrar converts with Ancho and then rewrites line
 * ends.
 */
#include "win/texto.h"

#include "core/ansi.h"
#include "core/mensajes.h"

namespace win {

std::wstring Ancho(std::string_view ansi) {
    std::wstring r;
    r.reserve(ansi.size());
    for (char c : ansi) r.push_back(static_cast<wchar_t>(core::AnsiACodigo(static_cast<unsigned char>(c))));
    return r;
}

std::string Ansi(std::wstring_view texto, bool* exacto) {
    std::string r;
    r.reserve(texto.size());
    bool todo = true;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // Going through char16_t reads the unit as an unsigned 16-bit value.
        char32_t cp = static_cast<char16_t>(texto[i]);
        // A surrogate pair is one character (and none of them is in Windows-1252).
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < texto.size() && texto[i + 1] >= 0xDC00 &&
            texto[i + 1] <= 0xDFFF)
            ++i, cp = 0x10000;
        const int b = core::CodigoAAnsi(cp);
        if (b < 0) {
            todo = false;
            r.push_back('?');
        } else {
            r.push_back(static_cast<char>(b));
        }
    }
    if (exacto) *exacto = todo;
    return r;
}

const wchar_t* TituloAplicacion() {
    // Built once, on the first call; being static, the returned pointer stays valid.
    static const std::wstring titulo = Ancho(core::mensajes::kTituloAplicacion);
    return titulo.c_str();
}

std::wstring TextoParaMostrar(std::string_view ansi) {
    const std::wstring t = Ancho(ansi);
    std::wstring r;
    r.reserve(t.size() + 4);
    for (std::size_t i = 0; i < t.size(); ++i) {
        // CR LF is copied as one pair, so "a\r\nb" keeps one line break rather than gaining two.
        if (t[i] == L'\r' && i + 1 < t.size() && t[i + 1] == L'\n') {
            r += L"\r\n";
            ++i;
        } else if (t[i] == L'\r' || t[i] == L'\n') {
            r += L"\r\n";
        } else {
            r.push_back(t[i]);
        }
    }
    return r;
}

}  // namespace win
