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
// Start-up: saves the handler of vector 0x15 and installs caret_tick; shutdown puts it back.
void caret_hook_install();
void caret_hook_remove();
void caret_show();
void caret_hide();
void caret_update();

CaretState& caret_state();
void caret_reset();
