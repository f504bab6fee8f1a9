// Character-generator dumps: synthetic FONT.ROM images and FONT.BMP pictures with a pattern of
// its own for every glyph, read back through the font read of interrupt 0x18; dumps of the
// wrong size or shape refused; the files found in a game directory.
#include "machine/display/fontrom.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/display/fontfile.h"
#include "machine/machine.h"
#include "tests/machine/scratch_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int FIRST = 0x21, LAST = 0x7E;
constexpr int IMAGE_LAST_ROW = 0x7C;  // the image ends with this row

// Row y of a glyph (half 1: the right half of a kanji): the first row names the glyph, the
// others are mixed from it, so no two glyphs share a pattern.
uint8_t glyph_row(int code, int y, int half) {
    if (y == 0) return uint8_t(half ? code & 0xFF : code >> 8);
    uint32_t h = uint32_t(code) * 2654435761u + uint32_t(y) * 40503u + uint32_t(half) * 977u;
    return uint8_t(h >> 13);
}

// The record the font read should give for a glyph of the dump.
std::array<uint8_t, 34> expected_kanji(int code) {
    std::array<uint8_t, 34> r{};
    r[0] = 2, r[1] = 2;
    for (int y = 0; y < 16; y++) {
        r[size_t(2 + 2 * y)] = glyph_row(code, y, 0);
        r[size_t(3 + 2 * y)] = glyph_row(code, y, 1);
    }
    return r;
}
std::array<uint8_t, 18> expected_ank(int c) {
    std::array<uint8_t, 18> r{};
    r[0] = 2, r[1] = 1;
    for (int y = 0; y < 16; y++) r[size_t(2 + y)] = glyph_row(0x8000 + c, y, 0);
    return r;
}

// FONT.ROM: every byte outside the glyphs the font read can reach (the 8x8 set, cells 0x20
// and 0x7F) is 0xFF, so reading from a wrong place shows.
Bytes make_image() {
    Bytes b(FONTROM_IMAGE_BYTES, 0xFF);
    for (int c = 0; c < 256; c++)
        for (int y = 0; y < 16; y++) b[size_t(0x800 + c * 16 + y)] = glyph_row(0x8000 + c, y, 0);
    for (int r = FIRST; r <= IMAGE_LAST_ROW; r++)
        for (int c = FIRST; c <= LAST; c++) {
            size_t at = size_t(0x1800 + ((r - 0x21) * 96 + (c - 0x20)) * 32);
            for (int y = 0; y < 16; y++) {
                b[at + size_t(y)] = glyph_row(r << 8 | c, y, 0);
                b[at + 16 + size_t(y)] = glyph_row(r << 8 | c, y, 1);
            }
        }
    return b;
}

void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

struct PictureShape {
    int32_t width = 2048, height = 2048;  // negative height: rows stored top-down
    uint16_t bits = 1;
    uint32_t compression = 0;
};

// FONT.BMP: a plain BMP with a 40-byte header and two palette entries; no ink anywhere but in
// the glyphs' cells.
Bytes make_picture(PictureShape s = {}) {
    constexpr size_t OFFSET = 14 + 40 + 8, STRIDE = 256;
    Bytes b(OFFSET + STRIDE * 2048, 0xFF);
    b[0] = 'B', b[1] = 'M';
    put32(b, 2, uint32_t(b.size()));
    put32(b, 6, 0);
    put32(b, 10, OFFSET);
    put32(b, 14, 40);
    put32(b, 18, uint32_t(s.width));
    put32(b, 22, uint32_t(s.height));
    put16(b, 26, 1);
    put16(b, 28, s.bits);
    put32(b, 30, s.compression);
    for (size_t i = 34; i < OFFSET; i++) b[i] = 0;
    b[OFFSET - 4] = b[OFFSET - 3] = b[OFFSET - 2] = 0xFF;  // colour 1 white, colour 0 black
    const bool bottom_up = s.height > 0;
    // Ink is a 0 bit; (x, y) as seen top-down.
    auto put = [&](int x, int y, uint8_t ink) {
        int stored = bottom_up ? 2047 - y : y;
        b[OFFSET + size_t(stored) * STRIDE + size_t(x / 8)] = uint8_t(~ink);
    };
    for (int c = 0; c < 256; c++)
        for (int y = 0; y < 16; y++) put(8 * c, y, glyph_row(0x8000 + c, y, 0));
    for (int r = FIRST; r <= LAST; r++)
        for (int c = FIRST; c <= LAST; c++)
            for (int y = 0; y < 16; y++) {
                put(16 * (r - 0x20), 16 * (c - 0x20) + y, glyph_row(r << 8 | c, y, 0));
                put(16 * (r - 0x20) + 8, 16 * (c - 0x20) + y, glyph_row(r << 8 | c, y, 1));
            }
    return b;
}

