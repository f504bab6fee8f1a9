// Character generator and CRT BIOS of the stand-in: glyphs from the bitmap fonts, blanks for
// codes no font holds, the user-definable area, and the font read's record layout.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "tests/machine/scratch_dir.h"

namespace {

// Checks the character generator through chargen_read and through the CRT BIOS call, comparing
// glyph records of two header bytes followed by sixteen rows of dots. This fixture boots the
// default machine before a test and halts it afterwards. Further down, FontFiles tests write their
// own fonts to a scratch directory and boot with them, since the fonts are opened at boot. There
// bdf_font turns a list of glyphs into font text and placed works out the same glyphs
// independently, so the two results can be compared byte for byte.
class ChargenTest : public ::testing::Test {
   protected:
    void SetUp() override { ASSERT_TRUE(machine_boot(MachineConfig{})); }
    void TearDown() override { machine_halt(); }

    static int set_dots(const CgPattern& p) {
        int n = 0;
        // Counting starts behind the two header bytes and runs over the whole array. For a
        // single-byte glyph that includes the unused tail, which has to be zero for the count to
        // be right.
        for (size_t i = 2; i < p.size(); i++) n += __builtin_popcount(p[i]);
        return n;
    }
    static bool dot(const CgPattern& p, int x, int y) {
        // The second header byte is the number of bytes per row. Dot (10, 3) of a 16-dot glyph is
        // in byte 2 + 3 * 2 + 1 = 9 under mask 0x80 >> 2 = 0x20. The caller must keep x below 8
        // times that number.
        int bpr = p[1];
        return p[size_t(2 + y * bpr + x / 8)] & (0x80 >> (x % 8));
    }
    // Issues one CRT BIOS call with the function in AH and an optional mode in AL. The registers
    // are returned so that a test can see what the service left in them.
    static Regs crt(uint8_t ah, uint16_t dx = 0, void* buffer = nullptr, uint8_t al = 0) {
        Regs r;
        r.ax = uint16_t(ah << 8 | al);
        r.dx = dx;
        r.ptr = buffer;
        crtbios_int18(r);
        return r;
    }
};

TEST_F(ChargenTest, SingleByteGlyphSitsInItsCell) {
    // Single-byte characters are addressed with 0x80 in the high byte, so 0x8041 is the character
    // 0x41.
    CgPattern a = chargen_read(0x8041);
    EXPECT_EQ(a[0], 2);
    EXPECT_EQ(a[1], 1);
    EXPECT_GT(set_dots(a), 15);
    // 'A': nothing on the top line or below the baseline, a crossbar somewhere in between.
    for (int x = 0; x < 8; x++) EXPECT_FALSE(dot(a, x, 0));
    // Blank first and last lines catch a glyph shifted vertically within its cell.
    for (int x = 0; x < 8; x++) EXPECT_FALSE(dot(a, x, 15));
    // The row with the most dots stands for the crossbar: five or more of the eight columns must
    // be set in some row.
    int widest = 0;
    for (int y = 0; y < 16; y++) {
        int n = 0;
        for (int x = 0; x < 8; x++) n += dot(a, x, y);
        widest = std::max(widest, n);
    }
    EXPECT_GE(widest, 5);
    // 'g' reaches below the baseline that 'A' stands on.
    CgPattern g = chargen_read(0x8067);
    // Rows are visited from the top, so the last assignment leaves the lowest row that holds a
    // dot.
    int lowest_a = 0, lowest_g = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 8; x++) {
            if (dot(a, x, y)) lowest_a = y;
            if (dot(g, x, y)) lowest_g = y;
        }
    EXPECT_GT(lowest_g, lowest_a);
    // Half-width katakana come from the same font.
    EXPECT_GT(set_dots(chargen_read(0x80B1)), 5);
    EXPECT_NE(chargen_read(0x8041), chargen_read(0x8042));
}

TEST_F(ChargenTest, KanjiGlyphIsSixteenBySixteen) {
    // Two-byte codes are passed as they are, without the 0x80 marker of the single-byte ones.
    CgPattern k = chargen_read(0x3021);
    EXPECT_EQ(k[0], 2);
    EXPECT_EQ(k[1], 2);
    EXPECT_GT(set_dots(k), 30);
    // Dots are looked for in both bytes of the rows, because a glyph with just one byte filled
    // could still pass the dot count.
    bool left = false, right = false;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 8; x++) left |= dot(k, x, y);
        for (int x = 8; x < 16; x++) right |= dot(k, x, y);
    }
    EXPECT_TRUE(left && right) << "a full-width glyph uses both halves of its rows";
    EXPECT_NE(chargen_read(0x3021), chargen_read(0x3022));
    EXPECT_GT(set_dots(chargen_read(0x2422)), 5);  // hiragana
}

