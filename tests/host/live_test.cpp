// The interactive front ends' input-request rules on a booted machine, the test playing both
// the front end (handing input) and the editor (its DOS and mouse queries).
#include "host/live/live.h"

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace {

class LiveTest : public ::testing::Test {
   protected:
    LivePump live;

    void SetUp() override {
        MachineConfig cfg;
        std::string error;
        ASSERT_TRUE(machine_boot(cfg, &error)) << error;
    }
    void TearDown() override { machine_halt(); }

    void query_mouse() {
        Regs r;
        r.ax = 3;
        int86(0x33, r);
    }
    void read_key() {
        Regs r;
        r.ax = 0x0700;
        int86(0x21, r);
    }
};

TEST_F(LiveTest, EventsBehindAButtonChangeWaitUntilTheEditorHasSeenIt) {
    mouse_host_button(0, true);
    live_note_button(live);
    EXPECT_TRUE(live_hold_events(live, false));
    EXPECT_TRUE(live_hold_events(live, true));
    for (int i = 0; i < 10 && !mouse_change_seen(); i++) {
        EXPECT_TRUE(live_hold_events(live, false));
        query_mouse();
    }
    ASSERT_TRUE(mouse_change_seen());
    EXPECT_FALSE(live_hold_events(live, false));
}

TEST_F(LiveTest, APressBehindAMoveWaitsUntilTheEditorHasSeenWhereThePointerWent) {
    // A tap: the move to where it is, then its press. Further moves go on; the press (or a
    // key) waits for the editor's state query that sees the new position.
    mouse_host_move(100, 120);
    live_note_move(live);
    EXPECT_FALSE(live_hold_events(live, true));
    EXPECT_TRUE(live_hold_events(live, false));
    query_mouse();
    EXPECT_FALSE(live_hold_events(live, false));
    EXPECT_FALSE(live_hold_events(live, false));
}

TEST_F(LiveTest, TheEditorRunsOnWhileInputWaitsAndForSomeQuietRequestsAfter) {
    // Nothing handed: a few requests to finish drawing, then the front end may sleep.
    for (int i = 0; i < LIVE_QUIET_REQUESTS; i++) EXPECT_TRUE(live_run_on(live, false)) << i;
    EXPECT_FALSE(live_run_on(live, false));
    // A key byte to take: runs on, and a blocking read counts only the key queue.
    console_press(PCKEY_RETURN);
    EXPECT_TRUE(live_input_pending(true));
    EXPECT_TRUE(live_run_on(live, true));
    read_key();
    EXPECT_FALSE(live_input_pending(true));
    // A mouse change not yet queried keeps a poll going, not a blocking read.
    mouse_host_move(20, 20);
    EXPECT_TRUE(live_input_pending(false));
    EXPECT_FALSE(live_input_pending(true));
    // New ticks start the quiet count again.
    query_mouse();
    while (live_run_on(live, false)) {
    }
    machine_tick(1);
    EXPECT_TRUE(live_run_on(live, false));
}

TEST_F(LiveTest, OnlyChangesTheTicksMadeTeachTheIdlePlan) {
    // Woken by the time running out and the picture changed with no input: a change of its own.
    live_sleeping(live, IDLE_FAST_TICKS);
    live_woke(live, true);
    machine_tick(30);
    live_shown(live, true);
    EXPECT_TRUE(live.idle.have_change);
    EXPECT_EQ(live.idle.change, mach().ticks_delivered);
    // Input came during the sleep: the change is the input's, not the clock's.
    const uint64_t before = live.idle.change;
    live_sleeping(live, IDLE_FAST_TICKS);
    live_note_input(live);
    live_woke(live, false);
    machine_tick(30);
    live_shown(live, true);
    EXPECT_EQ(live.idle.change, before);
}

TEST_F(LiveTest, AWakeAfterALongSleepRaisesEveryTickOwed) {
    // Asleep until input on a still screen: the program's count must still be the real time's
    // when it next runs, so the clock raises all the ticks at once; a suspended host's hours
    // are not raised in one burst.
    Machine& m = mach();
    struct Case {
        uint64_t slept_s;
        uint64_t ticks;
    } cases[] = {{5, 5 * 120}, {60, 60 * 120}, {3600, MACHINE_CLOCK_CATCH_UP_TICKS}};
    for (const Case& c : cases) {
        machine_clock_poll();
        const uint64_t before = m.ticks_delivered;
        m.clock_us_last -= c.slept_s * 1000000;
        machine_clock_poll();
        const uint64_t raised = m.ticks_delivered - before;
        EXPECT_GE(raised, c.ticks) << c.slept_s;
        EXPECT_LE(raised, c.ticks + 1) << c.slept_s;
    }
}

}  // namespace
