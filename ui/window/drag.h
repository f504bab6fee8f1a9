// Dragging a window with the mouse, moving it, and the inverted outline.
#pragma once
#include <cstdint>

#include "ui/window/window.h"

// Runs the whole drag from the pointer position until the left button is up, then moves w.
void win_drag(Window* w);
// Moves w (x rounded down to 8) and puts it on top; nothing when memory is short.
void win_move(Window* w, int16_t nx, int16_t ny);
// Inverts the rectangle's outline in the planes of the mask; twice restores the screen.
void outline_xor(int16_t x, int16_t y, int16_t width, int16_t height, int16_t mask);
