// Writes the web page's glyph table: the character generator's two fonts (the page is built
// with Debian's xfonts-shinonome, the native editor's defaults) rendered through FreeType into
// a FONT.ROM image, which the page's machine reads as it reads a user's dump, so the page needs
// neither FreeType nor the font files.
//   make_glyph_table OUT ANK_FONT KANJI_FONT
#include <cstdio>
#include <string>
#include <vector>

#include "machine/display/fontfile.h"
#include "machine/display/fontrom.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_glyph_table OUT ANK_FONT KANJI_FONT\n");
        return 2;
    }
    const std::string out_path = argv[1];
    std::string error;
    auto ank = fontfile_load(argv[2], 8, error);
    auto kanji = ank ? fontfile_load(argv[3], 16, error) : nullptr;
    std::vector<uint8_t> image;
    if (!kanji ||
        !fontrom_image(
            [&](uint16_t code) {
                if (code >= 0x8000) return ank->patterns[code & 0xFF];
                const int row = code >> 8, cell = code & 0xFF;
                return kanji->patterns[size_t((row - JIS_FIRST) * JIS_SPAN + cell - JIS_FIRST)];
            },
            image, error)) {
        std::fprintf(stderr, "make_glyph_table: %s\n", error.c_str());
        return 1;
    }
    std::FILE* f = std::fopen(out_path.c_str(), "wb");
    const bool written = f && std::fwrite(image.data(), 1, image.size(), f) == image.size();
    if (!f || std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "make_glyph_table: cannot write %s\n", out_path.c_str());
        return 1;
    }
    return 0;
}
