// File-system reasons in plain words, texts cut for messages, and the write
// sink that tests make fail after any number of bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/sistema.h"
#include "pruebas/apoyo.h"

#if defined(_WIN32)
#include <windows.h>
#endif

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

TEST(ReemplazarArchivo, EnteroOComoEstaba) {
    prueba::CarpetaTemporal dir("tmv-reemplazar");
    const std::filesystem::path archivo = dir / "informe.txt";
    EXPECT_FALSE(ReemplazarArchivo(archivo, "uno", ".tmp"));
    EXPECT_FALSE(ReemplazarArchivo(archivo, "dos", ".tmp"));
    EXPECT_EQ(prueba::LeerArchivo(archivo), "dos");
    {
        FalloEscritura falla(2);  // the disk fills after two bytes
        EXPECT_EQ(ReemplazarArchivo(archivo, "nuevo", ".tmp"), std::errc::no_space_on_device);
    }
    EXPECT_EQ(prueba::LeerArchivo(archivo), "dos");
    // A folder that is not there: an error, and nothing is made.
    EXPECT_TRUE(ReemplazarArchivo(dir / "no" / "x.txt", "x", ".tmp"));
    EXPECT_EQ(prueba::Contenido(dir.Ruta()), (std::map<std::string, std::string>{{"informe.txt", "dos"}}));
}

#if defined(_WIN32)
// Windows hands back its own numbers; each reads as the same reason as the
// errno value it stands for, never as "error del sistema N".
TEST(RazonSistema, WindowsCodesReadAsTheSameReasons) {
    using std::errc;
    const struct {
        DWORD codigo;
        errc igual;
    } casos[] = {
        {ERROR_FILE_NOT_FOUND, errc::no_such_file_or_directory},
        {ERROR_PATH_NOT_FOUND, errc::no_such_file_or_directory},
        {ERROR_ACCESS_DENIED, errc::permission_denied},
        {ERROR_SHARING_VIOLATION, errc::device_or_resource_busy},
        {ERROR_LOCK_VIOLATION, errc::device_or_resource_busy},
        {ERROR_WRITE_PROTECT, errc::read_only_file_system},
        {ERROR_DISK_FULL, errc::no_space_on_device},
        {ERROR_HANDLE_DISK_FULL, errc::no_space_on_device},
        {ERROR_ALREADY_EXISTS, errc::file_exists},
        {ERROR_DIR_NOT_EMPTY, errc::directory_not_empty},
        {ERROR_DIRECTORY, errc::not_a_directory},
        {ERROR_NOT_SAME_DEVICE, errc::cross_device_link},
        {ERROR_FILENAME_EXCED_RANGE, errc::filename_too_long},
        {ERROR_CRC, errc::io_error},
    };
    for (const auto& c : casos) {
        const std::string r = RazonSistema(std::error_code(static_cast<int>(c.codigo), std::system_category()));
        EXPECT_EQ(r, RazonSistema(std::make_error_code(c.igual))) << c.codigo;
        EXPECT_EQ(r.find("error del sistema"), std::string::npos) << c.codigo;
    }
    EXPECT_NE(RazonSistema(std::error_code(ERROR_INVALID_NAME, std::system_category())).find("nombre"),
              std::string::npos);
}

// A path "not found" because it is too long for Windows is said as such; a
// folder that is not there, or a short one, is still "no existe".
TEST(RazonSistema, LongPathOnWindows) {
    const auto base = std::filesystem::temp_directory_path() / ("tmv_larga_" + std::to_string(PidActual()));
    const std::size_t largoBase = std::filesystem::absolute(base).native().size();
    ASSERT_LT(largoBase + 10, std::size_t{MAX_PATH - 48});
    // A folder whose path leaves less room than the names put in and beside it.
    const auto larga = base / std::wstring(MAX_PATH - 30 - largoBase, L'M');
    ASSERT_TRUE(std::filesystem::create_directories(larga));
    const std::error_code noEncontrada(ERROR_PATH_NOT_FOUND, std::system_category());
    const std::error_code nombreLargo(ERROR_FILENAME_EXCED_RANGE, std::system_category());
    const struct {
        std::filesystem::path donde;
        std::error_code ec;
        bool demasiadoLarga;
    } casos[] = {
        {larga, noEncontrada, true},
        {larga, nombreLargo, true},
        {larga / L"NO_ESTA", noEncontrada, false},              // not there: what it says is true
        {base, noEncontrada, false},                            // short: not a matter of length
        {larga / std::wstring(40, L'X'), noEncontrada, true},  // past the limit by itself
        {larga, std::error_code(ERROR_ACCESS_DENIED, std::system_category()), false},
    };
    for (const auto& c : casos) {
        const std::string r = RazonSistema(c.ec, c.donde);
        EXPECT_EQ(r.find("demasiado larga para Windows") != std::string::npos, c.demasiadoLarga)
            << r << " " << c.donde.native().size();
    }
    std::filesystem::remove_all(base);
}

// What the file-system library reports for a real failure on Windows.
TEST(RazonSistema, FailedRenameOfAFileInUse) {
    const auto dir = std::filesystem::temp_directory_path() / ("tmv_sistema_" + std::to_string(PidActual()));
    std::filesystem::create_directories(dir);
    const auto archivo = dir / "ABIERTO.DBF";
    HANDLE h = CreateFileW(archivo.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::error_code ec;
    std::filesystem::rename(archivo, dir / "OTRO.DBF", ec);
    CloseHandle(h);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(ec);
    EXPECT_EQ(RazonSistema(ec).find("error del sistema"), std::string::npos) << RazonSistema(ec);
}
#endif

}  // namespace
}  // namespace core
