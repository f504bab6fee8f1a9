// The character generator's font files read through FreeType: any bitmap font it reads (PCF,
// gzip-compressed PCF, BDF), every glyph rendered once into its cell.
#include "machine/display/fontfile.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GZIP_H
#include FT_SYSTEM_H
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct FreeTypeLib {
    FT_Library lib = nullptr;
    FreeTypeLib() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FreeTypeLib() {
        if (lib) FT_Done_FreeType(lib);
    }
};

// Bitmap fonts are small; anything larger is no font of this kind.
constexpr long MAX_FONT_BYTES = 16L << 20;

// The allocator FreeType's gzip reader asks for.
void* ft_alloc(FT_Memory, long size) {
    return std::malloc(size_t(size));
}
void ft_free(FT_Memory, void* block) {
    std::free(block);
}
void* ft_realloc(FT_Memory, long, long size, void* block) {
    return std::realloc(block, size_t(size));
}
FT_MemoryRec_ ft_memory{nullptr, ft_alloc, ft_free, ft_realloc};

struct FaceCloser {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};

// Eight dots of a monochrome bitmap row from dot `first` on (bit 7 the leftmost); dots left of
// the row or beyond its `count` are clear.
uint8_t row_dots(const unsigned char* row, int count, int first) {
    const int lo = std::max(0, -first), hi = std::min(8, count - first);
    if (hi <= lo) return 0;
    const int byte = first >> 3, shift = first & 7;  // floor division, also for negative dots
    auto at = [&](int b) -> unsigned { return b >= 0 && b * 8 < count ? row[b] : 0u; };
    const unsigned v = ((at(byte) << 8 | at(byte + 1)) << shift) >> 8;
    const unsigned mask = (0xFFu >> lo) & (0xFFu << (8 - hi));
    return uint8_t(v & mask);
}

// Renders the glyph of `code` into a cell of `width` x 16: column = the bitmap's left offset,
// row = the font's ascent minus the bitmap's top; dots outside the cell are dropped. False
// when the font has the code but its glyph cannot be loaded (a damaged file).
bool render(FT_Face face, int ascent, uint32_t code, int width, CgPattern& p, bool& found) {
    p = fontfile_blank(width);
    found = false;
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) return true;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
    found = true;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    const int bytes_per_row = width / 8;
    const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
    for (unsigned r = 0; r < bm.rows; r++) {
        int y = ascent - g->bitmap_top + int(r);
        if (y < 0 || y >= 16) continue;
        const unsigned char* src = bm.buffer + long(r) * bm.pitch;
        for (int j = 0; j < bytes_per_row; j++) {
            const int first = 8 * j - g->bitmap_left;  // the bitmap's dot at cell column 8j
            uint8_t dots = 0;
            if (mono) {
                dots = row_dots(src, int(bm.width), first);
            } else {
                for (int k = 0; k < 8; k++) {
                    const int c = first + k;
                    if (c >= 0 && c < int(bm.width) && src[c] >= 128) dots |= uint8_t(0x80 >> k);
                }
            }
            p[size_t(2 + y * bytes_per_row + j)] = dots;
        }
    }
    return true;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The whole file; gzip-compressed fonts (as Debian ships them) come back uncompressed. Reading
// them into memory once is much faster than FreeType's seeking in a compressed stream.
bool read_font_file(const std::string& path, std::vector<FT_Byte>& out, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    struct stat st {};
    if (!f || fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot open font " + path;
        return false;
    }
    if (st.st_size > MAX_FONT_BYTES) {
        error = "font " + path + " is too large for a bitmap font";
        return false;
    }
    std::vector<FT_Byte> raw(size_t(st.st_size));
    if (std::fread(raw.data(), 1, raw.size(), f.get()) != raw.size()) {
        error = "cannot read font " + path;
        return false;
    }
    if (raw.size() < 18 || raw[0] != 0x1F || raw[1] != 0x8B) {
        out = std::move(raw);
        return true;
    }
    // The gzip trailer's last word is the uncompressed size; a cut file ends in other bytes.
    const size_t n = raw.size();
    FT_ULong size = FT_ULong(raw[n - 4] | raw[n - 3] << 8 | raw[n - 2] << 16) | FT_ULong(raw[n - 1])
                                                                                    << 24;
    if (size == 0 || size > FT_ULong(MAX_FONT_BYTES)) {
        error = "font " + path + " is damaged: its compressed data is cut short or corrupt";
        return false;
    }
    out.resize(size);
    FT_ULong got = size;
    if (FT_Gzip_Uncompress(&ft_memory, out.data(), &got, raw.data(), FT_ULong(n)) != 0 ||
        got != size) {
        error = "font " + path + " is damaged: its compressed data is cut short or corrupt";
        return false;
    }
    return true;
}

// Opens a font file and renders every code of its range: 0..255, or the JIS rows and cells.
std::shared_ptr<const FontTable> load_table(FT_Library lib, const std::string& path, int width,
                                            std::string& error) {
    std::vector<FT_Byte> bytes;
    if (!read_font_file(path, bytes, error)) return nullptr;
    FT_Face raw = nullptr;
    if (!lib || FT_New_Memory_Face(lib, bytes.data(), FT_Long(bytes.size()), 0, &raw) != 0) {
        error = "font " + path + " cannot be read as a font (not a font file, or damaged)";
        return nullptr;
    }
    std::unique_ptr<FT_FaceRec_, FaceCloser> face(raw);
    if (face->num_fixed_sizes <= 0) {
        error = "font " + path + " is not a bitmap font";
        return nullptr;
    }
    // Bitmap fonts of this kind carry one charmap in the font's own encoding (JIS X 0201 or
    // JIS X 0208, the registry of the file), which FreeType does not select by itself.
    if (face->num_charmaps > 0) FT_Set_Charmap(face.get(), face->charmaps[0]);
    FT_Select_Size(face.get(), 0);
    // The size's ascender is the font's own ascent (the bitmap fonts carry it in pixels).
    int ascent = int(face->size->metrics.ascender >> 6);
    if (ascent <= 0 || ascent > 16) ascent = 14;

    auto table = std::make_shared<FontTable>();
    table->width = width;
    int found_any = 0;
    bool damaged = false;
    auto fill = [&](CgPattern& p, uint32_t code) {
        bool found = false;
        if (!render(face.get(), ascent, code, width, p, found)) damaged = true;
        found_any += found;
    };
    if (width == 8) {
        table->patterns.resize(256, fontfile_blank(8));
        for (uint32_t c = 1; c < 256; c++) fill(table->patterns[c], c);  // code 0 stays blank
    } else {
        table->patterns.resize(size_t(JIS_SPAN * JIS_SPAN), fontfile_blank(16));
        for (int row = JIS_FIRST; row <= JIS_LAST; row++)
            for (int cell = JIS_FIRST; cell <= JIS_LAST; cell++)
                fill(table->patterns[size_t((row - JIS_FIRST) * JIS_SPAN + cell - JIS_FIRST)],
                     uint32_t(row * 256 + cell));
    }
    if (damaged) {
        error = "font " + path + " is damaged: some of its glyphs cannot be read";
        return nullptr;
    }
    if (found_any == 0) {
        error = "font " + path +
                (width == 8 ? " holds no single-byte (JIS X 0201) glyph"
                            : " holds no JIS X 0208 glyph");
        return nullptr;
    }
    return table;
}

}  // namespace

std::shared_ptr<const FontTable> fontfile_load(const std::string& path, int width,
                                               std::string& error) {
    static FreeTypeLib ft;
    return load_table(ft.lib, path, width, error);
}
