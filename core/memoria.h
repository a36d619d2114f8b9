#pragma once
// Memory for large arrays that are filled once and then reached at random
// (flat lookup tables): where the system lends huge pages on request
// (Linux), a block of megabytes is asked for in them, which costs one fault
// and one address translation for every 2 MB instead of for every 4 kB.
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace core {

template <class T>
struct MemoriaGrande {
    using value_type = T;
    MemoriaGrande() = default;
    template <class U>
    MemoriaGrande(const MemoriaGrande<U>&) {}
    static constexpr std::size_t kPagina = std::size_t(2) << 20;
    T* allocate(std::size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (n >= kPagina / sizeof(T)) {
            if (n > (std::numeric_limits<std::size_t>::max() - kPagina) / sizeof(T)) throw std::bad_alloc();
            const std::size_t bytes = (n * sizeof(T) + kPagina - 1) / kPagina * kPagina;
            void* p = ::operator new(bytes, std::align_val_t(kPagina));
            madvise(p, bytes, MADV_HUGEPAGE);   // a hint: without it, ordinary pages
            return static_cast<T*>(p);
        }
#endif
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (n >= kPagina / sizeof(T)) return ::operator delete(p, std::align_val_t(kPagina));
#endif
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const MemoriaGrande<U>&) const noexcept {
        return true;
    }
};
template <class T>
using VectorGrande = std::vector<T, MemoriaGrande<T>>;

// Makes room for `extra` more elements of an array that grows a little at a
// time (doubling). Past 128 kB it jumps to a whole huge page at once, so that
// its growth costs one fault per 2 MB, not one per 4 kB of the smaller steps.
template <class T>
void PrepararCrecimiento(VectorGrande<T>& v, std::size_t extra) {
    const std::size_t falta = v.size() + extra;
    if (falta <= v.capacity()) return;
    std::size_t tam = falta > v.capacity() * 2 ? falta : v.capacity() * 2;
    constexpr std::size_t umbral = (std::size_t(128) << 10) / sizeof(T);
    constexpr std::size_t pagina = MemoriaGrande<T>::kPagina / sizeof(T);
    if (tam > umbral && tam < pagina) tam = pagina;
    v.reserve(tam);
}

// Called once when a program starts: memory a run frees stays with the
// process, up to some tens of megabytes, for the next allocation or the next
// run to reuse, instead of going back to the system at once and coming back
// as fresh pages (each a fault and a page of zeros) a moment later. Above
// that, large blocks still go back to the system when freed.
inline void ConservarMemoriaLiberada() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace core
