// The settings-file editor: one value changes, every other byte stays.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

#include "core/sistema.h"
#include "pruebas/apoyo.h"
#include "ventana/ini.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using prueba::EscribirArchivo;
using prueba::LeerArchivo;

TEST(Ini, EditaUnValorYDejaLoDemas) {
    struct Caso {
        const char* nombre;
        std::string antes, valor, despues;
    };
    // Other sections, comments, a look-alike key elsewhere, CRLF endings,
    // key and section written in other cases and with blanks.
    const Caso casos[] = {
        {"archivo nuevo",
         "",
         "1",
         "[Transformadores]\r\nTransformado=1\r\n"},
        {"clave existente entre otras secciones",
         "; Mirantel\r\n[General]\r\nTransformado=9\r\nIdioma=es\r\n\r\n"
         "[ transformadores ]\r\n;Transformado=7\r\n  TRANSFORMADO = 0 \r\nOtra=x\r\n"
         "[Final]\r\nA=b",
         "-1",
         "; Mirantel\r\n[General]\r\nTransformado=9\r\nIdioma=es\r\n\r\n"
         "[ transformadores ]\r\n;Transformado=7\r\n  TRANSFORMADO =-1\r\nOtra=x\r\n"
         "[Final]\r\nA=b"},
        {"clave que falta va al final de su seccion",
         "[Transformadores]\r\nOtra=x\r\n\r\n# nota\r\n[Final]\r\nA=b\r\n",
         "1",
         "[Transformadores]\r\nOtra=x\r\nTransformado=1\r\n\r\n# nota\r\n[Final]\r\nA=b\r\n"},
        {"seccion que falta, LF y sin salto final",
         "[General]\nA=b",
         "0",
         "[General]\nA=b\n[Transformadores]\nTransformado=0\n"},
        {"seccion vacia al final sin salto",
         "[General]\r\nA=b\r\n[Transformadores]",
         "1",
         "[General]\r\nA=b\r\n[Transformadores]\r\nTransformado=1\r\n"},
        {"marca de orden de bytes y secciones repetidas: la primera",
         "\xEF\xBB\xBF[Transformadores]\nTransformado=5\n[Transformadores]\nTransformado=6\n",
         "1",
         "\xEF\xBB\xBF[Transformadores]\nTransformado=1\n[Transformadores]\nTransformado=6\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::string r = ventana::EscribirValorIni(c.antes, "Transformadores", "Transformado", c.valor);
        EXPECT_EQ(r, c.despues);
        // Writing the same value again changes nothing.
        EXPECT_EQ(ventana::EscribirValorIni(r, "Transformadores", "Transformado", c.valor), r);
    }
}

TEST(Ini, Archivo) {
    prueba::CarpetaTemporal dir("tmv-ini");
    const fs::path ini = dir / "Mirantel.ini";

    ASSERT_FALSE(ventana::EscribirValorIniArchivo(ini, "Transformadores", "Transformado", "-1"));
    EXPECT_EQ(LeerArchivo(ini), "[Transformadores]\r\nTransformado=-1\r\n");

    EscribirArchivo(ini, "[A]\r\nx=1\r\n[Transformadores]\r\nTransformado=-1\r\n[B]\r\ny=2\r\n");
    ASSERT_FALSE(ventana::EscribirValorIniArchivo(ini, "Transformadores", "Transformado", "1"));
    EXPECT_EQ(LeerArchivo(ini), "[A]\r\nx=1\r\n[Transformadores]\r\nTransformado=1\r\n[B]\r\ny=2\r\n");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Ruta()), fs::directory_iterator()), 1);
}

