// The editor end to end: the picture of the weapons editor as a screenshot shows it.
#include <set>

#include "platform/palette.h"
#include "tests/e2e/editor_e2e.h"

namespace {

// Colours found in a rectangle (inclusive corners).
std::set<int> colours(const Shot& s, int x1, int y1, int x2, int y2) {
    std::set<int> out;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) out.insert(s.at(x, y));
    return out;
}

const std::set<int> DESKTOP = {7, 8, 14, 15};

bool subset(const std::set<int>& a, const std::set<int>& b) {
    for (int c : a)
        if (!b.count(c)) return false;
    return true;
}

// The weapons window of the editor: (120, 48), 52 x 12 cells of 8 x 18, title band 22.
// The frame adds an 8-pixel margin below the text rows, as it has one cell at either side.
constexpr int WX = 120, WY = 48, TITLE_H = 22, BODY_W = 52 * 8, BODY_H = TITLE_H + 12 * 18 + 8;
int cell_x(int column) {
    return WX + 8 * (column + 1);
}
int cell_y(int row) {
    return WY + TITLE_H + 18 * row;
}
// Colours of text cells c1..c2 of a text row.
std::set<int> cells(const Shot& s, int row, int c1, int c2) {
    return colours(s, cell_x(c1), cell_y(row), cell_x(c2) + 7, cell_y(row) + 17);
}

TEST_F(EditorE2E, WeaponsEditorScreenshot) {
    write_file("SAVE1.ZRS", save_with(12, {1, 2, 4}));
    const std::string shot = work + "/weapons.png";
    ASSERT_EQ(run("key DOWN 2\nkey RETURN\nshot " + shot + "\nkey ESC\ntype n\nkey F10\ntype y\n"),
              0)
        << output("err.txt");
    Shot s;
    ASSERT_TRUE(shot_read(shot, s));
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.height, 400);
    ASSERT_EQ(s.palette.size(), 16u);
    for (int i = 0; i < 16; i++) {
        const uint16_t grb = PALETTE_16[i];
        EXPECT_EQ(s.palette[size_t(i)].red, ((grb >> 4) & 15) * 17) << i;
        EXPECT_EQ(s.palette[size_t(i)].green, ((grb >> 8) & 15) * 17) << i;
        EXPECT_EQ(s.palette[size_t(i)].blue, (grb & 15) * 17) << i;
    }

    // The title line: blue text on white across the top text row.
    EXPECT_EQ(colours(s, 0, 0, 639, 15), (std::set<int>{1, 7}));
    // The text area is black on white; rows 0 and 11 are empty.
    EXPECT_EQ(colours(s, cell_x(0), cell_y(0), cell_x(49) + 7, cell_y(12) - 1),
              (std::set<int>{0, 7}));
    EXPECT_EQ(cells(s, 0, 0, 49), std::set<int>{7});
    EXPECT_EQ(cells(s, 11, 0, 49), std::set<int>{7});
    // The heading: "No." and the three number titles.
    EXPECT_TRUE(cells(s, 1, 0, 2).count(0));
    EXPECT_TRUE(cells(s, 1, 32, 37).count(0));
    EXPECT_TRUE(cells(s, 1, 44, 49).count(0));
    // Filled slots 1, 2 and 4 show name, code and numbers; the others only their number.
    for (int k = 1; k <= 9; k++) {
        SCOPED_TRACE(k);
        const bool filled = k == 1 || k == 2 || k == 4;
        EXPECT_TRUE(cells(s, k + 1, 1, 1).count(0));
        EXPECT_EQ(cells(s, k + 1, 4, 5).count(0), filled ? 1u : 0u);
        EXPECT_EQ(cells(s, k + 1, 33, 35).count(0), filled ? 1u : 0u);
        EXPECT_EQ(cells(s, k + 1, 46, 48).count(0), filled ? 1u : 0u);
        if (!filled) {
            EXPECT_EQ(cells(s, k + 1, 2, 49), std::set<int>{7});
        }
    }
    // The title band holds the title in black on its striped band.
    const std::set<int> band = colours(s, WX + 8, WY + 2, WX + BODY_W - 9, WY + TITLE_H - 3);
    EXPECT_TRUE(band.count(0) && band.count(7));
    // The drop shadow, 8 pixels right and below, in black; the desktop beside its offset.
    EXPECT_EQ(colours(s, WX + BODY_W, WY + 8, WX + BODY_W + 7, WY + BODY_H + 7), std::set<int>{0});
    EXPECT_EQ(colours(s, WX + 8, WY + BODY_H, WX + BODY_W + 7, WY + BODY_H + 7), std::set<int>{0});
    EXPECT_TRUE(subset(colours(s, WX + BODY_W, WY, WX + BODY_W + 7, WY + 7), DESKTOP));
    EXPECT_TRUE(subset(colours(s, WX, WY + BODY_H, WX + 7, WY + BODY_H + 7), DESKTOP));
    // The desktop around the window.
    EXPECT_TRUE(subset(colours(s, 0, 16, WX - 1, 360), DESKTOP));
    // The function-key bar in text row 23: the f2 label black on white, f1 blank white, the
    // desktop between the two.
    const int bar = 23 * 16;
    const std::set<int> f2 = colours(s, 11 * 8, bar, 17 * 8 - 1, bar + 15);
    EXPECT_EQ(f2, (std::set<int>{0, 7}));
    EXPECT_EQ(colours(s, 4 * 8, bar, 10 * 8 - 1, bar + 15), std::set<int>{7});
    EXPECT_TRUE(subset(colours(s, 10 * 8, bar, 11 * 8 - 1, bar + 15), DESKTOP));
}

}  // namespace
