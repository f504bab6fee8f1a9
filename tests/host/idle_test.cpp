#include "host/live/idle.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Changes seen every `period` ticks from `first`, each after a fast wake.
IdlePlan blinking(uint64_t first, uint64_t period, int changes) {
    IdlePlan p;
    for (int i = 0; i < changes; i++) idle_note_change(p, first + uint64_t(i) * period, true);
    return p;
}

TEST(IdlePlan, NothingHappenedLongAgoSleepsLong) {
    IdlePlan p;
    idle_note_input(p, 100);
    EXPECT_EQ(idle_sleep_ticks(p, 100 + IDLE_WATCH_TICKS + 1), IDLE_SLOW_TICKS);
}

TEST(IdlePlan, AfterInputWatchesClosely) {
    IdlePlan p = blinking(0, 50, 1);
    idle_note_input(p, 1000);
    EXPECT_EQ(idle_sleep_ticks(p, 1010), IDLE_FAST_TICKS);
}

TEST(IdlePlan, TwoAgreeingIntervalsGiveThePeriod) {
    IdlePlan p = blinking(1000, 50, 2);
    EXPECT_EQ(p.period, 0u) << "one interval is not yet a period";
    idle_note_change(p, 1100 + 2, true);  // seen two ticks late
    EXPECT_EQ(p.period, 51u);
}

TEST(IdlePlan, DisagreeingIntervalsGiveNoPeriod) {
    IdlePlan p;
    for (uint64_t t : {1000u, 1050u, 1070u, 1140u}) idle_note_change(p, t, true);
    EXPECT_EQ(p.period, 0u);
}

TEST(IdlePlan, ImpreciseChangesTeachNothing) {
    IdlePlan p;
    for (uint64_t t : {1000u, 1050u, 1100u}) idle_note_change(p, t, false);
    EXPECT_EQ(p.period, 0u);
}

// With the period known the plan sleeps until just before the next change, whatever
// happened in between (the program keeps counting ticks through input).
TEST(IdlePlan, KnownPeriodSleepsUntilJustBeforeTheNextChange) {
    IdlePlan p = blinking(1000, 50, 3);  // last change at 1100
    ASSERT_EQ(p.period, 50u);
    struct Case {
        uint64_t now;
        uint32_t sleep;
    } cases[] = {
        {1100, 50 - IDLE_MARGIN_TICKS},
        {1120, 30 - IDLE_MARGIN_TICKS},
        {1100 + 50 - IDLE_MARGIN_TICKS, IDLE_FAST_TICKS},  // the change is near: step closely
        {1149, IDLE_FAST_TICKS},
        {1151, 50 - IDLE_MARGIN_TICKS - 1},  // a change that did not come: the next one
    };
    for (const Case& c : cases) EXPECT_EQ(idle_sleep_ticks(p, c.now), c.sleep) << c.now;
    idle_note_input(p, 1120);
    EXPECT_EQ(idle_sleep_ticks(p, 1120), 30 - IDLE_MARGIN_TICKS);
}

TEST(IdlePlan, PeriodGoesStaleWhenNothingChangesAnyMore) {
    IdlePlan p = blinking(1000, 50, 3);
    uint64_t later = 1100 + std::max<uint64_t>(50 * IDLE_STALE_PERIODS, IDLE_WATCH_TICKS) + 1;
    EXPECT_EQ(idle_sleep_ticks(p, later), IDLE_SLOW_TICKS);
    // When the changes come back, one seen late (after a long sleep) is no anchor; the plan
    // watches closely until one is seen on time.
    idle_note_change(p, later + 30, false);
    EXPECT_EQ(idle_sleep_ticks(p, later + 31), IDLE_FAST_TICKS);
    idle_note_change(p, later + 80, true);
    EXPECT_EQ(idle_sleep_ticks(p, later + 80), 50 - IDLE_MARGIN_TICKS);
}

}  // namespace
