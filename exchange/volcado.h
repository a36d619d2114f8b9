#pragma once
// Full buffers of output written to their file by a thread of its own, so
// that the thread that fills them goes on with the next one while the disk
// works: it waits only when every buffer is waiting to be written.
//
// Writes go through core::EscribirBytes in the order the buffers were handed
// over; the first one that fails ends the writing (later buffers are dropped)
// and its error is kept for the filling thread to report. When no thread can
// be started, each buffer is written at once on the caller's thread.
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/sistema.h"

namespace exchange {

class Volcado {
public:
    // Writes to `archivo` (open, not owned: it is not closed), with `buffers`
    // buffers of `tamano` bytes in all (at least two), counting the one the
    // caller fills.
    Volcado(std::FILE* archivo, std::size_t tamano, std::size_t buffers);
    Volcado(const Volcado&) = delete;
    Volcado& operator=(const Volcado&) = delete;
    // Detener(): a thread never outlives its Volcado.
    ~Volcado();

    // Hands over the first `n` bytes of `lleno` (a buffer of `tamano` bytes),
    // to be written after those handed over before, and returns an empty
    // buffer of `tamano` bytes to fill next.
    std::vector<char> Entregar(std::vector<char> lleno, std::size_t n);

    // The error of the first write that failed: the errno it left (0 when it
    // left none). Nothing while every write succeeded.
    std::optional<int> Fallo() const;

    // Writes what is still waiting and ends the thread. Fallo() afterwards.
    std::optional<int> Terminar();

    // Ends the thread without writing what is still waiting.
    void Detener() noexcept;

private:
    void Escribir(const std::vector<char>& datos, std::size_t n);   // the failure is kept
    void Trabajar() noexcept;                                       // the thread

    std::FILE* archivo_;
    core::FalloEscritura* heredado_;   // the caller's test failure, followed on the thread
    mutable std::mutex m_;
    std::condition_variable hayTrabajo_, hayLibre_;
    std::deque<std::pair<std::vector<char>, std::size_t>> pendientes_;
    std::vector<std::vector<char>> libres_;
    bool fin_ = false;       // no more buffers come: write what waits, then end
    bool detener_ = false;   // end at once
    std::optional<int> fallo_;
    std::thread hilo_;       // not joinable when there is none
};

}  // namespace exchange
