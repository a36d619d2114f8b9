#pragma once
// A short run of bytes (most field values and keys) copied in a few
// overlapping moves instead of a call; longer runs go to memcpy.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace core {

[[gnu::always_inline]] inline void CopiarCorto(char* d, const char* v, std::size_t n) {
    if (n >= 8 && n <= 16) {
        std::memcpy(d, v, 8);
        std::memcpy(d + n - 8, v + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(d, v, 4);
        std::memcpy(d + n - 4, v + n - 4, 4);
    } else if (n > 16 && n <= 32) {
        std::memcpy(d, v, 16);
        std::memcpy(d + n - 16, v + n - 16, 16);
    } else if (n > 32) {
        std::memcpy(d, v, n);
    } else if (n) {
        d[0] = v[0];
        d[n / 2] = v[n / 2];
        d[n - 1] = v[n - 1];
    }
}

// `n` bytes set to `c`, short runs (most padding of a field) in a few
// overlapping stores instead of a call.
[[gnu::always_inline]] inline void RellenarCorto(char* d, char c, std::size_t n) {
    const std::uint64_t w = 0x0101010101010101ull * static_cast<unsigned char>(c);
    if (n >= 8 && n <= 16) {
        std::memcpy(d, &w, 8);
        std::memcpy(d + n - 8, &w, 8);
    } else if (n >= 4 && n < 8) {
        const auto x = static_cast<std::uint32_t>(w);
        std::memcpy(d, &x, 4);
        std::memcpy(d + n - 4, &x, 4);
    } else if (n > 16) {
        std::memset(d, c, n);
    } else if (n) {
        d[0] = c;
        d[n / 2] = c;
        d[n - 1] = c;
    }
}

}  // namespace core
