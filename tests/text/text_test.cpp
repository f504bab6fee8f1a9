// Text drawing: the cursor, the Shift-JIS pairing, colours and attributes, as they show in the
// planes.
#include "ui/text/text.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "machine/display/crtbios.h"
#include "tests/text/text_support.h"
#include "ui/text/glyph.h"

namespace {

constexpr uint8_t FULL = 'F';  // a solid 8x16 block in the fixture font
constexpr uint8_t BLANK = ' ';

using Planes = std::array<std::array<uint8_t, PLANE_BYTES>, 4>;

class TextDraw : public TextTest {
   protected:
    std::vector<uint8_t> font;
    void SetUp() override {
        TextTest::SetUp();
        font = font_bytes(4096);
        std::fill_n(&font[BLANK * 16], 16, 0x00);
        std::fill_n(&font[FULL * 16], 16, 0xFF);
        write_file("ank.fnt", font);
        font_load("ank.fnt");
    }
    const uint8_t* glyph(int c) const { return &font[size_t(c) * 16]; }

    static Window make_window(int16_t x, int16_t y, int16_t fg = 7, int16_t bg = 0) {
        Window w;
        w.x = x;
        w.y = y;
        w.cell_w = 8;
        w.cell_h = 16;
        w.title_h = 0;
        w.cols = 20;
        w.rows = 5;
        w.fg = fg;
        w.bg = bg;
        return w;
    }

