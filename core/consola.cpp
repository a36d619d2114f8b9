#include "core/consola.h"

#include <algorithm>
#include <string>

#if defined(_WIN32)
#include <io.h>

#include "core/sistema_windows.h"
#endif

namespace core {

namespace {

#if defined(_WIN32)
// The console behind `flujo`, or nullptr when it is a pipe, a file or nothing.
HANDLE Consola(std::FILE* flujo) {
    const int fd = _fileno(flujo);
    if (fd < 0) return nullptr;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD modo = 0;
    if (h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &modo)) return nullptr;
    return h;
}

bool EscribirEnConsola(HANDLE h, std::string_view utf8) {
    if (utf8.empty()) return true;
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return false;
    std::wstring ancho(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), ancho.data(), n);
    // In pieces: old consoles refuse very long writes.
    constexpr DWORD kTrozo = 8192;
    for (std::size_t i = 0; i < ancho.size();) {
        const DWORD cuantos = static_cast<DWORD>(std::min<std::size_t>(kTrozo, ancho.size() - i));
        DWORD escritos = 0;
        if (!WriteConsoleW(h, ancho.data() + i, cuantos, &escritos, nullptr) || escritos == 0) return false;
        i += escritos;
    }
    return true;
}
#endif

}  // namespace

void EscribirSalida(std::FILE* flujo, std::string_view utf8) {
#if defined(_WIN32)
    if (HANDLE h = Consola(flujo)) {
        std::fflush(flujo);  // what stdio still holds goes first
        if (EscribirEnConsola(h, utf8)) return;
    }
#endif
    std::fwrite(utf8.data(), 1, utf8.size(), flujo);
    std::fflush(flujo);
}

}  // namespace core
