#include "tables/traslado.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "core/errores.h"
#include "core/sistema.h"
#include "core/mayusculas.h"
#include "tables/esquemas.h"
#include "tables/formato.h"

#if defined(_WIN32)
#include <io.h>
#include "core/sistema_windows.h"
#else
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tablas {

namespace {

const char* kMarcaNuevo = "tmv-nuevo-";
const char* kMarcaRespaldo = "tmv-respaldo-";
const char* kLista = "TRASLADO.LST";
const char* kListaTmp = "TRASLADO.LST.tmp";

// Where runs keep their staging entries for a working folder: entries named
// `prefijo` + a mark + a process number, in `carpeta`.
struct LugarAuxiliar {
    fs::path carpeta;
    std::string prefijo;  // UTF-8
};

// Inside the working folder, hidden: "<folder>/.". Where runs make them.
LugarAuxiliar LugarDentro(const fs::path& carpeta) { return {carpeta, "."}; }

// The first bytes of UTF-8 text, not cutting a character.
std::string_view CorteUtf8(std::string_view s, std::size_t n) {
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

std::uint32_t Hash32(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Beside the working folder: "<parent>/.<NAME>." (a long NAME shortened and
// made unique, so that every entry name stayed within the platform's limit).
// Where earlier versions of the program made them, and locked the folder
// with "<parent>/.<NAME>.tmv-cerrojo": what such a version left when it was
// killed is still recovered, never made anew.
LugarAuxiliar LugarFuera(const fs::path& carpeta) {
    constexpr std::size_t kMaxNombre = 255, kReservaMarca = 40;  // room for the mark and number
    std::string nombre = NombreUtf8(carpeta);
    const std::size_t max = kMaxNombre - kReservaMarca - 2;
    if (nombre.size() > max) {
        char h[16];
        std::snprintf(h, sizeof h, "~%08x", static_cast<unsigned>(Hash32(nombre)));
        nombre = std::string(CorteUtf8(nombre, max - 9)) + h;
    }
    return {carpeta.parent_path(), "." + nombre + "."};
}

fs::path Entrada(const LugarAuxiliar& l, const char* marca, long pid) {
    return RutaUtf8(l.carpeta, l.prefijo + marca + std::to_string(pid));
}

bool Existe(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

#if defined(_WIN32)
// A file as a run moves it: a regular file or a link, never a folder. The
// type the listing gave is used when there is one.
bool EsArchivo(const fs::directory_entry& e) {
    std::error_code ec;
    if (e.is_symlink(ec)) return true;
    return !ec && e.is_regular_file(ec) && !ec;
}
#endif

// One entry of a folder: its name (UTF-8) and whether it is a file as a run
// moves it: a regular file or a link, never a folder.
struct EntradaCarpeta {
    std::string nombre;
    bool archivo;
};

// The entries of a folder. `ec` is set when the folder cannot be opened
// (nothing is listed) or read to its end (what was read is listed).
std::vector<EntradaCarpeta> Listar(const fs::path& carpeta, std::error_code& ec) {
    ec.clear();
    std::vector<EntradaCarpeta> r;
#if defined(_WIN32)
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec))
        r.push_back({NombreUtf8(it->path()), EsArchivo(*it)});
#elif defined(__linux__)
    // Names and types as the listing gives them, without a path per entry
    // (read straight from the folder: no look at it first, as a directory
    // stream takes, and no buffer made for it).
    int d;
    do {
        d = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    } while (d < 0 && errno == EINTR);
    if (d < 0) {
        ec = std::error_code(errno, std::generic_category());
        return r;
    }
    alignas(8) char buf[16384];
    for (;;) {
        const ssize_t n = ::getdents64(d, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ec = std::error_code(errno, std::generic_category());
            break;
        }
        for (ssize_t p = 0; p < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buf + p);
            p += e->d_reclen;
            const char* nombre = e->d_name;
            if (nombre[0] == '.' && (nombre[1] == 0 || (nombre[1] == '.' && nombre[2] == 0))) continue;
            bool archivo = e->d_type == DT_REG || e->d_type == DT_LNK;
            if (e->d_type == DT_UNKNOWN) {
                struct stat st {};
                archivo = ::fstatat(d, nombre, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                          (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
            }
            r.push_back({nombre, archivo});
        }
    }
    ::close(d);
#else
    // Names and types as the listing gives them, without a path per entry.
    DIR* d = ::opendir(carpeta.c_str());
    if (!d) {
        ec = std::error_code(errno, std::generic_category());
        return r;
    }
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            if (errno) ec = std::error_code(errno, std::generic_category());
            break;
        }
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        bool archivo = e->d_type == DT_REG || e->d_type == DT_LNK;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            archivo = ::fstatat(::dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
        }
        r.push_back({n, archivo});
    }
    ::closedir(d);
#endif
    return r;
}

// The regular files of a folder (names in UTF-8), sorted.
std::vector<std::string> ArchivosDe(const fs::path& carpeta) {
    std::vector<std::string> nombres;
    std::error_code ec;
    for (auto& e : Listar(carpeta, ec))
        if (e.archivo) nombres.push_back(std::move(e.nombre));
    std::sort(nombres.begin(), nombres.end());
    return nombres;
}

// A plain file name of a working table: no folder, no "..", no drive.
bool NombrePropio(std::string_view n) {
    if (n.empty() || n == "." || n == "..") return false;
    if (n.find_first_of("/\\:") != std::string_view::npos) return false;
    return ArchivoReemplazado(n);
}

// Whether a folder holds only working-table files (names in `extra` allowed
// too). Empty or missing counts as such.
bool SoloTablas(const fs::path& carpeta, std::initializer_list<const char*> extra = {}) {
    std::error_code ec;
    const std::vector<EntradaCarpeta> entradas = Listar(carpeta, ec);
    if (ec) return entradas.empty() && !Existe(carpeta);
    for (const auto& e : entradas) {
        bool permitido = false;
        for (const char* x : extra) permitido = permitido || e.nombre == x;
        if (!e.archivo || (!permitido && !NombrePropio(e.nombre))) return false;
    }
    return true;
}

// Removes a staging folder of ours: its files, then the folder.
void BorrarProvisional(OperacionesArchivo& op, const fs::path& carpeta) {
    std::error_code ec;
    for (const auto& n : ArchivosDe(carpeta)) op.Borrar(RutaUtf8(carpeta, n), ec);
    if (Existe(carpeta)) op.Borrar(carpeta, ec);
}

// Removes a backup folder whose move is settled: the old files, then the
// list (only once they are gone, so that a later recovery still knows the
// folder), then the folder.
void BorrarRespaldoEn(OperacionesArchivo& op, const OperacionesArchivo::Carpeta& respaldo,
                      const std::vector<std::string>& viejos, bool conListaProvisional = true) {
    std::error_code ec;
    bool todos = true;
    for (const auto& v : viejos) {
        op.BorrarEn(respaldo, v, ec);  // one already gone is no error
        todos = todos && !ec;
    }
    if (!todos) return;
    if (conListaProvisional) op.Borrar(respaldo.Ruta() / kListaTmp, ec);
    op.Borrar(respaldo.Ruta() / kLista, ec);
    if (!ec) op.Borrar(respaldo.Ruta(), ec);
}

void BorrarRespaldo(OperacionesArchivo& op, const fs::path& respaldo, const std::vector<std::string>& viejos) {
    const OperacionesArchivo::Carpeta carpeta(respaldo);
    BorrarRespaldoEn(op, carpeta, viejos);
}

core::ErrorEjecucion ErrorColocar(const fs::path& carpeta, const std::error_code& ec, const std::string& mas) {
    return core::ErrorEjecucion("No se pueden colocar las tablas nuevas en la carpeta de trabajo " +
                                core::TextoRuta(carpeta) + ": " + core::RazonSistema(ec, carpeta) + ". " + mas);
}

core::ErrorEjecucion ErrorRestaurar(const fs::path& carpeta, const std::error_code& ec) {
    return core::ErrorEjecucion("No se pueden devolver a la carpeta de trabajo " + core::TextoRuta(carpeta) +
                                " las tablas de una conversi\xF3n interrumpida: " +
                                core::RazonSistema(ec, carpeta) +
                                ". Corrija la causa y repita la conversi\xF3n; no use las tablas hasta entonces.");
}

std::string AvisoAjeno(const fs::path& entrada) {
    return "Se deja sin tocar " + core::TextoRuta(entrada) +
           ": no se puede comprobar que sea de una conversi\xF3n interrumpida de este programa.";
}

// The list of a backup folder: old files (R) and new files (N).
struct Lista {
    std::vector<std::string> viejos, nuevos;
};

bool LeerLista(const fs::path& archivo, Lista& lista) {
    std::FILE* f =
#if defined(_WIN32)
        _wfopen(archivo.c_str(), L"rb");
#else
        std::fopen(archivo.c_str(), "rb");
#endif
    if (!f) return false;
    std::string texto;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && texto.size() < (1u << 20)) texto.append(buf, n);
    std::fclose(f);
    bool fin = false;
    std::size_t desde = 0;
    while (desde < texto.size()) {
        std::size_t hasta = texto.find('\n', desde);
        if (hasta == std::string::npos) return false;  // cut short
        const std::string linea = texto.substr(desde, hasta - desde);
        desde = hasta + 1;
        if (fin) return false;
        if (linea == "FIN") {
            fin = true;
        } else if (linea.size() > 2 && (linea[0] == 'R' || linea[0] == 'N') && linea[1] == ' ' &&
                   NombrePropio(std::string_view(linea).substr(2))) {
            (linea[0] == 'R' ? lista.viejos : lista.nuevos).push_back(linea.substr(2));
        } else {
            return false;
        }
    }
    return fin;
}

// Restores or completes the move of a dead run, given its backup folder and
// staging folder.
void RecuperarRespaldo(const fs::path& carpeta, const fs::path& respaldo, const fs::path& provisional,
                       OperacionesArchivo& op, std::vector<std::string>& avisos) {
    if (!SoloTablas(respaldo, {kLista, kListaTmp})) {
        avisos.push_back(AvisoAjeno(respaldo));
        return;
    }
    std::error_code ec;
    if (!Existe(respaldo / kLista)) {
        // The list goes in before any file moves: nothing was moved yet.
        if (!ArchivosDe(respaldo).empty() && ArchivosDe(respaldo) != std::vector<std::string>{kListaTmp}) {
            avisos.push_back(AvisoAjeno(respaldo));
            return;
        }
        if (Existe(respaldo / kListaTmp)) op.Borrar(respaldo / kListaTmp, ec);
        op.Borrar(respaldo, ec);
        return;
    }
    Lista lista;
    if (!LeerLista(respaldo / kLista, lista) || !SoloTablas(provisional)) {
        avisos.push_back(AvisoAjeno(respaldo));
        return;
    }
    bool completo = true;
    for (const auto& n : lista.nuevos) completo = completo && !Existe(RutaUtf8(provisional, n));
    if (!completo) {
        // New files that made it in go back to the staging folder, then the
        // old ones come back.
        if (!Existe(provisional)) {
            op.CrearCarpeta(provisional, ec);
            if (ec) throw ErrorRestaurar(carpeta, ec);
        }
        for (const auto& n : lista.nuevos) {
            if (Existe(RutaUtf8(provisional, n)) || !Existe(RutaUtf8(carpeta, n))) continue;
            op.Renombrar(RutaUtf8(carpeta, n), RutaUtf8(provisional, n), ec);
            if (ec) throw ErrorRestaurar(carpeta, ec);
        }
        for (const auto& v : lista.viejos) {
            if (!Existe(RutaUtf8(respaldo, v))) continue;
            op.Renombrar(RutaUtf8(respaldo, v), RutaUtf8(carpeta, v), ec);
            if (ec) throw ErrorRestaurar(carpeta, ec);
        }
        // The old set is back: the list goes first, so that the new files
        // left in the staging folder are never taken for a move to finish.
        BorrarRespaldo(op, respaldo, lista.viejos);
        if (!Existe(respaldo)) BorrarProvisional(op, provisional);
        return;
    }
    // Complete: the leftovers go, the staging folder first (a staging
    // folder without listed files marks a complete move).
    BorrarProvisional(op, provisional);
    BorrarRespaldo(op, respaldo, lista.viejos);
}

// The entries runs left in one place: process number -> path, per mark.
struct Restos {
    std::map<long, fs::path> respaldos, provisionales;
};

Restos Buscar(const LugarAuxiliar& l) {
    Restos r;
    std::error_code ec;
    for (const auto& e : Listar(l.carpeta, ec)) {
        const std::string& nombre = e.nombre;
        if (nombre.size() <= l.prefijo.size() || nombre.compare(0, l.prefijo.size(), l.prefijo) != 0) continue;
        const std::string resto = nombre.substr(l.prefijo.size());
        for (const char* marca : {kMarcaNuevo, kMarcaRespaldo}) {
            const std::string m = marca;
            if (resto.rfind(m, 0) != 0) continue;
            const std::string num = resto.substr(m.size());
            if (num.empty() || num.size() > 9 || num.find_first_not_of("0123456789") != std::string::npos ||
                num[0] == '0')
                continue;
            // Whatever the number, no run that made it is alive: whoever
            // looks holds the working folder's lock, which every run holds
            // while it has entries here. (Numbers are reused after a crash.)
            const long pid = std::stol(num);
            (m == kMarcaNuevo ? r.provisionales : r.respaldos)[pid] = RutaUtf8(l.carpeta, nombre);
        }
    }
    return r;
}

// What dead runs left in one place.
struct RestosLugar {
    LugarAuxiliar lugar;
    Restos restos;
    std::unique_ptr<CerrojoArchivo> cerrojoViejo;  // held while they are recovered
};

// One listing of each place: inside the working folder, and beside it where
// earlier versions worked. Those versions locked the folder with a file
// beside it: their leftovers count only while that lock can be had, so that
// a run of such a version still at work is never taken for a dead one.
std::vector<RestosLugar> BuscarTodo(const fs::path& carpeta) {
    std::vector<RestosLugar> r;
    r.push_back({LugarDentro(carpeta), Buscar(LugarDentro(carpeta)), nullptr});
    RestosLugar fuera{LugarFuera(carpeta), {}, nullptr};
    fuera.restos = Buscar(fuera.lugar);
    if (!fuera.restos.respaldos.empty() || !fuera.restos.provisionales.empty()) {
        auto viejo = std::make_unique<CerrojoArchivo>();
        std::error_code ec, sinEscritura;
        if (viejo->Abrir(RutaUtf8(fuera.lugar.carpeta, fuera.lugar.prefijo + "tmv-cerrojo"), ec, sinEscritura,
                         false) &&
            !viejo->Intentar(ModoCerrojo::Exclusivo))
            fuera.restos = {};
        fuera.cerrojoViejo = std::move(viejo);
        r.push_back(std::move(fuera));
    }
    return r;
}

void RecuperarLugar(const fs::path& carpeta, const RestosLugar& rl, OperacionesArchivo& op, bool soloProvisionales,
                    std::vector<std::string>& avisos) {
    const LugarAuxiliar& l = rl.lugar;
    const Restos& r = rl.restos;
    if (!soloProvisionales)
        for (const auto& [pid, respaldo] : r.respaldos)
            RecuperarRespaldo(carpeta, respaldo, Entrada(l, kMarcaNuevo, pid), op, avisos);
    for (const auto& [pid, provisional] : r.provisionales) {
        const auto respaldo = r.respaldos.find(pid);
        if (!Existe(provisional) || (respaldo != r.respaldos.end() && Existe(respaldo->second)))
            continue;  // gone, or kept with a backup folder left alone
        if (!SoloTablas(provisional)) {
            avisos.push_back(AvisoAjeno(provisional));
            continue;
        }
        BorrarProvisional(op, provisional);
    }
}

std::vector<std::string> Recuperar(const fs::path& carpetaTrabajo, OperacionesArchivo& op, bool soloProvisionales) {
    const fs::path carpeta = CarpetaNormalizada(carpetaTrabajo);
    std::vector<std::string> avisos;
    for (const auto& rl : BuscarTodo(carpeta)) RecuperarLugar(carpeta, rl, op, soloProvisionales, avisos);
    return avisos;
}

// Whether a dead run's backup folder holds a move that recovery would
// restore or complete (one it cannot prove its own, it leaves alone).
bool MovimientoPendiente(const RestosLugar& rl) {
    for (const auto& [pid, respaldo] : rl.restos.respaldos) {
        Lista lista;
        if (Existe(respaldo / kLista) && SoloTablas(respaldo, {kLista, kListaTmp}) &&
            SoloTablas(Entrada(rl.lugar, kMarcaNuevo, pid)) && LeerLista(respaldo / kLista, lista))
            return true;
    }
    return false;
}

}  // namespace

// ---- operations ----

#if !defined(_WIN32)
namespace {
// Sends the open files to the disk (unless `ec` is already set) and closes
// them: `fds` opened for it, `guardados` kept open since they were written
// (their writing started as their tables closed).
void AsegurarAbiertos(const std::vector<int>& fds, std::error_code& ec,
                      const std::vector<std::FILE*>& guardados = {}) {
#if defined(__linux__)
    // Every file's writing started first, so the disk works on all of them
    // at once and the waits below overlap.
    if (!ec)
        for (int fd : fds) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    for (std::FILE* f : guardados) {
        if (!ec && ::fdatasync(fileno(f)) != 0) ec = std::error_code(errno, std::generic_category());
        std::fclose(f);
    }
    for (int fd : fds) {
        if (!ec && ::fdatasync(fd) != 0) ec = std::error_code(errno, std::generic_category());
        ::close(fd);
    }
}
}  // namespace
#endif

void OperacionesArchivo::Renombrar(const fs::path& de, const fs::path& a, std::error_code& ec) {
    fs::rename(de, a, ec);
}

void OperacionesArchivo::Borrar(const fs::path& ruta, std::error_code& ec) { fs::remove(ruta, ec); }

void OperacionesArchivo::CrearCarpeta(const fs::path& ruta, std::error_code& ec) {
    if (!fs::create_directory(ruta, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
#if defined(_WIN32)
    // A run's own entry in the working folder: hidden, as its dot hides it elsewhere.
    if (!ec) SetFileAttributesW(ruta.c_str(), FILE_ATTRIBUTE_HIDDEN);
#endif
}

void OperacionesArchivo::EscribirArchivo(const fs::path& ruta, std::string_view bytes, std::error_code& ec) {
    ec.clear();
#if defined(_WIN32)
    std::FILE* f = _wfopen(ruta.c_str(), L"wbx");
#else
    std::FILE* f = std::fopen(ruta.c_str(), "wbx");
#endif
    if (!f) {
        ec = std::error_code(errno, std::generic_category());
        return;
    }
    bool ok = core::EscribirBytes(f, bytes.data(), bytes.size()) == bytes.size();
    if (!ok) ec = std::error_code(errno ? errno : ENOSPC, std::generic_category());
    if (const int e = core::VolcarAlDisco(f)) {
        if (!ec) ec = std::error_code(e, std::generic_category());
        ok = false;
    }
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        if (!ec) ec = std::error_code(errno ? errno : EIO, std::generic_category());
        std::error_code e2;
        fs::remove(ruta, e2);
    }
}

void OperacionesArchivo::Asegurar(const std::vector<fs::path>& rutas, std::error_code& ec) {
    ec.clear();
#if defined(_WIN32)
    for (const auto& ruta : rutas) {
        HANDLE h = CreateFileW(ruta.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
            return;
        }
        const bool ok = FlushFileBuffers(h);
        if (!ok) ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
        CloseHandle(h);
        if (!ok) return;
    }
#else
    std::vector<int> fds;
    fds.reserve(rutas.size());
    for (const auto& ruta : rutas) {
        int fd;
        do {
            fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            ec = std::error_code(errno, std::generic_category());
            break;
        }
        fds.push_back(fd);
    }
    AsegurarAbiertos(fds, ec);
#endif
}

OperacionesArchivo::Carpeta::~Carpeta() {
#if !defined(_WIN32)
    if (fd_ >= 0) ::close(fd_);
#endif
}

fs::path OperacionesArchivo::Carpeta::De(std::string_view nombre) const { return RutaUtf8(ruta_, nombre); }

int OperacionesArchivo::Carpeta::Descriptor() const {
#if defined(_WIN32)
    return -1;
#else
    if (fd_ == -2) {
        do {
            fd_ = ::open(ruta_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) fd_ = -1;
    }
    return fd_;
#endif
}

void OperacionesArchivo::RenombrarEn(const Carpeta& de, std::string_view nombreDe, const Carpeta& a,
                                     std::string_view nombreA, std::error_code& ec) {
    Renombrar(de.De(nombreDe), a.De(nombreA), ec);
}

void OperacionesArchivo::BorrarEn(const Carpeta& carpeta, std::string_view nombre, std::error_code& ec) {
    Borrar(carpeta.De(nombre), ec);
}

void OperacionesArchivo::AsegurarEn(const Carpeta& carpeta, const std::vector<std::string>& nombres,
                                    std::error_code& ec) {
    std::vector<fs::path> rutas;
    rutas.reserve(nombres.size());
    for (const auto& n : nombres) rutas.push_back(carpeta.De(n));
    Asegurar(rutas, ec);
}

namespace {

// The system's operations; files named in a folder are named relative to it.
class OperacionesDelSistema final : public OperacionesArchivo {
#if !defined(_WIN32)
public:
    void RenombrarEn(const Carpeta& de, std::string_view nombreDe, const Carpeta& a, std::string_view nombreA,
                     std::error_code& ec) override {
        const int d = de.Descriptor(), h = a.Descriptor();
        if (d < 0 || h < 0) return OperacionesArchivo::RenombrarEn(de, nombreDe, a, nombreA, ec);
        ec.clear();
        if (::renameat(d, std::string(nombreDe).c_str(), h, std::string(nombreA).c_str()) != 0)
            ec = std::error_code(errno, std::generic_category());
    }
    void BorrarEn(const Carpeta& carpeta, std::string_view nombre, std::error_code& ec) override {
        const int d = carpeta.Descriptor();
        if (d < 0) return OperacionesArchivo::BorrarEn(carpeta, nombre, ec);
        // As Borrar: a file or an empty folder; one that is not there is no error.
        ec.clear();
        const std::string n(nombre);
        if (::unlinkat(d, n.c_str(), 0) == 0 || (errno == EISDIR && ::unlinkat(d, n.c_str(), AT_REMOVEDIR) == 0))
            return;
        if (errno != ENOENT) ec = std::error_code(errno, std::generic_category());
    }
    void AsegurarEn(const Carpeta& carpeta, const std::vector<std::string>& nombres, std::error_code& ec) override {
        const int d = carpeta.Descriptor();
        if (d < 0) return OperacionesArchivo::AsegurarEn(carpeta, nombres, ec);
        ec.clear();
        std::vector<int> fds;
        std::vector<std::FILE*> guardados;
        fds.reserve(nombres.size());
        guardados.reserve(nombres.size());
        for (const auto& n : nombres) {
            if (ArchivosPorAsegurar* abiertos = carpeta.Abiertos())
                if (std::FILE* f = abiertos->Soltar(n)) {
                    guardados.push_back(f);
                    continue;
                }
            int fd;
            do {
                fd = ::openat(d, n.c_str(), O_RDONLY | O_CLOEXEC);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0) {
                ec = std::error_code(errno, std::generic_category());
                break;
            }
            fds.push_back(fd);
        }
        AsegurarAbiertos(fds, ec, guardados);
    }
#endif
};

}  // namespace

OperacionesArchivo& OperacionesSistema() {
    static OperacionesDelSistema sistema;
    return sistema;
}

// ---- helpers ----


bool ArchivoReemplazado(std::string_view nombre) {
    static const std::set<std::string> nombres = [] {
        std::set<std::string> s{"JORNADAS.DBF"};
        for (const auto* e : esquemas::Trabajo()) {
            s.insert(e->nombre + ".DBF");
            s.insert(e->nombre + ".MDX");
        }
        return s;
    }();
    return nombres.count(core::MayusculasAZ(nombre)) != 0;
}

std::vector<std::string> RecuperarInterrumpidos(const fs::path& carpetaTrabajo, OperacionesArchivo* operaciones) {
    return Recuperar(carpetaTrabajo, operaciones ? *operaciones : OperacionesSistema(), false);
}

// ---- the session ----

SesionCarpeta::SesionCarpeta(const fs::path& carpetaTrabajo, Uso uso, std::chrono::milliseconds espera,
                             OperacionesArchivo* operaciones)
    : cerrojo_(carpetaTrabajo) {
    OperacionesArchivo& op = operaciones ? *operaciones : OperacionesSistema();
    if (uso == Uso::Escritura) {
        if (cerrojo_.SoloLectura()) throw core::ErrorEjecucion(MensajeSoloLectura(cerrojo_.Carpeta(), cerrojo_.SoloLectura()));
        cerrojo_.Tomar(ModoCerrojo::Exclusivo, espera);
        avisos_ = Recuperar(carpetaTrabajo, op, false);
        return;
    }
    if (cerrojo_.SinCerrojo()) {
        // A read-only folder that never had a lock file: no run can change
        // it, nor can one that was killed in it be recovered.
        for (const auto& rl : BuscarTodo(cerrojo_.Carpeta()))
            if (MovimientoPendiente(rl)) throw ErrorRestaurar(cerrojo_.Carpeta(), cerrojo_.SoloLectura());
        avisos_.push_back("La carpeta de trabajo " + core::TextoRuta(cerrojo_.Carpeta()) + " es de solo lectura (" +
                          core::RazonSistema(cerrojo_.SoloLectura(), cerrojo_.Carpeta()) +
                          "): sus tablas se han le\xED" "do sin tomar su cerrojo.");
        return;
    }
    // A reader reads under the shared lock once no dead run's move is
    // pending. What dead runs left it recovers when it can have the folder to
    // itself; while other readers hold it shared, it reads along with them
    // unless a move is pending.
    const fs::path carpeta = CarpetaNormalizada(carpetaTrabajo);
    // Takes the shared lock and keeps it when the folder may be read: no
    // pending move and, with `sinRespaldos`, no backup folder at all. Dead
    // runs' staging folders go meanwhile.
    const auto compartir = [&](bool sinRespaldos) {
        if (!cerrojo_.Intentar(ModoCerrojo::Compartido)) return false;
        const std::vector<RestosLugar> restos = BuscarTodo(carpeta);
        bool respaldos = false, pendiente = false;
        for (const auto& rl : restos) {
            respaldos = respaldos || !rl.restos.respaldos.empty();
            pendiente = pendiente || MovimientoPendiente(rl);
        }
        if (pendiente || (sinRespaldos && respaldos)) {
            cerrojo_.Soltar();
            return false;
        }
        std::vector<std::string> avisos;
        for (const auto& rl : restos) RecuperarLugar(carpeta, rl, op, true, avisos);
        for (auto& a : avisos)
            if (std::find(avisos_.begin(), avisos_.end(), a) == avisos_.end()) avisos_.push_back(a);
        return true;
    };
    const auto limite = std::chrono::steady_clock::now() + espera;
    std::chrono::milliseconds pausa{5};
    for (;;) {
        if (compartir(true)) return;  // nothing a dead run left: the usual case
        if (cerrojo_.Intentar(ModoCerrojo::Exclusivo)) avisos_ = Recuperar(carpeta, op, false);
        if (compartir(false)) return;
        const auto ahora = std::chrono::steady_clock::now();
        if (ahora >= limite) throw core::ErrorEjecucion(cerrojo_.MensajeOcupada());
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pausa, limite - ahora));
        pausa = std::min(pausa * 2, std::chrono::milliseconds(100));
    }
}

// ---- the move ----

Traslado::Traslado(const fs::path& carpetaTrabajo, OperacionesArchivo* operaciones)
    : carpeta_(CarpetaNormalizada(carpetaTrabajo)), op_(operaciones ? *operaciones : OperacionesSistema()) {
    // Inside the working folder, hidden: nothing is ever made beside it,
    // and a file moves between the folders with a rename.
    const long pid = core::PidActual();
    const LugarAuxiliar l = LugarDentro(carpeta_);
    provisional_ = Entrada(l, kMarcaNuevo, pid);
    respaldo_ = Entrada(l, kMarcaRespaldo, pid);
    std::error_code ec;
    op_.CrearCarpeta(provisional_, ec);
    if (ec == std::errc::file_exists) {
        // Left by an earlier run of this process that recovery left alone.
        BorrarProvisional(op_, provisional_);
        ec.clear();
        op_.CrearCarpeta(provisional_, ec);
    }
    if (!ec) return;
    if (ErrorDeSoloLectura(ec)) throw core::ErrorEjecucion(MensajeSoloLectura(carpeta_, ec));
    throw core::ErrorEjecucion("No se puede escribir en la carpeta de trabajo " + core::TextoRuta(carpeta_) + ": " +
                               core::RazonSistema(ec, carpeta_) + ". No se ha cambiado nada.");
}

Traslado::~Traslado() {
    porAsegurar_.CerrarTodos();
    if (!confirmado_) BorrarProvisional(op_, provisional_);
}

std::string Traslado::SinRutasInternas(const std::string& mensaje) const {
    const std::string interna = core::TextoRuta(provisional_);
    const std::string visible = core::TextoRuta(carpeta_);
    std::string r = mensaje;
    for (std::size_t p = r.find(interna); p != std::string::npos; p = r.find(interna, p + visible.size()))
        r.replace(p, interna.size(), visible);
    return r;
}

std::vector<std::string> Traslado::Viejos() const {
    std::vector<std::string> viejos;
    std::error_code ec;
    for (auto& e : Listar(carpeta_, ec)) {
        std::string& n = e.nombre;
        if (!ArchivoReemplazado(n)) continue;
        if (!e.archivo)
            throw core::ErrorEjecucion("En la carpeta de trabajo " + core::TextoRuta(carpeta_) +
                                       " hay una carpeta llamada " + core::TextoRuta(RutaUtf8({}, n)) +
                                       ", donde debe ir una tabla: c\xE1mbiele el nombre o b\xF3rrela y "
                                       "repita la conversi\xF3n. No se ha cambiado nada.");
        viejos.push_back(std::move(n));
    }
    if (ec) throw ErrorColocar(carpeta_, ec, "No se ha cambiado nada.");
    std::sort(viejos.begin(), viejos.end());
    return viejos;
}

void Traslado::ComprobarTablasLibres() const {
    const OperacionesArchivo::Carpeta enCarpeta(carpeta_);
    TablaRetenida::Retener(carpeta_, enCarpeta.Descriptor(), Viejos());
}

void Traslado::Confirmar() {
    const std::vector<std::string> nuevos = ArchivosDe(provisional_);
    const std::vector<std::string> viejos = Viejos();
    // The three folders, each opened once: their files are named in them.
    const OperacionesArchivo::Carpeta enCarpeta(carpeta_), enProvisional(provisional_, &porAsegurar_),
        enRespaldo(respaldo_);
    // No other program may have a table open while it is replaced.
    std::vector<TablaRetenida> retenidas = TablaRetenida::Retener(carpeta_, enCarpeta.Descriptor(), viejos);

    // The new tables' bytes reach the disk before any old table moves: the
    // system may write a renamed file's data long after the rename itself,
    // and a power cut in between would leave them empty with the old ones
    // gone.
    std::error_code ec;
    op_.AsegurarEn(enProvisional, nuevos, ec);
    // Whatever the flush left open closes now: no new table stays locked
    // by this run once it is in the working folder.
    porAsegurar_.CerrarTodos();
    if (ec) throw ErrorColocar(carpeta_, ec, "No se ha cambiado nada.");
    op_.CrearCarpeta(respaldo_, ec);
    if (ec == std::errc::file_exists) {
        // Left by an earlier run of this process that recovery left alone.
        BorrarProvisional(op_, respaldo_);
        if (Existe(respaldo_ / kLista) || Existe(respaldo_ / kListaTmp)) {
            op_.Borrar(respaldo_ / kListaTmp, ec);
            op_.Borrar(respaldo_ / kLista, ec);
            op_.Borrar(respaldo_, ec);
        }
        ec.clear();
        op_.CrearCarpeta(respaldo_, ec);
    }
    if (ec) throw ErrorColocar(carpeta_, ec, "No se ha cambiado nada.");
    std::string texto;
    for (const auto& v : viejos) texto += "R " + v + "\n";
    for (const auto& n : nuevos) texto += "N " + n + "\n";
    texto += "FIN\n";
    op_.EscribirArchivo(respaldo_ / kListaTmp, texto, ec);
    if (!ec) op_.Renombrar(respaldo_ / kListaTmp, respaldo_ / kLista, ec);
    if (ec) {
        std::error_code e2;
        op_.Borrar(respaldo_ / kListaTmp, e2);
        op_.Borrar(respaldo_ / kLista, e2);
        op_.Borrar(respaldo_, e2);
        throw ErrorColocar(carpeta_, ec, "No se ha cambiado nada.");
    }

    std::size_t fuera = 0, dentro = 0;  // how many old files are out, new ones in
    for (; fuera < viejos.size(); ++fuera) {
        op_.RenombrarEn(enCarpeta, viejos[fuera], enRespaldo, viejos[fuera], ec);
        if (ec) break;
    }
    if (!ec)
        for (; dentro < nuevos.size(); ++dentro) {
            op_.RenombrarEn(enProvisional, nuevos[dentro], enCarpeta, nuevos[dentro], ec);
            if (ec) break;
        }
    if (ec) {
        const std::error_code causa = ec;
        bool restaurado = true;
        while (dentro > 0 && restaurado) {
            --dentro;
            op_.RenombrarEn(enCarpeta, nuevos[dentro], enProvisional, nuevos[dentro], ec);
            restaurado = !ec;
        }
        while (fuera > 0 && restaurado) {
            --fuera;
            op_.RenombrarEn(enRespaldo, viejos[fuera], enCarpeta, viejos[fuera], ec);
            restaurado = !ec;
        }
        if (!restaurado)  // the next run restores it from what is left
            throw ErrorColocar(carpeta_, causa,
                               "La carpeta de trabajo se dejar\xE1 como estaba al comenzar la pr\xF3xima "
                               "conversi\xF3n; no use sus tablas hasta entonces.");
        BorrarRespaldo(op_, respaldo_, {});
        throw ErrorColocar(carpeta_, causa, "La carpeta queda como estaba.");
    }
    // Every new table is in: the run is done. What follows only tidies up
    // (the next run finishes it if this one is killed now).
    confirmado_ = true;
    retenidas.clear();
    // The staging folder is empty now, unless something else was put in it.
    op_.Borrar(provisional_, ec);
    if (ec) BorrarProvisional(op_, provisional_);
    // (The list's temporary name is gone: it was renamed.)
    BorrarRespaldoEn(op_, enRespaldo, viejos, false);
}

}  // namespace tablas
