// Text drawing into the graphics planes at a window's text cursor, through a one-byte
// Shift-JIS pairing state shared by all windows.
#include "ui/text/text.h"

#include <cstdarg>
#include <cstdio>

#include "platform/screen.h"
#include "ui/text/glyph.h"

namespace {

constexpr int16_t START_FG = 7;
constexpr int16_t START_BG = 0;
constexpr long LINE_BYTES = 80;
constexpr size_t PRINTF_BUFFER = 86;
constexpr uint16_t ANK_CODES = 256;  // codes glyph_fetch takes from the ANK table, 8x16

WordsSeen seen_by{};
Window* current_window = nullptr;
int16_t fg_now = START_FG;
int16_t bg_now = START_BG;
uint8_t lead_waiting = 0;

bool is_lead_byte(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// count, or count - 1 when the byte at count - 1 would open a double-byte pair; a NUL on the
// way keeps every byte.
int whole_characters(const char* text, int count) {
    for (int i = 0; i < count;) {
        uint8_t b = uint8_t(text[i]);
        if (b == 0) break;
        if (is_lead_byte(b)) {
            if (i == count - 1) return count - 1;
            if (text[i + 1] == 0) break;
            i += 2;
        } else {
            i++;
        }
    }
    return count;
}

uint8_t colour_byte(uint8_t f, uint8_t b, uint8_t v) {
    return uint8_t((f & v) | (b & ~v));
}

// A plane byte, or null when it lies outside plane memory (a glyph hanging off the screen).
uint8_t* plane_byte(uint8_t* p, long at) {
    if (!p || at < 0 || at >= PLANE_SIZE) return nullptr;
    return p + at;
}

// The planes' addresses, taken once for a whole string instead of once per glyph (they
// cannot change while a string is drawn).
struct PlaneSet {
    uint8_t* p[4] = {};
    int count = 0;
    void fetch() {
        count = plane_count();
        for (int k = 0; k < count && k < 4; k++) p[k] = plane(k);
    }
};
const PlaneSet* string_planes = nullptr;

struct StringPlanes {
    PlaneSet set;
    const PlaneSet* before;
    StringPlanes() : before(string_planes) {
        set.fetch();
        string_planes = &set;
    }
    ~StringPlanes() { string_planes = before; }
    StringPlanes(const StringPlanes&) = delete;
    StringPlanes& operator=(const StringPlanes&) = delete;
};

void draw_opaque(long offset, const uint8_t* bitmap, int16_t w, int16_t h) {
    PlaneSet own;
    const PlaneSet* planes = string_planes;
    if (!planes) {
        own.fetch();
        planes = &own;
    }
    int n = w / 8;
    // Most glyphs lie wholly within plane memory: those are written without a check per byte.
    const bool inside =
        n > 0 && h > 0 && offset >= 0 && offset + LINE_BYTES * (h - 1) + (n - 1) < long(PLANE_SIZE);
    for (int k = 0; k < planes->count; k++) {
        uint8_t* p = k < 4 ? planes->p[k] : nullptr;
        uint8_t f = (fg_now >> k) & 1 ? 0xFF : 0x00;
        uint8_t b = (bg_now >> k) & 1 ? 0xFF : 0x00;
        if (inside && p) {
            // colour_byte(f, b, v) is b ^ (v & (f ^ b)).
            const uint8_t x = uint8_t(f ^ b);
            uint8_t* row = p + offset;
            if (n == 1) {
                for (int r = 0; r < h; r++) row[r * LINE_BYTES] = uint8_t(b ^ (bitmap[r] & x));
                continue;
            }
            for (int r = 0; r < h; r++, row += LINE_BYTES)
                for (int j = 0; j < n; j++) row[j] = uint8_t(b ^ (bitmap[r * n + j] & x));
            continue;
        }
        for (int r = 0; r < h; r++) {
            for (int j = 0; j < n; j++) {
                if (uint8_t* d = plane_byte(p, offset + LINE_BYTES * r + j))
                    *d = colour_byte(f, b, bitmap[r * n + j]);
            }
        }
    }
}

void draw_italic(long offset, const uint8_t* bitmap, int16_t w, int16_t h) {
    int n = w / 8;
    if (n <= 0) return;  // no byte to take the first and last pixels from
    for (int k = 0; k < plane_count(); k++) {
        uint8_t* p = plane(k);
        uint8_t f = (fg_now >> k) & 1 ? 0xFF : 0x00;
        uint8_t b = (bg_now >> k) & 1 ? 0xFF : 0x00;
        for (int r = 0; r < h; r++) {
            const uint8_t* g = bitmap + r * n;
            int d = (h - 1 - r) / 4;  // one pixel more for every four rows above the bottom
            int s = d % 8;
            long at = offset + LINE_BYTES * r + d / 8;
            uint8_t right = uint8_t(0xFF >> s);  // the pixels a shifted byte reaches
            if (uint8_t* dst = plane_byte(p, at))
                *dst = uint8_t((*dst & ~right) | (colour_byte(f, b, g[0]) >> s));
            for (int j = 1; j < n; j++) {
                uint8_t v = uint8_t(((g[j - 1] << (8 - s)) & 0xFF) | (g[j] >> s));
                if (uint8_t* dst = plane_byte(p, at + j)) *dst = colour_byte(f, b, v);
            }
            if (s != 0) {
                if (uint8_t* dst = plane_byte(p, at + n))
                    *dst = uint8_t((*dst & right) | (colour_byte(f, b, g[n - 1]) << (8 - s)));
            }
        }
    }
}

void draw_glyph_at(long offset, uint16_t code, uint16_t attr) {
    // A plain single-byte glyph is drawn straight from the ANK table.
    if (attr == 0 && code < ANK_CODES) {
        draw_opaque(offset, ank_glyph(code), 8, 16);
        return;
    }
    uint8_t work[GLYPH_WORK_BYTES] = {};
    int16_t w = 0, h = 0;
    glyph_fetch(code, work, w, h);
    if (attr & ATTR_BOLD) glyph_bold(work, w, h);
    if (attr & ATTR_WIDE) glyph_widen(work, w, h);
    if (attr & ATTR_TALL) glyph_heighten(work, w, h);
    if (attr & ATTR_UNDERLINE) glyph_underline(work, w, h);
    if (attr & ATTR_ITALIC)
        draw_italic(offset, work, w, h);
    else
        draw_opaque(offset, work, w, h);
}

}  // namespace

Window* text_window() {
    return current_window;
}
void text_window_set(Window* w) {
    current_window = w;
}
int16_t cur_fg() {
    return fg_now;
}
int16_t cur_bg() {
    return bg_now;
}
uint8_t pending_lead() {
    return lead_waiting;
}

void txt_locate(Window* w, int16_t column, int16_t row) {
    // Inside a window, column 0 is one cell right of its left edge; the screen has no frame.
    int c = w == screen_window() ? column : column + 1;
    w->cur_x = int16_t(w->x + c * w->cell_w);
    int centre = w->cell_h > 16 ? (w->cell_h - 16) / 2 : 0;
    w->cur_y = int16_t(w->y + w->title_h + row * w->cell_h + centre);
    current_window = w;
}

void txt_set_attr(Window* w, uint16_t bits, int16_t mode) {
    switch (mode) {
        case 0: w->attr = uint16_t(w->attr & ~bits); break;
        case 1: w->attr = uint16_t(w->attr | bits); break;
        case 2: w->attr = uint16_t(w->attr ^ bits); break;
        case 3: w->attr = bits; break;
        default: break;
    }
}

void txt_put_char(Window* w, uint8_t byte) {
    int m = (w->attr & ATTR_WIDE) ? 2 : 1;
    int16_t x0 = w->cur_x, y0 = w->cur_y;
    fg_now = w->fg;
    bg_now = w->bg;
    if (lead_waiting != 0) {
        // The second byte of a pair, whatever its value.
        w->cur_x = int16_t(w->cur_x + 2 * w->cell_w * m);
        const uint16_t sjis = uint16_t(lead_waiting * 256 + byte);
        glyph_draw(x0, y0, sjis_to_jis(sjis), w->attr);
        if (seen_by.drawn) seen_by.drawn(x0, y0, sjis, int16_t(w->cur_x - x0));
        lead_waiting = 0;
    } else if (is_lead_byte(byte)) {
        lead_waiting = byte;
    } else if (byte == 0x08) {
        w->cur_x = int16_t(w->cur_x - w->cell_w * m);  // back one cell, nothing erased
    } else {
        w->cur_x = int16_t(w->cur_x + w->cell_w * m);
        glyph_draw(x0, y0, byte, w->attr);
        if (seen_by.drawn) seen_by.drawn(x0, y0, byte, int16_t(w->cur_x - x0));
    }
}

void txt_put_str(Window* w, const char* text) {
    StringPlanes planes;
    for (const char* p = text; *p; p++) txt_put_char(w, uint8_t(*p));
}

void txt_print_at(Window* w, int16_t column, int16_t row, const char* text) {
    txt_locate(w, column, row);
    txt_put_str(w, text);
}

void txt_printf_at(Window* w, int16_t column, int16_t row, const char* format, ...) {
    // Output beyond 85 bytes is cut rather than written past the buffer, and never inside a
    // double-byte character, which would leave its lead byte waiting for the next text.
    char buffer[PRINTF_BUFFER];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) buffer[0] = '\0';
    if (n >= int(sizeof buffer)) {
        int kept = int(sizeof buffer) - 1;
        buffer[whole_characters(buffer, kept)] = '\0';
    }
    txt_print_at(w, column, row, buffer);
}

