// Paths from and to UTF-8 text, the same on every system.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/sistema.h"

namespace {

TEST(Rutas, Utf8TextAndPathsRoundTrip) {
    const std::string nombre = "Horarios A\xC3\xB1o 2025 \xE2\x82\xAC/horario.xml";  // UTF-8
    const std::filesystem::path ruta = core::RutaDeUtf8(nombre);
    EXPECT_EQ(ruta.filename(), std::filesystem::path(u8"horario.xml"));
    EXPECT_EQ(ruta.parent_path().filename(), std::filesystem::path(u8"Horarios A\u00F1o 2025 \u20AC"));
    EXPECT_EQ(core::Utf8DeRuta(ruta.parent_path().filename()), "Horarios A\xC3\xB1o 2025 \xE2\x82\xAC");
}

}  // namespace