TEST_F(ChargenTest, CodesNoFontHoldsAreBlankOfTheirSize) {
    // The width follows from the code alone, even with no glyph: high byte 0x80 means one byte per
    // row, and the others here, 0x0041 included, mean two. 0x2120 and 0x217F sit just outside the
    // 0x21 to 0x7E range of JIS second bytes.
    struct Case {
        uint16_t code;
        uint8_t width_bytes;
    };
    for (Case c :
         {Case{0x8000, 1}, Case{0x80FF, 1}, Case{0x7E7E, 2}, Case{0x2F21, 2}, Case{0x0041, 2},
          Case{0x2120, 2}, Case{0x217F, 2}, Case{0x8100, 2}, Case{0x7621, 2}}) {
        CgPattern p = chargen_read(c.code);
        EXPECT_EQ(p[0], 2) << std::hex << c.code;
        EXPECT_EQ(p[1], c.width_bytes) << std::hex << c.code;
        EXPECT_EQ(set_dots(p), 0) << std::hex << c.code;
    }
}

TEST_F(ChargenTest, FontReadWritesTheRecordOfTheCodesSize) {
    std::array<uint8_t, 40> buf;
    // The filler makes an overrun visible: a record takes 2 + 16 * 1 = 18 or 2 + 16 * 2 = 34
    // bytes, and the byte after it must still be 0xEE.
    buf.fill(0xEE);
    crt(0x14, 0x8041, buf.data());
    CgPattern a = chargen_read(0x8041);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 18, a.begin()));
    EXPECT_EQ(buf[18], 0xEE) << "a single-byte record is 18 bytes";
    buf.fill(0xEE);
    crt(0x14, 0x3021, buf.data());
    CgPattern k = chargen_read(0x3021);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 34, k.begin()));
    EXPECT_EQ(buf[34], 0xEE);
    // Two BIOS reads were made, so the direct chargen_read calls in between do not count.
    EXPECT_EQ(mach().crt.font_reads, 2u);
}

TEST_F(ChargenTest, UserDefinedCharacterReadsBack) {
    std::array<uint8_t, 34> saved{}, pattern{}, back{};
    // The blank definition is read first because it is written back later. Even an undefined
    // character has a valid header.
    crt(0x14, 0x765D, saved.data());
    EXPECT_EQ(saved[0], 2);
    EXPECT_EQ(saved[1], 2);
    for (size_t i = 2; i < 34; i++) EXPECT_EQ(saved[i], 0) << "blank until defined";
    pattern[0] = 2, pattern[1] = 2;
    // The values run from 14 to 231 without wrapping and are all different and nonzero, so a byte
    // that is lost, moved or swapped shows up.
    for (size_t i = 2; i < 34; i++) pattern[i] = uint8_t(i * 7);
    crt(0x1A, 0x765D, pattern.data());
    crt(0x14, 0x765D, back.data());
    EXPECT_EQ(back, pattern);
    crt(0x14, 0x765E, back.data());
    // The buffer still held the first pattern, with 35 at this index, so a zero proves that the
    // read stored the neighbour's own blank.
    EXPECT_EQ(back[5], 0) << "a neighbour stays blank";
    // Putting the saved definition back restores the blank.
    crt(0x1A, 0x765D, saved.data());
    crt(0x14, 0x765D, back.data());
    EXPECT_EQ(back, saved);
    // Codes outside the user-definable area cannot be redefined.
    CgPattern k = chargen_read(0x3021);
    // The write itself reports nothing to the test; that it was ignored is seen by comparing the
    // glyph read before and after.
    crt(0x1A, 0x3021, pattern.data());
    EXPECT_EQ(chargen_read(0x3021), k);
}

TEST_F(ChargenTest, CursorAndAccessMode) {
    // The cursor is hidden before it is shown, so both checks see a state that the call just
    // before them has to produce.
    crt(0x12);
    EXPECT_FALSE(mach().crt.cursor_shown);
    crt(0x1B, 0, nullptr, 1);
    EXPECT_EQ(mach().crt.cg_mode, 1);
    crt(0x11);
    EXPECT_TRUE(mach().crt.cursor_shown);
    crt(0x1B, 0, nullptr, 0);
    EXPECT_EQ(mach().crt.cg_mode, 0);
    Regs r = crt(0x16, 0x1234);  // another service: nothing changes
    EXPECT_EQ(r.dx, 0x1234);
    EXPECT_TRUE(mach().crt.cursor_shown);
}