TEST(Ini, ArchivoQueNoSePuedeEscribir) {
    prueba::CarpetaTemporal dir("tmv-ini");
    // A folder that does not exist, and a folder standing where the file should be.
    EXPECT_TRUE(ventana::EscribirValorIniArchivo(dir / "falta" / "Mirantel.ini", "Transformadores",
                                                 "Transformado", "1"));
    fs::create_directory(dir / "Mirantel.ini");
    EXPECT_TRUE(ventana::EscribirValorIniArchivo(dir / "Mirantel.ini", "Transformadores", "Transformado", "1"));
    EXPECT_TRUE(fs::is_directory(dir / "Mirantel.ini"));
    EXPECT_FALSE(fs::exists(dir / "falta"));
    // A file marked read-only (even for a user the system would let write it).
    const fs::path soloLectura = dir / "otro.ini";
    EscribirArchivo(soloLectura, "[Transformadores]\r\nTransformado=0\r\n");
    fs::permissions(soloLectura, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_TRUE(ventana::EscribirValorIniArchivo(soloLectura, "Transformadores", "Transformado", "1"));
    EXPECT_EQ(LeerArchivo(soloLectura), "[Transformadores]\r\nTransformado=0\r\n");
}

// Where no temporary file can stand beside it (here a folder of that name
// with something in it is in the way), the file is rewritten in place; a
// write that fails part way gives it back its old bytes.
TEST(Ini, ArchivoReescritoEnSuSitio) {
    struct Caso {
        const char* nombre;
        std::string antes, valor, despues;
    };
    const Caso casos[] = {
        {"mismo largo", "[A]\r\nx=1\r\n[Transformadores]\r\nTransformado=0\r\n[B]\r\ny=2\r\n", "1",
         "[A]\r\nx=1\r\n[Transformadores]\r\nTransformado=1\r\n[B]\r\ny=2\r\n"},
        {"mas corto", "[Transformadores]\r\nTransformado=-1\r\n[B]\r\ny=2\r\n", "0",
         "[Transformadores]\r\nTransformado=0\r\n[B]\r\ny=2\r\n"},
        {"mas largo", "; Mirantel\r\n[General]\r\nIdioma=es\r\n", "-1",
         "; Mirantel\r\n[General]\r\nIdioma=es\r\n[Transformadores]\r\nTransformado=-1\r\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        prueba::CarpetaTemporal dir("tmv-ini");
        const fs::path ini = dir / "Mirantel.ini";
        fs::create_directories(dir / "Mirantel.ini.tmp" / "ocupado");
        // Every byte count at which the disk could fill, then none.
        for (std::uint64_t limite = 0; limite <= c.despues.size(); ++limite) {
            ASSERT_TRUE(EscribirArchivo(ini, c.antes));
            const bool falla = limite < c.despues.size();
            core::FalloEscritura fallo(falla ? limite : core::FalloEscritura::kSinLimite);
            const std::error_code ec = ventana::EscribirValorIniArchivo(ini, "Transformadores", "Transformado", c.valor);
            EXPECT_EQ(static_cast<bool>(ec), falla) << limite;
            EXPECT_EQ(LeerArchivo(ini), falla ? c.antes : c.despues) << limite;
        }
        EXPECT_EQ(prueba::Contenido(dir.Ruta()).size(), 2u);  // nothing left beside it
    }
}

#if !defined(_WIN32)
// A folder the user may not write into, holding a file the user may write.
TEST(Ini, CarpetaSinPermisoDeEscritura) {
    if (::geteuid() == 0) GTEST_SKIP() << "root no respeta los permisos";
    prueba::CarpetaTemporal dir("tmv-ini");
    const fs::path ini = dir / "Mirantel.ini";
    ASSERT_TRUE(EscribirArchivo(ini, "[General]\nA=b\n[Transformadores]\nTransformado=0\n"));
    fs::permissions(dir.Ruta(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::error_code ec = ventana::EscribirValorIniArchivo(ini, "Transformadores", "Transformado", "1");
    fs::permissions(dir.Ruta(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(LeerArchivo(ini), "[General]\nA=b\n[Transformadores]\nTransformado=1\n");
    EXPECT_EQ(prueba::Contenido(dir.Ruta()).size(), 1u);
}
#endif

}  // namespace
