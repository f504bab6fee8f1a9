// Window frames, window-relative lines, text-area scrolls and the word-tiled pattern fill.
#include "ui/window/frame.h"

#include <algorithm>
#include <cstring>

#include "platform/lio.h"
#include "platform/screen.h"
#include "ui/text/text.h"

namespace {

constexpr int LINE_BYTES = 80;

// Two tile rows of one byte per plane. The BIOS tiles by screen line, so the row of the
// window's top-line parity is the "first" one.
struct Tile2 {
    // Row r, plane p is at r * plane_count() + p; eight bytes are enough for two rows of four
    // planes.
    uint8_t bytes[8];
};

// Lines alternate between c and d, starting with c on the window's top line. With four planes, c =
// 5 and an odd w->y, bytes 4 to 7 become FF 00 FF 00.
Tile2 title_tile(const Window* w, int c, int d) {
    Tile2 t{};
    const int pc = plane_count();
    const int first = w->y & 1;
    for (int p = 0; p < pc; ++p) {
        t.bytes[first * pc + p] = (c >> p) & 1 ? 0xFF : 0x00;
        t.bytes[(1 - first) * pc + p] = (d >> p) & 1 ? 0xFF : 0x00;
    }
    return t;
}

// A checkerboard of c and the colour with all bits set.
Tile2 bevel_tile(const Window* w, int c) {
    // A plane set in c is solid; a clear one gets AA and 55, shifted by one pixel between the
    // rows. A pixel therefore shows either c or all bits set.
    Tile2 t{};
    const int pc = plane_count();
    const int first = w->y & 1;
    for (int p = 0; p < pc; ++p) {
        const bool on = (c >> p) & 1;
        t.bytes[first * pc + p] = on ? 0xFF : 0xAA;
        t.bytes[(1 - first) * pc + p] = on ? 0xFF : 0x55;
    }
    return t;
}

// Pixels n..15 of a word, as its two screen bytes.
void left_mask(int n, uint8_t m[2]) {
    // The top bit is the leftmost pixel: n = 3 gives 1F FF, n = 10 gives 00 3F.
    if (n < 8) {
        m[0] = uint8_t(0xFF >> n);
        m[1] = 0xFF;
    } else {
        m[0] = 0;
        m[1] = uint8_t(0xFF >> (n - 8));
    }
}

// Pixels 0..n of a word.
void right_mask(int n, uint8_t m[2]) {
    // The cast drops the bits shifted out: n = 3 gives F0 00, n = 12 gives FF F8.
    if (n < 8) {
        m[0] = uint8_t(0xFF << (7 - n));
        m[1] = 0;
    } else {
        m[0] = 0xFF;
        m[1] = uint8_t(0xFF << (15 - n));
    }
}

// Bits outside the mask keep their screen value, so neighbouring pixels in an edge word survive.
void put_word(uint8_t* at, const uint8_t* tile, const uint8_t mask[2]) {
    for (int i = 0; i < 2; ++i) at[i] = uint8_t((at[i] & ~mask[i]) | (tile[i] & mask[i]));
}

// Fills `lines` lines of the text area from `first`, each plane with the background's bit.
void blank_lines(const Window* w, int left, int bytes, int first, int lines) {
    const int pc = plane_count();
    for (int l = first; l < first + lines; ++l)
        for (int p = 0; p < pc; ++p)
            std::memset(plane(p) + l * LINE_BYTES + left, (w->bg >> p) & 1 ? 0xFF : 0x00, bytes);
}

struct TextArea {
    int left, bytes, top, lines;
};

// Leaves one column free on each side of the body; cols already counts the shadow column. With x =
// 80, cell_w = 8, cols = 31 and shadow = 8 the area starts at byte 11 and is 28 bytes wide. Very
// narrow windows give zero or less, which the scrolls must refuse before copying.
TextArea text_area(const Window* w) {
    return {(w->x + w->cell_w) / 8, w->cols - w->shadow / 8 - 2, w->y + w->title_h,
            w->rows * w->cell_h};
}

}  // namespace

int16_t frame_highlight(int16_t c) {
    if (c & 8) return 8;
    if (c == 0) return 0;
    return int16_t(c | 8);
}

