#pragma once
// Locks on files through the platform's file locking (flock elsewhere,
// LockFileEx on Windows): the working folder's lock that a run holds from
// start to end, and the check that a table is not held open by another
// program before it is replaced.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tablas {

// Where runs keep their staging entries for a working folder: entries named
// `prefijo` + a mark, in `carpeta`.
struct LugarAuxiliar {
    std::filesystem::path carpeta;
    std::string prefijo;   // UTF-8
};

// The working folder as an absolute, normal path without a trailing separator.
std::filesystem::path CarpetaNormalizada(const std::filesystem::path& carpeta);
// Beside the working folder: "<parent>/.<NAME>." (a long NAME is shortened
// and made unique, so that every entry name stays within the platform's
// limit); inside it: "<folder>/.".
LugarAuxiliar LugarFuera(const std::filesystem::path& carpetaNormalizada);
LugarAuxiliar LugarDentro(const std::filesystem::path& carpetaNormalizada);

// A file name as UTF-8 text, and a path from a folder and such a name.
std::string NombreUtf8(const std::filesystem::path& ruta);
std::filesystem::path RutaUtf8(const std::filesystem::path& carpeta, std::string_view nombreUtf8);

enum class ModoCerrojo { Exclusivo, Compartido };

// An advisory lock on one file (created when missing, never deleted).
// Locks of two objects conflict even inside one process.
class CerrojoArchivo {
public:
    CerrojoArchivo() = default;
    CerrojoArchivo(const CerrojoArchivo&) = delete;
    CerrojoArchivo& operator=(const CerrojoArchivo&) = delete;
    ~CerrojoArchivo();

    // Opens (creating it if needed) the lock file. Returns false with `ec`
    // set when it cannot.
    bool Abrir(const std::filesystem::path& archivo, std::error_code& ec);
    // Takes the lock in this mode without waiting; releases first any lock
    // held. Returns whether it is held now.
    bool Intentar(ModoCerrojo modo);
    void Soltar();
    bool Abierto() const;
    bool Tomado() const { return tomado_; }

private:
#if defined(_WIN32)
    void* h_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool tomado_ = false;
};

// The lock of a working folder. Both kinds of run take it for their whole
// work: exclusive to replace the tables, shared to read them. The lock file
// lives with the runs' other staging entries, beside the working folder
// (".MTEMP.tmv-cerrojo") or, when nothing can be created there, inside it.
class CerrojoCarpeta {
public:
    static constexpr std::chrono::milliseconds kEspera{5000};

    // Opens the lock file; throws core::ErrorEjecucion (Spanish, naming the
    // working folder) when no lock file can be created.
    explicit CerrojoCarpeta(const std::filesystem::path& carpetaTrabajo);

    // Takes the lock, trying again until `espera` has passed; then throws
    // core::ErrorEjecucion: another conversion is using the folder.
    void Tomar(ModoCerrojo modo, std::chrono::milliseconds espera);
    // One try, without waiting.
    bool Intentar(ModoCerrojo modo) { return archivo_.Intentar(modo); }
    void Soltar() { archivo_.Soltar(); }

    const std::filesystem::path& Carpeta() const { return carpeta_; }
    // The message for a folder whose lock stays taken.
    std::string MensajeOcupada() const;

private:
    std::filesystem::path carpeta_;
    CerrojoArchivo archivo_;
};

// Holds a table file so that no other program can open it while it is
// replaced: an exclusive lock that conflicts with the engine's own (and, on
// Windows, an open without sharing). Throws core::ErrorEjecucion naming the
// table when another program has it open. On Linux a program that opened
// it without locking (the timetable program under Wine) is found through
// /proc as well.
class TablaRetenida;
class TablaRetenida {
public:
    // Checks and holds every file of the list, in order; throws for the
    // first that another program has open.
    static std::vector<TablaRetenida> Retener(const std::vector<std::filesystem::path>& archivos);
    // The same for the files of these names in `carpeta`, open as
    // `descriptor` (POSIX; -1: not open), each opened relative to it.
    static std::vector<TablaRetenida> Retener(const std::filesystem::path& carpeta, int descriptor,
                                              const std::vector<std::string>& nombres);
    explicit TablaRetenida(const std::filesystem::path& archivo);
    TablaRetenida(TablaRetenida&&) noexcept;
    TablaRetenida& operator=(TablaRetenida&&) = delete;
    TablaRetenida(const TablaRetenida&) = delete;
    ~TablaRetenida();

private:
    // Throws for the first file another program has open (`ruta(i)`: the
    // path of the i-th).
    template <class Ruta>
    static void ComprobarOtros(const std::vector<TablaRetenida>& retenidas, Ruta&& ruta);
#if !defined(_WIN32)
    TablaRetenida(int carpeta, const std::string& nombre);
    // Opens and locks the file; false when another program holds it.
    bool Tomar(int carpeta, const char* ruta);
    int fd_ = -1;
#endif
};

}  // namespace tablas
