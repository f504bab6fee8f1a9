// Closing, raising or moving a covered window without repainting: the exchange of save-under
// bytes between the target and the windows above it.
#pragma once
#include <cstdint>

#include "ui/window/window.h"

// win_close, win_move and win_raise: takes t out of the stack and exchanges with every window
// above; returns the snapshot (t's complete image), or null with nothing changed (memory short, t
// not in the stack).
Window* win_snapshot_above(Window* t);
// win_snapshot_above, then itself once per window above t: the walk over the stack; 1, or 0 when t
// is not in the stack.
int16_t exchange_above(Window* t, Window* snapshot, uint8_t* map);
// exchange_above, for each window above t: exchanges every not yet exchanged byte cell of the
// half-open pixel rectangle.
void exchange_rect(Window* t, Window* snapshot, Window* p, uint8_t* map, int16_t left, int16_t top,
                   int16_t right, int16_t bottom);
// menu_select, on entry: brings t to the top showing its complete image.
void win_raise(Window* t);
