// Character generator of the stand-in: the 8x16 single-byte and 16x16 kanji patterns, rendered
// once per process from Debian's xfonts-shinonome bitmap fonts through FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machine/crtbios.h"
#include "machine/machine.h"

const char* const CHARGEN_DEFAULT_ANK = "/usr/share/fonts/X11/misc/shnm8x16r.pcf.gz";
const char* const CHARGEN_DEFAULT_KANJI = "/usr/share/fonts/X11/misc/shnmk16.pcf.gz";

namespace {

constexpr int JIS_FIRST = 0x21, JIS_LAST = 0x7E, JIS_SPAN = JIS_LAST - JIS_FIRST + 1;

// Every pattern of one font file, indexed by the font's own code (the byte for JIS X 0201,
// row * 256 + cell for JIS X 0208); codes the file does not hold stay blank.
struct FontTable {
    int width = 8;  // cell width in dots
    std::vector<CgPattern> patterns;
};

struct FreeTypeLib {
    FT_Library lib = nullptr;
    FreeTypeLib() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FreeTypeLib() {
        if (lib) FT_Done_FreeType(lib);
    }
};

struct FaceCloser {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};

std::mutex cache_mutex;
std::map<std::string, std::shared_ptr<const FontTable>> cache;  // by path and cell width
std::shared_ptr<const FontTable> ank_table, kanji_table;

CgPattern blank_pattern(int width) {
    CgPattern p{};
    p[0] = 2;
    p[1] = uint8_t(width / 8);
    return p;
}

// Renders the glyph of `code` into a cell of `width` x 16: column = the bitmap's left offset,
// row = the font's ascent minus the bitmap's top; dots outside the cell are dropped.
CgPattern render(FT_Face face, int ascent, uint32_t code, int width) {
    CgPattern p = blank_pattern(width);
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) return p;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return p;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    const int bytes_per_row = width / 8;
    for (unsigned r = 0; r < bm.rows; r++) {
        int y = ascent - g->bitmap_top + int(r);
        if (y < 0 || y >= 16) continue;
        const unsigned char* src = bm.buffer + long(r) * bm.pitch;
        for (unsigned c = 0; c < bm.width; c++) {
            bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (src[c / 8] & (0x80 >> (c % 8)))
                                                          : src[c] >= 128;
            int x = g->bitmap_left + int(c);
            if (!on || x < 0 || x >= width) continue;
            p[size_t(2 + y * bytes_per_row + x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
    }
    return p;
}

// Opens a font file and renders every code of its range: 0..255, or the JIS rows and cells.
std::shared_ptr<const FontTable> load_table(FT_Library lib, const std::string& path, int width,
                                            std::string& error) {
    FT_Face raw = nullptr;
    if (!lib || FT_New_Face(lib, path.c_str(), 0, &raw) != 0) {
        error = "cannot open font " + path + " (install the Debian package xfonts-shinonome)";
        return nullptr;
    }
    std::unique_ptr<FT_FaceRec_, FaceCloser> face(raw);
    // Bitmap fonts of this kind carry one charmap in the font's own encoding (JIS X 0201 or
    // JIS X 0208, the registry of the file), which FreeType does not select by itself.
    if (face->num_charmaps > 0) FT_Set_Charmap(face.get(), face->charmaps[0]);
    if (face->num_fixed_sizes > 0) FT_Select_Size(face.get(), 0);
    // The size's ascender is the font's own ascent (the bitmap fonts carry it in pixels).
    int ascent = int(face->size->metrics.ascender >> 6);
    if (ascent <= 0 || ascent > 16) ascent = 14;

    auto table = std::make_shared<FontTable>();
    table->width = width;
    if (width == 8) {
        table->patterns.resize(256, blank_pattern(8));
        for (uint32_t c = 1; c < 256; c++)  // code 0 stays blank
            table->patterns[c] = render(face.get(), ascent, c, 8);
    } else {
        table->patterns.resize(size_t(JIS_SPAN * JIS_SPAN), blank_pattern(16));
        for (int row = JIS_FIRST; row <= JIS_LAST; row++)
            for (int cell = JIS_FIRST; cell <= JIS_LAST; cell++)
                table->patterns[size_t((row - JIS_FIRST) * JIS_SPAN + cell - JIS_FIRST)] =
                    render(face.get(), ascent, uint32_t(row * 256 + cell), 16);
    }
    return table;
}

std::shared_ptr<const FontTable> cached_table(const std::string& path, int width,
                                              std::string& error) {
    std::string key = std::to_string(width) + ":" + path;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    static FreeTypeLib ft;
    auto table = load_table(ft.lib, path, width, error);
    if (table) cache.emplace(key, table);
    return table;
}

bool jis_valid(uint16_t code) {
    int row = code >> 8, cell = code & 0xFF;
    return row >= JIS_FIRST && row <= JIS_LAST && cell >= JIS_FIRST && cell <= JIS_LAST;
}

bool user_definable(uint16_t code) {
    int row = code >> 8;
    return jis_valid(code) && (row == 0x76 || row == 0x77);
}

}  // namespace

bool chargen_open(const std::string& ank_path, const std::string& kanji_path, std::string& error) {
    std::lock_guard<std::mutex> lock(cache_mutex);
    auto ank = cached_table(ank_path, 8, error);
    if (!ank) return false;
    auto kanji = cached_table(kanji_path, 16, error);
    if (!kanji) return false;
    ank_table = ank;
    kanji_table = kanji;
    return true;
}

CgPattern chargen_read(uint16_t code) {
    if (code >= 0x8000 && code <= 0x80FF) {
        std::lock_guard<std::mutex> lock(cache_mutex);
        if (!ank_table) return blank_pattern(8);
        return ank_table->patterns[code & 0xFF];
    }
    if (user_definable(code)) {
        if (!machine_booted()) return blank_pattern(16);
        const auto& user = mach().crt.user_chars;
        auto it = user.find(code);
        return it != user.end() ? it->second : blank_pattern(16);
    }
    if (jis_valid(code)) {
        std::lock_guard<std::mutex> lock(cache_mutex);
        if (!kanji_table) return blank_pattern(16);
        int row = code >> 8, cell = code & 0xFF;
        return kanji_table->patterns[size_t((row - JIS_FIRST) * JIS_SPAN + cell - JIS_FIRST)];
    }
    return blank_pattern(16);
}
