// Forms of fields: the walk from field to field, the numeric field editor and the bell.
#include "ui/input/form.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "ui/input/textfield.h"
#include "ui/text/glyph.h"
#include "ui/text/text.h"

namespace {

// Every numeric buffer holds 40 bytes: a field of up to 39 cells and its terminator.
constexpr int NUM_BUF = 40;
constexpr int NUM_WIDTH_MAX = NUM_BUF - 1;
// The formatted number needs width + 1 + decimals characters and a terminator.
constexpr int NUM_WIDTH_DECIMALS_MAX = NUM_BUF - 2;

bool number_byte(EventCode e) {
    return e == '+' || e == '-' || e == '.' || (e >= '0' && e <= '9');
}

}  // namespace

void beep() {
    con_put_byte(7);
}

void number_reformat(const char* scratch, char* text, int16_t width, uint16_t decimals) {
    // Wider fields or more decimals than the 40-byte buffers hold are clamped, so neither the
    // copy nor the formatted number can run past them.
    int wd = std::clamp<int>(width, 0, NUM_WIDTH_MAX);
    int dec = std::min<int>(decimals, std::max(0, NUM_WIDTH_DECIMALS_MAX - wd));

    std::array<char, NUM_BUF> s{};
    std::memcpy(s.data(), scratch, wd);
    s[wd] = 0;

    std::array<char, 16> format{};
    std::snprintf(format.data(), format.size(), "%%%d.%dlf", wd, dec);

    double value = std::strtod(s.data(), nullptr);

    std::array<char, NUM_BUF> out{};
    // A longer result is cut here; only its first width characters are used anyway.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(out.data(), out.size(), format.data(), value);
#pragma GCC diagnostic pop

    // No terminator: the field is exactly width bytes.
    int n = static_cast<int>(std::strlen(out.data()));
    std::memcpy(text, out.data(), std::min(n, wd));
    for (int i = n; i < wd; ++i) text[i] = ' ';
}

EventCode field_edit_number(Window* w, char* text, int16_t column, int16_t row, int16_t width,
                            uint16_t decimals, uint16_t flags) {
    // The scratch line is a 40-byte buffer: wider fields are edited over their first 39 cells.
    width = static_cast<int16_t>(std::clamp<int>(width, 0, NUM_WIDTH_MAX));
    uint16_t saved_attr = w->attr;
    w->attr &= static_cast<uint16_t>(~ATTR_WIDE);

    if (flags & EDIT_CLEAR) {
        std::memset(text, ' ', width);
        txt_put_n(w, column, row, text, width);
    }

    std::array<char, NUM_BUF> scratch;
    std::array<char, NUM_BUF> blank;
    scratch.fill(' ');
    blank.fill(' ');
    int16_t p = 0;
    EventCode event = 0;

    for (;;) {
        txt_locate(w, static_cast<int16_t>(column + p), row);
        event = evt_wait(w, 1);
        if (event == KEY_BS) {
            if (p > 0) {
                txt_put_str(w, "\x08 \x08");
                --p;
                scratch[p] = ' ';
            }
        } else if (event == KEY_HOME) {
            p = 0;
        } else if (event == KEY_CLR) {
            std::memset(text, ' ', width);
            scratch.fill(' ');
            txt_blank_at(w, column, row, width);
            p = 0;
        } else if (edit_ends_on(event)) {
            if (p > 0 && std::memcmp(scratch.data(), blank.data(), width) != 0)
                number_reformat(scratch.data(), text, width, decimals);
            break;
        } else if (event == KEY_RIGHT) {
            if (p + 1 < width)
                ++p;
            else if (!(flags & EDIT_STAY))
                break;
        } else if (event == KEY_LEFT) {
            if (p > 0)
                --p;
            else if (!(flags & EDIT_STAY))
                break;
        } else if (number_byte(event)) {
            if (p < width) {
                txt_put_char(w, static_cast<uint8_t>(event));
                scratch[p] = static_cast<char>(event);
                ++p;
            } else {
                beep();
            }
        } else {
            beep();
        }
    }

    // The stored value is shown again, whether or not the typed text was applied.
    txt_put_n(w, column, row, text, width);
    if (flags & EDIT_TERMINATE) text[width] = 0;
    w->attr = saved_attr;
    return event;
}

EventCode form_run(Window* w, FormField* table, int16_t first, const HotZone* zones,
                   int16_t highlight) {
    zones_add(w, zones, highlight);
    int16_t current = first;
    EventCode event = 0;
    for (;;) {
        const FormField& f = table[current];
        if (f.decimals == FIELD_TEXT)
            event = field_edit_text(w, f.text, f.column, f.row, f.width, f.flags);
        else
            event = field_edit_number(w, f.text, f.column, f.row, f.width, f.decimals, f.flags);

        int16_t link = -1;
        if (event == KEY_RETURN) {
            if (f.next == -1) break;
            current = f.next;
            continue;
        }
        switch (event) {
            case KEY_UP: link = f.up; break;
            case KEY_DOWN: link = f.down; break;
            case KEY_LEFT: link = f.left; break;
            case KEY_RIGHT: link = f.right; break;
            case EV_LBUTTON:
                if (hot_zone() != -1) current = hot_zone();
                continue;
            default:
                // ESC, the right button and the function keys end the form; the editors
                // produce no other code.
                zones_remove(zones);
                return event;
        }
        if (link == -1)
            beep();
        else
            current = link;
    }
    zones_remove(zones);
    return event;
}

bool edit_ends_on(EventCode e) {
    switch (e) {
        case KEY_RETURN:
        case KEY_ESC:
        case KEY_UP:
        case KEY_DOWN:
        case EV_RBUTTON:
        case EV_LBUTTON: return true;
        default: return e >= EV_FKEY && e <= EV_FKEY + 9;
    }
}
