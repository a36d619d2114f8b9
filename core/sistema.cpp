/*
 * Turns file-system error codes into Spanish reasons, moves paths between UTF-8, Windows-1252 and
 * std::filesystem form, checks processes by number, and routes every byte written through
 * EscribirBytes or EscribirBytesEn. Both writers consult the thread-local gFallo: when a
 * FalloEscritura is in force, they ask Permitidos how many bytes may go, write at most that, and
 * report back through Notar, which counts them and simulates a full disk once the limit is met.
 * ReemplazarArchivo builds on EscribirBytes and VolcarAlDisco: it writes a temporary file, forces
 * it to disk and renames it over the target. FalloEscritura and Heredado objects on one thread
 * must end in the reverse order of their construction, since each restores the pointer it found.
 */
#include "core/sistema.h"

#include <algorithm>
#include <cerrno>

#include "core/ansi.h"

#if defined(_WIN32)
#include <io.h>
#include <process.h>

#include "core/sistema_windows.h"
#else
#include <csignal>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace core {

namespace {

// The FalloEscritura in force on this thread, or null. Each FalloEscritura and Heredado saves the
// previous value and puts it back when destroyed, so together they form a stack.
thread_local FalloEscritura* gFallo = nullptr;

// No free file entries (inodes) left, though there may be space.
bool SinEntradasLibres(const std::filesystem::path& donde) {
#if defined(_WIN32)
    (void)donde;
    return false;
#else
    if (donde.empty()) return false;
    std::filesystem::path p = donde;
    std::error_code ec;
    // `donde` may name a file not yet created, so the loop climbs to the nearest existing
    // ancestor. It stops at the root, whose parent is itself, or at a relative name with no
    // parent.
    while (!p.empty() && !std::filesystem::exists(p, ec) && p.has_parent_path() && p.parent_path() != p)
        p = p.parent_path();
    struct statvfs s {};
    if (statvfs(p.c_str(), &s) != 0) return false;
    // An f_files of 0 means the file system keeps no count of file entries, so it cannot run out
    // of them. Otherwise, no entry left for an unprivileged user while blocks remain means the
    // entries ran out, not the space.
    return s.f_files > 0 && s.f_favail == 0 && s.f_bavail > 0;
#endif
}

#if defined(_WIN32)
// The same reasons for Windows' own error numbers, which the file-system
// library hands back as they are (as "system" errors, not as errno values).
std::errc ErrcDeWindows(DWORD codigo) {
    using std::errc;
    // Codes not listed give errc{}, which callers take as no known kind.
    switch (codigo) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: case ERROR_BAD_NET_NAME: case ERROR_BAD_PATHNAME:
        return errc::no_such_file_or_directory;
    case ERROR_ACCESS_DENIED: case ERROR_CANNOT_MAKE: case ERROR_PRIVILEGE_NOT_HELD:
        return errc::permission_denied;
    case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: case ERROR_USER_MAPPED_FILE:
    case ERROR_DELETE_PENDING: case ERROR_BUSY: case ERROR_DRIVE_LOCKED:
        return errc::device_or_resource_busy;
    case ERROR_WRITE_PROTECT:
        return errc::read_only_file_system;
    case ERROR_HANDLE_DISK_FULL: case ERROR_DISK_FULL:
        return errc::no_space_on_device;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS:
        return errc::file_exists;
    case ERROR_DIR_NOT_EMPTY:
        return errc::directory_not_empty;
    case ERROR_DIRECTORY:
        return errc::not_a_directory;
    case ERROR_NOT_SAME_DEVICE:
        return errc::cross_device_link;
    case ERROR_TOO_MANY_OPEN_FILES:
        return errc::too_many_files_open;
    case ERROR_FILENAME_EXCED_RANGE: case ERROR_BUFFER_OVERFLOW:
        return errc::filename_too_long;
    case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY:
        return errc::not_enough_memory;
    case ERROR_CRC: case ERROR_SEEK: case ERROR_SECTOR_NOT_FOUND: case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT: case ERROR_GEN_FAILURE: case ERROR_NOT_READY: case ERROR_IO_DEVICE:
    case ERROR_NETNAME_DELETED: case ERROR_UNEXP_NET_ERR:
        return errc::io_error;
    case ERROR_FILE_TOO_LARGE:
        return errc::file_too_large;
    default:
        return errc{};
    }
}
#endif

}  // namespace

std::errc ErrcDe(const std::error_code& ec) {
#if defined(_WIN32)
    // On Windows the system category carries Win32 codes, which default_error_condition does not
    // map to errno kinds, so they go through the table instead.
    if (ec.category() == std::system_category()) return ErrcDeWindows(static_cast<DWORD>(ec.value()));
#endif
    const std::error_condition c = ec.default_error_condition();
    // Only a condition in the generic category carries an errc value; any other category gives
    // errc{}.
    return c.category() == std::generic_category() ? static_cast<std::errc>(c.value()) : std::errc{};
}

