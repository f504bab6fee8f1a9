// The blinking caret at the text cursor, paced by the periodic interrupt of vector 0x15.
#pragma once
#include <cstdint>

struct CaretState {
    uint16_t tick_count = 0;
    uint16_t blink_due = 0;
    uint16_t wanted = 0;
    uint16_t drawn = 0;
    uint16_t moved = 0;
    int16_t x = 0, y = 0;
    uint16_t top = 0;
    uint16_t bottom = 16;
    uint16_t wide = 0;
};

// The interrupt handler: counts, raises blink_due every 50 ticks, chains to the saved one.
void caret_tick();
// Start-up: saves the handler of vector 0x15 and installs caret_tick.
void caret_hook_install();
// Shutdown: the saved handler of vector 0x15 put back.
void caret_hook_remove();
// evt_wait when asked for a caret, and the event source after a drag: the caret wanted.
void caret_show();
// evt_wait when its wait ends, and the event source before a drag: the caret not wanted.
void caret_hide();
// Called by evt_poll on every poll, and by caret_show and caret_hide: draws or erases the
// caret when it is due to blink, has moved, or is no longer wanted.
void caret_update();

// field_edit_text (to place the caret) and the event source (is it wanted?): the caret's state.
CaretState& caret_state();
// ui_reset, before each run: the caret state back to its start.
void caret_reset();
