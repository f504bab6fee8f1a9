// When the window front end wakes while the editor waits for input. The periodic tick only
// counts in the program (its caret blinks every so many ticks), so ticks may be raised
// together after a sleep; the front end needs to be awake only around the ticks that change
// the picture. It learns their period from the changes it sees, and otherwise wakes often for
// a while after any activity and otherwise sleeps until input: a screen with nothing that
// changes by itself needs no wake (the owed ticks are raised together when it next runs).
#pragma once
#include <cstdint>

// Ticks of 120 Hz.
constexpr uint32_t IDLE_FAST_TICKS = 2;  // wake step near an expected change
// Nothing expected: asleep until input, with a wake a minute lest a change start unseen.
constexpr uint32_t IDLE_SLOW_TICKS = 120 * 60;
constexpr uint32_t IDLE_MARGIN_TICKS = 4;   // woken this much before an expected change
constexpr uint32_t IDLE_WATCH_TICKS = 240;  // fast wakes for this long after activity
constexpr uint32_t IDLE_TOLERANCE_TICKS = 3;
constexpr uint32_t IDLE_MIN_PERIOD_TICKS = 12;
constexpr uint32_t IDLE_STALE_PERIODS = 4;  // no change for this many periods: nothing blinks

struct IdlePlan {
    uint64_t activity = 0;  // tick of the last input or change
    bool have_change = false;
    uint64_t change = 0;          // tick of the last change the ticks made
    bool change_precise = false;  // ... seen after a fast wake, within IDLE_FAST_TICKS
    uint64_t interval = 0;        // the last interval between two precise changes, 0 none
    uint64_t period = 0;          // confirmed by two intervals that agree, 0 unknown
};

// The window front end, when host input arrived at tick `now`.
void idle_note_input(IdlePlan& p, uint64_t now);

// The window front end, when the picture changed at tick `now` with no input since the last
// sleep (the ticks made it). `precise`: that sleep was a fast one.
void idle_note_change(IdlePlan& p, uint64_t now, bool precise);

// Ticks to sleep from tick `now` before the editor needs to run again.
uint32_t idle_sleep_ticks(const IdlePlan& p, uint64_t now);
