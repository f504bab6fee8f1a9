// The text field editor: Shift-JIS in place, insert and overwrite.
#pragma once
#include <cstdint>

#include "ui/input/event.h"
#include "ui/window/window.h"

// form_run, for each text field: edits it until an event that ends the edit.
EventCode field_edit_text(Window* w, char* text, int16_t column, int16_t row, int16_t width,
                          uint16_t flags);
