// Dragging a window with the mouse, moving it, and the inverted outline.
#pragma once
#include <cstdint>

#include "ui/window/window.h"

// The event source (a press on a draggable title band), the file list and the keypad: runs
// the whole drag from the pointer position until the left button is up, then moves w.
void win_drag(Window* w);
// win_drag, once the button is up: moves w (x rounded down to 8) and puts it on top; nothing when
// memory is short.
void win_move(Window* w, int16_t nx, int16_t ny);
// win_drag, for every pointer step: inverts the rectangle's outline in the planes of the mask;
// twice restores the screen.
void outline_xor(int16_t x, int16_t y, int16_t width, int16_t height, int16_t mask);