TEST(ChargenOpen, MissingFontFailsInOneLineNamingTheFile) {
    // One font path is broken per pass while the other keeps its default, so each of the two must
    // be reported under its own name.
    for (int which = 0; which < 2; which++) {
        MachineConfig c;
        (which == 0 ? c.ank_font : c.kanji_font) = "/nonexistent/font.pcf.gz";
        std::string error;
        EXPECT_FALSE(machine_boot(c, &error));
        EXPECT_FALSE(machine_booted());
        EXPECT_NE(error.find("/nonexistent/font.pcf.gz"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    // A good pair opens again afterwards.
    std::string error;
    // Opens the fonts directly, without booting, to show that the failed attempts left nothing
    // behind that blocks a later one.
    EXPECT_TRUE(chargen_open(CHARGEN_DEFAULT_ANK, CHARGEN_DEFAULT_KANJI, error)) << error;
    CgPattern a = chargen_read(0x8041);
    // The header bytes are skipped because they are nonzero for a blank glyph too.
    EXPECT_TRUE(std::any_of(a.begin() + 2, a.end(), [](uint8_t b) { return b != 0; }));
}

// A temporary directory for font files written by a test.
class FontFiles : public ScratchDirTest {
   protected:
    std::string write(const std::string& name, const std::string& bytes) const {
        // The size is passed explicitly, so contents with zero bytes, such as cut or garbled font
        // files, are written whole. Callers use the result as the font's path.
        return write_bytes(name, bytes.data(), bytes.size());
    }
};

// One glyph of a BDF font: its box (width, height, offsets from the origin, y upwards) and
// its rows, top first, dots in the low `w` bits with the leftmost the highest.
struct BdfGlyph {
    int code, w, h, xoff, yoff;
    std::vector<uint32_t> rows;
};

// Together with the descent of 2 this fills the 16 rows of a cell. A glyph 16 high with offset -2
// has its top at row 14 - (-2 + 16) = 0.
constexpr int BDF_ASCENT = 14;

std::string bdf_font(const char* registry, int cell_w, const std::vector<BdfGlyph>& glyphs) {
    std::string f = "STARTFONT 2.1\nFONT -zrs-test-medium-r-normal--16-150-75-75-c-" +
                    std::to_string(cell_w * 10) + "-" + registry + "-0\nSIZE 16 75 75\n" +
                    "FONTBOUNDINGBOX " + std::to_string(cell_w) + " 16 0 -2\nSTARTPROPERTIES 4\n" +
                    "FONT_ASCENT " + std::to_string(BDF_ASCENT) + "\nFONT_DESCENT 2\n" +
                    "CHARSET_REGISTRY \"" + registry + "\"\nCHARSET_ENCODING \"0\"\n" +
                    "ENDPROPERTIES\nCHARS " + std::to_string(glyphs.size()) + "\n";
    for (const BdfGlyph& g : glyphs) {
        f += "STARTCHAR g" + std::to_string(g.code) + "\nENCODING " + std::to_string(g.code) +
             "\nSWIDTH 1000 0\nDWIDTH " + std::to_string(cell_w) + " 0\nBBX " +
             std::to_string(g.w) + " " + std::to_string(g.h) + " " + std::to_string(g.xoff) + " " +
             std::to_string(g.yoff) + "\nBITMAP\n";
        // BDF pads each row on the right to whole bytes, hence the shift below. Three dots 0b101
        // become 0xA0, and the ten dots of 0x201 take two bytes and become 0x8040.
        const int bytes = (g.w + 7) / 8;
        for (uint32_t row : g.rows) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%0*X\n", 2 * bytes, unsigned(row << (8 * bytes - g.w)));
            f += hex;
        }
        f += "ENDCHAR\n";
    }
    return f + "ENDFONT\n";
}

// The cell the character generator should make of a glyph: each dot at column xoff + c and
// row ascent - (yoff + h) + r, dots outside the cell dropped.
CgPattern placed(const BdfGlyph& g, int cell_w) {
    CgPattern p{};
    p[0] = 2;
    p[1] = uint8_t(cell_w / 8);
    for (int r = 0; r < g.h; r++)
        for (int c = 0; c < g.w; c++) {
            // The leftmost dot is the highest of the w bits, so column c is bit w - 1 - c.
            if (!(g.rows[size_t(r)] >> (g.w - 1 - c) & 1)) continue;
            // For glyph 0x44, 2 high at offset 13, the first row lands on 14 - 15 = -1 and is
            // dropped. The second lands on row 0, where 0x201 sets columns 0 and 9, and an 8-dot
            // cell keeps just column 0.
            int x = g.xoff + c, y = BDF_ASCENT - (g.yoff + g.h) + r;
            if (x >= 0 && x < cell_w && y >= 0 && y < 16)
                p[size_t(2 + y * (cell_w / 8) + x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
    return p;
}

TEST_F(FontFiles, GlyphsArePlacedByTheirBoxesAndClippedToTheCell) {
    // The boxes overhang the cell on the left, right, top and bottom in turn, so clipping is tried
    // on every side.
    const std::vector<BdfGlyph> ank = {
        {0x41, 8, 16, 0, -2, {0x81, 0x42, 0x24, 0x18, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3C, 0x99}},
        {0x42, 3, 2, -1, 5, {0b101, 0b111}},   // reaches left of the cell
        {0x43, 4, 1, 6, 0, {0b1011}},          // reaches right of the cell
        {0x44, 10, 2, 0, 13, {0x3FF, 0x201}},  // wider than the cell, its top row above it
        {0x45, 8, 1, 0, -3, {0xFF}},           // wholly below the cell
        {0x46, 1, 1, 7, 0, {1}},
    };
    const std::vector<BdfGlyph> kanji = {
        {0x3021,
         16,
         16,
         0,
         -2,
         {0x8001, 0x4002, 0x2004, 0x1008, 0x0810, 0x0420, 0x0240, 0x0180, 0xFFFF, 0, 0, 0, 0, 0, 0,
          0xAAAA}},
        {0x3022, 13, 3, 3, 0, {0x1FFF, 0x1001, 0x0F0F}},  // shifted across the byte boundary
        {0x3023, 5, 1, -2, 4, {0b11011}},
    };
    MachineConfig c;
    c.ank_font = write("ank.bdf", bdf_font("JISX0201.1976", 8, ank));
    c.kanji_font = write("kanji.bdf", bdf_font("JISX0208.1983", 16, kanji));
    std::string error;
    ASSERT_TRUE(machine_boot(c, &error)) << error;
    for (const BdfGlyph& g : ank)
        EXPECT_EQ(chargen_read(uint16_t(0x8000 + g.code)), placed(g, 8)) << std::hex << g.code;
    for (const BdfGlyph& g : kanji)
        EXPECT_EQ(chargen_read(uint16_t(g.code)), placed(g, 16)) << std::hex << g.code;
    // The expected blank is built from a glyph whose one dot is off, which leaves nothing but the
    // header of a single-byte record.
    EXPECT_EQ(chargen_read(0x8047), placed({0x47, 1, 1, 0, 0, {0}}, 8)) << "not in the font";
}

TEST_F(FontFiles, DamagedOrWrongFontsAreRefusedInOneLine) {
    std::ifstream in(CHARGEN_DEFAULT_KANJI, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure the real font was read; halving or altering an empty string would test nothing.
    ASSERT_GT(good.size(), 1000u);
    std::string flipped = good;
    // XOR with a nonzero value changes the byte whatever it was.
    flipped[flipped.size() / 2] ^= 0x55;
    std::string garbage(3000, 0);
    uint32_t seed = 7;
    // A fixed seed makes the garbage the same on every run. The unsigned arithmetic wraps by
    // definition.
    for (char& ch : garbage) ch = char((seed = seed * 1103515245u + 12345u) >> 16);
    std::filesystem::create_directory(dir + "/folder.pcf.gz");
    struct Case {
        const char* what;
        bool ank;  // given as the single-byte font, else as the kanji font
        std::string path;
        const char* says;
    };
    // Files that never were a font and fonts that were spoilt get different messages. With the
    // last byte gone, all the compressed data is still there and just the gzip trailer is short,
    // so the end of the file has to be checked too. The last two cases are intact fonts given for
    // the wrong role.
    const Case cases[] = {
        {"missing", true, dir + "/none.pcf.gz", "cannot open"},
        {"a directory", false, dir + "/folder.pcf.gz", "cannot open"},
        {"empty", true, write("empty.pcf.gz", ""), "cannot be read as a font"},
        {"garbage", false, write("garbage.pcf.gz", garbage), "cannot be read as a font"},
        {"cut to half", false, write("half.pcf.gz", good.substr(0, good.size() / 2)), "damaged"},
        {"last byte missing", false, write("cut.pcf.gz", good.substr(0, good.size() - 1)),
         "damaged"},
        {"a byte changed", false, write("flip.pcf.gz", flipped), "damaged"},
        {"kanji font for single bytes", true, CHARGEN_DEFAULT_KANJI, "no single-byte"},
        {"single-byte font for kanji", false, CHARGEN_DEFAULT_ANK, "no JIS X 0208"},
    };
    for (const Case& k : cases) {
        MachineConfig c;
        (k.ank ? c.ank_font : c.kanji_font) = k.path;
        std::string error;
        EXPECT_FALSE(machine_boot(c, &error)) << k.what;
        EXPECT_FALSE(machine_booted()) << k.what;
        EXPECT_NE(error.find(k.says), std::string::npos) << k.what << ": " << error;
        // The message must carry the path as well as the reason, so that the user knows which of
        // the two fonts to replace.
        EXPECT_NE(error.find(k.path), std::string::npos) << k.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << k.what;
    }
}

}  // namespace