std::string TextoRuta(const std::filesystem::path& ruta) {
    return Utf8AAnsi(Utf8DeRuta(ruta));
}

std::filesystem::path RutaDeUtf8(std::string_view utf8) {
    // Building from std::u8string makes the path read the bytes as UTF-8, whatever narrow code
    // page the process uses.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8DeRuta(const std::filesystem::path& ruta) {
    const std::u8string u8 = ruta.u8string();
    // The char8_t bytes are copied unchanged into a std::string, which the rest of the code treats
    // as UTF-8 text.
    return std::string(u8.begin(), u8.end());
}

std::string RazonSistema(const std::error_code& ecDado, const std::filesystem::path& donde) {
    using std::errc;
    std::error_code ec = ecDado;
#if defined(_WIN32)
    if (ec.category() == std::system_category()) {
        // ErrcDeWindows has no kind for ERROR_INVALID_NAME, so it is answered here. Every code it
        // does map is turned into a generic code, so that the comparisons below match it.
        if (ec.value() == ERROR_INVALID_NAME) return "el nombre no es v\xE1lido en Windows";
        if (const errc e = ErrcDeWindows(static_cast<DWORD>(ec.value())); e != errc{}) ec = std::make_error_code(e);
    }
    // Where Windows has no long paths, a path of MAX_PATH characters or more
    // is "not found": said as what it is when the folder's path, with the
    // longest names put in it (a run's staging entries), reaches
    // that limit and the folder is there (or its path alone passes it).
    if ((ec == errc::no_such_file_or_directory || ec == errc::filename_too_long) && !donde.empty()) {
        constexpr std::size_t kNombresMasLargos = 48;  // a staging entry in the folder, and a file in it
        std::error_code e2;
        // The length counts characters of the native absolute path, which is what the limit
        // counts. If absolute fails, it gives an empty path, so the length is 0.
        const std::size_t largo = std::filesystem::absolute(donde, e2).native().size();
        // With MAX_PATH 260, an existing folder of 215 characters gives 215 + 48 = 263 and is
        // reported as too long. One of 100 gives 148 and falls through to the plain reasons. A
        // path of 260 or more is reported whether or not it exists.
        if (largo + kNombresMasLargos >= MAX_PATH && (largo >= MAX_PATH || std::filesystem::is_directory(donde, e2))) {
            std::string r = "su ruta es demasiado larga para Windows (";
            r += std::to_string(largo);
            r += " caracteres; con los nombres de sus archivos no puede pasar de ";
            r += std::to_string(MAX_PATH - 1);
            r += "): use una carpeta de ruta m\xE1s corta";
            return r;
        }
    }
#endif
    // ENOSPC covers both a full disk and exhausted file entries; SinEntradasLibres tells them
    // apart.
    if (ec == errc::no_space_on_device)
        return SinEntradasLibres(donde) ? "no quedan entradas de archivo libres en el disco"
                                        : "no queda espacio en el disco";
    if (ec == errc::read_only_file_system) return "el disco es de solo lectura";
    if (ec == errc::permission_denied || ec == errc::operation_not_permitted)
        return "no hay permiso para escribir (carpeta o archivo de solo lectura, o archivo en uso)";
    if (ec == errc::device_or_resource_busy || ec == errc::text_file_busy) return "el archivo est\xE1 en uso";
    // The literal is split because \xED followed by the hex digit a would be read as one longer
    // escape.
    if (ec == errc::is_a_directory) return "hay una carpeta donde deber\xED" "a haber un archivo";
    if (ec == errc::not_a_directory) return "hay un archivo donde deber\xED" "a haber una carpeta";
    if (ec == errc::no_such_file_or_directory) return "no existe";
    if (ec == errc::file_exists || ec == errc::directory_not_empty) return "ya existe";
    if (ec == errc::cross_device_link) return "las carpetas est\xE1n en discos distintos";
    if (ec == errc::too_many_files_open || ec == errc::too_many_files_open_in_system)
        return "hay demasiados archivos abiertos";
    if (ec == errc::filename_too_long) return "el nombre es demasiado largo";
    if (ec == errc::io_error) return "error de lectura o escritura del disco";
    if (ec == errc::not_enough_memory) return "no hay memoria suficiente";
    if (ec == errc::file_too_large) return "el archivo es demasiado grande";
    // Any error not matched above shows its number; on Windows this is the Win32 code when
    // ErrcDeWindows found no kind for it.
    return "error del sistema " + std::to_string(ec.value());
}

