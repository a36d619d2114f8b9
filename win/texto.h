#pragma once
// The edge between the core's Windows-1252 text and the wide text of the
// Windows API.
#include <string>
#include <string_view>

namespace win {

// Windows-1252 to UTF-16 (every Windows-1252 character has a UTF-16 form).
std::wstring Ancho(std::string_view ansi);

// UTF-16 to Windows-1252. `exacto` (when given) tells whether every character
// had a Windows-1252 form; one without becomes '?'.
std::string Ansi(std::wstring_view texto, bool* exacto = nullptr);

// The application's title, as every box of the program shows it.
const wchar_t* TituloAplicacion();

// A message as a box shows it: a lone CR or LF becomes CR LF.
std::wstring TextoParaMostrar(std::string_view ansi);

}  // namespace win
