// Frames on the planes, window-relative lines, text-area scrolls and the word-tiled fill.
#include "ui/window/frame.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/window/window_support.h"
#include "ui/text/text.h"

using namespace wt;

namespace {

constexpr int BACKDROP = 5;  // a colour no frame below uses

struct Rect {
    int x1, y1, x2, y2;  // inclusive
};

// Every pixel of the rectangle has the colour; reports the first that has not.
::testing::AssertionResult all_of(Rect r, int colour) {
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x)
            if (pixel(x, y) != colour)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                     << pixel(x, y) << ", not " << colour;
    return ::testing::AssertionSuccess();
}

// The outline of the rectangle has the colour.
::testing::AssertionResult outline_of(Rect r, int colour) {
    for (Rect edge : {Rect{r.x1, r.y1, r.x2, r.y1}, Rect{r.x1, r.y2, r.x2, r.y2},
                      Rect{r.x1, r.y1, r.x1, r.y2}, Rect{r.x2, r.y1, r.x2, r.y2}}) {
        auto res = all_of(edge, colour);
        if (!res) return res;
    }
    return ::testing::AssertionSuccess();
}

TEST(FrameHighlight, FollowsTheFrameColour) {
    const struct { int16_t c, h; } cases[] = {{15, 8}, {0, 0}, {7, 15}, {8, 8}, {1, 9}, {12, 8}};
    for (auto c : cases) EXPECT_EQ(frame_highlight(c.c), c.h) << c.c;
}

class FrameTest : public WindowTest {};

TEST_F(FrameTest, TitledFrameWithShadow) {
    fill_colour(BACKDROP);
    Window* w = win_open(80, 80, 60, 5, 8, 18, 20, 1);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->width, 488);
    ASSERT_EQ(w->height, 126);
    const int c = 3, d = 4, h = frame_highlight(c);
    frame_titled(w, "0123456789", 7, 1, c, d);

    // Shadows, and the corner squares left showing what was there.
    EXPECT_TRUE(all_of({88, 198, 567, 205}, d));
    EXPECT_TRUE(all_of({560, 88, 567, 205}, d));
    EXPECT_TRUE(all_of({560, 80, 567, 87}, BACKDROP));
    EXPECT_TRUE(all_of({80, 198, 87, 205}, BACKDROP));
    // Body outline, highlights, text-area border and its inside.
    EXPECT_TRUE(outline_of({80, 80, 559, 197}, d));
    EXPECT_TRUE(all_of({83, 98, 83, 193}, h));
    EXPECT_TRUE(all_of({84, 98, 555, 98}, h));
    EXPECT_TRUE(outline_of({84, 99, 556, 194}, d));
    EXPECT_TRUE(all_of({85, 100, 555, 193}, c));
    EXPECT_TRUE(all_of({81, 81, 558, 81}, c));
    EXPECT_TRUE(all_of({84, 194 + 1, 558, 196}, c));
    // No outer highlights with a shadow.
    EXPECT_TRUE(all_of({557, 99, 558, 196}, c));
    // Title band on lines 82..97, columns 83..556, lines alternating c (even) and d (odd),
    // apart from the title cells from X + 24 * 8 on.
    EXPECT_TRUE(all_of({82, 82, 82, 97}, c));
    EXPECT_TRUE(all_of({557, 82, 557, 97}, c));
    for (int line = 82; line <= 97; ++line) {
        const int want = line % 2 ? d : c;
        EXPECT_TRUE(all_of({83, line, 271, line}, want));
        EXPECT_TRUE(all_of({368, line, 556, line}, want));
    }
    // The leading space cell is the title's background, c.
    EXPECT_TRUE(all_of({272, 82, 279, 97}, c));
    EXPECT_EQ(w->cur_x, 272 + 12 * 8);
    EXPECT_EQ(w->cur_y, 82);
    EXPECT_EQ(w->fg, 1);
    EXPECT_EQ(w->bg, c);
    win_close(w);
}

TEST_F(FrameTest, TitledFrameWithoutShadowHasOuterHighlights) {
    fill_colour(BACKDROP);
    Window* w = win_open(80, 80, 60, 5, 8, 18, 22, 0);
    ASSERT_NE(w, nullptr);
    const int X = 80, Y = 80, R = 80 + w->width - 1, B = 80 + w->height - 1;
    const int c = 7, d = 0, h = 15;
    w->attr = 0x04;
    frame_titled(w, "AB", 0, 2, c, d);
    EXPECT_EQ(w->attr, 0x04);  // put back after the plain title
    EXPECT_TRUE(outline_of({X, Y, R, B}, d));
    EXPECT_TRUE(all_of({X + 1, B - 1, R - 1, B - 1}, h));
    EXPECT_TRUE(all_of({R - 1, Y + 1, R - 1, B - 2}, h));
    EXPECT_TRUE(all_of({X + 3, Y + 20, X + 3, B - 5}, h));
    EXPECT_TRUE(outline_of({X + 4, Y + 21, R - 4, B - 4}, d));
    // title_h 22: the band is lines Y + 3 .. Y + 18.
    EXPECT_EQ(w->cur_y, Y + 3);
    // Odd lines of the band are d; the odd lines just outside it are the body's c.
    EXPECT_EQ(pixel(X + 3, Y + 1), c);
    EXPECT_EQ(pixel(X + 3, Y + 3), d);
    EXPECT_EQ(pixel(X + 3, Y + 17), d);
    EXPECT_EQ(pixel(X + 3, Y + 18), c);
    EXPECT_EQ(pixel(X + 3, Y + 19), c);
    EXPECT_EQ(w->cur_x, X + ((60 - 2) / 2 - 1) * 8 + 4 * 8);
    win_close(w);
}

