// File-system reasons in plain words, texts cut for messages, and the write
// sink that tests make fail after any number of bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "core/sistema.h"

namespace core {
namespace {

TEST(RazonSistema, CadaFalloEnPalabrasLlanas) {
    const std::vector<std::pair<std::errc, std::string>> casos = {
        {std::errc::no_space_on_device, "no queda espacio en el disco"},
        {std::errc::read_only_file_system, "el disco es de solo lectura"},
        {std::errc::permission_denied, "no hay permiso para escribir"},
        {std::errc::is_a_directory, "hay una carpeta donde deber\xED" "a haber un archivo"},
        {std::errc::not_a_directory, "hay un archivo donde deber\xED" "a haber una carpeta"},
        {std::errc::filename_too_long, "el nombre es demasiado largo"},
        {std::errc::device_or_resource_busy, "el archivo est\xE1 en uso"},
    };
    for (const auto& [e, texto] : casos) {
        const std::string r = RazonSistema(std::make_error_code(e), "/");
        EXPECT_EQ(r.rfind(texto, 0), 0u) << r;
        EXPECT_EQ(r.find("error del sistema"), std::string::npos) << r;
    }
}

TEST(Recortado, CortaConPuntosSuspensivos) {
    EXPECT_EQ(Recortado("corto"), "corto");
    EXPECT_EQ(Recortado(std::string(200, 'a')), std::string(200, 'a'));
    EXPECT_EQ(Recortado(std::string(1 << 20, 'a')), std::string(200, 'a') + "\x85");
}

TEST(FalloEscritura, FallaTrasLosBytesDadosComoUnDiscoLleno) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        FalloEscritura contar;
        EXPECT_EQ(EscribirBytes(f, "abcdef", 6), 6u);
        EXPECT_EQ(contar.Escritos(), 6u);
        EXPECT_FALSE(contar.Fallo());
        {
            FalloEscritura falla(4);  // nested: the innermost one rules
            EXPECT_EQ(EscribirBytes(f, "abc", 3), 3u);
            errno = 0;
            EXPECT_EQ(EscribirBytes(f, "abc", 3), 1u);
            EXPECT_EQ(errno, ENOSPC);
            EXPECT_EQ(EscribirBytes(f, "x", 1), 0u);
            EXPECT_TRUE(falla.Fallo());
        }
        EXPECT_EQ(EscribirBytes(f, "abc", 3), 3u);
    }
    EXPECT_EQ(EscribirBytes(f, "abc", 3), 3u);
    std::fclose(f);
}

}  // namespace
}  // namespace core
