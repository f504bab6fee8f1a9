// The input request of an interactive front end (the SDL2 window, the web page), written once:
// take the host's events, let the editor run on while it has input or is still drawing, then
// show the picture and sleep until input comes or a tick that may change the picture falls due.
// A front end gives only what its host does differently, as a record of functions.
#pragma once
#include <cstdint>

#include "host/live/live.h"

struct LiveFront {
    // Hands the host events already fetched (and fetches new ones where it is time), holding
    // back those behind a mouse change the editor has not seen; `blocking`: a read that blocks.
    void (*take_events)(bool blocking);
    // Shows the picture where it changed; true when it did.
    bool (*present)();
    // Sounds the bells the editor rang since the last call.
    void (*sound)();
    // Sleeps `ticks` periods of the tick at most, or until a host event comes, and hands what
    // came; true when the time ran out.
    bool (*sleep)(uint32_t ticks, bool blocking);
    // The front end's own timed work cuts a sleep short (null: none).
    uint32_t (*bound)(uint32_t ticks);
    // Between the sleeps of a read that blocks (null: nothing).
    void (*between)();
};

// The front end's input pump, at every request of the editor. A poll returns to the editor
// after the sleep so that the ticks reach it; a read that must block stays here, raising the
// ticks itself, until a key byte comes.
void live_request(LivePump& p, const LiveFront& f, bool blocking);
