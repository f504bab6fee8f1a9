// Small helpers shared by the input tests: hand-made windows and plane snapshots.
#pragma once
#include <array>
#include <cstdint>

#include "machine/machine.h"
#include "ui/window/window.h"

using Planes = std::array<std::array<uint8_t, PLANE_BYTES>, 4>;

// A window record with 8 x 16 cells and no storage, as the zone search and the menu see it.
inline Window make_window(int16_t x, int16_t y, int16_t cols, int16_t rows, int16_t title_h,
                          int16_t bg = 0) {
    Window w;
    w.x = x;
    w.y = y;
    w.cols = cols;
    w.rows = rows;
    w.cell_w = 8;
    w.cell_h = 16;
    w.title_h = title_h;
    w.width = int16_t(cols * 8);
    w.height = int16_t(title_h + rows * 16);
    w.bg = bg;
    return w;
}

// The planes as the program drew them, with the mouse driver's pointer taken out.
inline Planes screen_without_pointer() {
    Machine& m = mach();
    Planes p = m.planes;
    const MouseDriver& d = m.mouse;
    if (!d.shown) return p;
    for (int k = 0; k < 4; k++) {
        for (int r = 0; r < MOUSE_PTR_H; r++) {
            for (int j = 0; j < 3; j++) {
                int line = d.saved_y + r, col = d.saved_x / 8 + j;
                if (line > 399 || col > 79) continue;
                p[k][line * 80 + col] = d.saved[(k * 16 + r) * 3 + j];
            }
        }
    }
    return p;
}

// Inverts, in the planes of mask, the pixel rectangle [x0, x1) x [y0, y1).
inline void invert_rect(Planes& p, int x0, int y0, int x1, int y1, unsigned mask) {
    for (int k = 0; k < 4; k++) {
        if (!(mask & (1u << k))) continue;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) p[k][y * 80 + x / 8] ^= uint8_t(0x80 >> (x % 8));
    }
}

// A fixed irregular picture, so that an inversion in the wrong place shows.
inline void fill_pattern() {
    Machine& m = mach();
    uint32_t s = 12345;
    for (auto& pl : m.planes)
        for (auto& b : pl) {
            s = s * 1103515245u + 12345u;
            b = uint8_t(s >> 16);
        }
}
