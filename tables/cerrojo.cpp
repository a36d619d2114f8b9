#include "tables/cerrojo.h"

#include <cstdint>
#include <cstdio>
#include <thread>

#include "core/errores.h"
#include "core/sistema.h"
#include "tables/formato.h"

#if defined(_WIN32)
#include "core/sistema_windows.h"
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tablas {

namespace {

}  // namespace

std::string NombreUtf8(const fs::path& ruta) { return core::Utf8DeRuta(ruta.filename()); }

fs::path RutaUtf8(const fs::path& carpeta, std::string_view nombreUtf8) {
#if defined(_WIN32)
    return carpeta / fs::path(std::u8string(nombreUtf8.begin(), nombreUtf8.end()));
#else
    // The path's text made at once (a name is one component, without a
    // separator): cheaper than joining two paths.
    const std::string& base = carpeta.native();
    if (base.empty() || nombreUtf8.empty() || nombreUtf8.find('/') != std::string_view::npos)
        return carpeta / fs::path(std::u8string(nombreUtf8.begin(), nombreUtf8.end()));
    std::string texto;
    texto.reserve(base.size() + 1 + nombreUtf8.size());
    texto = base;
    if (texto.back() != '/') texto += '/';
    texto += nombreUtf8;
    return fs::path(std::move(texto));
#endif
}

fs::path CarpetaNormalizada(const fs::path& carpeta) {
#if !defined(_WIN32)
    // An absolute path without "." or ".." components, repeated or trailing
    // separators is already normal (the usual case: a run normalizes its
    // folder more than once).
    const std::string& t = carpeta.native();
    if (t.size() > 1 && t.front() == '/' && t.back() != '/' && t.find("//") == std::string::npos &&
        t.find("/./") == std::string::npos && t.find("/../") == std::string::npos &&
        !(t.size() >= 2 && t.compare(t.size() - 2, 2, "/.") == 0) &&
        !(t.size() >= 3 && t.compare(t.size() - 3, 3, "/..") == 0))
        return carpeta;
#endif
    std::error_code ec;
    fs::path p = fs::absolute(carpeta, ec);
    if (ec) p = carpeta;
    p = p.lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
}

// ---- CerrojoArchivo ----

CerrojoArchivo::~CerrojoArchivo() {
    Soltar();
#if defined(_WIN32)
    if (h_) CloseHandle(static_cast<HANDLE>(h_));
#else
    if (fd_ >= 0) ::close(fd_);
#endif
}

bool CerrojoArchivo::Abierto() const {
#if defined(_WIN32)
    return h_ != nullptr;
#else
    return fd_ >= 0;
#endif
}

bool CerrojoArchivo::Abrir(const fs::path& archivo, std::error_code& ec, std::error_code& sinEscritura,
                           bool crear) {
    ec.clear();
    sinEscritura.clear();
#if defined(_WIN32)
    HANDLE h = CreateFileW(archivo.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           crear ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        sinEscritura = std::error_code(static_cast<int>(GetLastError()), std::system_category());
        h = CreateFileW(archivo.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
            return false;
        }
    }
    h_ = h;
#else
    int fd = ::open(archivo.c_str(), O_RDWR | O_CLOEXEC | (crear ? O_CREAT : 0), 0666);
    if (fd < 0) {
        sinEscritura = std::error_code(errno, std::generic_category());
        fd = ::open(archivo.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    fd_ = fd;
#endif
    return true;
}

bool CerrojoArchivo::Intentar(ModoCerrojo modo) {
    if (!Abierto()) return false;
    Soltar();
#if defined(_WIN32)
    OVERLAPPED ov{};
    DWORD banderas = LOCKFILE_FAIL_IMMEDIATELY | (modo == ModoCerrojo::Exclusivo ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    tomado_ = LockFileEx(static_cast<HANDLE>(h_), banderas, 0, 1, 0, &ov) != 0;
#else
    int r;
    do {
        r = ::flock(fd_, (modo == ModoCerrojo::Exclusivo ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    tomado_ = r == 0;
#endif
    return tomado_;
}

void CerrojoArchivo::Soltar() {
    if (!tomado_) return;
#if defined(_WIN32)
    OVERLAPPED ov{};
    UnlockFileEx(static_cast<HANDLE>(h_), 0, 1, 0, &ov);
#else
    ::flock(fd_, LOCK_UN);
#endif
    tomado_ = false;
}

// ---- CerrojoCarpeta ----

CerrojoCarpeta::CerrojoCarpeta(const fs::path& carpetaTrabajo) : carpeta_(CarpetaNormalizada(carpetaTrabajo)) {
    std::error_code ec, sinEscritura;
    if (archivo_.Abrir(RutaUtf8(carpeta_, kArchivoCerrojo), ec, sinEscritura)) {
        if (ErrorDeSoloLectura(sinEscritura)) soloLectura_ = sinEscritura;
        return;
    }
    // Not there, and it cannot be made: a read-only folder, only to be read.
    if (ErrorDeSoloLectura(sinEscritura) && ec == std::errc::no_such_file_or_directory) {
        std::error_code e2;
        if (fs::is_directory(carpeta_, e2)) {
            soloLectura_ = sinEscritura;
            return;
        }
    }
    throw core::ErrorEjecucion("No se puede usar la carpeta de trabajo " + core::TextoRuta(carpeta_) + ": " +
                               core::RazonSistema(sinEscritura && !ErrorDeSoloLectura(sinEscritura) ? sinEscritura : ec,
                                                  carpeta_) +
                               ".");
}

bool CerrojoCarpeta::Intentar(ModoCerrojo modo) {
    if (SinCerrojo()) return modo == ModoCerrojo::Compartido;
    return archivo_.Intentar(modo);
}

bool ErrorDeSoloLectura(const std::error_code& ec) {
    const std::errc e = core::ErrcDe(ec);
    return e == std::errc::read_only_file_system || e == std::errc::permission_denied ||
           e == std::errc::operation_not_permitted;
}

std::string MensajeSoloLectura(const fs::path& carpeta, const std::error_code& ec) {
    return "La carpeta de trabajo " + core::TextoRuta(carpeta) + " es de solo lectura: " +
           core::RazonSistema(ec, carpeta) + ". No se ha cambiado nada.";
}

std::string CerrojoCarpeta::MensajeOcupada() const {
    return "Otra conversi\xF3n est\xE1 usando la carpeta de trabajo " + core::TextoRuta(carpeta_) +
           ". Espere a que termine y repita. No se ha cambiado nada.";
}

void CerrojoCarpeta::Tomar(ModoCerrojo modo, std::chrono::milliseconds espera) {
    const auto limite = std::chrono::steady_clock::now() + espera;
    std::chrono::milliseconds pausa{5};
    for (;;) {
        if (Intentar(modo)) return;
        const auto ahora = std::chrono::steady_clock::now();
        if (ahora >= limite) throw core::ErrorEjecucion(MensajeOcupada());
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pausa, limite - ahora));
        pausa = std::min(pausa * 2, std::chrono::milliseconds(100));
    }
}

// ---- TablaRetenida ----

namespace {

#if defined(__linux__)
using ClaveArchivo = std::pair<dev_t, ino_t>;

// Calls `f` with each name of an open directory, "." and ".." left out.
// Returns false when the directory could not be read to its end.
template <class F>
bool CadaNombre(int dir, F&& f) {
    alignas(8) char buf[16384];
    for (;;) {
        const ssize_t n = ::getdents64(dir, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t p = 0; p < n;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buf + p);
            p += d->d_reclen;
            const char* nombre = d->d_name;
            if (nombre[0] == '.' && (nombre[1] == 0 || (nombre[1] == '.' && nombre[2] == 0))) continue;
            if (!f(nombre)) return true;
        }
    }
}

// Which of these files (by device and inode; an inode of 0 stands for none)
// some other process has open. One pass over /proc: for every process but
// this one whose descriptors this one may see, one fstatat per descriptor.
std::vector<bool> AbiertosPorOtros(const std::vector<ClaveArchivo>& claves) {
    std::vector<bool> abiertos(claves.size(), false);
    bool alguna = false;
    for (const auto& c : claves) alguna = alguna || c.second != 0;
    if (!alguna) return abiertos;
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return abiertos;
    char propio[24];
    std::snprintf(propio, sizeof propio, "%ld", static_cast<long>(::getpid()));
    const auto comparar = [&](const struct stat& st) {
        if (!S_ISREG(st.st_mode)) return;
        for (std::size_t i = 0; i < claves.size(); ++i)
            if (claves[i].second != 0 && claves[i] == ClaveArchivo(st.st_dev, st.st_ino)) abiertos[i] = true;
    };
    const auto refusado = [] { return errno == EACCES || errno == EPERM; };
    CadaNombre(proc, [&](const char* pid) {
        std::size_t largo = 0;
        for (; pid[largo]; ++largo)
            if (pid[largo] < '0' || pid[largo] > '9' || largo > 12) return true;
        if (std::strcmp(pid, propio) == 0) return true;
        char ruta[24];
        const auto en = [&](const char* resto) {  // "<pid>/<resto>"
            std::memcpy(ruta, pid, largo);
            ruta[largo] = '/';
            std::strcpy(ruta + largo + 1, resto);
            return ruta;
        };
        // Descriptor 0 first: a process whose descriptors this one may not
        // look at refuses it, and its listing is spared.
        struct stat st {};
        const bool cero = ::fstatat(proc, en("fd/0"), &st, 0) == 0;
        if (cero) {
            comparar(st);
        } else if (refusado()) {
            return true;
        } else if (errno == ENOENT) {
            // No descriptor 0: a kernel thread or a process that has ended
            // has no executable either, and no files.
            if (::fstatat(proc, en("exe"), &st, 0) != 0 && errno == ENOENT) return true;
        }
        const int fds = ::openat(proc, en("fd"), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fds < 0) return true;  // gone, or not ours to look at
        CadaNombre(fds, [&](const char* fd) {
            if (cero && fd[0] == '0' && fd[1] == 0) return true;
            if (::fstatat(fds, fd, &st, 0) != 0) return !refusado();  // one refused: all of them are
            comparar(st);
            return true;
        });
        ::close(fds);
        return true;
    });
    ::close(proc);
    return abiertos;
}
#endif

#if defined(__linux__)
// Whether any other open file (in any process, this one included, or a
// mapping) refers to the file this read-only descriptor has open: the kernel
// grants a write lease only when none does. 1 when another does, 0 when none,
// -1 when it cannot tell (the file is another user's, the file system has no
// leases).
int AbiertoEnOtraParte(int fd) {
    // A program that opens the file in the instant the lease is held breaks
    // it and the kernel signals this process: with SIGWINCH, whose default
    // action is to ignore it, instead of SIGIO, which would end the process.
    if (::fcntl(fd, F_SETSIG, SIGWINCH) != 0) return -1;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return 0;
    }
    return errno == EAGAIN ? 1 : -1;
}
#endif

[[noreturn]] void EnUso(const fs::path& archivo) {
    throw core::ErrorEjecucion("La tabla " + core::TextoRuta(archivo.filename()) +
                               " est\xE1 abierta en otro programa: ci\xE9rrelo y repita la conversi\xF3n. "
                               "No se ha cambiado nada.");
}
}  // namespace

TablaRetenida::TablaRetenida(const fs::path& archivo) {
#if defined(_WIN32)
    HANDLE h = CreateFileW(archivo.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_LOCK_VIOLATION) EnUso(archivo);
        return;
    }
    CloseHandle(h);  // the rename that follows fails by itself if someone opens it now
#else
    if (!Tomar(AT_FDCWD, archivo.c_str())) EnUso(archivo);
#endif
}

#if !defined(_WIN32)
TablaRetenida::TablaRetenida(int carpeta, const std::string& nombre) {
    if (!Tomar(carpeta, nombre.c_str())) EnUso(RutaUtf8({}, nombre));
}

bool TablaRetenida::Tomar(int carpeta, const char* ruta) {
    fd_ = ::openat(carpeta, ruta, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return true;  // nothing to hold; the move reports what it meets
    int r;
    do {
        r = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int e = errno;
        ::close(fd_);
        fd_ = -1;
        return e != EWOULDBLOCK;
    }
    return true;
}
#endif

std::vector<TablaRetenida> TablaRetenida::Retener(const std::vector<fs::path>& archivos) {
    std::vector<TablaRetenida> retenidas;
    retenidas.reserve(archivos.size());
    for (const auto& a : archivos) retenidas.emplace_back(a);
    ComprobarOtros(retenidas, [&](std::size_t i) { return archivos[i]; });
    return retenidas;
}

std::vector<TablaRetenida> TablaRetenida::Retener(const fs::path& carpeta, int descriptor,
                                                  const std::vector<std::string>& nombres) {
#if defined(_WIN32)
    (void)descriptor;
#else
    if (descriptor >= 0) {
        std::vector<TablaRetenida> retenidas;
        retenidas.reserve(nombres.size());
        for (const auto& n : nombres) retenidas.push_back(TablaRetenida(descriptor, n));
        ComprobarOtros(retenidas, [&](std::size_t i) { return RutaUtf8(carpeta, nombres[i]); });
        return retenidas;
    }
#endif
    std::vector<fs::path> rutas;
    rutas.reserve(nombres.size());
    for (const auto& n : nombres) rutas.push_back(RutaUtf8(carpeta, n));
    return Retener(rutas);
}

template <class Ruta>
void TablaRetenida::ComprobarOtros(const std::vector<TablaRetenida>& retenidas, Ruta&& ruta) {
#if defined(__linux__)
    // Held by our own lock now: a program that still has one open opened it
    // without locking. The kernel tells that for each file at once through a
    // lease; only the files it cannot tell about are looked for among the
    // descriptors of every process in /proc.
    // (Two names of one file never get here: the second lock conflicts with
    // the first.)
    std::vector<ClaveArchivo> claves(retenidas.size(), ClaveArchivo(0, 0));
    bool buscar = false;
    for (std::size_t i = 0; i < retenidas.size(); ++i) {
        const int fd = retenidas[i].fd_;
        const int abierto = fd >= 0 ? AbiertoEnOtraParte(fd) : -1;
        if (abierto == 1) EnUso(ruta(i));
        if (abierto == 0) continue;
        struct stat st {};
        if ((fd >= 0 ? ::fstat(fd, &st) : ::stat(ruta(i).c_str(), &st)) != 0) continue;
        claves[i] = ClaveArchivo(st.st_dev, st.st_ino);
        buscar = true;
    }
    if (buscar) {
        const std::vector<bool> abiertos = AbiertosPorOtros(claves);
        for (std::size_t i = 0; i < retenidas.size(); ++i)
            if (abiertos[i]) EnUso(ruta(i));
    }
#else
    (void)retenidas;
    (void)ruta;
#endif
}

TablaRetenida::TablaRetenida(TablaRetenida&& o) noexcept {
#if !defined(_WIN32)
    fd_ = o.fd_;
    o.fd_ = -1;
#else
    (void)o;
#endif
}

TablaRetenida::~TablaRetenida() {
#if !defined(_WIN32)
    if (fd_ >= 0) ::close(fd_);
#endif
}

}  // namespace tablas