std::string Recortado(std::string_view texto, std::size_t maximo) {
    // `maximo` counts bytes, and a cut result is one byte longer than it: Recortado("abcdef", 3)
    // gives "abc" followed by \x85.
    if (texto.size() <= maximo) return std::string(texto);
    std::string r(texto.substr(0, maximo));
    r += '\x85';
    return r;
}

long PidActual() {
#if defined(_WIN32)
    return static_cast<long>(_getpid());
#else
    return static_cast<long>(getpid());
#endif
}

bool ProcesoVivo(long pid) {
    // 0 and negative numbers name no single process; kill would take them as a process group or as
    // every process.
    if (pid <= 0) return false;
#if defined(_WIN32)
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // Access denied means the process exists but this one may not query it, so it counts as
    // running.
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD codigo = 0;
    const bool vivo = GetExitCodeProcess(h, &codigo) && codigo == STILL_ACTIVE;
    CloseHandle(h);
    return vivo;
#else
    // Signal 0 sends nothing and only checks; EPERM means the process exists but this one may not
    // signal it.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

std::size_t FalloEscritura::Permitidos(std::size_t n) const {
    // Without a limit every byte is allowed.
    if (limite_ == kSinLimite) return n;
    // Example: with a limit of 10 and 7 already written, a write of 5 gets 3. Once escritos_
    // reaches the limit, every write gets 0.
    const std::uint64_t quedan = limite_ > escritos_ ? limite_ - escritos_ : 0;
    return quedan < n ? static_cast<std::size_t>(quedan) : n;
}

void FalloEscritura::Notar(std::size_t hechos, std::size_t permitidos, std::size_t n) {
    escritos_ += hechos;
    // Only a write that used its whole allowance yet was asked for more is the simulated full
    // disk. A write that fell short of its allowance failed for a real reason, and its errno is
    // left alone. With 3 allowed of 5 asked and 3 written, fallo_ becomes true and errno becomes
    // ENOSPC.
    if (hechos == permitidos && permitidos < n) {
        fallo_ = true;
        errno = ENOSPC;
    }
}

std::size_t EscribirBytes(std::FILE* f, const void* datos, std::size_t n) {
    FalloEscritura* p = gFallo;
    // Without a FalloEscritura this is a plain fwrite, and nothing is counted.
    if (!p) return std::fwrite(datos, 1, n, f);
    const std::size_t permitidos = p->Permitidos(n);
    // With no bytes allowed, fwrite is not called; Notar then records the refusal, since 0 == 0
    // and 0 < n.
    const std::size_t hechos = permitidos ? std::fwrite(datos, 1, permitidos, f) : 0;
    p->Notar(hechos, permitidos, n);
    return hechos;
}

std::size_t EscribirBytesEn(std::FILE* f, std::uint64_t posicion, std::initializer_list<Trozo> trozos) {
    std::size_t n = 0;
    // `n` is the total asked over all pieces, the amount the limit and Notar judge.
    for (const Trozo& t : trozos) n += t.n;
    FalloEscritura* p = gFallo;
    const std::size_t permitidos = p ? p->Permitidos(n) : n;
    std::size_t hechos = 0;
#if defined(_WIN32)
    // A failed seek leaves hechos at 0, which Notar treats as a real failure, not the limit.
    if (permitidos > 0 && _fseeki64(f, static_cast<__int64>(posicion), SEEK_SET) == 0) {
        for (const Trozo& t : trozos) {
            // Each piece is clipped to what is left of the allowance, so pieces past the limit
            // write nothing.
            const std::size_t k = std::min(t.n, permitidos - hechos);
            if (k == 0) continue;
            const std::size_t escritos = std::fwrite(t.datos, 1, k, f);
            hechos += escritos;
            if (escritos < k) break;
        }
    }
#else
    // The pieces as the system's list of buffers, cut to what may be
    // written; a short write goes on from where it stopped.
    const Trozo* t = trozos.begin();
    std::size_t dentro = 0;  // bytes of *t already written
    while (hechos < permitidos) {
        constexpr int kMax = 8;
        struct iovec v[kMax];
        int cuantos = 0;
        std::size_t pedidos = 0;
        // Gathers up to kMax buffers, starting at piece t at offset dentro and clipped so that the
        // total asked never passes the allowance. Empty pieces take no buffer.
        for (const Trozo* u = t; u != trozos.end() && cuantos < kMax && hechos + pedidos < permitidos; ++u) {
            const std::size_t desde = u == t ? dentro : 0;
            const std::size_t k = std::min(u->n - desde, permitidos - hechos - pedidos);
            if (k == 0) continue;
            v[cuantos++] = {const_cast<char*>(static_cast<const char*>(u->datos)) + desde, k};
            pedidos += k;
        }
        if (cuantos == 0) break;
        // pwritev writes at an explicit offset through the descriptor, bypassing the stream's
        // buffer and position; this is why the stream must be unbuffered.
        const ssize_t r = ::pwritev(fileno(f), v, cuantos, static_cast<off_t>(posicion + hechos));
        // An interrupted call wrote nothing and is repeated.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            // A call that writes zero bytes sets no errno, so EIO is set for the caller to find.
            if (r == 0) errno = EIO;
            break;
        }
        std::size_t k = static_cast<std::size_t>(r);
        hechos += k;
        // Advances past every piece the call finished. Example: with pieces of 4 and 6 bytes and 7
        // written, the first piece is passed (k becomes 3) and dentro becomes 3. The next call
        // resumes at the second piece's fourth byte, at posicion + 7.
        while (t != trozos.end() && k >= t->n - dentro) {
            k -= t->n - dentro;
            ++t;
            dentro = 0;
        }
        dentro += k;
    }
#endif
    // Notar counts the whole call once, so a limit met partway through fails it just as it fails
    // EscribirBytes.
    if (p) p->Notar(hechos, permitidos, n);
    return hechos;
}