void frame_titled(Window* w, const char* title, int16_t title_colour, int16_t text_colour,
                  int16_t c, int16_t d) {
    const int X = w->x, Y = w->y, R = w->x + w->width - 1, B = w->y + w->height - 1;
    const int s = w->shadow, t = w->title_h;
    const Tile2 tile = title_tile(w, c, d);
    // The shadow strips start s pixels in, leaving the top right and bottom left squares
    // unpainted. These are the corners win_restore skips, so the background stays visible there.
    if (s) {
        lio_line(X, Y, R - s, B - s, c, LIO_KIND_FILLED, LIO_FILL_COLOUR);
        lio_line(X + s, B - s + 1, R, B, d, LIO_KIND_FILLED, LIO_FILL_COLOUR);
        lio_line(R - s + 1, Y + s, R, B, d, LIO_KIND_FILLED, LIO_FILL_COLOUR);
    } else {
        lio_line(X, Y, R, B, c, LIO_KIND_FILLED, LIO_FILL_COLOUR);
    }
    const uint16_t attr = w->attr;
    w->attr = 0;
    const int n = int(std::strlen(title));
    // Centres the title in the body, less one cell for the leading space: cols = 31, s = 8 and n =
    // 10 give column 9 for the space and 10 to 19 for the title.
    w->cur_x = int16_t(X + ((w->cols - n - s / 8) / 2 - 1) * w->cell_w);
    w->cur_y = int16_t(Y + (t - 16) / 2);
    // The striped band goes down first because the title is then written over its middle.
    lio_line(X + 3, w->cur_y, R - s - 3, w->cur_y + 15, c, LIO_KIND_FILLED, LIO_FILL_TILE, 0,
             int16_t(2 * plane_count()), tile.bytes);
    txt_set_colors(w, title_colour, c);
    txt_put_char(w, ' ');
    txt_put_str(w, title);
    txt_put_char(w, ' ');
    w->attr = attr;

    const int16_t h = frame_highlight(c);
    lio_line(X, Y, R - s, B - s, d, LIO_KIND_BOX, LIO_FILL_COLOUR);
    // With s = 8 the inner box ends at R - 11, three pixels inside the body's edge; without a
    // shadow it ends at R - 4. The highlight runs one pixel outside its left and top sides.
    const int e = s ? s - 1 : 0;
    lio_line(X + 3, Y + t - 2, X + 3, B - e - 5, h, LIO_KIND_LINE, LIO_FILL_COLOUR);
    lio_line(X + 4, Y + t - 2, R - e - 5, Y + t - 2, h, LIO_KIND_LINE, LIO_FILL_COLOUR);
    lio_line(X + 4, Y + t - 1, R - e - 4, B - e - 4, d, LIO_KIND_BOX, LIO_FILL_COLOUR);
    if (!s) {
        lio_line(X + 1, B - 1, R - 1, B - 1, h, LIO_KIND_LINE, LIO_FILL_COLOUR);
        lio_line(R - 1, Y + 1, R - 1, B - 2, h, LIO_KIND_LINE, LIO_FILL_COLOUR);
    }
    // Set last, as the title has left its own colours in w.
    txt_set_colors(w, text_colour, -1);
}

void frame_boxed(Window* w, int16_t text_fg, int16_t text_bg, int16_t c) {
    const int X = w->x, Y = w->y, t = w->title_h;
    // The last two columns and lines are left out of the box; the edge lines at the end fill them.
    const int R3 = X + w->width - 3, B3 = Y + w->height - 3;
    const Tile2 tile = bevel_tile(w, c);
    lio_line(X, Y, R3, B3, c, LIO_KIND_FILLED, LIO_FILL_STYLE, text_bg);
    lio_line(X + t, Y + t, R3 - t, B3 - t, c, LIO_KIND_BOX, LIO_FILL_COLOUR, 0);
    // Paints the ring between the two boxes. It is given c as the border colour, so both must
    // already be drawn in c, and the outer one may be brightened only afterwards.
    lio_paint_tile(X + 1, Y + 1, int16_t(2 * plane_count()), tile.bytes, c);
    if (!(c & 8)) {
        c = int16_t(c | 8);
        lio_line(X, Y, R3, B3, c, LIO_KIND_BOX, LIO_FILL_COLOUR);
    }
    lio_line(X, B3 + 1, R3 + 1, B3 + 1, c, LIO_KIND_BOX, LIO_FILL_COLOUR);
    lio_line(X, B3 + 2, R3 + 2, B3 + 2, 0, LIO_KIND_BOX, LIO_FILL_COLOUR);
    lio_line(R3 + 1, Y, R3 + 1, B3, c, LIO_KIND_BOX, LIO_FILL_COLOUR);
    lio_line(R3 + 2, Y, R3 + 2, B3 + 1, 0, LIO_KIND_BOX, LIO_FILL_COLOUR);
    txt_set_colors(w, text_fg, text_bg);
}

