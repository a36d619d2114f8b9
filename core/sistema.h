#pragma once
// File-system errors as plain Spanish words, long texts cut for messages, and
// the one place where the table engine and the document writer write bytes
// (so that tests can make a write fail after any number of bytes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

namespace core {

// A path as messages show it: Windows-1252 text (a character without a
// Windows-1252 form shows as '?'). The one way a path becomes message text.
std::string TextoRuta(const std::filesystem::path& ruta);

// The path named by UTF-8 text (a command-line argument, an environment
// value: UTF-8 on Linux and, through the programs' manifest, on Windows; a
// program that must not rely on the manifest converts its wide arguments
// itself). A path built from narrow text any other way is read in a legacy
// code page on Windows and turns "Año" or "€" into other characters.
std::filesystem::path RutaDeUtf8(std::string_view utf8);

// A path as UTF-8 text, for output.
std::string Utf8DeRuta(const std::filesystem::path& ruta);

// True when both paths name the same file or folder, also through another
// spelling (relative, "..", links), or when neither exists yet but both resolve alike.
bool MismaRuta(const std::filesystem::path& a, const std::filesystem::path& b);

// A Spanish reason for a file-system error ("no queda espacio en el disco").
// `donde`, a path on the file system concerned, tells a full disk from one
// that has no free file entries left, and on Windows a folder whose path is
// too long from one that is not there.
std::string RazonSistema(const std::error_code& ec, const std::filesystem::path& donde = {});

// The portable kind of a file-system error, also of one in Windows' own
// numbers (which the file-system library hands back as they are); none
// (std::errc{}) for an error of no such kind.
std::errc ErrcDe(const std::error_code& ec);

// Text for a message: at most `maximo` characters, a longer one cut and ended
// with "\x85" (the Windows-1252 ellipsis).
std::string Recortado(std::string_view texto, std::size_t maximo = 200);

// This process's number, and whether another process of that number runs.
long PidActual();
bool ProcesoVivo(long pid);

// Writes `n` bytes to `f` and returns how many were written, as fwrite does.
std::size_t EscribirBytes(std::FILE* f, const void* datos, std::size_t n);

// Bytes given to EscribirBytesEn, one piece of several.
struct Trozo {
    const void* datos;
    std::size_t n;
};
// Writes the pieces one after the other from byte `posicion` of `f` (an
// unbuffered stream), with one call to the system where it has one, and
// returns how many bytes were written; counted and failed as EscribirBytes
// counts and fails them. The stream's own position is left unspecified.
std::size_t EscribirBytesEn(std::FILE* f, std::uint64_t posicion, std::initializer_list<Trozo> trozos);

// Sends what was written to `f` to the disk itself (not only the system's
// cache, where a power cut would lose it, and where a removable or network
// drive reports some write errors only now). 0, or the errno of the failure.
int VolcarAlDisco(std::FILE* f);

// Writes `bytes` as the whole content of `archivo`: into a temporary file
// beside it (its name followed by `sufijo`) through EscribirBytes, on disk,
// then renamed over it, so that the file is either whole or as it was, also
// after a power cut. The error, or none; the temporary file never stays.
std::error_code ReemplazarArchivo(const std::filesystem::path& archivo, std::string_view bytes,
                                  std::string_view sufijo);

// For tests: while it lives, writes through EscribirBytes on this thread fail
// (short count, errno ENOSPC, as on a full disk) once `bytes` more bytes have
// been written. Without a limit it only counts.
class FalloEscritura {
public:
    static constexpr std::uint64_t kSinLimite = ~std::uint64_t{0};
    explicit FalloEscritura(std::uint64_t bytes = kSinLimite);
    FalloEscritura(const FalloEscritura&) = delete;
    FalloEscritura& operator=(const FalloEscritura&) = delete;
    ~FalloEscritura();
    // Bytes written through EscribirBytes on this thread since construction.
    std::uint64_t Escritos() const;
    // Whether a write was refused.
    bool Fallo() const;

    // The one in force on this thread, or none. A thread that writes on this
    // thread's behalf takes it over with a Heredado, so that the failure
    // follows the bytes wherever they are written.
    static FalloEscritura* Vigente();
    // While it lives, writes through EscribirBytes on this thread count
    // against `fallo` (none: no failure). Only one thread writes through a
    // FalloEscritura at a time.
    class Heredado {
    public:
        explicit Heredado(FalloEscritura* fallo);
        Heredado(const Heredado&) = delete;
        Heredado& operator=(const Heredado&) = delete;
        ~Heredado();

    private:
        FalloEscritura* anterior_;
    };

private:
    FalloEscritura* anterior_;
    std::uint64_t limite_;
    std::uint64_t escritos_ = 0;
    bool fallo_ = false;
    // How many of `n` bytes a write may still make before the disk is full.
    std::size_t Permitidos(std::size_t n) const;
    // Counts `hechos` bytes written of `n` asked, `permitidos` of them
    // allowed; a write cut short by the limit fails as on a full disk.
    void Notar(std::size_t hechos, std::size_t permitidos, std::size_t n);
    friend std::size_t EscribirBytes(std::FILE*, const void*, std::size_t);
    friend std::size_t EscribirBytesEn(std::FILE*, std::uint64_t, std::initializer_list<Trozo>);
};

}  // namespace core