bool user_area(int row) {
    return row == 0x76 || row == 0x77;
}

class FontRomTest : public ScratchDirTest {
   protected:
    std::string write(const std::string& name, const Bytes& b) const {
        return write_bytes(name, b.data(), b.size());
    }

    // The font read of interrupt 0x18 for one code, into a buffer of `N` bytes.
    template <size_t N>
    static std::array<uint8_t, N> font_read(uint16_t code) {
        std::array<uint8_t, N> out{};
        Regs r;
        r.ax = 0x1400;
        r.dx = code;
        r.ptr = out.data();
        crtbios_int18(r);
        return out;
    }

    // Boots with the dump and checks every code the font read knows: the dump's own glyphs
    // for its ANK set and kanji rows FIRST..last_row, the bitmap fonts' beyond them, blanks in
    // the user-definable area.
    static void check_served(const FontRom& rom, int last_row) {
        ASSERT_TRUE(machine_boot(MachineConfig{}));
        std::vector<CgPattern> plain;  // the bitmap fonts' rows past the dump
        for (int r = last_row + 1; r <= LAST; r++)
            for (int c = FIRST; c <= LAST; c++) plain.push_back(chargen_read(uint16_t(r << 8 | c)));
        MachineConfig config;
        config.font_rom = std::make_shared<FontRom>(rom);
        ASSERT_TRUE(machine_boot(config));
        for (int c = 0; c < 256; c++)
            ASSERT_EQ(font_read<18>(uint16_t(0x8000 + c)), expected_ank(c)) << "ANK " << c;
        size_t k = 0;
        for (int r = FIRST; r <= LAST; r++)
            for (int c = FIRST; c <= LAST; c++) {
                uint16_t code = uint16_t(r << 8 | c);
                auto got = font_read<34>(code);
                if (user_area(r)) {
                    std::array<uint8_t, 34> blank{};
                    blank[0] = blank[1] = 2;
                    ASSERT_EQ(got, blank) << std::hex << code;
                } else if (r <= last_row) {
                    ASSERT_EQ(got, expected_kanji(code)) << std::hex << code;
                } else {
                    ASSERT_TRUE(std::equal(got.begin(), got.end(), plain[k].begin()))
                        << std::hex << code;
                }
                if (r > last_row) k++;
            }
    }
};

TEST_F(FontRomTest, ImageGlyphsComeFromTheirOffsets) {
    FontRom rom;
    std::string error;
    ASSERT_TRUE(fontrom_load(write("FONT.ROM", make_image()), rom, error)) << error;
    check_served(rom, IMAGE_LAST_ROW);
}