TEST_F(FrameTest, BoxedFrame) {
    struct Case {
        int16_t c;
        int edge;  // colour of the outline and the inner edge lines
    };
    for (Case k : {Case{1, 9}, Case{12, 12}}) {
        SCOPED_TRACE(k.c);
        fill_colour(BACKDROP);
        Window* w = win_open(376, 301, 26, 2, 8, 18, 5, 0);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->width, 208);
        ASSERT_EQ(w->height, 49);
        frame_boxed(w, 7, k.c, k.c);
        EXPECT_TRUE(outline_of({376, 301, 581, 347}, k.edge));
        EXPECT_TRUE(outline_of({381, 306, 576, 342}, k.c));
        EXPECT_TRUE(all_of({382, 307, 575, 341}, k.c));  // inside in the text background
        EXPECT_TRUE(all_of({376, 348, 582, 348}, k.edge));
        EXPECT_TRUE(all_of({376, 349, 583, 349}, 0));
        EXPECT_TRUE(all_of({582, 301, 582, 347}, k.edge));
        EXPECT_TRUE(all_of({583, 301, 583, 348}, 0));
        EXPECT_TRUE(all_of({584, 301, 584, 349}, BACKDROP));  // nothing past column 583
        EXPECT_TRUE(all_of({376, 350, 583, 350}, BACKDROP));  // nor below line 349
        EXPECT_EQ(w->fg, 7);
        EXPECT_EQ(w->bg, k.c);
        win_close(w);
    }
}

TEST_F(FrameTest, BoxedFrameCalls) {
    // The call order and arguments of the bevelled box, read back from the BIOS counters.
    Window* w = win_open(376, 301, 26, 2, 8, 18, 5, 0);
    ASSERT_NE(w, nullptr);
    const uint32_t lines = mach().lio.calls[7], paints = mach().lio.calls[10];
    frame_boxed(w, 7, 2, 2);
    EXPECT_EQ(mach().lio.calls[7] - lines, 7u);
    EXPECT_EQ(mach().lio.calls[10] - paints, 1u);
    frame_boxed(w, 7, 10, 10);
    EXPECT_EQ(mach().lio.calls[7] - lines, 13u);  // no extra outline when bit 3 is set
    win_close(w);
}

TEST_F(FrameTest, WinLineIsRelativeToTheWindow) {
    fill_colour(0);
    Window* w = win_open(160, 100, 20, 2, 8, 16, 20, 0);
    ASSERT_NE(w, nullptr);
    win_line(w, 2, 3, 10, 3, 6, 0, 0, 0, 0, nullptr);
    EXPECT_TRUE(all_of({162, 103, 170, 103}, 6));
    EXPECT_EQ(pixel(161, 103), 0);
    EXPECT_EQ(pixel(171, 103), 0);
    EXPECT_EQ(pixel(166, 102), 0);
    win_close(w);
}

TEST_F(FrameTest, ScrollsMoveTheTextAreaByOneRow) {
    paint_desktop();
    Window* w = win_open(80, 40, 20, 4, 8, 16, 20, 1);  // text area: bytes 11..29, lines 60..123
    ASSERT_NE(w, nullptr);
    w->bg = 5;
    const Screen before = grab();
    const int left = 11, bytes = 21 - 1 - 2, top = 60, lines = 64;
    auto at = [](const Screen& s, int p, int line, int col) {
        return s[size_t(p * PLANE + line * 80 + col)];
    };
    for (int dir : {+1, -1}) {
        SCOPED_TRACE(dir > 0 ? "up" : "down");
        for (int p = 0; p < 4; ++p)
            for (int i = 0; i < PLANE; ++i) plane(p)[i] = before[size_t(p * PLANE + i)];
        if (dir > 0)
            win_scroll_up(w);
        else
            win_scroll_down(w);
        const Screen after = grab();
        for (int p = 0; p < 4; ++p) {
            for (int line = 0; line < 400; ++line) {
                for (int col = 0; col < 80; ++col) {
                    uint8_t want = at(before, p, line, col);
                    if (line >= top && line < top + lines && col >= left && col < left + bytes) {
                        const int src = line + 16 * dir;
                        const bool blank = dir > 0 ? line >= top + lines - 16 : line < top + 16;
                        want = blank ? ((5 >> p) & 1 ? 0xFF : 0x00) : at(before, p, src, col);
                    }
                    ASSERT_EQ(at(after, p, line, col), want)
                        << "plane " << p << " line " << line << " byte " << col;
                }
            }
        }
    }
    win_close(w);
}

