/*
 * Implements the shared test helpers: whole-file reading and writing, a snapshot of a folder as
 * name to bytes, a uniquely named temporary folder that is made writable again and removed when
 * the object goes, and the scripted user. InteraccionFalsa reads its answers from the queues of
 * the record `r_` and appends what it is shown there. `r_` is either the object itself or a record
 * passed in, so several interactions can share one.
 */
#include "pruebas/apoyo.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace prueba {

std::string LeerArchivo(const fs::path& archivo) {
    std::ifstream f(archivo, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool EscribirArchivo(const fs::path& archivo, std::string_view bytes) {
    std::ofstream f(archivo, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    // Checked after close, so a failed write and a failed flush on close both give false.
    return !f.fail();
}

std::map<std::string, std::string> Contenido(const fs::path& carpeta) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(carpeta))
        if (const std::string n = e.path().filename().string(); n != ".tmv-cerrojo")
            m[n] = e.is_regular_file() ? LeerArchivo(e.path()) : "<carpeta>";
    return m;
}

CarpetaTemporal::CarpetaTemporal(std::string_view prefijo) {
    // Shared by every instance in the process, so two folders made in the same instant with the
    // same random number still get different names.
    static std::atomic<unsigned> n{0};
    std::random_device azar;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        ruta_ = base / (std::string(prefijo) + "-" + std::to_string(azar()) + "-" + std::to_string(n++));
        // create_directory returns false when the name already exists, and the loop then tries a
        // new name; any other error throws.
        if (fs::create_directory(ruta_)) return;
    }
}

CarpetaTemporal::~CarpetaTemporal() {
    std::error_code ec;
    // Make what a test made read-only removable again.
    for (auto it = fs::recursive_directory_iterator(ruta_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    // The iterator visits only entries below the folder, so the folder itself gets its permissions
    // back here before remove_all.
    fs::permissions(ruta_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(ruta_, ec);
}

const CarpetaTemporal& CarpetaDelProceso() {
    static const CarpetaTemporal carpeta("tmv-proceso");
    return carpeta;
}

std::optional<fs::path> InteraccionFalsa::ElegirDocumento() {
    // With the queue empty, the fixed `documento` answers every later call.
    if (r_.documentos.empty()) return r_.documento;
    auto v = r_.documentos.front();
    r_.documentos.pop_front();
    return v;
}

core::EleccionMarcos InteraccionFalsa::ElegirMarcos(const core::DatosMarcos& marcos) {
    // Every showing is recorded before answering, including calls that find no scripted answer
    // left.
    r_.dialogosMarcos.push_back(marcos);
    if (r_.respuestasMarcos.empty()) return core::EleccionMarcos{false, {}, true};
    auto r = r_.respuestasMarcos.front();
    r_.respuestasMarcos.pop_front();
    return r;
}

}  // namespace prueba
