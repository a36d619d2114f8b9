#pragma once
// A private folder for one fuzzing process, removed at exit, and writing an
// input into a file there.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

inline const std::filesystem::path& Carpeta() {
    static const std::filesystem::path carpeta = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        auto p = base / ("tmv-fuzz-" + std::to_string(getpid()));
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Carpeta(), ec);
        });
        return p;
    }();
    return carpeta;
}

inline void Escribir(const std::filesystem::path& ruta, const unsigned char* datos, std::size_t n) {
    std::FILE* f = std::fopen(ruta.c_str(), "wb");
    if (!f) std::abort();
    if (n && std::fwrite(datos, 1, n, f) != n) std::abort();
    std::fclose(f);
}

}  // namespace fuzz
