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

// The working folder as an absolute, normal path without a trailing separator.
std::filesystem::path CarpetaNormalizada(const std::filesystem::path& carpeta);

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

    // Opens the lock file, creating it if needed (unless `crear` is false).
    // A file that cannot be opened for writing is opened for reading, which
    // locks as well; `sinEscritura` then tells why (empty when it could be
    // written). Returns false with `ec` set when it cannot be opened at all.
    bool Abrir(const std::filesystem::path& archivo, std::error_code& ec, std::error_code& sinEscritura,
               bool crear = true);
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

// The name of the working folder's lock file, inside it.
inline constexpr const char* kArchivoCerrojo = ".tmv-cerrojo";

// The lock of a working folder. Both kinds of run take it for their whole
// work: exclusive to replace the tables, shared to read them. It is a lock on
// a hidden, empty file inside the folder (kArchivoCerrojo; made by the first
// run, removed by none), so that every path that reaches the folder (another
// spelling, a symbolic link, a junction, a substituted drive, a network name)
// takes the same lock: the lock belongs to the folder, not to its path.
// A read-only folder where that file does not exist yet cannot hold it: it
// has no lock, and only reading it is possible.
class CerrojoCarpeta {
public:
    static constexpr std::chrono::milliseconds kEspera{5000};

    // Opens the lock file; throws core::ErrorEjecucion (Spanish, naming the
    // working folder) when it can neither be opened nor be missing because
    // the folder is read-only.
    explicit CerrojoCarpeta(const std::filesystem::path& carpetaTrabajo);

    // Takes the lock, trying again until `espera` has passed; then throws
    // core::ErrorEjecucion: another conversion is using the folder. Without
    // a lock file, the shared lock is always had and the exclusive never.
    void Tomar(ModoCerrojo modo, std::chrono::milliseconds espera);
    // One try, without waiting.
    bool Intentar(ModoCerrojo modo);
    void Soltar() { archivo_.Soltar(); }

    const std::filesystem::path& Carpeta() const { return carpeta_; }
    // The message for a folder whose lock stays taken.
    std::string MensajeOcupada() const;
    // Why nothing can be written in the folder (a read-only disk, no
    // permission), as its lock file showed; empty when it could be written.
    const std::error_code& SoloLectura() const { return soloLectura_; }
    // Whether the folder has no lock file (read-only, and none made before).
    bool SinCerrojo() const { return !archivo_.Abierto(); }

private:
    std::filesystem::path carpeta_;
    CerrojoArchivo archivo_;
    std::error_code soloLectura_;
};

// Whether an error means the place cannot be written: a read-only disk, or
// no permission to write.
bool ErrorDeSoloLectura(const std::error_code& ec);
// "La carpeta de trabajo X es de solo lectura: <reason>. No se ha cambiado nada."
std::string MensajeSoloLectura(const std::filesystem::path& carpeta, const std::error_code& ec);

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
