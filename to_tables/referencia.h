#pragma once
// The reference table NIVELLARI: the level and study of each course key.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace to_tables {

struct Nivel {
    std::string abreviatura, estudio;   // NIVEL_ABREV and ESTUDIO, Windows-1252
};

// The reference table by course number: the first row for each number.
// Throws tablas::ErrorTabla when it cannot be read or lacks one of its fields.
std::unordered_map<std::int64_t, Nivel> LeerReferencia(const std::filesystem::path& archivo);

// A numeric field's text as a whole number ("7", "  7", "7.00"); nullopt when
// empty or not whole.
std::optional<std::int64_t> NumeroEntero(const std::string& texto);

}  // namespace to_tables
