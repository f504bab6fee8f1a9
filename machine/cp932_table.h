// The Shift-JIS code table (CP932, as the editor's platform used it), generated from glibc's
// iconv by tools/cp932_gen.cpp so that every build, on any host, converts alike.
#pragma once
#include <array>
#include <cstdint>

// One mapping: a Shift-JIS code (a byte, or lead << 8 | trail) and a Unicode character, or the
// other way round.
struct Cp932Pair {
    uint16_t from, to;
};

// The conversions in machine/sjis.cpp, by binary search: every code that decodes, by code.
extern const std::array<Cp932Pair, 9795> CP932_DECODE;
// The encoding is the decoding turned round, each character to the highest code that decodes
// to it, but for these characters (by character), whose code is another or decodes to another
// character.
extern const std::array<Cp932Pair, 32> CP932_ENCODE_OWN;
