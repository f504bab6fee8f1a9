// The input-request rules of the interactive front ends (the SDL2 window and the web page):
// when the editor runs on, when the picture is shown, and how long the front end may sleep.
// Each front end only fetches its host's events, shows frames and sleeps in its own way.
#pragma once
#include <cstdint>

#include "host/live/idle.h"

// Requests in a row that bring no new ticks and no input before the front end may sleep: the
// editor finishes what the last ticks or keys started (a caret put up at its new place takes
// two polls) before the picture is looked at.
constexpr int LIVE_QUIET_REQUESTS = 6;

struct LivePump {
    IdlePlan idle;
    uint64_t ticks_seen = 0;  // ticks delivered at the last request
    int calm = 0;             // requests in a row without new ticks or input
    bool woke_by_timeout = false;
    bool input_since_sleep = false;
    bool button_changed = false;  // see live_hold_events
    bool moved = false;           // the same for a pointer move
    uint32_t slept_ticks = 0;     // the length of the last sleep
};

// The front end, for each host event that is input (key, text, pointer, button, close).
void live_note_input(LivePump& p);

// The front end, when it hands a button change to the machine ...
void live_note_button(LivePump& p);
// ... and a move that put the pointer somewhere else.
void live_note_move(LivePump& p);

// The front end, before handling each further host event (`next_is_move`: that event is a
// pointer move): a button went down or up and the editor's state queries have not seen it as
// often as the headless pump waits for (machine/input/mouse.h), so the events behind it wait (a
// quick click is then not pressed and released before the editor looks). Behind a move the
// editor has not seen, all but further moves wait: a press (or Return) then acts where the
// pointer went, as a tap with no move before it must, never on what was lit before.
bool live_hold_events(LivePump& p, bool next_is_move);

// Something handed is still to be taken. A read that blocks takes only a key byte, so there
// only the queue counts (an unseen mouse change would otherwise keep it from sleeping).
bool live_input_pending(bool blocking);

// The front end, at each request once the host's events are handled: true while the editor
// should run on (input to take, or still drawing what came); false when the picture is to be
// shown and the front end may sleep.
bool live_run_on(LivePump& p, bool blocking);

// The front end, after showing the picture before a sleep: `changed` whether it changed.
void live_shown(LivePump& p, bool changed);

// The front end, before a sleep while the editor polls: how many ticks it may sleep.
uint32_t live_poll_sleep_ticks(const LivePump& p);

// The front end, around each sleep: going to sleep for `ticks` at most ...
void live_sleeping(LivePump& p, uint32_t ticks);
// ... and woken, by the time running out or by a host event.
void live_woke(LivePump& p, bool by_timeout);
