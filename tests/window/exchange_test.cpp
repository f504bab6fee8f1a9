// Closing, raising and moving covered windows: the exchange of save-under bytes, checked on the
// planes and in every window's storage against a repaint from scratch.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "tests/window/window_support.h"
#include "ui/window/drag.h"

using namespace wt;

namespace {

struct Layout {
    int16_t x, y, cols, rows, cell_h, title_h, shadow;
    bool ems;
};

class ExchangeTest : public WindowTest {
   protected:
    Screen base;
    std::vector<Drawn> drawn;  // bottom to top

    void start() {
        paint_desktop();
        base = grab();
        drawn.clear();
    }
    Window* open(const Layout& s, int id) {
        const int16_t saved = ems_available();
        if (!s.ems) ems_available_set(0);
        Window* w = win_open(s.x, s.y, s.cols, s.rows, 8, s.cell_h, s.title_h, s.shadow);
        ems_available_set(saved);
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        EXPECT_EQ(w->in_ems, s.ems ? 1 : 0);
        paint_window(w, id);
        drawn.push_back({w, id});
        return w;
    }
    void forget(Window* w) {
        std::erase_if(drawn, [w](const Drawn& d) { return d.w == w; });
    }
    void to_top(Window* w) {
        const Drawn d =
            *std::find_if(drawn.begin(), drawn.end(), [w](auto& e) { return e.w == w; });
        forget(w);
        drawn.push_back(d);
    }
    void close_all() {
        while (Window* w = win_top()) win_close(w);
        drawn.clear();
    }
};

// T with a shadow, and P without one lying over T's body and the top line of its bottom strip.
const Layout T_LAYOUT = {80, 80, 60, 5, 18, 20, 1, false};
const Layout P_LAYOUT = {200, 150, 25, 1, 21, 20, 0, false};

TEST_F(ExchangeTest, ExchangesExactlyTheCellsThatTheWindowAboveCovers) {
    start();
    Window* t = open(T_LAYOUT, 1);
    Window* p = open(P_LAYOUT, 2);
    ASSERT_EQ(t->width, 488);
    ASSERT_EQ(p->height, 49);
    const std::vector<uint8_t> t_before = storage(t), p_before = storage(p);
    const Screen screen_before = grab();

    Window* snap = win_snapshot_above(t);
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(stack_list(), std::vector<Window*>{p});
    EXPECT_EQ(grab(), screen_before);  // the exchange itself draws nothing

    int changed = 0;
    for (int r = 0; r < t->height; ++r) {
        for (int c = 0; c < t->cols; ++c) {
            bool differs = false;
            for (int pl = 0; pl < 4; ++pl)
                differs |= stored(t, pl, r, c) != t_before[size_t((r * 4 + pl) * t->cols + c)];
            if (!differs) continue;
            ++changed;
            // Lines [150, 199) and columns [200, 400): P's rows 0..48, byte columns 0..24.
            const int pr = r + t->y - p->y, pc = c + t->x / 8 - p->x / 8;
            ASSERT_TRUE(pr >= 0 && pr < 49 && pc >= 0 && pc < 25) << "row " << r << " col " << c;
            for (int pl = 0; pl < 4; ++pl) {
                EXPECT_EQ(stored(t, pl, r, c), window_byte(2, pl, pr, pc));
                EXPECT_EQ(stored(p, pl, pr, pc), t_before[size_t((r * 4 + pl) * t->cols + c)]);
            }
        }
    }
    EXPECT_EQ(changed, 25 * 49);
    // The snapshot is T's complete image.
    for (int r = 0; r < t->height; ++r)
        for (int c = 0; c < t->cols; ++c)
            for (int pl = 0; pl < 4 && in_pieces(t, r, c); ++pl) {
                ASSERT_EQ(stored(snap, pl, r, c), window_byte(1, pl, r, c));
            }
    EXPECT_NE(storage(p), p_before);

    // Finish as a close would.
    win_restore(t);
    win_free(snap);
    win_free(t);
    forget(t);
    EXPECT_TRUE(matches_model(base, drawn));
    close_all();
}

// Stacks of overlapping windows, bottom first, with shadows, corner squares over lower
// windows, cells covered twice, and storage in EMS and conventional memory.
const std::vector<Layout> STACKS[] = {
    {T_LAYOUT, P_LAYOUT},
    {{80, 80, 60, 5, 18, 20, 1, true}, {200, 150, 25, 1, 21, 20, 0, true}},
    {{40, 40, 30, 6, 16, 20, 1, false},
     {64, 96, 30, 4, 16, 20, 1, true},
     {120, 60, 20, 8, 16, 20, 0, false},
     {48, 120, 40, 2, 16, 22, 1, true}},
    // Corner squares over the first window's body: the second's top-right, the third's
    // bottom-left.
    {{100, 100, 40, 8, 16, 20, 0, false},
     {40, 104, 20, 2, 16, 20, 1, false},
     {360, 40, 20, 2, 16, 20, 1, true}},
    // Both in EMS with different chunk heights (67 and 99 rows) across the overlap.
    {{0, 40, 60, 15, 16, 20, 1, true}, {120, 70, 40, 12, 16, 20, 1, true}},
    // Three windows over the same cells.
    {{160, 100, 30, 6, 16, 20, 1, true},
     {176, 120, 30, 6, 16, 20, 1, false},
     {192, 140, 30, 6, 16, 20, 1, true}},
};

TEST_F(ExchangeTest, ClosingAnyWindowLeavesTheRepaintOfTheOthers) {
    for (size_t s = 0; s < std::size(STACKS); ++s) {
        for (size_t target = 0; target < STACKS[s].size(); ++target) {
            SCOPED_TRACE(testing::Message() << "stack " << s << " target " << target);
            start();
            for (size_t i = 0; i < STACKS[s].size(); ++i) open(STACKS[s][i], int(i + 1));
            ASSERT_TRUE(matches_model(base, drawn));
            Window* t = drawn[target].w;
            win_close(t);
            forget(t);
            EXPECT_TRUE(matches_model(base, drawn));
            close_all();
            EXPECT_EQ(grab(), base);
        }
    }
}

TEST_F(ExchangeTest, RaisingAnyWindowShowsItOnTop) {
    for (size_t s = 0; s < std::size(STACKS); ++s) {
        for (size_t target = 0; target < STACKS[s].size(); ++target) {
            SCOPED_TRACE(testing::Message() << "stack " << s << " target " << target);
            start();
            for (size_t i = 0; i < STACKS[s].size(); ++i) open(STACKS[s][i], int(i + 1));
            Window* t = drawn[target].w;
            win_raise(t);
            to_top(t);
            EXPECT_TRUE(matches_model(base, drawn));
            close_all();
        }
    }
}

TEST_F(ExchangeTest, RaiseThenCloseEqualsCloseDirectly) {
    for (size_t s = 0; s < std::size(STACKS); ++s) {
        for (size_t target = 0; target + 1 < STACKS[s].size(); ++target) {
            SCOPED_TRACE(testing::Message() << "stack " << s << " target " << target);
            std::vector<std::vector<uint8_t>> stores[2];
            Screen screens[2];
            for (int way = 0; way < 2; ++way) {
                start();
                for (size_t i = 0; i < STACKS[s].size(); ++i) open(STACKS[s][i], int(i + 1));
                Window* t = drawn[target].w;
                if (way == 0) win_raise(t);
                win_close(t);
                screens[way] = grab();
                for (Window* w : stack_list()) stores[way].push_back(storage(w));
                close_all();
            }
            EXPECT_EQ(screens[0], screens[1]) << screen_diff(screens[0], screens[1]);
            EXPECT_EQ(stores[0], stores[1]);
        }
    }
}

// With both windows in EMS the exchange keeps a chunk of each mapped, T's through frame slot 0
// and the window above through slot 1; their chunks are 67 and 99 rows high.
TEST_F(ExchangeTest, EmsWindowsAreExchangedThroughTwoFrameSlots) {
    start();
    Window* t = open(STACKS[4][0], 1);
    Window* p = open(STACKS[4][1], 2);
    ASSERT_NE(t->chunk_rows, p->chunk_rows);
    auto frame_of = [](int slot) -> const EmsFrame& {
        for (const EmsFrame& f : mach().ems.frames)
            if (f.physical == ems_frame(slot).physical) return f;
        throw std::runtime_error("no such frame");
    };
    Window* snap = win_snapshot_above(t);
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(frame_of(0).handle, t->ems_handle);
    EXPECT_EQ(frame_of(1).handle, p->ems_handle);
    // The overlap ends on line 297, P's last row, in its third chunk and T's fourth.
    EXPECT_EQ(frame_of(1).logical, (297 - p->y) / p->chunk_rows);
    EXPECT_EQ(frame_of(0).logical, (297 - t->y) / t->chunk_rows);
    win_restore(t);
    win_free(snap);
    win_free(t);
    forget(t);
    EXPECT_TRUE(matches_model(base, drawn));
    close_all();
}

TEST_F(ExchangeTest, RaisingTheTopWindowDoesNothing) {
    start();
    open(STACKS[2][0], 1);
    Window* top = open(STACKS[2][1], 2);
    const Screen before = grab();
    const uint32_t allocations = mach().heap.allocations;
    const uint32_t maps = mach().ems.map_calls;
    win_raise(top);
    EXPECT_EQ(mach().heap.allocations, allocations);
    EXPECT_EQ(mach().ems.map_calls, maps);
    EXPECT_EQ(grab(), before);
    EXPECT_TRUE(matches_model(base, drawn));
    close_all();
}

TEST_F(ExchangeTest, UnoverlappedCoveredWindowKeepsItsStorageWhenRaised) {
    start();
    Window* a = open({0, 0, 20, 2, 16, 20, 1, false}, 1);
    open({400, 200, 20, 2, 16, 20, 1, true}, 2);
    const std::vector<uint8_t> before = storage(a);
    win_raise(a);
    to_top(a);
    EXPECT_EQ(win_top(), a);
    EXPECT_EQ(storage(a), before);
    EXPECT_TRUE(matches_model(base, drawn));
    close_all();
}

// Closing, raising or moving a covered window when the heap gives out at each allocation
// the exchange makes (map, snapshot record, snapshot chunks): nothing changes at all.
TEST_F(ExchangeTest, ExchangeWithoutMemoryChangesNothing) {
    struct Op {
        const char* name;
        std::function<void(Window*)> run;
    };
    const Op ops[] = {
        {"close", [](Window* w) { win_close(w); }},
        {"raise", [](Window* w) { win_raise(w); }},
        {"move", [](Window* w) { win_move(w, 300, 20); }},
    };
    for (const Op& op : ops) {
        for (long ok : {0L, 1L, 2L}) {
            SCOPED_TRACE(testing::Message() << op.name << " failing after " << ok);
            start();
            for (size_t i = 0; i < STACKS[2].size(); ++i) open(STACKS[2][i], int(i + 1));
            Window* t = drawn[1].w;
            std::vector<std::vector<uint8_t>> stores;
            for (Window* w : stack_list()) stores.push_back(storage(w));
            const size_t used = mach().heap.used;
            const int16_t x = t->x, y = t->y;
            mach().heap.fail_after = ok;
            op.run(t);
            mach().heap.fail_after = -1;
            EXPECT_EQ(mach().heap.used, used);
            EXPECT_EQ(t->x, x);
            EXPECT_EQ(t->y, y);
            EXPECT_TRUE(matches_model(base, drawn));
            std::vector<std::vector<uint8_t>> after;
            for (Window* w : stack_list()) after.push_back(storage(w));
            EXPECT_EQ(after, stores);
            close_all();
        }
    }
}

TEST_F(ExchangeTest, SnapshotOfAWindowOutsideTheStackIsRefused) {
    start();
    open(STACKS[2][0], 1);
    open(STACKS[2][1], 2);
    Window* loose = win_alloc(8, 8, 10, 1, 8, 16, 20, 0, 0);
    ASSERT_NE(loose, nullptr);
    const size_t used = mach().heap.used;
    EXPECT_EQ(win_snapshot_above(loose), nullptr);
    EXPECT_EQ(mach().heap.used, used);
    EXPECT_TRUE(matches_model(base, drawn));
    win_free(loose);
    close_all();
}

}  // namespace
