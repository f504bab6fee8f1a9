// Character-generator dumps: the patterns of a real machine's character ROM, kept by its users
// as a FONT.ROM image or a FONT.BMP picture. The character generator serves them in place of
// the bitmap fonts for every code the dump holds.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/display/crtbios.h"

// FONT.ROM: 256 ANK glyphs of 8x8 at 0 (the font read never asks for them), 256 of 8x16 at
// 0x800, then 16x16 glyphs from 0x1800 for JIS rows 0x21 to 0x7C, cells 0x20 to 0x7F, 32 bytes
// each: the 16 rows of the left half, then the 16 rows of the right half.
constexpr size_t FONTROM_IMAGE_BYTES = 288768;
// FONT.BMP: a 1-bit picture of this many pixels each way, a 0 bit ink whatever its palette
// says. Seen top-down, ANK glyph c is the 8x16 cell at x = 8c, y = 0, and the kanji of JIS row
// r, cell c the 16x16 cell at x = 16 (r - 0x20), y = 16 (c - 0x20).
constexpr int FONTROM_PICTURE_SIZE = 2048;

// The patterns of one dump, in the font read's record form.
struct FontRom {
    std::array<CgPattern, 256> ank{};  // 8x16, code 0x8000 + c
    // JIS X 0208 rows and cells 0x21 to 0x7E: index (row - 0x21) * 94 + cell - 0x21.
    std::vector<CgPattern> kanji;
    int last_row = 0;  // kanji rows 0x21 to last_row are in the dump
};

// host_run, before the boot: reads a dump, FONT.ROM or FONT.BMP, told apart by content (the
// image's exact size, the picture's "BM" header), not by name. False with a one-line reason
// for a file that cannot be read or is of the wrong size or shape.
bool fontrom_load(const std::string& path, FontRom& out, std::string& error);
// fontrom_load and tests: the same from bytes in memory.
bool fontrom_parse(const uint8_t* data, size_t size, FontRom& out, std::string& error);

// The web page's glyph table, made when the page is built: the FONT.ROM image of the patterns
// `glyph` gives for the codes an image holds (0x8000 + c, and the kanji of JIS rows 0x21 to
// 0x7C). False with a one-line reason when a kanji of the rows past the image is not blank,
// or a pattern is of the wrong size: the image could not give it back.
bool fontrom_image(const std::function<CgPattern(uint16_t code)>& glyph, std::vector<uint8_t>& out,
                   std::string& error);

// chargen_read: the dump's pattern of a font read code (0x8000 + c, or a JIS code), or null
// for a code the dump does not hold.
const CgPattern* fontrom_glyph(const FontRom& rom, uint16_t code);

// host_run: the files of `dir` named FONT.ROM or FONT.BMP in any mix of case (DOS names match
// so), FONT.ROM first; a name that differs only in case comes in the order of its bytes.
std::vector<std::string> fontrom_find(const std::string& dir);
