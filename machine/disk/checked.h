// Sums and products of sizes that come from an image's own headers: a hostile header must not
// wrap a product around to a size that looks right, on 64-bit hosts or on 32-bit ones (the web
// page), so each is checked.
#pragma once
#include <cstddef>
#include <cstdint>

inline bool checked_mul(uint64_t a, uint64_t b, uint64_t& out) {
    return !__builtin_mul_overflow(a, b, &out);
}
inline bool checked_add(uint64_t a, uint64_t b, uint64_t& out) {
    return !__builtin_add_overflow(a, b, &out);
}
// A byte count for memory: false when it does not fit in this host's size_t.
inline bool checked_size(uint64_t a, uint64_t b, size_t& out) {
    return !__builtin_mul_overflow(a, b, &out);
}
