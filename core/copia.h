#pragma once
// A short run of bytes (most field values and keys) copied in a few
// overlapping moves instead of a call; longer runs go to memcpy.
#include <cstddef>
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

}  // namespace core
