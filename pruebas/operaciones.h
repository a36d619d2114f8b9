#pragma once
// File operations for tests: they count the calls of a move or a recovery
// and, at call number `en`, fail as the system would, stop the process as a
// kill would (that call and every later one does nothing), or wait until
// the test lets them go on.
#include <condition_variable>
#include <mutex>

#include "tables/traslado.h"

namespace prueba {

// Thrown where the process is killed; no part of the program catches it.
struct Muerte {};

class OperacionesPrueba : public tablas::OperacionesArchivo {
public:
    enum class Modo { Contar, Fallar, Morir, Parar };
    explicit OperacionesPrueba(int en = -1, Modo modo = Modo::Contar) : en_(en), modo_(modo) {}

    int Llamadas() const { return llamadas_; }
    bool Muerto() const { return muerto_; }

    // Modo::Parar: waits until the call is reached, then lets it go on.
    void EsperarParada() {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [&] { return parado_; });
    }
    void Seguir() {
        std::lock_guard<std::mutex> l(m_);
        seguir_ = true;
        cv_.notify_all();
    }

    void Renombrar(const std::filesystem::path& de, const std::filesystem::path& a, std::error_code& ec) override {
        if (!Antes(ec)) OperacionesArchivo::Renombrar(de, a, ec);
    }
    void Borrar(const std::filesystem::path& ruta, std::error_code& ec) override {
        if (!Antes(ec)) OperacionesArchivo::Borrar(ruta, ec);
    }
    void CrearCarpeta(const std::filesystem::path& ruta, std::error_code& ec) override {
        if (!Antes(ec)) OperacionesArchivo::CrearCarpeta(ruta, ec);
    }
    void EscribirArchivo(const std::filesystem::path& ruta, std::string_view bytes, std::error_code& ec) override {
        if (!Antes(ec)) OperacionesArchivo::EscribirArchivo(ruta, bytes, ec);
    }
    void Asegurar(const std::vector<std::filesystem::path>& rutas, std::error_code& ec) override {
        if (!Antes(ec)) OperacionesArchivo::Asegurar(rutas, ec);
    }

private:
    // True when the call must not happen.
    bool Antes(std::error_code& ec) {
        ec.clear();
        if (muerto_) return true;
        if (llamadas_++ != en_) return false;
        switch (modo_) {
            case Modo::Fallar:
                ec = std::make_error_code(std::errc::permission_denied);
                return true;
            case Modo::Morir:
                muerto_ = true;
                throw Muerte{};
            case Modo::Parar: {
                std::unique_lock<std::mutex> l(m_);
                parado_ = true;
                cv_.notify_all();
                cv_.wait(l, [&] { return seguir_; });
                return false;
            }
            default:
                return false;
        }
    }

    int llamadas_ = 0;
    int en_;
    Modo modo_;
    bool muerto_ = false;
    std::mutex m_;
    std::condition_variable cv_;
    bool parado_ = false, seguir_ = false;
};

}  // namespace prueba
