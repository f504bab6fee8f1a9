// Glyph sources and the attribute transforms. ANK glyphs come from a 4096-byte table loaded
// once; double-byte glyphs are read from the character ROM on every use.
#include "ui/text/glyph.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/crt.h"
#include "platform/dos.h"

namespace {

constexpr int ANK_GLYPHS = 256;
constexpr int ANK_BYTES = 16;  // 8x16, one byte a row
// The largest record the ROM hands out: 2 size bytes and a 16x16 pattern.
constexpr int ROM_RECORD_BYTES = 2 + 32;

std::array<uint8_t, ANK_GLYPHS * ANK_BYTES> ank_font{};

// Each 4-bit value with every bit doubled.
constexpr uint8_t DOUBLE_BITS[16] = {0x00, 0x03, 0x0C, 0x0F, 0x30, 0x33, 0x3C, 0x3F,
                                     0xC0, 0xC3, 0xCC, 0xCF, 0xF0, 0xF3, 0xFC, 0xFF};

}  // namespace

void font_load(const char* name) {
    if (name) {
        int h = dos_open(name, DOS_READ);
        if (h >= 0) {
            // A shorter file fills the glyphs it holds; the count read is not looked at.
            dos_read(h, ank_font.data(), ank_font.size());
            dos_close(h);
            return;
        }
    }
    std::array<uint8_t, ROM_RECORD_BYTES> record{};
    for (int c = 0; c < ANK_GLYPHS; c++) {
        bios_read_font(uint16_t(0x8000 + c), record.data());
        std::memcpy(&ank_font[size_t(c) * ANK_BYTES], record.data() + 2, ANK_BYTES);
    }
}

const uint8_t* ank_glyph(int c) {
    return &ank_font[size_t(c & 0xFF) * ANK_BYTES];
}

uint16_t sjis_to_jis(uint16_t code) {
    int s1 = code >> 8, s2 = code & 0xFF;
    bool lead_ok = (s1 >= 0x81 && s1 <= 0x9F) || (s1 >= 0xE0 && s1 <= 0xEF);
    bool trail_ok = s2 >= 0x40 && s2 <= 0xFC && s2 != 0x7F;
    if (!lead_ok || !trail_ok) return 0;
    int j1 = s1 <= 0x9F ? 2 * (s1 - 0x70) : 2 * (s1 - 0xB0);
    if (s2 < 0x9F) j1 -= 1;
    int j2 = s2 < 0x80 ? s2 - 0x1F : s2 < 0x9F ? s2 - 0x20 : s2 - 0x7E;
    return uint16_t(j1 * 256 + j2);
}

void glyph_fetch(uint16_t code, uint8_t* bitmap, int16_t& w, int16_t& h) {
    if (code < ANK_GLYPHS) {
        std::memcpy(bitmap, ank_glyph(code), ANK_BYTES);
        w = 8;
        h = 16;
        return;
    }
    std::array<uint8_t, ROM_RECORD_BYTES> record{};
    bios_read_font(code, record.data());
    // A header claiming more than the ROM's 16x16 is held to it, so that the transforms that
    // follow stay within the work area.
    w = int16_t(std::min<int>(record[1], 2) * 8);
    h = int16_t(std::min<int>(record[0], 2) * 8);
    std::memcpy(bitmap, record.data() + 2, size_t(w / 8 * h));
}

void glyph_bold(uint8_t* bitmap, int16_t w, int16_t h) {
    int n = w / 8;
    for (int r = 0; r < h; r++) {
        uint8_t* row = bitmap + r * n;
        uint8_t carry = 0;  // bit 7 of the old byte to the right
        for (int j = n - 1; j >= 0; j--) {
            uint8_t old = row[j];
            row[j] = uint8_t(old | (old << 1) | carry);
            carry = uint8_t(old >> 7);
        }
    }
}

void glyph_widen(uint8_t* bitmap, int16_t& w, int16_t& h) {
    std::array<uint8_t, GLYPH_WORK_BYTES / 2> src{};
    size_t n = std::min(size_t(w / 8 * h), src.size());
    std::memcpy(src.data(), bitmap, n);
    for (size_t i = 0; i < n; i++) {
        bitmap[2 * i] = DOUBLE_BITS[src[i] >> 4];
        bitmap[2 * i + 1] = DOUBLE_BITS[src[i] & 0x0F];
    }
    w = int16_t(2 * w);
}

void glyph_heighten(uint8_t* bitmap, int16_t& w, int16_t& h) {
    size_t n = size_t(w / 8);
    // Bottom up, so that no row is overwritten before it has been copied.
    for (int r = h - 1; r >= 0; r--) {
        std::memmove(bitmap + (2 * r + 1) * n, bitmap + r * n, n);
        std::memmove(bitmap + 2 * r * n, bitmap + r * n, n);
    }
    h = int16_t(2 * h);
}

void glyph_underline(uint8_t* bitmap, int16_t w, int16_t h) {
    if (h <= 0) return;
    std::memset(bitmap + (h - 1) * (w / 8), 0xFF, size_t(w / 8));
}

void glyph_reset() {
    ank_font = {};
}
