// Grid menus chosen from with the mouse or the cursor keys.
#pragma once
#include <cstdint>

#include "ui/window/window.h"

// The file list and the keypad: item index, -1 (no item: drag request), -2 (cancel) or a
// function-key code.
int16_t menu_select(Window* w, const char* const* items, int16_t columns, int16_t rows,
                    int16_t initial, int16_t colour, int16_t highlight);
