// Graphics BIOS of the stand-in: the services behind interrupts 0xA0 to 0xAF, reading the
// caller's parameter block field by field.
#include "machine/display/lio.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "machine/display/screen.h"
#include "machine/machine.h"

namespace {

// Service numbers, as 0xA0 + k.
enum LioService : int {
    LIO_INIT = 0x0,
    LIO_SCREEN = 0x1,
    LIO_VIEW = 0x2,
    LIO_COLOR1 = 0x3,
    LIO_COLOR2 = 0x4,
    LIO_CLS = 0x5,
    LIO_PSET = 0x6,
    LIO_LINE = 0x7,
    LIO_CIRCLE = 0x8,
    LIO_PAINT1 = 0x9,
    LIO_PAINT2 = 0xA,
    LIO_GET = 0xB,
    LIO_PUT = 0xC,
    LIO_PUT_KANJI = 0xD,
    LIO_ROLL = 0xE,
    LIO_POINT = 0xF,
};

// The largest block any service reads (tiled paint reads up to +19).
constexpr uint32_t LIO_BLOCK_LEN = 20;
constexpr uint8_t LIO_DEFAULT_COLOUR = 0xFF;  // "use the current foreground"

// The caller's parameter block: the host pointer beside the registers, else DS:BX.
const uint8_t* block_of(const Regs& r) {
    if (r.ptr) return static_cast<const uint8_t*>(r.ptr);
    return mem_ptr(r.ds, r.bx, LIO_BLOCK_LEN);
}

uint8_t byte_at(const uint8_t* b, int off) {
    return b[off];
}
uint16_t word_at(const uint8_t* b, int off) {
    return uint16_t(b[off] | (b[off + 1] << 8));
}
int sword_at(const uint8_t* b, int off) {
    return int16_t(word_at(b, off));
}

bool on_screen(int x, int y) {
    return x >= 0 && x < SCREEN_W && y >= 0 && y < SCREEN_H;
}

// Colour number of a pixel in the planes the BIOS draws.
uint8_t pixel_get(int x, int y) {
    Machine& m = mach();
    int o = y * 80 + x / 8, mask = 0x80 >> (x % 8), n = lio_planes();
    uint8_t c = 0;
    for (int p = 0; p < n; p++)
        if (m.planes[size_t(p)][size_t(o)] & mask) c |= uint8_t(1 << p);
    return c;
}

// Sets a pixel in the planes the BIOS draws; other planes keep their bits. Clipped.
void pixel_set(int x, int y, uint8_t colour) {
    if (!on_screen(x, y)) return;
    Machine& m = mach();
    int o = y * 80 + x / 8, n = lio_planes();
    uint8_t mask = uint8_t(0x80 >> (x % 8));
    for (int p = 0; p < n; p++) {
        uint8_t& b = m.planes[size_t(p)][size_t(o)];
        b = (colour >> p & 1) ? uint8_t(b | mask) : uint8_t(b & ~mask);
    }
}

// Pixels x1..x2 of line y, clipped, in the planes the BIOS draws: plane p takes the bits of
// pattern[p] (0xFF or 0x00 for a solid colour, a tile row's byte for a tile), the same pixels
// pixel_set would give, a byte at a time.
void span_set(int y, int x1, int x2, const uint8_t* pattern) {
    if (y < 0 || y >= SCREEN_H) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, SCREEN_W - 1);
    if (x1 > x2) return;
    Machine& m = mach();
    const int n = lio_planes();
    const int b1 = x1 / 8, b2 = x2 / 8;
    const uint8_t first = uint8_t(0xFF >> (x1 % 8)), last = uint8_t(0xFF << (7 - x2 % 8));
    for (int p = 0; p < n; p++) {
        uint8_t* line = m.planes[size_t(p)].data() + y * 80;
        const uint8_t v = pattern[p];
        auto put = [&](int bc, uint8_t mask) {
            line[bc] = uint8_t((line[bc] & ~mask) | (v & mask));
        };
        if (b1 == b2) {
            put(b1, uint8_t(first & last));
            continue;
        }
        put(b1, first);
        for (int bc = b1 + 1; bc < b2; bc++) line[bc] = v;
        put(b2, last);
    }
}

void span_solid(int y, int x1, int x2, uint8_t colour) {
    uint8_t pattern[4];
    for (int p = 0; p < 4; p++) pattern[p] = (colour >> p & 1) ? 0xFF : 0x00;
    span_set(y, x1, x2, pattern);
}