    // The 8-pixel-wide upright rows `g` at byte column xb, line y, in fg on bg; planes at or
    // beyond `planes` keep what `before` holds.
    void expect_rows(int xb, int y, const uint8_t* g, int h, int fg, int bg, int planes = 4,
                     const Planes* before = nullptr) {
        for (int k = 0; k < 4; k++) {
            for (int r = 0; r < h; r++) {
                size_t at = size_t((y + r) * 80 + xb);
                uint8_t want = 0;
                if (k < planes) {
                    uint8_t f = (fg >> k) & 1 ? 0xFF : 0, b = (bg >> k) & 1 ? 0xFF : 0;
                    want = uint8_t((f & g[r]) | (b & ~g[r]));
                } else {
                    want = (*before)[size_t(k)][at];
                }
                ASSERT_EQ(plane(k)[at], want) << "plane " << k << " row " << r;
            }
        }
    }
};

TEST_F(TextDraw, LocateGeometry) {
    struct Case {
        int16_t x, y, cell_h, title_h, column, row;
        bool screen;
        int16_t want_x, want_y;
    };
    const Case cases[] = {
        {64, 80, 16, 16, 0, 0, false, 72, 96},  {64, 80, 16, 16, 3, 2, false, 96, 128},
        {64, 80, 20, 16, 0, 0, false, 72, 98},   // taller cells centre the glyph
        {64, 80, 21, 16, 0, 1, false, 72, 119},  // (21 - 16) / 2 truncates to 2
        {64, 80, 12, 16, 0, 1, false, 72, 108},  // shorter cells add nothing
        {0, 0, 16, 0, 0, 0, true, 0, 0},        {0, 0, 16, 0, 5, 3, true, 40, 48},
        {0, 0, 20, 0, 0, 1, true, 0, 22},
    };
    for (const Case& c : cases) {
        Window own = make_window(c.x, c.y);
        Window* w = &own;
        if (c.screen) {
            screen_init(8, c.cell_h);
            w = screen_window();
        }
        w->cell_h = c.cell_h;
        w->title_h = c.title_h;
        txt_locate(w, c.column, c.row);
        EXPECT_EQ(w->cur_x, c.want_x) << "case at " << &c - cases;
        EXPECT_EQ(w->cur_y, c.want_y) << "case at " << &c - cases;
        EXPECT_EQ(text_window(), w);
    }
    // The screen is known by identity: a copy of its record is an ordinary window.
    Window copy = *screen_window();
    txt_locate(&copy, 0, 0);
    EXPECT_EQ(copy.cur_x, 8);
}

TEST_F(TextDraw, CursorAdvance) {
    struct Case {
        const char* bytes;
        uint16_t attr;
        int advance;
        uint8_t pending;
    };
    const Case cases[] = {
        {"A", 0, 8, 0},
        {"A", ATTR_WIDE, 16, 0},
        {"\x88\x9F", 0, 16, 0},
        {"\x88\x9F", ATTR_WIDE, 32, 0},
        {"\x88\x9F", ATTR_TALL | ATTR_BOLD, 16, 0},
        {"\x08", 0, -8, 0},
        {"\x08", ATTR_WIDE, -16, 0},
        {"\x88", 0, 0, 0x88},  // a lead byte alone waits
        {"\xFC", 0, 0, 0xFC},
        {"\x81\x7F", 0, 16, 0},  // not a character: glyph 0 in a double cell
        {"\xA0", 0, 8, 0},
        {"\x1B\x01", 0, 16, 0},  // control characters are glyphs too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        text_reset();
        Window w = make_window(160, 160);
        w.attr = c.attr;
        txt_locate(&w, 2, 2);
        int16_t x0 = w.cur_x, y0 = w.cur_y;
        txt_put_str(&w, c.bytes);
        EXPECT_EQ(w.cur_x - x0, c.advance);
        EXPECT_EQ(w.cur_y, y0);
        EXPECT_EQ(pending_lead(), c.pending);
    }
}

TEST_F(TextDraw, BackspaceMovesWithoutDrawing) {
    Window w = make_window(0, 0, 7, 1);
    txt_locate(&w, 0, 0);
    txt_put_char(&w, 'A');
    auto before = std::make_unique<Planes>(mach().planes);
    txt_put_char(&w, 0x08);
    EXPECT_EQ(mach().planes, *before);
    EXPECT_EQ(w.cur_x, 8);
}

TEST_F(TextDraw, InvalidPairDrawsGlyphZero) {
    Window w = make_window(0, 0, 7, 0);
    txt_locate(&w, 0, 0);
    txt_put_str(&w, "\x81\x7F");
    expect_rows(1, 0, glyph(0), 16, 7, 0);
}

TEST_F(TextDraw, PendingLeadCompletesInAnotherWindow) {
    Window a = make_window(0, 0, 7, 0);
    Window b = make_window(160, 200, 2, 5);
    txt_locate(&a, 0, 0);
    txt_put_char(&a, 0x88);
    txt_locate(&b, 1, 1);
    txt_put_char(&b, 0x9F);
    EXPECT_EQ(a.cur_x, 8) << "the first window's cursor did not move";
    EXPECT_EQ(b.cur_x, 160 + 16 + 16);
    EXPECT_EQ(pending_lead(), 0);
    EXPECT_EQ(cur_fg(), 2);
    EXPECT_EQ(cur_bg(), 5);

    // Drawn at the second window's cursor, in its colours: the ROM's character 0x3021.
    CgPattern rom = chargen_read(0x3021);
    std::array<uint8_t, 16> left{}, right{};
    int set = 0;
    for (int r = 0; r < 16; r++) {
        left[size_t(r)] = rom[size_t(2 + 2 * r)];
        right[size_t(r)] = rom[size_t(3 + 2 * r)];
        set += left[size_t(r)] != 0 || right[size_t(r)] != 0;
    }
    ASSERT_GT(set, 0) << "the ROM character is not blank";
    expect_rows((160 + 16) / 8, 216, left.data(), 16, 2, 5);
    expect_rows((160 + 16) / 8 + 1, 216, right.data(), 16, 2, 5);
    const std::array<uint8_t, 16> zero{};
    expect_rows(1, 0, zero.data(), 16, 0, 0);  // nothing in the first window
}

TEST_F(TextDraw, CountedTextDropsATrailingLead) {
    struct Case {
        std::vector<uint8_t> text;
        int16_t n;
        int advance;
        uint8_t pending;
    };
    const Case cases[] = {
        {{'A', 0x88, 0x9F, 0}, 2, 8, 0},       // the lead would open a pair: dropped
        {{'A', 0x88, 0x9F, 0}, 3, 24, 0},      // both characters
        {{0x88, 0x9F, 'B', 0}, 2, 16, 0},      // a pair ends at n - 1: kept
        {{'A', 0, 0x88, 0x9F}, 3, 16, 0x88},   // a NUL on the way keeps every byte
        {{0x88, 0, 0x88, 0x9F}, 3, 16, 0x88},  // also as the second byte of a pair
        {{'A', 'B', 0}, 0, 0, 0},
        {{'A', 'B', 0}, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        text_reset();
        Window w = make_window(0, 0);
        txt_put_n(&w, 0, 0, reinterpret_cast<const char*>(c.text.data()), c.n);
        EXPECT_EQ(w.cur_x - 8, c.advance);
        EXPECT_EQ(pending_lead(), c.pending);
    }
    // The NUL inside the count is drawn as glyph 0.
    text_reset();
    Window w = make_window(0, 0, 7, 0);
    const char text[] = {'A', 0, 'B'};
    txt_put_n(&w, 0, 0, text, 3);
    expect_rows(1, 0, glyph('A'), 16, 7, 0);
    expect_rows(2, 0, glyph(0), 16, 7, 0);
    expect_rows(3, 0, glyph('B'), 16, 7, 0);
}

TEST_F(TextDraw, BlanksUnderlinedAndWide) {
    std::array<uint8_t, 16> underlined{};
    underlined[15] = 0xFF;
    Window w = make_window(0, 0, 6, 1);
    w.attr = ATTR_UNDERLINE;
    txt_blank_at(&w, 0, 0, 3);
    EXPECT_EQ(w.cur_x, 8 + 3 * 8);
    for (int xb = 1; xb <= 3; xb++) expect_rows(xb, 0, underlined.data(), 16, 6, 1);

    w.attr = ATTR_UNDERLINE | ATTR_WIDE;
    txt_blank_at(&w, 0, 2, 2);
    EXPECT_EQ(w.cur_x, 8 + 2 * 16);
    for (int xb = 1; xb <= 4; xb++) expect_rows(xb, 32, underlined.data(), 16, 6, 1);
    const std::array<uint8_t, 16> zero{};
    expect_rows(5, 32, zero.data(), 16, 0, 0);  // the fifth cell untouched
}

TEST_F(TextDraw, ColoursFollowTheWindowDrawnInto) {
    screen_init(8, 16);
    Window a = make_window(0, 0, 7, 0);
    Window b = make_window(0, 100, 3, 4);
    txt_set_colors(&a, 9, 10);
    EXPECT_EQ(a.fg, 9);
    EXPECT_EQ(a.bg, 10);
    EXPECT_EQ(cur_fg(), 7) << "another window's colours leave the current ones";
    EXPECT_EQ(cur_bg(), 0);
    txt_set_colors(&a, -1, 12);
    EXPECT_EQ(a.fg, 9);
    EXPECT_EQ(a.bg, 12);

    txt_print_at(&b, 0, 0, "A");
    EXPECT_EQ(cur_fg(), 3);
    EXPECT_EQ(cur_bg(), 4);
    expect_rows(1, 100, glyph('A'), 16, 3, 4);

    txt_set_colors(screen_window(), 14, -1);
    EXPECT_EQ(cur_fg(), 14);
    EXPECT_EQ(cur_bg(), 0) << "the screen's background, unchanged";
    // The screen is known by identity: a copy of its record is another window.
    Window copy = *screen_window();
    txt_set_colors(&copy, 2, 3);
    EXPECT_EQ(cur_fg(), 14);
    EXPECT_EQ(cur_bg(), 0);

    // The current colours: the current text window's and the blits' own.
    txt_locate(&a, 0, 0);
    txt_set_cur_colors(1, -1);
    EXPECT_EQ(a.fg, 1);
    EXPECT_EQ(a.bg, 12);
    EXPECT_EQ(cur_fg(), 1);
    EXPECT_EQ(cur_bg(), 0);
}

TEST_F(TextDraw, ThreePlanesLeavePlaneThree) {
    plane_count_set(3);
    std::memset(plane(3), 0xA5, PLANE_BYTES);
    auto before = std::make_unique<Planes>(mach().planes);
    Window w = make_window(0, 0, 15, 8);
    w.attr = ATTR_ITALIC;
    txt_print_at(&w, 0, 0, "A");
    w.attr = 0;
    txt_print_at(&w, 2, 0, "A");
    EXPECT_EQ(mach().planes[3], (*before)[3]);
    expect_rows(3, 0, glyph('A'), 16, 15, 8, 3, before.get());
}

TEST_F(TextDraw, UprightGlyphSnapsToTheByteOnItsLeft) {
    for (int16_t x : {8, 9, 13, 15}) {
        SCOPED_TRACE(x);
        std::memset(plane(0), 0, PLANE_BYTES);
        txt_set_cur_colors(1, 0);
        glyph_draw(x, 40, 'A', 0);
        expect_rows(1, 40, glyph('A'), 16, 1, 0);
        EXPECT_EQ(plane(0)[40 * 80 + 2], 0);
    }
}

TEST_F(TextDraw, BlitPaintsTheWholeBoxInEveryPlane) {
    txt_set_cur_colors(5, 10);  // planes 0 and 2 the glyph, 1 and 3 its inverse
    const uint8_t g[4] = {0xF0, 0x0F, 0x3C, 0x81};
    blit_opaque(uint16_t(10 * 80 + 4), g, 16, 2);
    for (int r = 0; r < 2; r++)
        for (int j = 0; j < 2; j++) {
            uint8_t v = g[r * 2 + j];
            size_t at = size_t((10 + r) * 80 + 4 + j);
            EXPECT_EQ(plane(0)[at], v);
            EXPECT_EQ(plane(1)[at], uint8_t(~v));
            EXPECT_EQ(plane(2)[at], v);
            EXPECT_EQ(plane(3)[at], uint8_t(~v));
        }
}

TEST_F(TextDraw, ItalicSlantsOnePixelPerFourRows) {
    struct Case {
        uint16_t attr;
        int h, width;
    };
    for (Case c : {Case{ATTR_ITALIC, 16, 8}, Case{ATTR_ITALIC | ATTR_TALL, 32, 8},
                   Case{ATTR_ITALIC | ATTR_WIDE, 16, 16}}) {
        SCOPED_TRACE(c.attr);
        // Plane 1 is set everywhere beforehand: with colour 1 on 0 the glyph clears it only
        // in the pixels it writes.
        std::memset(plane(0), 0, PLANE_BYTES);
        std::memset(plane(1), 0xFF, PLANE_BYTES);
        txt_set_cur_colors(1, 0);
        glyph_draw(80, 50, FULL, c.attr);
        for (int r = 0; r < c.h; r++) {
            int d = (c.h - 1 - r) / 4;
            for (int x = 72; x < 80 + c.width + 16; x++) {
                bool inside = x >= 80 + d && x < 80 + d + c.width;
                int want = inside ? 1 : 2;
                ASSERT_EQ(pixel(x, 50 + r), want) << "row " << r << " x " << x;
            }
        }
    }
}

TEST_F(TextDraw, ItalicBlitMovesEachPixelAndKeepsTheRest) {
    // A bitmap of distinct bytes over a patterned screen: each glyph pixel lands d pixels to
    // the right in the colours, every other pixel of its lines keeps what it was.
    struct Case {
        int16_t w, h;
    };
    for (Case c : {Case{8, 16}, Case{16, 16}, Case{16, 32}, Case{32, 32}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        for (int k = 0; k < 4; k++)
            for (uint32_t i = 0; i < PLANE_BYTES; i++)
                plane(k)[i] = uint8_t(i * 31 + uint32_t(k) * 17);
        std::vector<int> before(size_t(c.h) * 640);
        for (int r = 0; r < c.h; r++)
            for (int x = 0; x < 640; x++) before[size_t(r * 640 + x)] = pixel(x, 100 + r);
        std::vector<uint8_t> g(size_t(c.w / 8 * c.h));
        for (size_t i = 0; i < g.size(); i++) g[i] = uint8_t(i * 37 + 0x5B);
        txt_set_cur_colors(5, 10);
        blit_italic(uint16_t(100 * 80 + 3), g.data(), c.w, c.h);
        for (int r = 0; r < c.h; r++) {
            int d = (c.h - 1 - r) / 4;
            for (int x = 0; x < 640; x++) {
                int want = before[size_t(r * 640 + x)];
                int gx = x - 24 - d;
                if (gx >= 0 && gx < c.w) {
                    bool set = g[size_t(r * (c.w / 8) + gx / 8)] & (0x80 >> (gx % 8));
                    want = set ? 5 : 10;
                }
                ASSERT_EQ(pixel(x, 100 + r), want) << "row " << r << " x " << x;
            }
        }
    }
}

TEST_F(TextDraw, ItalicSlantSurvivesTheNextSlantedGlyph) {
    Window w = make_window(0, 0, 1, 0);
    w.attr = ATTR_ITALIC;
    txt_print_at(&w, 0, 0, "F ");
    // Top row: the block's pixels 3..10, then the blank's background.
    for (int x = 8; x < 32; x++) EXPECT_EQ(pixel(x, 0), (x >= 11 && x < 19) ? 1 : 0) << x;
    // Bottom row: no slant.
    for (int x = 8; x < 32; x++) EXPECT_EQ(pixel(x, 15), (x >= 8 && x < 16) ? 1 : 0) << x;
}

TEST_F(TextDraw, FormattedTextIsCutAt85Bytes) {
    Window w = make_window(0, 0);
    txt_printf_at(&w, 0, 0, "%2d|%3d|%s", 7, 42, "ab");
    EXPECT_EQ(w.cur_x, 8 + 9 * 8);  // " 7| 42|ab"
    expect_rows(1, 0, glyph(' '), 16, 7, 0);
    expect_rows(2, 0, glyph('7'), 16, 7, 0);

    std::string longer(120, 'A');
    txt_printf_at(&w, 0, 1, "%s", longer.c_str());
    EXPECT_EQ(w.cur_x, 8 + 85 * 8);

    // A cut never splits a double-byte character: its lead byte is not left waiting.
    struct Case {
        size_t singles;
        int cells;
    };
    for (Case c : {Case{84, 84}, Case{83, 85}}) {
        SCOPED_TRACE(c.singles);
        text_reset();
        std::string text = std::string(c.singles, 'A') + "\x88\x9F\x88\x9F";
        txt_printf_at(&w, 0, 2, "%s", text.c_str());
        EXPECT_EQ(w.cur_x, 8 + c.cells * 8);
        EXPECT_EQ(pending_lead(), 0);
    }
}

TEST_F(TextDraw, GlyphsOffTheScreenStayInsideThePlanes) {
    std::memset(plane(1), 0x33, 16);
    auto before = std::make_unique<Planes>(mach().planes);
    txt_set_cur_colors(15, 15);
    // Bottom right, double size: half of it lies beyond the last line.
    glyph_draw(632, 392, FULL, ATTR_WIDE | ATTR_TALL);
    glyph_draw(632, 392, FULL, ATTR_ITALIC | ATTR_TALL);
    for (int k = 1; k < 4; k++)
        EXPECT_EQ(std::memcmp(plane(k), (*before)[size_t(k)].data(), 80), 0) << k;
    EXPECT_EQ(pixel(639, 399), 15);

    // Above the top: the rows that fall on the screen are drawn.
    glyph_draw(0, -8, 'A', 0);
    expect_rows(0, 0, glyph('A') + 8, 8, 15, 15);
}

TEST_F(TextDraw, AttributeModes) {
    struct Case {
        uint16_t start, bits;
        int16_t mode;
        uint16_t want;
    };
    const Case cases[] = {
        {0x13, 0x03, 0, 0x10}, {0x10, 0x05, 1, 0x15}, {0x15, 0x11, 2, 0x04},
        {0x15, 0x08, 3, 0x08}, {0x15, 0x08, 4, 0x15}, {0x15, 0x08, -1, 0x15},
    };
    for (const Case& c : cases) {
        Window w;
        w.attr = c.start;
        txt_set_attr(&w, c.bits, c.mode);
        EXPECT_EQ(w.attr, c.want) << "mode " << c.mode;
    }
}

TEST_F(TextDraw, ListPrintsEachItemAtItsCell) {
    Window w = make_window(0, 0, 7, 0);
    const TextItem items[] = {{0, 0, "A"}, {3, 1, "B"}, {0, 0, nullptr}, {5, 2, "F"}};
    txt_print_list(&w, items);
    expect_rows(1, 0, glyph('A'), 16, 7, 0);
    expect_rows(4, 16, glyph('B'), 16, 7, 0);
    const std::array<uint8_t, 16> zero{};
    expect_rows(6, 32, zero.data(), 16, 0, 0);  // the list ends at the null text
}

}  // namespace