uint8_t win_line(Window* w, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour,
                 int16_t kind, int16_t fill, int16_t style, int16_t tile_len, const uint8_t* tile) {
    return lio_line(int16_t(x1 + w->x), int16_t(y1 + w->y), int16_t(x2 + w->x), int16_t(y2 + w->y),
                    colour, kind, fill, style, tile_len, tile);
}

void win_scroll_up(Window* w) {
    const TextArea a = text_area(w);
    const int pc = plane_count();
    const int moved = (w->rows - 1) * w->cell_h;
    // A window without text rows has no text area: blanking "its last row" would write the
    // lines above it, or before the planes for a window at the top of the screen.
    if (a.bytes <= 0 || w->rows < 1) return;
    // Runs from the top down because each source line lies cell_h lines lower and must be read
    // before it is overwritten. With 5 rows of 16 lines, 64 lines move and the last 16 are
    // blanked.
    for (int i = 0; i < moved; ++i) {
        const int l = a.top + i;
        for (int p = 0; p < pc; ++p)
            std::memmove(plane(p) + l * LINE_BYTES + a.left,
                         plane(p) + (l + w->cell_h) * LINE_BYTES + a.left, a.bytes);
    }
    blank_lines(w, a.left, a.bytes, a.top + a.lines - w->cell_h, w->cell_h);
}

void win_scroll_down(Window* w) {
    const TextArea a = text_area(w);
    const int pc = plane_count();
    const int moved = (w->rows - 1) * w->cell_h;
    if (a.bytes <= 0 || w->rows < 1) return;
    // Runs from the bottom up, as the source lies above the target; the other order would copy
    // lines already overwritten.
    for (int i = 0; i < moved; ++i) {
        const int l = a.top + a.lines - 1 - i;
        for (int p = 0; p < pc; ++p)
            std::memmove(plane(p) + l * LINE_BYTES + a.left,
                         plane(p) + (l - w->cell_h) * LINE_BYTES + a.left, a.bytes);
    }
    blank_lines(w, a.left, a.bytes, a.top, w->cell_h);
}

void pattern_fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t tile_words,
                  const uint8_t* tile) {
    const int pc = plane_count();
    // Each tile row holds one word per plane, so 16 words on four planes make 4 rows.
    const int tile_h = tile_words / pc;
    // Kept to the screen so that no word outside the planes is written.
    x1 = std::max<int16_t>(x1, 0);
    y1 = std::max<int16_t>(y1, 0);
    x2 = std::min<int16_t>(x2, 639);
    y2 = std::min<int16_t>(y2, 399);
    // Also keeps a zero tile_h away from the modulo below.
    if (tile_h <= 0 || x2 < x1 || y2 < y1) return;
    uint8_t lm[2], rm[2], both[2];
    left_mask(x1 % 16, lm);
    right_mask(x2 % 16, rm);
    both[0] = uint8_t(lm[0] & rm[0]);
    both[1] = uint8_t(lm[1] & rm[1]);
    static constexpr uint8_t FULL[2] = {0xFF, 0xFF};
    const int first = x1 / 16, last = x2 / 16;
    uint8_t* planes[4] = {};
    for (int p = 0; p < pc; ++p) planes[p] = plane(p);
    for (int l = y1; l <= y2; ++l) {
        // The row follows the screen line and the words lie on multiples of 16 pixels, so clipping
        // or moving the rectangle never shifts the pattern.
        const uint8_t* tline = tile + (l % tile_h) * pc * 2;
        for (int p = 0; p < pc; ++p) {
            uint8_t* row = planes[p] + l * LINE_BYTES;
            const uint8_t* tw = tline + 2 * p;
            // With both edges in one word the masks must be combined: x1 = 3 and x2 = 9 give 1F
            // C0. Two separate writes would spill past each edge.
            if (first == last) {
                put_word(row + 2 * first, tw, both);
                continue;
            }
            put_word(row + 2 * first, tw, x1 % 16 ? lm : FULL);
            // Whole words between take the tile word as it is.
            uint16_t word;
            std::memcpy(&word, tw, 2);
            // The product repeats the word in all four 16-bit lanes, and copying in and out
            // through memory keeps its byte order.
            const uint64_t four = word * 0x0001000100010001ull;  // four words at a time
            int i = first + 1;
            // Stops short of the last word, which needs its mask: first = 0 and last = 6 write
            // words 1 to 4 at once, then 5 singly.
            for (; i + 4 <= last; i += 4) std::memcpy(row + 2 * i, &four, 8);
            for (; i < last; ++i) std::memcpy(row + 2 * i, &word, 2);
            put_word(row + 2 * last, tw, x2 % 16 != 15 ? rm : FULL);
        }
    }
}