void txt_put_n(Window* w, int16_t column, int16_t row, const char* text, int16_t n) {
    txt_locate(w, column, row);
    int count = whole_characters(text, n > 0 ? n : 0);
    StringPlanes planes;
    for (int i = 0; i < count; i++) txt_put_char(w, uint8_t(text[i]));
}

void txt_blank_at(Window* w, int16_t column, int16_t row, int16_t count) {
    txt_locate(w, column, row);
    StringPlanes planes;
    for (int i = 0; i < count; i++) txt_put_char(w, ' ');
}

void txt_print_list(Window* w, const TextItem* items) {
    for (const TextItem* it = items; it->text; it++) txt_print_at(w, it->column, it->row, it->text);
}

void txt_set_colors(Window* w, int16_t fg, int16_t bg) {
    if (fg != -1) w->fg = fg;
    if (bg != -1) w->bg = bg;
    if (w == screen_window()) {
        fg_now = w->fg;
        bg_now = w->bg;
    }
}

void txt_set_cur_colors(int16_t fg, int16_t bg) {
    if (current_window) txt_set_colors(current_window, fg, bg);
    if (fg != -1) fg_now = fg;
    if (bg != -1) bg_now = bg;
}

void glyph_draw(int16_t x, int16_t y, uint16_t code, uint16_t attr) {
    // Byte-aligned: the low three bits of x are ignored.
    draw_glyph_at(long(y) * LINE_BYTES + x / 8, code, attr);
}

void blit_opaque(uint16_t offset, const uint8_t* bitmap, int16_t w, int16_t h) {
    draw_opaque(offset, bitmap, w, h);
}

void blit_italic(uint16_t offset, const uint8_t* bitmap, int16_t w, int16_t h) {
    draw_italic(offset, bitmap, w, h);
}

void text_reset() {
    current_window = nullptr;
    fg_now = START_FG;
    bg_now = START_BG;
    lead_waiting = 0;
}

void words_seen_set(WordsSeen seen) {
    seen_by = seen;
}

const WordsSeen& words_seen() {
    return seen_by;
}