// Pixels y1..y2 (y1 <= y2) of column x, clipped: what pixel_set gives for each.
void column_solid(int x, int y1, int y2, uint8_t colour) {
    if (x < 0 || x >= SCREEN_W) return;
    y1 = std::max(y1, 0);
    y2 = std::min(y2, SCREEN_H - 1);
    Machine& m = mach();
    const int n = lio_planes();
    const uint8_t mask = uint8_t(0x80 >> (x % 8));
    for (int p = 0; p < n; p++) {
        uint8_t* b = m.planes[size_t(p)].data() + x / 8;
        const bool set = colour >> p & 1;
        for (int y = y1; y <= y2; y++)
            b[y * 80] = set ? uint8_t(b[y * 80] | mask) : uint8_t(b[y * 80] & ~mask);
    }
}

// A tile as the block addresses it; rows of lio_planes() bytes, laid in screen coordinates.
struct Tile {
    const uint8_t* bytes = nullptr;
    int rows = 0;
};

Tile tile_at(uint8_t len, uint16_t off, uint16_t seg) {
    Tile t;
    int n = lio_planes();
    if (len / n == 0) return t;
    t.bytes = mem_ptr(seg, off, len);
    if (t.bytes) t.rows = len / n;
    return t;
}

void pixel_tile(int x, int y, const Tile& t) {
    if (!on_screen(x, y) || !t.bytes) return;
    int n = lio_planes();
    const uint8_t* row = t.bytes + (y % t.rows) * n;
    uint8_t c = 0;
    for (int p = 0; p < n; p++)
        if (row[p] & (0x80 >> (x % 8))) c |= uint8_t(1 << p);
    pixel_set(x, y, c);
}

uint8_t colour_or_fg(uint8_t c) {
    return c == LIO_DEFAULT_COLOUR ? mach().lio.color_fg : c;
}

// Straight line, both end points included.
void draw_line(int x1, int y1, int x2, int y2, uint8_t colour) {
    // Level and upright lines, the frames' own, a byte or a column at a time.
    if (y1 == y2) {
        span_solid(y1, std::min(x1, x2), std::max(x1, x2), colour);
        return;
    }
    if (x1 == x2) {
        column_solid(x1, std::min(y1, y2), std::max(y1, y2), colour);
        return;
    }
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        pixel_set(x1, y1, colour);
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

// x1 <= x2 and y1 <= y2.
void draw_outline(int x1, int y1, int x2, int y2, uint8_t colour) {
    span_solid(y1, x1, x2, colour);
    span_solid(y2, x1, x2, colour);
    column_solid(x1, y1, y2, colour);
    column_solid(x2, y1, y2, colour);
}

// 0xA7: line (kind 0), box outline (1), filled box (2).
void lio_line_service(const uint8_t* b) {
    int x1 = sword_at(b, 0), y1 = sword_at(b, 2), x2 = sword_at(b, 4), y2 = sword_at(b, 6);
    uint8_t colour = colour_or_fg(byte_at(b, 8));
    uint8_t kind = byte_at(b, 9), fill = byte_at(b, 10);
    if (kind == 0) {
        draw_line(x1, y1, x2, y2, colour);
        return;
    }
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (kind == 1) {
        draw_outline(x1, y1, x2, y2, colour);
        return;
    }
    if (kind != 2) return;
    if (fill == 2) {
        // The tile covers the whole box, outline included: the title band's lines all
        // alternate, as they do on the machine.
        Tile t = tile_at(byte_at(b, 13), word_at(b, 14), word_at(b, 16));
        if (!t.bytes) return;
        const int n = lio_planes();
        for (int y = std::max(y1, 0); y <= std::min(y2, SCREEN_H - 1); y++)
            span_set(y, x1, x2, t.bytes + (y % t.rows) * n);
        return;
    }
    uint8_t inside = fill == 1 ? byte_at(b, 11) : colour;
    draw_outline(x1, y1, x2, y2, colour);
    for (int y = std::max(y1 + 1, 0); y <= std::min(y2 - 1, SCREEN_H - 1); y++)
        span_solid(y, x1 + 1, x2 - 1, inside);
}

// The region of (x, y) bounded by pixels of `border`, four neighbours, found on the picture
// before anything is painted. Empty when the start pixel is off the screen or has the border
// colour.
std::vector<std::pair<int16_t, int16_t>> region_of(int x, int y, uint8_t border) {
    std::vector<std::pair<int16_t, int16_t>> region;
    if (!on_screen(x, y)) return region;
    border &= uint8_t((1 << lio_planes()) - 1);  // the BIOS sees only the planes it draws
    if (pixel_get(x, y) == border) return region;
    std::vector<uint8_t> visited(size_t(SCREEN_W * SCREEN_H), 0);
    std::vector<std::pair<int16_t, int16_t>> todo;
    todo.emplace_back(int16_t(x), int16_t(y));
    visited[size_t(y * SCREEN_W + x)] = 1;
    while (!todo.empty()) {
        auto [px, py] = todo.back();
        todo.pop_back();
        region.emplace_back(px, py);
        const int nx[4] = {px - 1, px + 1, px, px};
        const int ny[4] = {py, py, py - 1, py + 1};
        for (int i = 0; i < 4; i++) {
            if (!on_screen(nx[i], ny[i])) continue;
            uint8_t& v = visited[size_t(ny[i] * SCREEN_W + nx[i])];
            if (v) continue;
            v = 1;
            if (pixel_get(nx[i], ny[i]) == border) continue;
            todo.emplace_back(int16_t(nx[i]), int16_t(ny[i]));
        }
    }
    return region;
}

// 0xA9: flood fill in one colour.
void lio_paint_service(const uint8_t* b) {
    uint8_t fill = colour_or_fg(byte_at(b, 4));
    for (auto [x, y] : region_of(sword_at(b, 0), sword_at(b, 2), byte_at(b, 5)))
        pixel_set(x, y, fill);
}

// 0xAA: flood fill with a tile.
void lio_paint_tile_service(const uint8_t* b) {
    Tile t = tile_at(byte_at(b, 5), word_at(b, 6), word_at(b, 8));
    if (!t.bytes) return;
    for (auto [x, y] : region_of(sword_at(b, 0), sword_at(b, 2), byte_at(b, 10)))
        pixel_tile(x, y, t);
}

void lio_cls_service() {
    Machine& m = mach();
    for (int p = 0; p < lio_planes(); p++) m.planes[size_t(p)].fill(0);
}

}  // namespace