int VolcarAlDisco(std::FILE* f) {
    // fflush hands the stdio buffer to the system; fsync or _commit then forces it to the device.
    // A failure that left errno at 0 still returns EIO, never 0.
    if (std::fflush(f) != 0) return errno ? errno : EIO;
#if defined(_WIN32)
    if (_commit(_fileno(f)) != 0) return errno ? errno : EIO;
#else
    if (::fsync(fileno(f)) != 0) return errno ? errno : EIO;
#endif
    return 0;
}

std::error_code ReemplazarArchivo(const std::filesystem::path& archivo, std::string_view bytes,
                                  std::string_view sufijo) {
    std::filesystem::path temporal = archivo;
    // path += appends to the name itself, with no separator, so the temporary file sits in the
    // same folder as the target.
    temporal += std::string(sufijo);
    // After any failure this removes the temporary file, ignores that removal's own error, and
    // returns the first error.
    const auto fallo = [&](std::error_code e) {
        std::error_code ignorado;
        std::filesystem::remove(temporal, ignorado);
        return e;
    };
    // A failure that left no number still fails.
    const auto deErrno = [](int e) { return std::error_code(e ? e : EIO, std::generic_category()); };
#if defined(_WIN32)
    std::FILE* f = _wfopen(temporal.c_str(), L"wb");
#else
    std::FILE* f = std::fopen(temporal.c_str(), "wb");
#endif
    if (!f) return fallo(deErrno(errno));
    // errno is cleared so that after a short write it holds only what this write set: ENOSPC from
    // FalloEscritura, or the real cause. If it is still 0, deErrno gives EIO.
    errno = 0;
    const bool escrito = EscribirBytes(f, bytes.data(), bytes.size()) == bytes.size();
    int error = errno;
    // The file is forced to disk only when every byte went in; otherwise the write's errno stands.
    if (escrito) error = VolcarAlDisco(f);
    errno = 0;
    // errno was cleared before fclose so that a failing close leaves its own value. A write or
    // flush error is reported first; the close error only when they succeeded.
    if (std::fclose(f) != 0 || !escrito || error) return fallo(deErrno(escrito && !error ? errno : error));
    std::error_code ec;
    // The temporary file is renamed over the target only after its data is on disk;
    // std::filesystem::rename replaces an existing file.
    std::filesystem::rename(temporal, archivo, ec);
    if (ec) return fallo(ec);
    return {};
}

// The constructor pushes this object as the thread's FalloEscritura and remembers the one it
// hides; the destructor restores that one.
FalloEscritura::FalloEscritura(std::uint64_t bytes) : anterior_(gFallo), limite_(bytes) { gFallo = this; }
FalloEscritura::~FalloEscritura() { gFallo = anterior_; }
std::uint64_t FalloEscritura::Escritos() const { return escritos_; }
bool FalloEscritura::Fallo() const { return fallo_; }
FalloEscritura* FalloEscritura::Vigente() { return gFallo; }
// Installs another thread's FalloEscritura here without owning it, so the counts land in that
// object, which must outlive this Heredado.
FalloEscritura::Heredado::Heredado(FalloEscritura* fallo) : anterior_(gFallo) { gFallo = fallo; }
FalloEscritura::Heredado::~Heredado() { gFallo = anterior_; }

bool MismaRuta(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    // equivalent reports false or fails when either path does not exist, so the fallback compares
    // the resolved absolute forms.
    if (std::filesystem::equivalent(a, b, ec)) return true;
    const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
    const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
    // weakly_canonical gives an empty path on failure; requiring a non-empty result keeps two
    // failures from comparing equal.
    return !ca.empty() && ca == cb;
}

}  // namespace core
