// The caret: blinking by ticks, following the text cursor, its shapes, and the tick hook.
#include "ui/input/caret.h"

#include <vector>

#include "input_support.h"
#include "platform/dos.h"
#include "tests/support/ui_fixture.h"
#include "ui/input/event.h"
#include "ui/input/mouse.h"

namespace {

class CaretTest : public UiTest {
   protected:
    Window tw = make_window(0, 0, 80, 25, 0);
    Planes base{};

    void SetUp() override {
        UiTest::SetUp();
        fill_pattern();
        base = mach().planes;
        text_window_set(&tw);
        place(80, 32);
        caret_hook_install();
    }
    void place(int16_t x, int16_t y) {
        tw.cur_x = x;
        tw.cur_y = y;
    }
    // The picture with a block of the current shape inverted at (x, y) in all planes.
    Planes with_block(int x, int y) const {
        Planes p = base;
        const CaretState& c = caret_state();
        invert_rect(p, x, y + c.top, x + (c.wide ? 16 : 8), y + c.bottom, 0xF);
        return p;
    }
    static void blink() { machine_tick(50); }
};

TEST_F(CaretTest, TicksRaiseABlinkEveryFiftyAndReachThePreviousHandler) {
    machine_tick(49);
    EXPECT_EQ(caret_state().tick_count, 49);
    EXPECT_EQ(caret_state().blink_due, 0);
    machine_tick(1);
    EXPECT_EQ(caret_state().tick_count, 0);
    EXPECT_EQ(caret_state().blink_due, 1);
    EXPECT_EQ(mach().ticks_chained, 50u);

    // Removed: the machine's own handler is back and the caret counts no more.
    caret_hook_remove();
    machine_tick(7);
    EXPECT_EQ(caret_state().tick_count, 0);
    EXPECT_EQ(mach().ticks_chained, 57u);
}

TEST_F(CaretTest, TicksWaitWhileInterruptsAreDisabled) {
    cpu_cli();
    blink();
    EXPECT_EQ(caret_state().blink_due, 0);
    EXPECT_EQ(mach().ticks_chained, 0u);
    cpu_sti();
    EXPECT_EQ(caret_state().blink_due, 1);
    EXPECT_EQ(mach().ticks_chained, 50u);
}

TEST_F(CaretTest, UnwantedCaretNeverDraws) {
    for (int i = 0; i < 3; i++) {
        blink();
        caret_update();
        EXPECT_EQ(caret_state().blink_due, 0);
    }
    EXPECT_EQ(caret_state().drawn, 0);
    EXPECT_TRUE(mach().planes == base);
}

TEST_F(CaretTest, WantedCaretBlinksAndShowWaitsForTheBlink) {
    caret_show();
    EXPECT_TRUE(mach().planes == base) << "show draws nothing before a blink is due";
    caret_update();
    EXPECT_TRUE(mach().planes == base);
    blink();
    caret_update();
    EXPECT_TRUE(mach().planes == with_block(80, 32));
    blink();
    caret_update();
    EXPECT_TRUE(mach().planes == base);
    blink();
    caret_update();
    caret_hide();  // takes a visible block down at once
    EXPECT_TRUE(mach().planes == base);
    EXPECT_EQ(caret_state().drawn, 0);
}

TEST_F(CaretTest, ShowTwiceThenHideOnceLeavesItDown) {
    caret_show();
    caret_show();
    caret_hide();
    EXPECT_EQ(caret_state().wanted, 0);
    blink();
    caret_update();
    EXPECT_TRUE(mach().planes == base);
}

TEST_F(CaretTest, MovedCursorTakesTwoUpdates) {
    caret_show();
    blink();
    caret_update();
    ASSERT_TRUE(mach().planes == with_block(80, 32));

    place(160, 64);
    caret_update();
    EXPECT_TRUE(mach().planes == base) << "first update takes it down at the old place";
    EXPECT_EQ(caret_state().moved, 1);
    caret_update();
    EXPECT_TRUE(mach().planes == with_block(160, 64)) << "second update puts it up at once";
    caret_hide();
    EXPECT_TRUE(mach().planes == base);

    // Moved while down: it goes up at the new place with the next blink only.
    caret_show();
    place(8, 128);
    caret_update();
    EXPECT_TRUE(mach().planes == base);
    blink();
    caret_update();
    EXPECT_TRUE(mach().planes == with_block(8, 128));
}

TEST_F(CaretTest, BlockShapes) {
    struct Case {
        uint16_t top, wide;
    } cases[] = {{0, 0}, {8, 0}, {0, 1}, {8, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << " wide " << c.wide);
        caret_state().top = c.top;
        caret_state().wide = c.wide;
        caret_show();
        blink();
        caret_update();
        EXPECT_TRUE(mach().planes == with_block(80, 32));
        caret_hide();
        EXPECT_TRUE(mach().planes == base);
    }
}

TEST_F(CaretTest, NoTextWindowNoCaret) {
    text_window_set(nullptr);
    caret_show();
    blink();
    caret_update();
    EXPECT_TRUE(mach().planes == base);
}

TEST_F(CaretTest, ShownPointerIsLiftedAroundTheBlockAndStaysShown) {
    mouse_host_move(84, 40);  // the pointer's arrow overlaps the caret cell
    mouse_show();
    caret_show();
    blink();
    caret_update();
    EXPECT_EQ(mouse_visible(), 1);
    EXPECT_TRUE(mach().mouse.shown);
    EXPECT_TRUE(screen_without_pointer() == with_block(80, 32));
    caret_hide();
    mouse_hide();
    EXPECT_TRUE(mach().planes == base);
}

// A stand-in driver on vector 0x33 that records the interrupt flag at each call.
std::vector<bool> flag_at_call;
void recording_driver() {
    flag_at_call.push_back(mach().interrupts_enabled);
}

TEST_F(CaretTest, ShowAndHideUpdateWithTicksBlockedPollsWithTicksEnabled) {
    mouse_show();
    mach().vectors[0x33] = machine_program_entry(recording_driver);
    flag_at_call.clear();
    blink();
    caret_show();  // due blink: draws, lifting the pointer
    EXPECT_EQ(flag_at_call, (std::vector<bool>{false, false}));
    EXPECT_TRUE(mach().interrupts_enabled);

    flag_at_call.clear();
    blink();
    evt_poll();  // state query, then the update takes the block down
    EXPECT_EQ(flag_at_call, (std::vector<bool>{true, true, true}));
}

}  // namespace
