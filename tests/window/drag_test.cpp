// Dragging with the mouse, moving, and the inverted outline.
#include "ui/window/drag.h"

#include <gtest/gtest.h>

#include "tests/window/window_support.h"
#include "ui/input/mouse.h"

using namespace wt;

namespace {

// Each window test paints a desktop, keeps a copy of it in base, opens painted windows and moves
// them by a scripted mouse or by win_move. It then has matches_model compare the result with base
// and the list in drawn, so drawn must follow the real stacking order. start must come before the
// first open, because base has to show the desktop without windows. The outline test bypasses
// windows and compares the planes pixel by pixel.
class DragTest : public WindowTest {
   protected:
    Screen base;
    // Bottom to top, each window with the id it was painted with; open appends because a new
    // window goes on top.
    std::vector<Drawn> drawn;

    void start() {
        paint_desktop();
        base = grab();
        drawn.clear();
    }
    Window* open(int16_t x, int16_t y, int16_t cols, int16_t rows, int16_t shadow, int id) {
        Window* w = win_open(x, y, cols, rows, 8, 16, 20, shadow);
        EXPECT_NE(w, nullptr);
        paint_window(w, id);
        drawn.push_back({w, id});
        return w;
    }
    // Mirrors in drawn a raise that the code under test has made. The window must be in the list,
    // and its entry is copied before erase invalidates the iterator.
    void to_top(Window* w) {
        auto it = std::find_if(drawn.begin(), drawn.end(), [w](auto& d) { return d.w == w; });
        const Drawn d = *it;
        drawn.erase(it);
        drawn.push_back(d);
    }
    void TearDown() override {
        while (Window* w = win_top()) win_close(w);
        WindowTest::TearDown();
    }
};

TEST_F(DragTest, PressAndReleaseInPlaceRaisesTheWindow) {
    start();
    Window* a = open(80, 80, 40, 6, 1, 1);
    open(200, 120, 30, 4, 0, 2);
    open(40, 150, 20, 3, 1, 3);
    const int16_t x = a->x, y = a->y;
    // The only step releases the button at the press point, so a raise is the sole expected
    // effect.
    drag(a, 130, 90, {{130, 90, false}});
    EXPECT_EQ(a->x, x);
    EXPECT_EQ(a->y, y);
    EXPECT_EQ(win_top(), a);
    to_top(a);
    EXPECT_TRUE(matches_model(base, drawn));
}

TEST_F(DragTest, PointerIsConfinedSoTheWindowStaysOnScreen) {
    start();
    Window* w = open(-1, -1, 60, 5, 1, 1);
    ASSERT_EQ(w->width, 488);
    const int gy = 10;
    drag(w, w->x + 40, w->y + gy, {{630, w->y + gy, true}, {639, 399, true}, {639, 399, false}});
    ASSERT_FALSE(script.ranges.empty());
    // The pointer's range keeps the grab offset inside the window: x runs from 40 to 640 - 488 +
    // 40 = 192. The script's 630 and 639 therefore both end at 192, which puts the left edge at
    // 152.
    const std::array<int, 4> during = {40, gy, 192, 400 - w->height + gy};
    EXPECT_EQ(script.ranges.front(), during);
    EXPECT_EQ(pointer_x(), 192);
    EXPECT_EQ(w->x, 152);
    EXPECT_EQ(w->x + w->width - 1, 639);
    EXPECT_EQ(w->y + w->height - 1, 399);
    const MouseDriver& d = mach().mouse;
    // The narrowed range must not outlive the drag.
    EXPECT_EQ((std::array<int, 4>{d.min_x, d.min_y, d.max_x, d.max_y}),
              (std::array<int, 4>{0, 0, 639, 399}));
    EXPECT_TRUE(matches_model(base, drawn));
}

TEST_F(DragTest, ReleaseRoundsTheLeftEdgeAndCarriesTheCursor) {
    start();
    Window* w = open(200, 100, 30, 4, 1, 1);
    w->cur_x = 232;
    w->cur_y = 140;
    // Grabbed 10 pixels in; released where the top-left corner is (101, 63).
    drag(w, 210, 105, {{180, 90, true}, {150, 70, true}, {111, 68, true}, {111, 68, false}});
    // Window positions fall on byte columns: 101 & ~7 is 96.
    EXPECT_EQ(w->x, 96);
    EXPECT_EQ(w->y, 63);
    EXPECT_EQ(w->vram_offset, 63 * 80 + 12);
    // The cursor shifts by the window's real move, 200 to 96, not by the 99 pixels the pointer
    // travelled.
    EXPECT_EQ(w->cur_x, 232 - 104);
    EXPECT_EQ(w->cur_y, 140 - 37);
    EXPECT_TRUE(matches_model(base, drawn));
}

TEST_F(DragTest, DraggingACoveredWindowBringsItOnTopAtItsNewPlace) {
    start();
    Window* a = open(80, 80, 40, 6, 1, 1);
    open(160, 100, 30, 4, 0, 2);
    open(120, 160, 20, 3, 1, 3);
    drag(a, 100, 85, {{120, 100, true}, {300, 250, true}, {260, 200, true}, {260, 200, false}});
    EXPECT_EQ(a->x, (260 - 20) & ~7);
    EXPECT_EQ(a->y, 200 - 5);
    to_top(a);
    EXPECT_TRUE(matches_model(base, drawn));
}

TEST_F(DragTest, MovesOverlappingTheOldPlaceLeaveNoTrace) {
    struct Case {
        int dx, dy;
    };
    // Shifts smaller than the window, so old and new places overlap. With {5, 1} the x of 205
    // rounds back to 200, leaving a move of one line down.
    for (Case c : {Case{0, 8}, Case{0, -8}, Case{8, 0}, Case{-16, 3}, Case{5, 1}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        start();
        open(120, 120, 30, 4, 1, 1);
        Window* w = open(200, 150, 30, 4, 1, 2);
        win_move(w, int16_t(w->x + c.dx), int16_t(w->y + c.dy));
        EXPECT_TRUE(matches_model(base, drawn));
        // And the lower window moved under the upper one.
        Window* low = drawn[0].w;
        // Moving a covered window also raises it, hence to_top before the comparison.
        win_move(low, int16_t(low->x + c.dx), int16_t(low->y + c.dy));
        to_top(low);
        EXPECT_TRUE(matches_model(base, drawn));
        while (Window* t = win_top()) win_close(t);
        EXPECT_EQ(grab(), base);
    }
}

TEST_F(DragTest, WindowOnTheBottomLineDrags) {
    start();
    Window* w = open(100, 390, 20, 3, 1, 1);  // pushed up to end on line 399
    ASSERT_EQ(w->y + w->height, 400);
    // Taken from the actual position, since win_open can change the one asked for.
    const int gx = 110 - w->x;
    drag(w, 110, 395, {{110, 399, true}, {300, 399, true}, {300, 399, false}});
    EXPECT_EQ(w->y + w->height, 400);
    EXPECT_EQ(w->x, (300 - gx) & ~7);
    EXPECT_TRUE(matches_model(base, drawn));
}

// Which pixels an outline inverts, from the drawing: the edges span the byte columns x / 8 to
// x / 8 + width / 8 - 1, the sides are the outer pixels of the first and last of those bytes,
// and the corner pixels, inverted twice, keep their colour.
TEST_F(DragTest, OutlineInvertsTheByteAlignedEdgesInTheMaskedPlanesOnly) {
    struct Case {
        int16_t x, y, width, height, mask;
    };
    const Case cases[] = {
        {101, 50, 488, 126, 3},  {101, 50, 488, 126, 7}, {0, 0, 640, 400, 7},
        {152, 274, 488, 126, 7}, {8, 10, 16, 2, 1},      {300, 380, 160, 20, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y << " " << k.width << "x" << k.height
                                        << " mask " << k.mask);
        paint_desktop();
        const Screen before = grab();
        outline_xor(k.x, k.y, k.width, k.height, k.mask);
        const Screen after = grab();
        // For x 101 and width 488 the outline runs from column 96 to 583.
        const int left = k.x / 8 * 8, right = left + k.width / 8 * 8 - 1;
        const int top = k.y, bottom = k.y + k.height - 1;
        for (int p = 0; p < 4; ++p) {
            for (int y = 0; y < 400; ++y) {
                for (int x = 0; x < 640; ++x) {
                    const bool edge = (y == top || y == bottom) && x >= left && x <= right;
                    const bool side = (x == left || x == right) && y >= top && y <= bottom;
                    // A corner is both edge and side, so the inequality leaves it out. At height 2
                    // the sides consist of corners alone.
                    const bool flips = (k.mask >> p & 1) && edge != side;
                    const size_t at = size_t(p * PLANE + y * 80 + x / 8);
                    // The leftmost pixel of a byte is its highest bit.
                    const int bit = 0x80 >> (x % 8);
                    ASSERT_EQ((after[at] ^ before[at]) & bit ? 1 : 0, flips ? 1 : 0)
                        << "plane " << p << " x " << x << " y " << y;
                }
            }
        }
        // Inverting the same pixels again must restore every plane.
        outline_xor(k.x, k.y, k.width, k.height, k.mask);
        EXPECT_EQ(grab(), before);
    }
}

}  // namespace
