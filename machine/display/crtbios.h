// CRT BIOS (interrupt 0x18) and the character generator of the stand-in.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "machine/regs.h"

// A character-generator pattern as the font read returns it: two size bytes (height and width
// in units of 8 dots), then the rows, top first.
using CgPattern = std::array<uint8_t, 2 + 32>;

struct CrtBios {
    bool cursor_shown = true;
    uint8_t cg_mode = 0;                       // 0 code access, 1 dot access
    std::map<uint16_t, CgPattern> user_chars;  // user-definable area, JIS rows 0x76 and 0x77
    uint32_t font_reads = 0;
};

// machine_call_far, for interrupt 0x18.
void crtbios_int18(Regs& r);

// machine_boot: loads the two fonts (8x16 JIS X 0201 and 16x16 JIS X 0208), any bitmap font
// FreeType reads (PCF, gzip-compressed PCF, BDF), rendered once per process and path. A file
// that is missing, damaged, not a bitmap font or holds no glyph of its set: false with a
// one-line reason in `error`.
bool chargen_open(const std::string& ank_path, const std::string& kanji_path, std::string& error);

// The font read of interrupt 0x18: the pattern of a code: 0x8000 + c for the single-byte glyph
// c, a JIS code for a kanji. The booted machine's character-generator dump (MachineConfig's
// font_rom) answers for every code it holds, the fonts for the rest; the user-definable rows
// always come from their RAM. Codes nothing holds give blank patterns of the right size.
CgPattern chargen_read(uint16_t code);

// MachineConfig's default font files (Debian's xfonts-shinonome).
extern const char* const CHARGEN_DEFAULT_ANK;
extern const char* const CHARGEN_DEFAULT_KANJI;
