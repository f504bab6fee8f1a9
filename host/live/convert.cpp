#include "host/live/convert.h"

#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZRS_CONVERT_AVX2 1
#endif

#include "machine/display/screen.h"

namespace {

// Plane byte b spread to one bit per 4-bit pixel, leftmost pixel (the high bit) in the lowest
// nibble. Four of them, shifted by the plane number and or-ed, give eight colour numbers in
// one word, and each byte of it a pair of neighbouring pixels.
struct Spread {
    uint32_t word[256];
    constexpr Spread() : word{} {
        for (int b = 0; b < 256; b++) {
            uint32_t w = 0;
            for (int j = 0; j < 8; j++)
                if (b & (0x80 >> j)) w |= uint32_t(1) << (4 * j);
            word[b] = w;
        }
    }
};
constexpr Spread SPREAD;

void colours(const std::array<uint16_t, 16>& palette, uint32_t colour[16]) {
    for (int i = 0; i < 16; i++) {
        uint8_t r, g, b;
        screen_rgb(palette[size_t(i)], r, g, b);
        colour[i] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
}

#if ZRS_CONVERT_AVX2
// Thirty-two pixels at a time: each pixel's bit of each plane spread to a byte and compared,
// the colour numbers looked up in 16-byte tables of blue, green and red by byte shuffles, and
// the channels interleaved into pixels. The shuffles work within 128-bit halves: the low half
// takes pixels 0-15 of the group, the high half 16-31, put back in order before the stores.
__attribute__((target("avx2"))) void convert_avx2(const Planes& planes, const uint32_t colour[16],
                                                  uint32_t* out) {
    alignas(16) uint8_t channel[3][16];
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++) channel[c][i] = uint8_t(colour[i] >> (8 * c));
    __m256i tables[3];
    for (int c = 0; c < 3; c++)
        tables[c] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(channel[c])));
    const __m256i blue = tables[0], green = tables[1], red = tables[2];
    const __m256i alpha = _mm256_set1_epi8(-1);
    // Lane j of each eight holds the bit of pixel j within its plane byte: 0x80 first.
    const __m256i bit = _mm256_set1_epi64x(0x0102040810204080);
    // Group g of four plane bytes: byte 4g + n spread over lanes 8n .. 8n + 7 (n counted over
    // both halves).
    __m256i pick[4];
    for (int g = 0; g < 4; g++) {
        alignas(32) uint8_t sel[32];
        for (int n = 0; n < 4; n++) std::memset(sel + 8 * n, 4 * g + n, 8);
        pick[g] = _mm256_load_si256(reinterpret_cast<const __m256i*>(sel));
    }
    const __m256i level[4] = {_mm256_set1_epi8(1), _mm256_set1_epi8(2), _mm256_set1_epi8(4),
                              _mm256_set1_epi8(8)};
    for (uint32_t i = 0; i < PLANE_BYTES; i += 16) {
        __m256i v[4];
        for (int k = 0; k < 4; k++)
            v[k] = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[size_t(k)].data() + i)));
        for (int g = 0; g < 4; g++, out += 32) {
            __m256i index = _mm256_setzero_si256();
            for (int k = 0; k < 4; k++) {
                const __m256i s = _mm256_and_si256(_mm256_shuffle_epi8(v[k], pick[g]), bit);
                index =
                    _mm256_or_si256(index, _mm256_and_si256(_mm256_cmpeq_epi8(s, bit), level[k]));
            }
            const __m256i b = _mm256_shuffle_epi8(blue, index);
            const __m256i gr = _mm256_shuffle_epi8(green, index);
            const __m256i r = _mm256_shuffle_epi8(red, index);
            const __m256i bg_lo = _mm256_unpacklo_epi8(b, gr), bg_hi = _mm256_unpackhi_epi8(b, gr);
            const __m256i ra_lo = _mm256_unpacklo_epi8(r, alpha);
            const __m256i ra_hi = _mm256_unpackhi_epi8(r, alpha);
            // x0 holds pixels 0-3 and 16-19, x1 4-7 and 20-23, x2 8-11 and 24-27, x3 the rest.
            const __m256i x0 = _mm256_unpacklo_epi16(bg_lo, ra_lo);
            const __m256i x1 = _mm256_unpackhi_epi16(bg_lo, ra_lo);
            const __m256i x2 = _mm256_unpacklo_epi16(bg_hi, ra_hi);
            const __m256i x3 = _mm256_unpackhi_epi16(bg_hi, ra_hi);
            auto* o = reinterpret_cast<__m256i*>(out);
            _mm256_storeu_si256(o, _mm256_permute2x128_si256(x0, x1, 0x20));
            _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(x2, x3, 0x20));
            _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(x0, x1, 0x31));
            _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(x2, x3, 0x31));
        }
    }
}
#endif

}  // namespace

void planes_to_argb(const Planes& planes, const std::array<uint16_t, 16>& palette, uint32_t* out) {
#if ZRS_CONVERT_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        uint32_t colour[16];
        colours(palette, colour);
        convert_avx2(planes, colour, out);
        return;
    }
#endif
    planes_to_argb_portable(planes, palette, out);
}

void planes_to_argb_portable(const Planes& planes, const std::array<uint16_t, 16>& palette,
                             uint32_t* out) {
    uint32_t colour[16];
    colours(palette, colour);
    // Two pixels per look-up: the left one's colour first in memory.
    uint32_t pair[256][2];
    for (int i = 0; i < 256; i++) {
        pair[i][0] = colour[i & 15];
        pair[i][1] = colour[i >> 4];
    }
    const uint8_t* p0 = planes[0].data();
    const uint8_t* p1 = planes[1].data();
    const uint8_t* p2 = planes[2].data();
    const uint8_t* p3 = planes[3].data();
    for (uint32_t i = 0; i < PLANE_BYTES; i++, out += 8) {
        const uint32_t c = SPREAD.word[p0[i]] | SPREAD.word[p1[i]] << 1 | SPREAD.word[p2[i]] << 2 |
                           SPREAD.word[p3[i]] << 3;
        std::memcpy(out, pair[c & 0xFF], 8);
        std::memcpy(out + 2, pair[c >> 8 & 0xFF], 8);
        std::memcpy(out + 4, pair[c >> 16 & 0xFF], 8);
        std::memcpy(out + 6, pair[c >> 24], 8);
    }
}
