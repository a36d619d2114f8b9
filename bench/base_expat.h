#pragma once
// The baseline the document benchmarks compare against: a bare streaming walk
// of a file with the XML parser alone, in the same pieces the reader uses,
// touching the text of every `dato` and nothing else.
#include <expat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace bench {

struct PasoExpat {
    std::size_t datos = 0;     // dato elements seen
    std::size_t bytes = 0;     // bytes of their text
    int dentro = 0;            // depth inside a dato
};

// Walks the file; returns false when it cannot be read or is not well-formed.
inline bool RecorrerExpat(const std::filesystem::path& archivo, PasoExpat& paso) {
    std::FILE* f = std::fopen(archivo.string().c_str(), "rb");
    if (!f) return false;
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetUserData(p, &paso);
    XML_SetElementHandler(
        p,
        [](void* u, const XML_Char* n, const XML_Char**) {
            auto& s = *static_cast<PasoExpat*>(u);
            if (s.dentro || std::strcmp(n, "dato") == 0) {
                ++s.dentro;
                ++s.datos;
            }
        },
        [](void* u, const XML_Char*) {
            auto& s = *static_cast<PasoExpat*>(u);
            if (s.dentro) --s.dentro;
        });
    XML_SetCharacterDataHandler(p, [](void* u, const XML_Char*, int n) {
        auto& s = *static_cast<PasoExpat*>(u);
        if (s.dentro) s.bytes += static_cast<std::size_t>(n);
    });
    constexpr int kTrozo = 256 << 10;
    bool bien = true;
    for (bool final = false; bien && !final;) {
        void* b = XML_GetBuffer(p, kTrozo);
        const std::size_t n = std::fread(b, 1, kTrozo, f);
        final = n < static_cast<std::size_t>(kTrozo);
        bien = XML_ParseBuffer(p, static_cast<int>(n), final) != XML_STATUS_ERROR;
    }
    XML_ParserFree(p);
    std::fclose(f);
    return bien;
}

}  // namespace bench