// A window of no text rows (the shape of the input strip) has no text area to scroll.
TEST_F(FrameTest, ScrollsOfAWindowWithoutRowsChangeNothing) {
    paint_desktop();
    const struct { int16_t y, title_h; } cases[] = {{0, 0}, {384, 8}};
    for (auto k : cases) {
        SCOPED_TRACE(testing::Message() << "y " << k.y);
        Window* w = win_open(0, k.y, 80, 0, 8, 16, k.title_h, 0);
        ASSERT_NE(w, nullptr);
        w->bg = 5;
        const Screen before = grab();
        win_scroll_up(w);
        win_scroll_down(w);
        EXPECT_TRUE(grab() == before);
        win_close(w);
    }
}

// A tile of one line (four planes) with distinct words, so every pixel shows whose it is.
const uint8_t TILE[8] = {0xA5, 0x3C, 0xFF, 0x00, 0x0F, 0xF0, 0x96, 0x69};

struct FillCase {
    int16_t x1, x2;
};

TEST_F(FrameTest, PatternFillMasksTheEnds) {
    const FillCase cases[] = {{3, 12},  {0, 15},  {8, 23},  {5, 5},
                              {15, 16}, {1, 638}, {0, 639}, {17, 47}};
    for (FillCase k : cases) {
        SCOPED_TRACE(testing::Message() << k.x1 << ".." << k.x2);
        for (int p = 0; p < 4; ++p) std::memset(plane(p), 0x5A ^ (p * 0x11), PLANE);
        const Screen before = grab();
        pattern_fill(k.x1, 10, k.x2, 12, 4, TILE);
        const Screen after = grab();
        for (int p = 0; p < 4; ++p) {
            for (int y = 0; y < 400; ++y) {
                for (int x = 0; x < 640; ++x) {
                    const int bit = 0x80 >> (x % 8);
                    const size_t at = size_t(p * PLANE + y * 80 + x / 8);
                    const bool inside = y >= 10 && y <= 12 && x >= k.x1 && x <= k.x2;
                    // The tile word is anchored to the screen's 16-pixel grid.
                    const uint8_t src = inside ? TILE[2 * p + (x % 16) / 8] : before[at];
                    ASSERT_EQ(after[at] & bit, src & bit)
                        << "plane " << p << " x " << x << " y " << y;
                }
            }
        }
    }
}

TEST_F(FrameTest, PatternFillRepeatsTheTileByScreenLine) {
    // A tile of 16 lines in four planes (64 words), as the desktop uses, from line 5 on.
    uint8_t tile[128];
    for (int i = 0; i < 128; ++i) tile[i] = uint8_t(mix(uint32_t(i)));
    fill_colour(0);
    pattern_fill(0, 5, 639, 40, 64, tile);
    for (int p = 0; p < 4; ++p)
        for (int y = 0; y < 400; ++y)
            for (int col = 0; col < 80; ++col) {
                const uint8_t want = y >= 5 && y <= 40 ? tile[(y % 16) * 8 + 2 * p + col % 2] : 0;
                ASSERT_EQ(plane(p)[y * 80 + col], want) << "plane " << p << " y " << y;
            }
}

TEST_F(FrameTest, PatternFillInThreePlanesLeavesPlaneThree) {
    plane_count_set(3);
    fill_colour(8);
    const uint8_t tile[6] = {0xFF, 0x00, 0x00, 0xFF, 0x55, 0xAA};
    pattern_fill(0, 0, 639, 399, 3, tile);
    EXPECT_EQ(pixel(0, 0), 1 | 8);
    EXPECT_EQ(pixel(8, 7), 2 | 4 | 8);
    EXPECT_EQ(pixel(9, 7), 2 | 8);
}

}  // namespace

namespace {

TEST_F(FrameTest, PatternFillStopsAtTheScreenEdges) {
    fill_colour(0);
    const uint8_t tile[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    pattern_fill(600, 390, 700, 420, 4, tile);
    for (int p = 0; p < 4; ++p)
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; x += 8) {
                const uint8_t want = y >= 390 && x >= 600 ? 0xFF : 0x00;
                ASSERT_EQ(plane(p)[y * 80 + x / 8], want)
                    << "plane " << p << " x " << x << " y " << y;
            }
}

}  // namespace
