// Glyph sources (font file or character ROM) and the attribute transforms.
#include "ui/text/glyph.h"

#include <array>
#include <cstring>
#include <vector>

#include "machine/display/crtbios.h"
#include "tests/text/text_support.h"

namespace {

class GlyphSource : public TextTest {};

TEST_F(GlyphSource, FontFileGivesTheTable) {
    std::vector<uint8_t> file = font_bytes(4096 + 100);  // bytes past the table are not read
    write_file("ank.fnt", file);
    uint32_t reads = mach().crt.font_reads;
    font_load("ANK.FNT");
    EXPECT_EQ(std::memcmp(ank_glyph(0x41), &file[0x410], 16), 0);
    EXPECT_EQ(std::memcmp(ank_glyph(0), file.data(), 4096), 0);
    EXPECT_EQ(mach().crt.font_reads, reads) << "the ROM is not consulted";
}

TEST_F(GlyphSource, ShortFileFillsOnlyWhatItHolds) {
    std::vector<uint8_t> file = font_bytes(800);
    write_file("ank.fnt", file);
    uint32_t reads = mach().crt.font_reads;
    font_load("ank.fnt");
    EXPECT_EQ(std::memcmp(ank_glyph(0), file.data(), 800), 0) << "glyphs 0 to 49";
    for (int c = 50; c < 256; c++) {
        const uint8_t* g = ank_glyph(c);
        for (int r = 0; r < 16; r++) ASSERT_EQ(g[r], 0) << "glyph " << c << " row " << r;
    }
    EXPECT_EQ(mach().crt.font_reads, reads);

    // Over a table already filled, the glyphs past the file's end keep what they held.
    font_load(nullptr);
    CgPattern rom = chargen_read(0x8041);
    font_load("ank.fnt");
    EXPECT_EQ(std::memcmp(ank_glyph(49), &file[49 * 16], 16), 0);
    EXPECT_EQ(std::memcmp(ank_glyph(0x41), rom.data() + 2, 16), 0);
}

TEST_F(GlyphSource, WithoutTheFileTheRom) {
    for (const char* name : {"ank.fnt", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(name ? name : "no name");
        reboot();
        font_load(name);
        for (int c : {0x41, 0x7E, 0xB1}) {
            CgPattern rom = chargen_read(uint16_t(0x8000 + c));
            EXPECT_EQ(std::memcmp(ank_glyph(c), rom.data() + 2, 16), 0) << "glyph " << c;
        }
        EXPECT_EQ(mach().crt.font_reads, 256u);
    }
    // The ROM's A is not blank, so the comparison above has something to compare.
    int set = 0;
    for (int r = 0; r < 16; r++) set += ank_glyph(0x41)[r] != 0;
    EXPECT_GT(set, 0);
}

TEST_F(GlyphSource, FetchSingleAndDoubleByte) {
    write_file("ank.fnt", font_bytes(4096));
    font_load("ank.fnt");
    uint8_t work[GLYPH_WORK_BYTES] = {};
    int16_t w = 0, h = 0;
    glyph_fetch(0x41, work, w, h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(std::memcmp(work, ank_glyph(0x41), 16), 0);

    glyph_fetch(0x3021, work, w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    CgPattern rom = chargen_read(0x3021);
    EXPECT_EQ(std::memcmp(work, rom.data() + 2, 32), 0);
}

TEST(SjisToJis, StandardConversionAndInvalidPairs) {
    const std::pair<uint16_t, uint16_t> cases[] = {
        {0x8140, 0x2121},
        {0x889F, 0x3021},
        {0xEBDB, 0x765D},
        {0x829F, 0x2421},
        {0x8340, 0x2521},
        {0x9FFC, 0x5E7E},
        {0xE040, 0x5F21},
        {0x81A0, 0x2222},
        {0x8180, 0x2160},
        // Not Shift-JIS: trail 0x7F, trail below 0x40, lead 0xF0 and beyond, lead 0xA0.
        {0x817F, 0},
        {0x8130, 0},
        {0xF040, 0},
        {0xA0A0, 0},
        {0x81FD, 0},
        {0x4141, 0},
    };
    for (auto [sjis, jis] : cases) EXPECT_EQ(sjis_to_jis(sjis), jis) << std::hex << "sjis " << sjis;
}

struct BoldCase {
    int16_t w;
    std::vector<uint8_t> row, want;
};

TEST(GlyphTransform, Bold) {
    const BoldCase cases[] = {
        {8, {0x18}, {0x38}},
        {8, {0x80}, {0x80}},               // the leftmost column adds nothing
        {16, {0x00, 0x80}, {0x01, 0x80}},  // carried into the byte on the left
        {16, {0x00, 0x40}, {0x00, 0xC0}},  // only bit 7 carries
        {24, {0x01, 0x81, 0x80}, {0x03, 0x83, 0x80}},
    };
    for (const BoldCase& c : cases) {
        std::vector<uint8_t> b = c.row;
        b.insert(b.end(), c.row.begin(), c.row.end());  // two rows: no carry between rows
        glyph_bold(b.data(), c.w, 2);
        std::vector<uint8_t> want = c.want;
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(b, want) << "width " << c.w << " first byte " << int(c.row[0]);
    }
}

TEST(GlyphTransform, WidenDoublesEveryBit) {
    uint8_t b[GLYPH_WORK_BYTES] = {0xA5, 0x0F, 0x80};
    int16_t w = 8, h = 3;
    glyph_widen(b, w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 3);
    const uint8_t want[6] = {0xCC, 0x33, 0x00, 0xFF, 0xC0, 0x00};
    EXPECT_EQ(std::memcmp(b, want, 6), 0);
}

TEST(GlyphTransform, HeightenRepeatsEachRow) {
    uint8_t b[GLYPH_WORK_BYTES] = {};
    for (int i = 0; i < 32; i++) b[i] = uint8_t(i + 1);  // 16x16, distinct bytes
    int16_t w = 16, h = 16;
    glyph_heighten(b, w, h);
    EXPECT_EQ(w, 16);
    ASSERT_EQ(h, 32);
    for (int r = 0; r < 32; r++) {
        EXPECT_EQ(b[2 * r], uint8_t(2 * (r / 2) + 1)) << "row " << r;
        EXPECT_EQ(b[2 * r + 1], uint8_t(2 * (r / 2) + 2)) << "row " << r;
    }
}

// Counts set pixels of a bitmap.
int pixels(const uint8_t* b, int16_t w, int16_t h) {
    int n = 0;
    for (int i = 0; i < w / 8 * h; i++) n += __builtin_popcount(b[i]);
    return n;
}

TEST(GlyphTransform, Combinations) {
    // Bold then double width: one pixel becomes four.
    uint8_t b[GLYPH_WORK_BYTES] = {};
    b[5] = 0x10;  // row 5
    int16_t w = 8, h = 16;
    glyph_bold(b, w, h);
    glyph_widen(b, w, h);
    EXPECT_EQ(pixels(b, w, h), 4);
    EXPECT_EQ(b[10], 0x0F);
    EXPECT_EQ(b[11], 0x00);

    // Double height then underline: only the last of the 32 rows.
    uint8_t t[GLYPH_WORK_BYTES] = {};
    w = 16, h = 16;
    glyph_heighten(t, w, h);
    glyph_underline(t, w, h);
    EXPECT_EQ(pixels(t, w, h), 16);
    EXPECT_EQ(t[62], 0xFF);
    EXPECT_EQ(t[63], 0xFF);

    // Underline on a widened single-byte glyph: two bytes.
    uint8_t u[GLYPH_WORK_BYTES] = {};
    w = 8, h = 16;
    glyph_widen(u, w, h);
    glyph_underline(u, w, h);
    EXPECT_EQ(pixels(u, w, h), 16);
    EXPECT_EQ(u[30], 0xFF);
    EXPECT_EQ(u[31], 0xFF);
}

}  // namespace
