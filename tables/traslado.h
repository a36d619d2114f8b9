#pragma once
// All-or-nothing replacement of the working tables, and recovery after a run
// that was killed.
//
// A run builds its tables in a hidden staging folder inside the working
// folder (so that moving a file is a rename, and nothing is ever written
// beside the folder) and, only when every step has finished, moves them
// in:
//   0. the new files' bytes are made durable: once the old files are gone,
//      a power cut must not leave the new ones empty or short;
//   1. a backup folder gets the list of the files to back up (the working
//      tables, their .MDX indexes and JORNADAS.DBF found in the working
//      folder, names matched ignoring case) and of the new files, written
//      under another name and then renamed into place;
//   2. the old files are renamed into the backup folder;
//   3. the new files are renamed into the working folder. The last of these
//      renames is the commit point: from then on the run counts as done;
//   4. the staging folder, the old files, the list and the backup folder
//      are removed.
// When a rename fails, everything already moved goes back and the working
// folder is byte-for-byte as before.
//
// A run killed half-way leaves its entries named after its process number.
// The next run of either kind, holding the working folder's lock (which
// proves that no run that made such entries is alive, whatever number they
// carry), looks at what the dead run left, inside the folder and, from
// earlier versions of the program, beside it: while a listed new file is
// still in the staging folder the move had not finished, and the old set is
// put back; once none is, the new set is complete and is kept, and only the
// leftovers go. It acts only on entries it can prove are a run's own: names
// of the right form, holding only working-table files, and a list of plain
// working-table file names. Anything else is left alone and reported.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tables/cerrojo.h"
#include "tables/tabla.h"

namespace tablas {

// The file operations of a move and of a recovery, one call each; tests put
// their own in to fail or stop at any of them. A failure sets `ec`.
class OperacionesArchivo {
public:
    virtual ~OperacionesArchivo() = default;
    virtual void Renombrar(const std::filesystem::path& de, const std::filesystem::path& a, std::error_code& ec);
    // A file, or an empty folder.
    virtual void Borrar(const std::filesystem::path& ruta, std::error_code& ec);
    virtual void CrearCarpeta(const std::filesystem::path& ruta, std::error_code& ec);
    // A new file with these bytes, on disk when the call returns.
    virtual void EscribirArchivo(const std::filesystem::path& ruta, std::string_view bytes, std::error_code& ec);
    // The bytes of these existing files, on disk when the call returns (not
    // only in the system's cache, where a power cut would lose them).
    virtual void Asegurar(const std::vector<std::filesystem::path>& rutas, std::error_code& ec);

    // A folder whose files the operations below name by their names. The
    // system's operations open it once and name each file relative to it
    // (no path made, and none looked up, per file).
    class Carpeta {
    public:
        // `abiertos`: files of this folder kept open since they were
        // written, which AsegurarEn sends to disk through their descriptors
        // (taking and closing them) instead of opening them again.
        explicit Carpeta(std::filesystem::path ruta, ArchivosPorAsegurar* abiertos = nullptr)
            : ruta_(std::move(ruta)), abiertos_(abiertos) {}
        Carpeta(const Carpeta&) = delete;
        Carpeta& operator=(const Carpeta&) = delete;
        ~Carpeta();
        const std::filesystem::path& Ruta() const { return ruta_; }
        // The path of a file named `nombre` (UTF-8) in it.
        std::filesystem::path De(std::string_view nombre) const;
        // The open folder (POSIX), opened when first asked for; -1 when it
        // cannot be opened.
        int Descriptor() const;
        ArchivosPorAsegurar* Abiertos() const { return abiertos_; }

