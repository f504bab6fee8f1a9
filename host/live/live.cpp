/*
 * Keeps the LivePump record that decides whether the editor runs on or the front end sleeps,
 * measured against the machine's count of delivered ticks. Input and sleep notes set its flags,
 * and the later decisions read them. live_shown judges the sleep before it, so live_sleeping and
 * live_woke must have recorded that one first.
 */
#include "host/live/live.h"

#include "machine/machine.h"

void live_note_input(LivePump& p) {
    p.input_since_sleep = true;
    p.calm = 0;
    idle_note_input(p.idle, mach().ticks_delivered);
}

void live_note_button(LivePump& p) {
    p.button_changed = true;
}

void live_note_move(LivePump& p) {
    p.moved = true;
}

bool live_hold_events(LivePump& p, bool next_is_move) {
    if (mouse_change_seen()) p.button_changed = p.moved = false;
    return p.button_changed || (p.moved && !next_is_move);
}

bool live_input_pending(bool blocking) {
    return !machine_input_taken(blocking);
}

bool live_run_on(LivePump& p, bool blocking) {
    const Machine& m = mach();
    const bool pending = live_input_pending(blocking);
    if (m.ticks_delivered != p.ticks_seen || pending) {
        p.ticks_seen = m.ticks_delivered;
        p.calm = 0;
    }
    // Pending input skips the increment, so six quiet requests still run on after it; new ticks
    // use up one of the six themselves.
    return pending || p.calm++ < LIVE_QUIET_REQUESTS;
}

void live_shown(LivePump& p, bool changed) {
    // A change that only the ticks made tells the idle plan when the picture changes by itself.
    if (changed && p.woke_by_timeout && !p.input_since_sleep)
        idle_note_change(p.idle, mach().ticks_delivered, p.slept_ticks <= IDLE_FAST_TICKS);
}

uint32_t live_poll_sleep_ticks(const LivePump& p) {
    return idle_sleep_ticks(p.idle, mach().ticks_delivered);
}

void live_sleeping(LivePump& p, uint32_t ticks) {
    p.input_since_sleep = false;
    p.slept_ticks = ticks;
}

void live_woke(LivePump& p, bool by_timeout) {
    p.woke_by_timeout = by_timeout;
}
