/*
 * Works out what stands at a document's path and opens it for reading. Each refusal comes back as
 * Spanish words that MensajeIlegible wraps into the full sentence. Motivo is the shared look at
 * the path: RevisarOrigen uses it to sort the path into Archivo, NoExiste or Otro, and AbrirOrigen
 * runs it before opening. On POSIX, AbrirOrigen then opens without blocking and checks the opened
 * descriptor again with fstat, so the verdict rests on what was actually opened.
 */
#include "exchange/origen.h"

#include <system_error>

#include "core/sistema.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace exchange {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoExiste = "el archivo no existe";

// What a path that is not a regular file holds, as the message says it.
const char* QueEs(fs::file_type tipo) {
    switch (tipo) {
        case fs::file_type::directory: return "es una carpeta, no un archivo";
        case fs::file_type::fifo: return "es una tuber\xED" "a con nombre (FIFO), no un archivo";
        case fs::file_type::block:
        case fs::file_type::character: return "es un dispositivo, no un archivo";
        case fs::file_type::socket: return "es un socket, no un archivo";
        default: return "no es un archivo normal";
    }
}

// Why the path cannot be read, from a look at it; empty for a regular file.
std::string Motivo(const fs::path& archivo, bool& existe) {
    existe = false;
    if (archivo.empty()) return kNoExiste;
    std::error_code ec;
    const auto estado = fs::status(archivo, ec);
    // Errors that mean nothing is there fall through to the exists test. Any other error, such as
    // a refused permission, counts as something present that cannot be looked at, so RevisarOrigen
    // reports it as Otro.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
        existe = true;
        return ec == std::errc::permission_denied ? "no se puede acceder a \xE9l (sin permiso)"
                                                  : "no se puede acceder a \xE9l";
    }
    if (!fs::exists(estado)) return kNoExiste;
    existe = true;
    if (!fs::is_regular_file(estado)) return QueEs(estado.type());
    return {};
}

constexpr const char* kSinAbrir = "no se puede abrir (sin permiso de lectura o bloqueado por otro programa)";

}  // namespace

std::string MensajeIlegible(const std::string& nombre, const std::string& motivo) {
    return "No se puede leer el documento '" + nombre + "': " + motivo + ".";
}

fs::path CarpetaDe(const fs::path& archivo) { return archivo.has_parent_path() ? archivo.parent_path() : fs::path("."); }

RevisionOrigen RevisarOrigen(const fs::path& archivo) {
    bool existe = false;
    const std::string motivo = Motivo(archivo, existe);
    if (motivo.empty()) return {ClaseOrigen::Archivo, {}};
    // A missing path carries no message, unlike Otro.
    if (!existe) return {ClaseOrigen::NoExiste, {}};
    return {ClaseOrigen::Otro, MensajeIlegible(core::TextoRuta(archivo), motivo)};
}

std::string AbrirOrigen(const fs::path& archivo, std::FILE*& f) {
    f = nullptr;
    bool existe = false;
    if (std::string motivo = Motivo(archivo, existe); !motivo.empty()) return motivo;
#if defined(_WIN32)
    f = _wfopen(archivo.c_str(), L"rb");
    if (!f) return kSinAbrir;
#else
    // Opened without waiting (a pipe put in the file's place would block an
    // ordinary open), then checked to be the regular file it was.
    const int fd = ::open(archivo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kSinAbrir;
    // If fstat fails, st stays zeroed, none of the S_IS tests match, and the reason falls to the
    // generic one from QueEs(unknown).
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode)    ? QueEs(fs::file_type::directory)
               : S_ISFIFO(st.st_mode) ? QueEs(fs::file_type::fifo)
               : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? QueEs(fs::file_type::character)
               : S_ISSOCK(st.st_mode) ? QueEs(fs::file_type::socket)
                                      : QueEs(fs::file_type::unknown);
    }
    // O_NONBLOCK was needed only for the open itself; clearing it makes later reads through the
    // FILE wait for data. If F_GETFL fails, the flag is left as it was.
    const int banderas = ::fcntl(fd, F_GETFL);
    if (banderas != -1) ::fcntl(fd, F_SETFL, banderas & ~O_NONBLOCK);
    // On success the descriptor belongs to f, so only the failure path closes it by hand.
    f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return kSinAbrir;
    }
#endif
    return {};
}

}  // namespace exchange
