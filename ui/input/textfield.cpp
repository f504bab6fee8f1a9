// The text field editor: a fixed-width Shift-JIS field edited in place.
#include "ui/input/textfield.h"

#include <cstring>

#include "platform/console.h"
#include "platform/screen.h"
#include "ui/input/caret.h"
#include "ui/input/form.h"
#include "ui/text/glyph.h"
#include "ui/text/text.h"
#include "ui/window/frame.h"

namespace {

// none covers a position outside the field, one at or after a NUL, and a second byte that cannot
// follow a lead.
enum class Role { none, single, lead, trail };

// Must accept the same range as is_lead_byte in text.cpp, or the editor and the drawing would pair
// the bytes differently.
bool lead_value(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool trail_valid(uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Plain char may be signed; without the cast 0x82 could compare as negative and never count as a
// lead.
uint8_t byte_at(const char* text, int i) {
    return static_cast<uint8_t>(text[i]);
}

// Role of byte i, found by pairing the field's bytes from its start.
Role role_at(const char* text, int width, int i) {
    // Lead and trail ranges overlap, so a byte's value alone cannot settle its role. In 41 83 83,
    // position 1 is a lead and position 2 its trail, which only the walk from the start shows.
    if (i < 0 || i >= width) return Role::none;
    int j = 0;
    while (j <= i) {
        uint8_t b = byte_at(text, j);
        if (b == 0) return Role::none;
        if (!lead_value(b)) {
            if (j == i) return Role::single;
            ++j;
            continue;
        }
        if (j == i) return Role::lead;
        uint8_t t = byte_at(text, j + 1);  // j + 1 <= i < width
        if (t == 0) return Role::none;
        if (j + 1 == i) return trail_valid(t) ? Role::trail : Role::none;
        j += 2;  // a byte that is no valid trail has no role; the next one starts afresh
    }
    return Role::none;
}

// The byte at g has a lead-byte value; past the field's end there is no byte.
bool lead_at(const char* text, int width, int g) {
    return g >= 0 && g < width && lead_value(byte_at(text, g));
}

// One text row across the bottom of the screen in colour 1, shown while double-byte input
// is allowed.
Window* input_strip_open() {
    int16_t h = screen_window()->cell_h;
    Window* strip =
        win_open(0, static_cast<int16_t>(400 - h), 80, 0, 8, h, static_cast<int16_t>(h - 8), 0);
    if (strip) win_line(strip, 0, 0, 639, static_cast<int16_t>(h - 1), 1, 2, 0, 0, 0, nullptr);
    return strip;
}

// Removes the whole character at g, closing the gap one byte at a time and filling the end with
// spaces: "ABCD" with g = 1 becomes "ACD ".
void delete_at(char* text, int width, int g) {
    int count = lead_value(byte_at(text, g)) ? 2 : 1;
    for (int k = 0; k < count; ++k) {
        std::memmove(text + g, text + g + 1, width - g - 1);
        text[width - 1] = ' ';
    }
}

// Drops the last byte and leaves the old one at g for the caller to overwrite, so the caller must
// first check that the end is blank.
void shift_right(char* text, int width, int g) {
    if (g < width - 1) std::memmove(text + g + 1, text + g, width - g - 1);
}

void redraw_from(Window* w, char* text, int16_t column, int16_t row, int16_t width, int g) {
    txt_put_n(w, static_cast<int16_t>(column + g), row, text + g, static_cast<int16_t>(width - g));
}

}  // namespace

EventCode field_edit_text(Window* w, char* text, int16_t column, int16_t row, int16_t width,
                          uint16_t flags) {
    uint16_t saved_attr = w->attr;
    // Wide text advances two cells a byte, but the editor places byte g at column + g.
    w->attr &= static_cast<uint16_t>(~ATTR_WIDE);
    // A negative width would turn into a huge size in memset.
    if (width < 0) width = 0;

    if (flags & EDIT_CLEAR) {
        std::memset(text, ' ', width);
        txt_put_n(w, column, row, text, width);
    }
    Window* strip = (flags & EDIT_DBCS) ? input_strip_open() : nullptr;

    CaretState& caret = caret_state();
    int g = 0;
    bool insert = false;
    bool pending_blank = false;
    EventCode event = 0;

    for (;;) {
        // Drawing moves the window's text cursor, so each pass sets it again from g before the
        // caret is shown.
        txt_locate(w, static_cast<int16_t>(column + g), row);
        caret.wide = lead_at(text, width, g) ? 1 : 0;
        event = evt_wait(w, 1);

        uint8_t c = static_cast<uint8_t>(event & 0xFF);
        bool dbcs = lead_value(c);
        // The second byte is taken before any refusal, so a rejected pair does not leave its trail
        // to arrive as separate input.
        uint8_t t = dbcs ? con_read_byte() : 0;

        // BS, DEL, CLR and typed characters change the text; the rest only move or end.
        const bool edits = !(event == KEY_HOME || event == KEY_INS || event == KEY_RIGHT ||
                             event == KEY_LEFT || edit_ends_on(event));
        if ((flags & EDIT_LOCKED) && edits) {
            beep();
        } else if (event == KEY_BS) {
            if (g == 0) continue;
            --g;
            txt_put_char(w, 0x08);
            // With 82 A0 before the cursor and g = 2, the first step lands on the trail at 1 and
            // this one on the lead at 0, so both bytes go.
            if (role_at(text, width, g) == Role::trail) {
                --g;
                txt_put_char(w, 0x08);
            }
            delete_at(text, width, g);
            redraw_from(w, text, column, row, width, g);
        } else if (event == KEY_DEL) {
            // g equals width once the last cell has been typed, and there is no byte there to
            // delete.
            if (g >= width) continue;
            delete_at(text, width, g);
            redraw_from(w, text, column, row, width, g);
        } else if (event == KEY_CLR) {
            std::memset(text, ' ', width);
            txt_blank_at(w, column, row, width);
            g = 0;
        } else if (event == KEY_HOME) {
            g = 0;
        } else if (event == KEY_INS) {
            insert = !insert;
            caret.top = insert ? 8 : 0;
        } else if (event == KEY_RIGHT) {
            if (g + 1 < width) {
                ++g;
                // A pair in the last two cells takes g to width: for width 4, from 2 past the
                // trail at 3 to 4.
                if (role_at(text, width, g) == Role::trail) ++g;
            } else if (!(flags & EDIT_STAY)) {
                break;
            }
        } else if (event == KEY_LEFT) {
            if (g > 0) {
                --g;
                if (role_at(text, width, g) == Role::trail) --g;
            } else if (!(flags & EDIT_STAY)) {
                break;
            }
        } else if (edit_ends_on(event)) {
            break;
        } else {
            uint8_t low = c & 0x7F;
            // A pair needs two free positions, so it is refused at width - 1. Without EDIT_DBCS
            // the masked test also refuses 80 to 9F and FF: 0x85 gives 0x05.
            bool refused = (dbcs && !(flags & EDIT_DBCS)) || (dbcs && g >= width - 1) ||
                           (!dbcs && g >= width) ||
                           (!(flags & EDIT_DBCS) && (low < 0x20 || low == 0x7F)) ||
                           ((flags & EDIT_DIGITS) && !(c >= '0' && c <= '9'));
            if (refused) {
                beep();
                continue;
            }
            if (insert) {
                // Inserting pushes bytes off the end, so only spaces may be lost; a space is below
                // 0x40 and cannot be the trail of a valid pair.
                bool room = text[width - 1] == ' ' && (!dbcs || text[width - 2] == ' ');
                if (!room) {
                    beep();
                    continue;
                }
                shift_right(text, width, g);
                if (dbcs) shift_right(text, width, g);
            } else if ((!dbcs && lead_value(byte_at(text, g))) ||
                       (dbcs && !lead_value(byte_at(text, g)) &&
                        lead_value(byte_at(text, g + 1)))) {
                // Half of a double-byte character would stay behind.
                pending_blank = true;
            }
            txt_put_char(w, c);
            text[g++] = static_cast<char>(c);
            if (dbcs) {
                txt_put_char(w, t);
                text[g++] = static_cast<char>(t);
            }
            // Typing A over 82 A0 blanks the old trail at the next position; a pair typed over a
            // single byte and a lead blanks the trail left after them. g stays on the blank, so
            // the next character replaces it.
            if (pending_blank && g < width) {
                txt_put_char(w, ' ');
                text[g] = ' ';
            }
            pending_blank = false;
            if (insert) redraw_from(w, text, column, row, width, g);
        }
    }

    // The caret state is shared beyond this edit, so insert mode and the wide form must not carry
    // over.
    caret.top = 0;
    caret.wide = 0;
    if (strip) win_close(strip);
    // Writes one byte past the field, so with EDIT_TERMINATE the buffer must hold width + 1 bytes.
    if (flags & EDIT_TERMINATE) text[width] = 0;
    w->attr = saved_attr;
    return event;
}
