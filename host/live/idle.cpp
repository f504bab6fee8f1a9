#include "host/live/idle.h"

namespace {

bool agree(uint64_t a, uint64_t b) {
    return (a > b ? a - b : b - a) <= IDLE_TOLERANCE_TICKS;
}

}  // namespace

void idle_note_input(IdlePlan& p, uint64_t now) {
    p.activity = now;
}

void idle_note_change(IdlePlan& p, uint64_t now, bool precise) {
    p.activity = now;
    if (p.have_change && p.change_precise && precise && now > p.change) {
        uint64_t d = now - p.change;
        if (d >= IDLE_MIN_PERIOD_TICKS && d <= IDLE_WATCH_TICKS) {
            if (p.interval && agree(d, p.interval)) p.period = (d + p.interval + 1) / 2;
            p.interval = d;
        }
    }
    p.have_change = true;
    p.change = now;
    p.change_precise = precise;
}

uint32_t idle_sleep_ticks(const IdlePlan& p, uint64_t now) {
    // A known period and a change seen on time: asleep until just before the next one is due.
    if (p.period && p.have_change && p.change_precise && now >= p.change &&
        now - p.change <= p.period * IDLE_STALE_PERIODS) {
        uint64_t phase = (now - p.change) % p.period;
        if (phase + IDLE_MARGIN_TICKS < p.period)
            return uint32_t(p.period - IDLE_MARGIN_TICKS - phase);
        return IDLE_FAST_TICKS;
    }
    // Something happened lately (a caret may have started blinking): watch closely.
    if (now >= p.activity && now - p.activity <= IDLE_WATCH_TICKS) return IDLE_FAST_TICKS;
    return IDLE_SLOW_TICKS;
}
