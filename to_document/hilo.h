#pragma once
// A task run on a thread of its own, joined when the object ends; run at
// once on the caller's thread when no thread can be started.
#include <system_error>
#include <thread>

namespace to_document {

class Hilo {
public:
    template <class Tarea>
    explicit Hilo(Tarea tarea) {
        try {
            hilo_ = std::thread(tarea);
        } catch (const std::system_error&) {
            tarea();
        }
    }
    Hilo(const Hilo&) = delete;
    Hilo& operator=(const Hilo&) = delete;
    ~Hilo() {
        if (hilo_.joinable()) hilo_.join();
    }

private:
    std::thread hilo_;
};

}  // namespace to_document
