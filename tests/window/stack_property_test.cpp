// Random stacks of overlapping windows: opens, closes, raises and moves in random order, with
// storage in EMS and conventional memory and some operations starved of memory. After every
// step the screen and every window's storage must equal a repaint from scratch, and no drawing
// may have gone under the pointer while the drag showed it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/window/window_support.h"
#include "ui/window/drag.h"

using namespace wt;

namespace {

struct Run {
    uint32_t seed;
    int16_t planes;
};

class StackProperty : public WindowTest, public ::testing::WithParamInterface<Run> {};

TEST_P(StackProperty, EveryStepEqualsARepaintFromScratch) {
    MachineConfig mc;
    mc.ems_pages = 12;  // a few windows fit in EMS, the others fall back
    reboot_with(mc);
    plane_count_set(GetParam().planes);
    std::mt19937 rng(GetParam().seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    paint_desktop();
    const Screen base = grab();
    std::vector<Drawn> drawn;  // bottom to top
    int next_id = 1;
    int opened = 0, exchanged = 0, in_ems = 0;

    auto find = [&](Window* w) {
        return std::find_if(drawn.begin(), drawn.end(), [w](const Drawn& d) { return d.w == w; });
    };
    auto to_top = [&](Window* w) {
        const Drawn d = *find(w);
        drawn.erase(find(w));
        drawn.push_back(d);
    };

    for (int step = 0; step < 160; ++step) {
        const int what = pick(0, 99);
        std::string label;
        if (drawn.empty() || (what < 35 && drawn.size() < 9)) {
            const int16_t cols = int16_t(pick(3, 40)), rows = int16_t(pick(1, 8));
            const int16_t cell_h = int16_t(std::array{8, 16, 18}[size_t(pick(0, 2))]);
            const int16_t title_h = int16_t(std::array{0, 5, 20, 22}[size_t(pick(0, 3))]);
            const int16_t x = int16_t(pick(0, 9) == 0 ? -1 : pick(0, 630));
            const int16_t y = int16_t(pick(0, 9) == 0 ? -1 : pick(0, 390));
            const int16_t shadow = int16_t(pick(0, 1));
            const int16_t ems = ems_available();
            if (pick(0, 2) == 0) ems_available_set(0);
            const bool starve = pick(0, 19) == 0;
            if (starve) mach().heap.fail_after = pick(0, 1);
            Window* w = win_open(x, y, cols, rows, 8, cell_h, title_h, shadow);
            mach().heap.fail_after = -1;
            ems_available_set(ems);
            label = "open";
            if (w) {
                ASSERT_FALSE(starve && w->in_ems == 0);
                paint_window(w, next_id);
                drawn.push_back({w, next_id++});
                ++opened;
                in_ems += w->in_ems;
            }
        } else {
            Drawn target = drawn[size_t(pick(0, int(drawn.size()) - 1))];
            Window* w = target.w;
            const bool covered = w != win_top();
            const bool starve = covered && pick(0, 9) == 0;
            if (starve) mach().heap.fail_after = pick(0, 2);
            if (what < 55) {
                label = "close";
                win_close(w);
                if (!starve) drawn.erase(find(w));
            } else if (what < 75) {
                label = "raise";
                win_raise(w);
                if (!starve) to_top(w);
            } else if (what < 85 && !starve) {
                // A drag by the mouse: grabbed somewhere inside, a few moves, released.
                label = "drag";
                const int gx = pick(0, w->width - 1), gy = pick(0, w->height - 1);
                // The window lands where the outline was last drawn: the last position held
                // with the button down, kept within the range, not where the button went up.
                int want_x = w->x + gx, want_y = w->y + gy;
                std::vector<MouseStep> steps;
                for (int k = pick(0, 3); k > 0; --k) {
                    steps.push_back({pick(0, 639), pick(0, 399), true});
                    want_x = std::clamp(steps.back().x, gx, 640 - w->width + gx);
                    want_y = std::clamp(steps.back().y, gy, 400 - w->height + gy);
                }
                steps.push_back({pick(0, 639), pick(0, 399), false});
                drag(w, w->x + gx, w->y + gy, steps);
                EXPECT_EQ(w->x, (want_x - gx) & ~7);
                EXPECT_EQ(w->y, want_y - gy);
                to_top(w);
            } else {
                label = "move";
                const int16_t nx = int16_t(pick(0, 640 - w->width));
                const int16_t ny = int16_t(pick(0, 400 - w->height));
                win_move(w, nx, ny);
                if (!starve) {
                    to_top(w);
                    EXPECT_EQ(w->x, nx & ~7);
                    EXPECT_EQ(w->y, ny);
                }
            }
            mach().heap.fail_after = -1;
            if (covered && !starve) ++exchanged;
            if (starve) label += " without memory";
        }
        ASSERT_TRUE(matches_model(base, drawn)) << "step " << step << ": " << label;
        const MouseForeignDraw& f = mach().mouse.foreign;
        ASSERT_EQ(f.count, 0u) << "step " << step << ": " << label
                               << " drew under the shown pointer at (" << f.pointer_x << ","
                               << f.pointer_y << "), first changed byte at (" << f.pixel_x << ","
                               << f.pixel_y << ") plane " << int(f.plane);
    }
    while (Window* w = win_top()) win_close(w);
    EXPECT_EQ(grab(), base);
    EXPECT_EQ(mach().heap.used, 0u);
    EXPECT_TRUE(mach().ems.handles.empty());
    // The run did what it was meant to exercise.
    EXPECT_GT(opened, 20);
    EXPECT_GT(exchanged, 20);
    EXPECT_GT(in_ems, 0);
    EXPECT_LT(in_ems, opened);
}

INSTANTIATE_TEST_SUITE_P(Seeds, StackProperty,
                         ::testing::Values(Run{1, 4}, Run{2, 4}, Run{3, 4}, Run{4, 4}, Run{5, 4},
                                           Run{6, 4}, Run{7, 3}, Run{8, 3}),
                         [](const auto& info) {
                             return "seed" + std::to_string(info.param.seed) + "_planes" +
                                    std::to_string(info.param.planes);
                         });

}  // namespace
