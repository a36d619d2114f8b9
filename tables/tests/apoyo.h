#pragma once
// Shared helpers of the table tests: a fresh folder per test (the shared test
// support's temporary folder) and the fixed clock the tables are dated by.
#include <filesystem>

#include <gtest/gtest.h>

#include "core/reloj.h"
#include "pruebas/apoyo.h"

namespace prueba {

inline const core::RelojFijo kReloj({2025, 11, 15, 9, 30, 0});

class Carpeta : public ::testing::Test {
protected:
    CarpetaTemporal temporal{"tmv-tablas"};
    std::filesystem::path dir = temporal.Ruta();
};

}  // namespace prueba