TEST_F(FontRomTest, RowsPastTheImageComeFromTheKanjiFont) {
    // A kanji font of two glyphs, one in a row the image holds and one past its end.
    std::string bdf =
        "STARTFONT 2.1\nFONT -zrs-test-medium-r-normal--16-150-75-75-c-160-jisx0208.1983-0\n"
        "SIZE 16 75 75\nFONTBOUNDINGBOX 16 16 0 -2\nSTARTPROPERTIES 4\nFONT_ASCENT 14\n"
        "FONT_DESCENT 2\nCHARSET_REGISTRY \"JISX0208.1983\"\nCHARSET_ENCODING \"0\"\n"
        "ENDPROPERTIES\nCHARS 2\n";
    for (int code : {0x3021, 0x7D21}) {
        bdf += "STARTCHAR c" + std::to_string(code) + "\nENCODING " + std::to_string(code) +
               "\nSWIDTH 1000 0\nDWIDTH 16 0\nBBX 16 16 0 -2\nBITMAP\n";
        for (int y = 0; y < 16; y++) bdf += y == 3 ? "8001\n" : "0000\n";
        bdf += "ENDCHAR\n";
    }
    bdf += "ENDFONT\n";
    MachineConfig config;
    config.kanji_font = write("kanji.bdf", Bytes(bdf.begin(), bdf.end()));
    auto rom = std::make_shared<FontRom>();
    std::string error;
    Bytes image = make_image();
    ASSERT_TRUE(fontrom_parse(image.data(), image.size(), *rom, error)) << error;
    config.font_rom = rom;
    ASSERT_TRUE(machine_boot(config, &error)) << error;
    EXPECT_EQ(font_read<34>(0x3021), expected_kanji(0x3021));
    std::array<uint8_t, 34> font{};
    font[0] = font[1] = 2;
    font[2 + 2 * 3] = 0x80;
    font[3 + 2 * 3] = 0x01;
    EXPECT_EQ(font_read<34>(0x7D21), font);
}

TEST_F(FontRomTest, PictureGlyphsComeFromTheirCellsEitherRowOrder) {
    for (int32_t height : {2048, -2048}) {
        SCOPED_TRACE(height);
        FontRom rom;
        std::string error;
        PictureShape s;
        s.height = height;
        ASSERT_TRUE(fontrom_load(write("FONT.BMP", make_picture(s)), rom, error)) << error;
        check_served(rom, LAST);
    }
}

