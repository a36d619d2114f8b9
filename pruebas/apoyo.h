#pragma once
// What the tests of every layer share: one scripted user, one temporary
// folder, one set of file helpers. Linked into test programs only.
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/interaccion.h"

namespace prueba {

namespace fs = std::filesystem;

// The whole content of a file, byte for byte ("" when it cannot be read).
std::string LeerArchivo(const fs::path& archivo);
// Writes `bytes` as the whole content of the file; false when it could not.
bool EscribirArchivo(const fs::path& archivo, std::string_view bytes);
// Every entry of a folder by name: a file's bytes, or "<carpeta>". A working
// folder's lock file (".tmv-cerrojo", which runs leave and never remove) is
// not part of what the folder holds.
std::map<std::string, std::string> Contenido(const fs::path& carpeta);

// A new empty folder under the system's temporary folder, removed with
// everything in it when the object goes.
class CarpetaTemporal {
public:
    explicit CarpetaTemporal(std::string_view prefijo = "tmv");
    ~CarpetaTemporal();
    CarpetaTemporal(const CarpetaTemporal&) = delete;
    CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;

    const fs::path& Ruta() const { return ruta_; }
    fs::path operator/(const fs::path& nombre) const { return ruta_ / nombre; }

private:
    fs::path ruta_;
};

// One temporary folder for the whole process (a fuzz target's inputs go
// there), removed when the process ends.
const CarpetaTemporal& CarpetaDelProceso();

// What a scripted user answered and saw.
struct RegistroUsuario {
    std::deque<std::optional<fs::path>> documentos;     // the open dialog's answers (nullopt: cancel)
    std::deque<core::EleccionMarcos> respuestasMarcos;  // the frame dialog's answers, in turn
    std::vector<std::string> mensajes, errores;         // Windows-1252
    std::vector<core::DatosMarcos> dialogosMarcos;     // what the frame dialog was shown, each time
    std::vector<bool> ocupado;                          // every change of the wait cursor
    // The open dialog's answer when `documentos` is empty (nullopt: cancel).
    std::optional<fs::path> documento;
};

// The scripted user. It keeps its answers and observations in a RegistroUsuario of
// its own, or in one it is given (so that several interactions made by a
// front-end's factory write to one record).
class InteraccionFalsa : public core::Interaccion, public RegistroUsuario {
public:
    InteraccionFalsa() : r_(*this) {}
    explicit InteraccionFalsa(RegistroUsuario& r) : r_(r) {}
    InteraccionFalsa(const InteraccionFalsa&) = delete;
    InteraccionFalsa& operator=(const InteraccionFalsa&) = delete;

    std::optional<fs::path> ElegirDocumento() override;
    void Mensaje(const std::string& textoAnsi) override { r_.mensajes.push_back(textoAnsi); }
    void Error(const std::string& textoAnsi) override { r_.errores.push_back(textoAnsi); }
    // The next scripted answer; with none left, a dialog with nothing to choose from.
    core::EleccionMarcos ElegirMarcos(const core::DatosMarcos& marcos) override;
    void Ocupado(bool ocupado) override { r_.ocupado.push_back(ocupado); }

    // The record the answers and observations live in.
    RegistroUsuario& R() { return r_; }
    // Forgets every answer and observation.
    void Olvidar() { r_ = RegistroUsuario{}; }

private:
    RegistroUsuario& r_;
};

}  // namespace prueba
