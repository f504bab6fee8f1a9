// Character generator and CRT BIOS of the stand-in: glyphs from the bitmap fonts, blanks for
// codes no font holds, the user-definable area, and the font read's record layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "machine/machine.h"

namespace {

class ChargenTest : public ::testing::Test {
   protected:
    void SetUp() override { ASSERT_TRUE(machine_boot(MachineConfig{})); }
    void TearDown() override { machine_halt(); }

    static int set_dots(const CgPattern& p) {
        int n = 0;
        for (size_t i = 2; i < p.size(); i++) n += __builtin_popcount(p[i]);
        return n;
    }
    static bool dot(const CgPattern& p, int x, int y) {
        int bpr = p[1];
        return p[size_t(2 + y * bpr + x / 8)] & (0x80 >> (x % 8));
    }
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
    CgPattern a = chargen_read(0x8041);
    EXPECT_EQ(a[0], 2);
    EXPECT_EQ(a[1], 1);
    EXPECT_GT(set_dots(a), 15);
    // 'A': nothing on the top line or below the baseline, a crossbar somewhere in between.
    for (int x = 0; x < 8; x++) EXPECT_FALSE(dot(a, x, 0));
    for (int x = 0; x < 8; x++) EXPECT_FALSE(dot(a, x, 15));
    int widest = 0;
    for (int y = 0; y < 16; y++) {
        int n = 0;
        for (int x = 0; x < 8; x++) n += dot(a, x, y);
        widest = std::max(widest, n);
    }
    EXPECT_GE(widest, 5);
    // 'g' reaches below the baseline that 'A' stands on.
    CgPattern g = chargen_read(0x8067);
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
    CgPattern k = chargen_read(0x3021);
    EXPECT_EQ(k[0], 2);
    EXPECT_EQ(k[1], 2);
    EXPECT_GT(set_dots(k), 30);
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
    EXPECT_EQ(mach().crt.font_reads, 2u);
}

TEST_F(ChargenTest, UserDefinedCharacterReadsBack) {
    std::array<uint8_t, 34> saved{}, pattern{}, back{};
    crt(0x14, 0x765D, saved.data());
    EXPECT_EQ(saved[0], 2);
    EXPECT_EQ(saved[1], 2);
    for (size_t i = 2; i < 34; i++) EXPECT_EQ(saved[i], 0) << "blank until defined";
    pattern[0] = 2, pattern[1] = 2;
    for (size_t i = 2; i < 34; i++) pattern[i] = uint8_t(i * 7);
    crt(0x1A, 0x765D, pattern.data());
    crt(0x14, 0x765D, back.data());
    EXPECT_EQ(back, pattern);
    crt(0x14, 0x765E, back.data());
    EXPECT_EQ(back[5], 0) << "a neighbour stays blank";
    // Putting the saved definition back restores the blank.
    crt(0x1A, 0x765D, saved.data());
    crt(0x14, 0x765D, back.data());
    EXPECT_EQ(back, saved);
    // Codes outside the user-definable area cannot be redefined.
    CgPattern k = chargen_read(0x3021);
    crt(0x1A, 0x3021, pattern.data());
    EXPECT_EQ(chargen_read(0x3021), k);
}

TEST_F(ChargenTest, CursorAndAccessMode) {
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

TEST(ChargenOpen, MissingFontFailsNamingThePackage) {
    for (int which = 0; which < 2; which++) {
        MachineConfig c;
        (which == 0 ? c.ank_font : c.kanji_font) = "/nonexistent/font.pcf.gz";
        std::string error;
        EXPECT_FALSE(machine_boot(c, &error));
        EXPECT_FALSE(machine_booted());
        EXPECT_NE(error.find("/nonexistent/font.pcf.gz"), std::string::npos) << error;
        EXPECT_NE(error.find("xfonts-shinonome"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    // A good pair opens again afterwards.
    std::string error;
    EXPECT_TRUE(chargen_open(CHARGEN_DEFAULT_ANK, CHARGEN_DEFAULT_KANJI, error)) << error;
    CgPattern a = chargen_read(0x8041);
    EXPECT_TRUE(std::any_of(a.begin() + 2, a.end(), [](uint8_t b) { return b != 0; }));
}

}  // namespace