TEST_F(FontRomTest, BlankGlyphOfTheDumpStaysBlank) {
    // The dump is the machine's own ROM: a code it leaves empty is empty, not filled in.
    Bytes image = make_image();
    const size_t at = 0x1800 + ((0x30 - 0x21) * 96 + (0x21 - 0x20)) * 32;
    std::fill(image.begin() + long(at), image.begin() + long(at + 32), 0);
    MachineConfig config;
    auto rom = std::make_shared<FontRom>();
    std::string error;
    ASSERT_TRUE(fontrom_parse(image.data(), image.size(), *rom, error)) << error;
    config.font_rom = rom;
    ASSERT_TRUE(machine_boot(config));
    auto got = font_read<34>(0x3021);
    EXPECT_EQ(got[0], 2);
    EXPECT_EQ(got[1], 2);
    EXPECT_TRUE(std::all_of(got.begin() + 2, got.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(FontRomTest, DumpsOfTheWrongSizeOrShapeAreRefused) {
    auto shape = [](PictureShape s) { return make_picture(s); };
    auto cut = [](Bytes b, size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    Bytes header_kind = make_picture();
    put32(header_kind, 14, 20);  // no BMP header has 20 bytes
    struct Case {
        const char* what;
        Bytes bytes;
        const char* says;
    };
    const Case cases[] = {
        {"empty", Bytes{}, "0 bytes"},
        {"image one byte short", cut(make_image(), 1), "288767 bytes"},
        {"image one byte long",
         [] {
             Bytes b = make_image();
             b.push_back(0);
             return b;
         }(),
         "288769 bytes"},
        {"only a BMP signature", Bytes{'B', 'M', 0, 0}, "too short"},
        {"narrower picture", shape({2047, 2048, 1, 0}), "2047x2048"},
        {"shorter picture", shape({2048, 1024, 1, 0}), "2048x1024"},
        {"eight bits per pixel", shape({2048, 2048, 8, 0}), "8 bits"},
        {"compressed", shape({2048, 2048, 1, 1}), "compressed"},
        {"pixels cut short", cut(make_picture(), 1), "cut short"},
        {"unknown header", header_kind, "unknown kind"},
    };
    for (const Case& c : cases) {
        FontRom rom;
        std::string error;
        EXPECT_FALSE(fontrom_parse(c.bytes.data(), c.bytes.size(), rom, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
        // Through a file the message names it.
        std::string path = write("FONT.ROM", c.bytes);
        EXPECT_FALSE(fontrom_load(path, rom, error)) << c.what;
        EXPECT_NE(error.find(path), std::string::npos) << c.what << ": " << error;
    }
    FontRom rom;
    std::string error;
    EXPECT_FALSE(fontrom_load(dir + "/missing.rom", rom, error));
    EXPECT_NE(error.find("missing.rom"), std::string::npos) << error;
    std::filesystem::create_directory(dir + "/FONT.BMP");
    EXPECT_FALSE(fontrom_load(dir + "/FONT.BMP", rom, error));
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
}

// The web page draws with the image of the default fonts: every code must come back as the
// fonts draw it.
TEST_F(FontRomTest, ImageOfTheDefaultFontsGivesBackEveryGlyph) {
    std::string error;
    ASSERT_TRUE(chargen_open(CHARGEN_DEFAULT_ANK, CHARGEN_DEFAULT_KANJI, error)) << error;
    machine_halt();
    Bytes image;
    ASSERT_TRUE(fontrom_image(chargen_read, image, error)) << error;
    ASSERT_EQ(image.size(), FONTROM_IMAGE_BYTES);
    FontRom rom;
    ASSERT_TRUE(fontrom_parse(image.data(), image.size(), rom, error)) << error;
    int inked = 0;
    for (int c = 0; c < 256; c++) {
        const CgPattern want = chargen_read(uint16_t(0x8000 + c));
        ASSERT_EQ(*fontrom_glyph(rom, uint16_t(0x8000 + c)), want) << "ANK " << c;
    }
    for (int r = FIRST; r <= LAST; r++)
        for (int c = FIRST; c <= LAST; c++) {
            const uint16_t code = uint16_t(r << 8 | c);
            const CgPattern want = chargen_read(code);
            const CgPattern* got = fontrom_glyph(rom, code);
            if (!got) {
                // Past the image's rows: the fonts have nothing there either.
                ASSERT_EQ(want, fontfile_blank(16)) << std::hex << code;
                continue;
            }
            ASSERT_EQ(*got, want) << std::hex << code;
            inked += *got != fontfile_blank(16);
        }
    EXPECT_GT(inked, 6000);  // the kanji font's glyphs, not an empty table
}

TEST_F(FontRomTest, ImageRefusesWhatItCannotHold) {
    std::string error;
    Bytes image;
    CgPattern past_rows = fontfile_blank(16);
    past_rows[5] = 0x10;
    EXPECT_FALSE(fontrom_image(
        [&](uint16_t code) {
            return code == 0x7D21 ? past_rows : fontfile_blank(code >> 15 ? 8 : 16);
        },
        image, error));
    EXPECT_NE(error.find("row 0x7D"), std::string::npos) << error;
    EXPECT_FALSE(fontrom_image([](uint16_t) { return fontfile_blank(16); }, image, error));
    EXPECT_NE(error.find("not 8x16"), std::string::npos) << error;
}

TEST_F(FontRomTest, FindsBothNamesInAnyCase) {
    for (const char* name : {"font.rom", "Font.Bmp", "FONT.ROM", "FONT.ROMX", "xFONT.BMP", "FONT"})
        write(name, Bytes{1});
    std::vector<std::string> want = {dir + "/FONT.ROM", dir + "/font.rom", dir + "/Font.Bmp"};
    // Where names ignore case, FONT.ROM was written over font.rom.
    if (!posix_host()) want = {dir + "/font.rom", dir + "/Font.Bmp"};
    EXPECT_EQ(fontrom_find(dir), want);
    EXPECT_TRUE(fontrom_find(dir + "/nonexistent").empty());
}

}  // namespace