int lio_planes() {
    return mach().lio.palette_mode == 2 ? 4 : 3;
}

void lio_service(int k, Regs& r) {
    Machine& m = mach();
    Lio& lio = m.lio;
    if (k < 0 || k > 15) return;
    lio.calls[k]++;
    if (lio.fail_status != 0) {
        set_hi(r.ax, lio.fail_status);  // a failing BIOS: draws nothing, changes nothing
        return;
    }
    const uint8_t function = reg_hi(r.ax);
    set_hi(r.ax, 0);
    const uint8_t* b = block_of(r);
    // Init and cls take no parameters; every other service needs its block.
    if (!b && k != LIO_INIT && k != LIO_CLS) return;
    switch (k) {
        case LIO_INIT:  // 0xA0 GINIT
            lio.initialised = true;
            lio.view_x1 = 0, lio.view_y1 = 0, lio.view_x2 = 639, lio.view_y2 = 399;
            break;
        case LIO_SCREEN:  // 0xA1 GSCREEN
            lio.screen_mode = byte_at(b, 0);
            lio.screen_switch = byte_at(b, 1);
            lio.active_page = byte_at(b, 2);
            lio.display_page = byte_at(b, 3);
            break;
        case LIO_VIEW:  // 0xA2 GVIEW: recorded only
            lio.view_x1 = int16_t(sword_at(b, 0));
            lio.view_y1 = int16_t(sword_at(b, 2));
            lio.view_x2 = int16_t(sword_at(b, 4));
            lio.view_y2 = int16_t(sword_at(b, 6));
            lio.view_area = byte_at(b, 8);
            lio.view_border = byte_at(b, 9);
            break;
        case LIO_COLOR1:  // 0xA3 GCOLOR1
            lio.color_b1 = byte_at(b, 1);
            lio.color_b2 = byte_at(b, 2);
            lio.color_fg = byte_at(b, 3);
            lio.palette_mode = byte_at(b, 4);
            break;
        case LIO_COLOR2:  // 0xA4 GCOLOR2: one palette entry
            lio.palette[byte_at(b, 0) & 15] = uint16_t(word_at(b, 1) & 0x0FFF);
            break;
        case LIO_CLS:  // 0xA5 GCLS
            lio_cls_service();
            break;
        case LIO_PSET: {  // 0xA6 GPSET (AH = 1) / GPRESET (AH = 2)
            uint8_t c = function == 2 ? lio.color_b1 : colour_or_fg(byte_at(b, 4));
            pixel_set(sword_at(b, 0), sword_at(b, 2), c);
            break;
        }
        case LIO_LINE:  // 0xA7 GLINE
            lio_line_service(b);
            break;
        case LIO_CIRCLE:  // 0xA8 GCIRCLE: not provided, answers success
            break;
        case LIO_PAINT1:  // 0xA9 GPAINT1
            lio_paint_service(b);
            break;
        case LIO_PAINT2:  // 0xAA GPAINT2
            lio_paint_tile_service(b);
            break;
        case LIO_GET:        // 0xAB GGET: not provided
        case LIO_PUT:        // 0xAC GPUT1: not provided
        case LIO_PUT_KANJI:  // 0xAD GPUT2: not provided
        case LIO_ROLL:       // 0xAE GROLL: not provided
            break;
        case LIO_POINT: {  // 0xAF GPOINT2: colour of a pixel, 0xFF off the screen
            int x = sword_at(b, 0), y = sword_at(b, 2);
            set_lo(r.ax, on_screen(x, y) ? pixel_get(x, y) : 0xFF);
            break;
        }
        default: break;
    }
}
