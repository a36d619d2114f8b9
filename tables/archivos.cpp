/*
 * Finds files in a folder by name, ignoring the case of A-Z and putting the exact spelling first.
 * On Windows this goes through ArchivosCarpeta, which lists a folder once into a map keyed by the
 * upper-cased name. Elsewhere a single name is looked up with a direct readdir scan. BuscarArchivo
 * and ExisteArchivo build a fresh listing on each call, and the deletion helpers use the same
 * lookup. The rest picks the working folder from the environment, checks that it exists, and
 * locates the executable's folder and the files delivered beside it.
 */
#include "tables/archivos.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include "core/sistema_windows.h"
#else
#include <dirent.h>
#endif

#include "core/mayusculas.h"
#include "core/sistema.h"
#include "tables/formato.h"
#include "tables/tabla.h"

namespace tablas {

namespace fs = std::filesystem;

namespace {

// Names are compared as UTF-8, the form in which callers pass `nombre`.
std::string NombreDe(const fs::path& p) { return core::Utf8DeRuta(p.filename()); }

// Every file of `carpeta` named `nombre` ignoring case; the exact spelling first.
std::vector<fs::path> Coincidencias(const fs::path& carpeta, std::string_view nombre) {
#ifdef _WIN32
    return ArchivosCarpeta(carpeta).Coincidencias(nombre);
#else
    // One name looked for: the names are compared as the listing gives them,
    // and a path is made only for those that match (a table created in a
    // folder of several files lists it each time).
    std::vector<fs::path> v;
    DIR* d = ::opendir(carpeta.c_str());
    // A folder that cannot be opened yields no matches, so the deletion helpers then delete
    // nothing.
    if (!d) return v;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n(e->d_name);
        if (!core::IgualesSinMayusculasAZ(n, nombre) || e->d_type == DT_DIR) continue;
        fs::path p = carpeta / fs::path(std::string(n));
        std::error_code ec;
        // Some file systems report DT_UNKNOWN, so any entry not marked as a regular file needs a
        // stat to rule out a folder.
        if (e->d_type != DT_REG && fs::is_directory(p, ec)) continue;
        // The exact spelling goes to the front wherever the listing puts it: asking for "A.DBF"
        // next to "a.dbf" gives A.DBF first.
        if (n == nombre) v.insert(v.begin(), std::move(p));
        else v.push_back(std::move(p));
    }
    ::closedir(d);
    return v;
#endif
}

}  // namespace

fs::path CarpetaTrabajoPredeterminada() {
#ifdef _WIN32
    if (const wchar_t* elegida = _wgetenv(L"TMV_CARPETA_TRABAJO"); elegida && *elegida) return fs::path(elegida);
    return fs::path(L"C:\\MTEMP");
#else
    // An empty variable counts as unset.
    if (const char* elegida = std::getenv("TMV_CARPETA_TRABAJO"); elegida && *elegida) return fs::path(elegida);
    const char* prefijo = std::getenv("WINEPREFIX");
    fs::path base;
    if (prefijo && *prefijo) {
        base = prefijo;
    } else {
        const char* casa = std::getenv("HOME");
        // Without HOME the folder is relative to the current one, as in ./.wine/drive_c/MTEMP;
        // with HOME=/home/u it is /home/u/.wine/drive_c/MTEMP.
        base = fs::path(casa && *casa ? casa : ".") / ".wine";
    }
    return base / "drive_c" / "MTEMP";
#endif
}

void ComprobarCarpetaTrabajo(const fs::path& carpeta) {
    std::error_code ec;
    // The error_code overload makes an unreadable path count as missing instead of throwing.
    if (!fs::is_directory(carpeta, ec)) {
        throw ErrorTabla("No existe la carpeta de trabajo " + core::TextoRuta(carpeta) +
                         ". Cr\xE9" "ela (o instale Mirantel) y repita.");
    }
}

ArchivosCarpeta::ArchivosCarpeta(const fs::path& carpeta) {
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec), fin;
    for (; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        // An entry whose type cannot be read gives false here and is kept as a file.
        if (it->is_directory(e2)) continue;
        porNombre_[core::MayusculasAZ(NombreDe(it->path()))].push_back(it->path());
    }
}

std::vector<fs::path> ArchivosCarpeta::Coincidencias(std::string_view nombre) const {
    const auto e = porNombre_.find(core::MayusculasAZ(nombre));
    if (e == porNombre_.end()) return {};
    std::vector<fs::path> v = e->second;
    const auto exacto = std::find_if(v.begin(), v.end(), [&](const fs::path& p) { return NombreDe(p) == nombre; });
    // Only the exact match moves and the others keep their order: [b, c, X, d] becomes [X, b, c,
    // d].
    if (exacto != v.end()) std::rotate(v.begin(), exacto, exacto + 1);
    return v;
}

std::optional<fs::path> ArchivosCarpeta::Buscar(std::string_view nombre) const {
    auto v = Coincidencias(nombre);
    if (v.empty()) return std::nullopt;
    return v.front();
}

std::optional<fs::path> BuscarArchivo(const fs::path& carpeta, std::string_view nombre) {
    return ArchivosCarpeta(carpeta).Buscar(nombre);
}

bool ExisteArchivo(const fs::path& carpeta, std::string_view nombre) {
    return BuscarArchivo(carpeta, nombre).has_value();
}

bool BorrarSiExiste(const fs::path& carpeta, std::string_view nombre) {
    bool borrado = false;
    for (const fs::path& p : Coincidencias(carpeta, nombre)) {
        std::error_code ec;
        // A file that is already gone or cannot be removed leaves `borrado` unchanged.
        if (fs::remove(p, ec) && !ec) borrado = true;
    }
    return borrado;
}

void BorrarOtrasGrafias(const fs::path& carpeta, std::string_view nombre) {
    for (const fs::path& p : Coincidencias(carpeta, nombre)) {
        if (NombreDe(p) == nombre) continue;
        std::error_code ec;
        fs::remove(p, ec);
    }
}

fs::path CarpetaPrograma() {
#ifdef _WIN32
    std::wstring buf(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    // `n` is the number of characters written, so the trailing NULs are cut off.
    buf.resize(n);
    return fs::path(buf).parent_path();
#else
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the current folder is used instead.
    if (ec) return fs::current_path(ec);
    return exe.parent_path();
#endif
}

fs::path ArchivoDelPrograma(std::string_view nombre) {
    const fs::path programa = CarpetaPrograma();
    // For /usr/bin this gives /usr/share/transmirantelveldra.
    const fs::path compartida = programa.parent_path() / "share" / "transmirantelveldra";
    for (const fs::path& carpeta : {programa, compartida}) {
        if (auto archivo = BuscarArchivo(carpeta, nombre)) return *archivo;
        std::error_code ec;
        const fs::path p = carpeta / fs::path(std::u8string(nombre.begin(), nombre.end()));
        // A folder is matched only by its exact spelling, since BuscarArchivo looks at files only.
        if (fs::is_directory(p, ec)) return p;
    }
    return programa / fs::path(std::u8string(nombre.begin(), nombre.end()));
}

}  // namespace tablas
