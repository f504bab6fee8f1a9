// The character generator's font files: every pattern of one file, read once per process and
// path. Natively any bitmap font FreeType reads (fontfile.cpp); the web page reads the glyph
// table made from the same fonts when the page is built (host/web/fontfile_web.cpp).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "machine/display/crtbios.h"

// JIS X 0208 rows and cells as the tables index them.
constexpr int JIS_FIRST = 0x21, JIS_LAST = 0x7E, JIS_SPAN = JIS_LAST - JIS_FIRST + 1;

// Every pattern of one font file, indexed by the font's own code: the byte for JIS X 0201
// (256 patterns), (row - 0x21) * 94 + cell - 0x21 for JIS X 0208; codes the file does not hold
// are blank.
struct FontTable {
    int width = 8;  // cell width in dots: 8 or 16
    std::vector<CgPattern> patterns;
};

// A blank pattern of a cell `width` dots wide.
inline CgPattern fontfile_blank(int width) {
    CgPattern p{};
    p[0] = 2;
    p[1] = uint8_t(width / 8);
    return p;
}

// chargen_open: the table of the font file at `path` for cells `width` dots wide. A file that
// is missing, damaged, of the wrong kind or holds no glyph of its set: null, with a one-line
// reason in `error`.
std::shared_ptr<const FontTable> fontfile_load(const std::string& path, int width,
                                               std::string& error);
