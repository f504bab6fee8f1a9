// Glyph sources (the ANK table from "ank.fnt" or the character ROM, kanji from the ROM) and
// the attribute transforms.
#pragma once
#include <cstdint>

constexpr uint16_t ATTR_WIDE = 0x01;
constexpr uint16_t ATTR_TALL = 0x02;
constexpr uint16_t ATTR_BOLD = 0x04;
constexpr uint16_t ATTR_ITALIC = 0x08;
constexpr uint16_t ATTR_UNDERLINE = 0x10;

constexpr int GLYPH_WORK_BYTES = 256;

// Start-up: fills the ANK table from the file, or from the ROM without it.
void font_load(const char* name);
// glyph_fetch, for codes below 256: the 16 bytes of ANK glyph c.
const uint8_t* ank_glyph(int c);
// txt_put_char, on the second byte of a pair: Shift-JIS pair (lead in the high byte) to
// JIS X 0208, 0 when not valid.
uint16_t sjis_to_jis(uint16_t code);
// glyph_draw, for every character: below 256 from the ANK table (8x16), else a ROM read of
// the JIS code.
void glyph_fetch(uint16_t code, uint8_t* bitmap, int16_t& w, int16_t& h);
// glyph_draw, after the fetch, for each attribute bit set (bold, wide, tall, underline, in
// that order): the bitmap in the work buffer transformed in place.
void glyph_bold(uint8_t* bitmap, int16_t w, int16_t h);
void glyph_widen(uint8_t* bitmap, int16_t& w, int16_t& h);
void glyph_heighten(uint8_t* bitmap, int16_t& w, int16_t& h);
void glyph_underline(uint8_t* bitmap, int16_t w, int16_t h);

// ui_reset, before each run: the ANK table emptied.
void glyph_reset();
