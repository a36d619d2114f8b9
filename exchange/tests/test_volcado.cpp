// Output buffers written by a thread of their own: every byte in order, and a
// full disk at any byte stops the writing and is reported to the thread that
// fills them.
#include "exchange/volcado.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "pruebas/apoyo.h"

namespace fs = std::filesystem;
using exchange::Volcado;

namespace {

// Hands `total` bytes over in buffers of `tamano` (the last one partly
// filled) and returns what the file holds and the failure.
struct Escrito {
    std::string bytes;
    std::optional<int> fallo;
};
Escrito Volcar(const fs::path& ruta, std::size_t total, std::size_t tamano, std::size_t buffers) {
    std::FILE* f = std::fopen(ruta.string().c_str(), "wb");
    EXPECT_TRUE(f);
    std::setvbuf(f, nullptr, _IONBF, 0);
    Escrito r;
    {
        Volcado v(f, tamano, buffers);
        std::vector<char> b(tamano);
        for (std::size_t hecho = 0; hecho < total;) {
            const std::size_t n = std::min(tamano, total - hecho);
            for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<char>('a' + (hecho + i) % 26);
            b = v.Entregar(std::move(b), n);
            EXPECT_EQ(b.size(), tamano);
            hecho += n;
        }
        r.fallo = v.Terminar();
    }
    std::fclose(f);
    r.bytes = prueba::LeerArchivo(ruta);
    return r;
}

std::string Esperado(std::size_t n) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST(Volcado, EscribeCadaByteEnOrden) {
    prueba::CarpetaTemporal carpeta("tmv-volcado");
    for (const auto& [total, tamano, buffers] : {std::tuple<std::size_t, std::size_t, std::size_t>{0, 16, 3},
                                                 {5, 16, 2}, {16, 16, 3}, {100000, 7, 2}, {100000, 4096, 3}}) {
        SCOPED_TRACE(std::to_string(total) + " bytes in buffers of " + std::to_string(tamano));
        const Escrito r = Volcar(carpeta.Ruta() / "salida", total, tamano, buffers);
        EXPECT_FALSE(r.fallo);
        EXPECT_EQ(r.bytes, Esperado(total));
    }
}

// The failure of a write made on the writing thread is the one the test set
// on the filling thread; what follows the failed write is never written.
TEST(Volcado, DiscoLlenoEnCualquierByteSeInformaYNoSigueEscribiendo) {
    prueba::CarpetaTemporal carpeta("tmv-volcado");
    constexpr std::size_t kTotal = 1000, kTamano = 64;
    for (std::uint64_t limite : {0, 1, 63, 64, 65, 500, 999}) {
        SCOPED_TRACE(limite);
        core::FalloEscritura falla(limite);
        const Escrito r = Volcar(carpeta.Ruta() / "salida", kTotal, kTamano, 3);
        ASSERT_TRUE(r.fallo);
        EXPECT_EQ(*r.fallo, ENOSPC);
        EXPECT_TRUE(falla.Fallo());
        EXPECT_EQ(falla.Escritos(), limite);
        EXPECT_EQ(r.bytes, Esperado(limite));
    }
    core::FalloEscritura contar;
    EXPECT_FALSE(Volcar(carpeta.Ruta() / "salida", kTotal, kTamano, 3).fallo);
    EXPECT_EQ(contar.Escritos(), kTotal);
}

// Stopped with buffers still waiting: the thread ends at once, the caller goes on.
TEST(Volcado, DetenerTerminaElHiloSinEsperarLoPendiente) {
    prueba::CarpetaTemporal carpeta("tmv-volcado");
    std::FILE* f = std::fopen((carpeta.Ruta() / "salida").string().c_str(), "wb");
    ASSERT_TRUE(f);
    {
        Volcado v(f, 1 << 16, 2);
        std::vector<char> b(1 << 16, 'x');
        for (int i = 0; i < 50; ++i) b = v.Entregar(std::move(b), b.size());
        v.Detener();
        v.Detener();
    }
    std::fclose(f);
    EXPECT_LE(fs::file_size(carpeta.Ruta() / "salida"), 50u << 16);
}

}  // namespace
