/*
 * Turns the screen's four bit planes into 32-bit pixels: the 16 palette entries are resolved once,
 * then each pixel's four plane bits pick one of them.
 */
#include "host/convert.h"

#include "machine/screen.h"

void planes_to_argb(const Planes& planes, const std::array<uint16_t, 16>& palette, uint32_t* out) {
    uint32_t colour[16];
    for (int i = 0; i < 16; i++) {
        uint8_t r, g, b;
        screen_rgb(palette[size_t(i)], r, g, b);
        colour[i] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    // Plane byte i holds pixels 8i .. 8i+7, the leftmost in the high bit.
    for (uint32_t i = 0; i < PLANE_BYTES; i++) {
        const unsigned b0 = planes[0][i], b1 = planes[1][i], b2 = planes[2][i], b3 = planes[3][i];
        for (int bit = 7; bit >= 0; bit--) {
            // Plane 0 supplies bit 0 and plane 3 bit 3, so a pixel set only in planes 0 and 2
            // takes colour 5.
            const unsigned c = (b0 >> bit & 1) | (b1 >> bit & 1) << 1 | (b2 >> bit & 1) << 2 |
                               (b3 >> bit & 1) << 3;
            *out++ = colour[c];
        }
    }
}
