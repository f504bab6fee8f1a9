/*
 * Turns the four bit planes into one colour number per pixel, overlays the mouse driver's saved
 * bytes where the pointer was drawn unless it is wanted, and copies the palette, which screen_rgb
 * decodes entry by entry.
 */
#include "machine/display/screen.h"

#include "machine/machine.h"

void screen_capture(Frame& f, bool with_pointer) {
    Machine& m = mach();
    for (int y = 0; y < SCREEN_H; y++) {
        for (int xb = 0; xb < SCREEN_W / 8; xb++) {
            // Pixel (10, 2) is byte 2 * 80 + 1 = 161, mask 0x20.
            int o = y * 80 + xb;
            uint8_t b[4] = {m.planes[0][o], m.planes[1][o], m.planes[2][o], m.planes[3][o]};
            for (int bit = 0; bit < 8; bit++) {
                int mask = 0x80 >> bit;
                uint8_t c = 0;
                // All four planes count, even when lio_planes() is three, so bits left in the
                // fourth still show.
                for (int p = 0; p < 4; p++)
                    if (b[p] & mask) c |= uint8_t(1 << p);
                f.pixels[size_t(y * SCREEN_W + xb * 8 + bit)] = c;
            }
        }
    }
    const MouseDriver& d = m.mouse;
    if (d.shown && !with_pointer) {
        // The pointer is not part of the picture: put back the bytes the driver saved.
        for (int r = 0; r < MOUSE_PTR_H; r++) {
            int y = d.saved_y + r;
            // Skipping rows and bytes past the edges keeps the index inside f.pixels.
            if (y < 0 || y >= SCREEN_H) continue;
            for (int j = 0; j < 3; j++) {
                int xb = d.saved_x / 8 + j;
                if (xb < 0 || xb >= SCREEN_W / 8) continue;
                for (int bit = 0; bit < 8; bit++) {
                    int mask = 0x80 >> bit;
                    uint8_t c = 0;
                    // Saved bytes run plane by plane, then row by row, three to a row.
                    for (int p = 0; p < 4; p++)
                        if (d.saved[size_t((p * MOUSE_PTR_H + r) * 3 + j)] & mask)
                            c |= uint8_t(1 << p);
                    f.pixels[size_t(y * SCREEN_W + xb * 8 + bit)] = c;
                }
            }
        }
    }
    f.palette = m.lio.palette;
}

void screen_rgb(uint16_t grb, uint8_t& r, uint8_t& g, uint8_t& b) {
    // Blue is the lowest digit: 0x0F8 gives r 255, g 0, b 136.
    b = uint8_t((grb & 0xF) * 17);
    r = uint8_t(((grb >> 4) & 0xF) * 17);
    g = uint8_t(((grb >> 8) & 0xF) * 17);
}
