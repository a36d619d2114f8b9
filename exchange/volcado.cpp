#include "exchange/volcado.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace exchange {

Volcado::Volcado(std::FILE* archivo, std::size_t tamano, std::size_t buffers)
    : archivo_(archivo), heredado_(core::FalloEscritura::Vigente()) {
    // Room for every buffer at once: the thread gives buffers back without allocating.
    buffers = std::max<std::size_t>(buffers, 2);
    libres_.reserve(buffers);
    for (std::size_t i = 1; i < buffers; ++i) libres_.emplace_back(tamano);
    try {
        hilo_ = std::thread([this] { Trabajar(); });
    } catch (const std::system_error&) {
        // No thread: Entregar writes at once.
    }
}

Volcado::~Volcado() { Detener(); }

void Volcado::Escribir(const std::vector<char>& datos, std::size_t n) {
    errno = 0;
    if (core::EscribirBytes(archivo_, datos.data(), n) == n) return;
    const int error = errno;
    std::lock_guard<std::mutex> l(m_);
    if (!fallo_) fallo_ = error;
}

void Volcado::Trabajar() noexcept {
    const core::FalloEscritura::Heredado fallo(heredado_);
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
        hayTrabajo_.wait(l, [&] { return detener_ || fin_ || !pendientes_.empty(); });
        if (detener_ || pendientes_.empty()) break;
        auto [datos, n] = std::move(pendientes_.front());
        pendientes_.pop_front();
        if (!fallo_) {
            l.unlock();
            Escribir(datos, n);
            l.lock();
        }
        libres_.push_back(std::move(datos));
        hayLibre_.notify_one();
    }
}

std::vector<char> Volcado::Entregar(std::vector<char> lleno, std::size_t n) {
    if (!hilo_.joinable()) {
        if (!Fallo()) Escribir(lleno, n);
        return lleno;
    }
    std::unique_lock<std::mutex> l(m_);
    pendientes_.emplace_back(std::move(lleno), n);
    hayTrabajo_.notify_one();
    hayLibre_.wait(l, [&] { return !libres_.empty(); });
    std::vector<char> libre = std::move(libres_.back());
    libres_.pop_back();
    return libre;
}

std::optional<int> Volcado::Fallo() const {
    std::lock_guard<std::mutex> l(m_);
    return fallo_;
}

std::optional<int> Volcado::Terminar() {
    if (hilo_.joinable()) {
        {
            std::lock_guard<std::mutex> l(m_);
            fin_ = true;
        }
        hayTrabajo_.notify_one();
        hilo_.join();
    }
    return Fallo();
}

void Volcado::Detener() noexcept {
    if (!hilo_.joinable()) return;
    {
        std::lock_guard<std::mutex> l(m_);
        detener_ = true;
    }
    hayTrabajo_.notify_one();
    hilo_.join();
}

}  // namespace exchange