    private:
        std::filesystem::path ruta_;
        ArchivosPorAsegurar* abiertos_;
        mutable int fd_ = -2;  // not opened yet
    };
    // The same operations on files named in folders. By default they are
    // the operations above on the joined paths (so that a replacement of
    // those sees every call).
    virtual void RenombrarEn(const Carpeta& de, std::string_view nombreDe, const Carpeta& a, std::string_view nombreA,
                             std::error_code& ec);
    virtual void BorrarEn(const Carpeta& carpeta, std::string_view nombre, std::error_code& ec);
    virtual void AsegurarEn(const Carpeta& carpeta, const std::vector<std::string>& nombres, std::error_code& ec);
};

// The operating system's operations.
OperacionesArchivo& OperacionesSistema();

class Traslado {
public:
    // Creates the staging folder. Throws core::ErrorEjecucion (Spanish,
    // naming the working folder; a read-only one called so) when it cannot
    // be created.
    explicit Traslado(const std::filesystem::path& carpetaTrabajo, OperacionesArchivo* operaciones = nullptr);
    Traslado(const Traslado&) = delete;
    Traslado& operator=(const Traslado&) = delete;
    // Removes the staging folder when the move did not happen.
    ~Traslado();

    // Where the new tables are built.
    const std::filesystem::path& Provisional() const { return provisional_; }
    // Where the tables built there may be left open as they close: the move
    // sends them to disk through those descriptors.
    ArchivosPorAsegurar& PorAsegurar() { return porAsegurar_; }

    // Moves the new tables in. Before anything changes it stops, with a
    // Spanish message, when a folder stands where a table goes or when a
    // table to replace is open in another program. On failure the working
    // folder is restored and core::ErrorEjecucion is thrown with a Spanish
    // message naming it.
    void Confirmar();

    // The check Confirmar makes before anything changes (a folder where a
    // table goes, a table open in another program), made ahead of time:
    // before the user is asked something that takes a while, so that the
    // user learns it before answering. Throws as Confirmar does; holds
    // nothing afterwards (Confirmar checks again).
    void ComprobarTablasLibres() const;

    // A message of the table engine as the user should read it: the staging
    // folder, which the user never sees, named as the working folder.
    std::string SinRutasInternas(const std::string& mensajeAnsi) const;

private:
    // The files of the working folder a move replaces (names as found,
    // sorted); throws for a folder that stands where a table goes.
    std::vector<std::string> Viejos() const;

    std::filesystem::path carpeta_, provisional_, respaldo_;
    OperacionesArchivo& op_;
    ArchivosPorAsegurar porAsegurar_;
    bool confirmado_ = false;
};

// Restores or completes what runs killed half-way left, and removes their
// staging folders. Returns a Spanish note for each entry it left alone
// because it could not prove it was a run's own. Throws core::ErrorEjecucion
// when a restore is impossible. The caller holds the working folder's lock
// exclusively.
std::vector<std::string> RecuperarInterrumpidos(const std::filesystem::path& carpetaTrabajo,
                                                OperacionesArchivo* operaciones = nullptr);

// What a run holds on the working folder from start to end: its lock and
// the recovery done under it.
class SesionCarpeta {
public:
    enum class Uso {
        Escritura,   // replaces the tables: exclusive lock, then recovery
        Lectura,     // reads them: shared lock, after any pending recovery
    };
    // Throws core::ErrorEjecucion when the folder stays in use by another
    // conversion for `espera`, when recovery fails, or, to write, when the
    // folder is read-only. A reader of a read-only folder that has no lock
    // file reads without a lock, and says so in a note.
    SesionCarpeta(const std::filesystem::path& carpetaTrabajo, Uso uso,
                  std::chrono::milliseconds espera = CerrojoCarpeta::kEspera,
                  OperacionesArchivo* operaciones = nullptr);
    // Notes of recovery on entries it left alone.
    const std::vector<std::string>& Avisos() const { return avisos_; }
    // Whether it reads a read-only folder without a lock (see above).
    bool SinCerrojo() const { return cerrojo_.SinCerrojo(); }

private:
    CerrojoCarpeta cerrojo_;
    std::vector<std::string> avisos_;
};

// True for a file name a run replaces or deletes (ignoring case).
bool ArchivoReemplazado(std::string_view nombre);


}  // namespace tablas
