// Forms of fields and the numeric field editor; the refusal signal.
#pragma once
#include <cstdint>

#include "ui/input/event.h"
#include "ui/input/zones.h"
#include "ui/window/window.h"

constexpr uint16_t EDIT_DBCS = 0x01;
constexpr uint16_t EDIT_DIGITS = 0x02;
constexpr uint16_t EDIT_CLEAR = 0x10;
constexpr uint16_t EDIT_STAY = 0x80;
constexpr uint16_t EDIT_TERMINATE = 0x100;
// A field shown but not edited (a row with nothing behind it): typed characters, BS, DEL and
// clearing are refused with the bell; the cursor keys and the ending keys work as usual.
constexpr uint16_t EDIT_LOCKED = 0x200;
constexpr uint16_t FIELD_TEXT = 0xFFFF;  // decimals value of a text field

struct FormField {
    char* text;
    int16_t column;
    int16_t row;
    int16_t width;
    uint16_t decimals;
    uint16_t flags;
    int16_t next, up, down, left, right;
};

// The events that end a field edit and go back to the form (both field editors).
bool edit_ends_on(EventCode e);

// weapons_edit: runs the form from field `first` until an event that leaves it.
EventCode form_run(Window* w, FormField* table, int16_t first, const HotZone* zones,
                   int16_t highlight);
// form_run, for each number field: edits it until an event that ends the edit.
EventCode field_edit_number(Window* w, char* text, int16_t column, int16_t row, int16_t width,
                            uint16_t decimals, uint16_t flags);
// field_edit_number, when an edit ends with digits typed: the scratch text (at most its first 39
// bytes are read) laid out over the field's width, rounded half away from zero.
void number_reformat(const char* scratch, char* text, int16_t width, uint16_t decimals);
// The field editors and form_run, on a refused key: the bell.
void beep();
