// Forms of fields: the walk from field to field, the numeric field editor and the bell.
#include "ui/input/form.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "ui/input/textfield.h"
#include "ui/text/glyph.h"
#include "ui/text/text.h"

namespace {

// The scratch line is a 40-byte buffer: up to 39 typed characters and a terminator. Wider
// fields are typed into over their first 39 cells and laid out, cleared and shown in full.
constexpr int SCRATCH_BUF = 40;
constexpr int SCRATCH_MAX = SCRATCH_BUF - 1;

bool number_byte(EventCode e) {
    return e == '+' || e == '-' || e == '.' || (e >= '0' && e <= '9');
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Adds one to a string of decimal digits; "" and all nines grow a leading 1.
void digits_increment(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The typed number, read as the standard conversion reads it (blanks, a sign, digits, a point
// with digits, up to the first other byte), laid out with `decimals` digits after the point
// and rounded half away from zero on its decimal digits, so the result is the typed text
// rounded, never a nearby binary fraction. Right-aligned in at least width characters.
std::string number_layout(const char* s, int n, int width, int decimals) {
    int i = 0;
    while (i < n && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::string whole, fraction;
    while (i < n && digit(s[i])) whole += s[i++];
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && digit(s[i])) fraction += s[i++];
    }
    if (whole.empty() && fraction.empty()) negative = false;  // no number: 0

    // Zeros past the field's width are cut anyway; the rounding digit is always a typed one.
    decimals = std::min(decimals, std::max(width, static_cast<int>(fraction.size())));
    std::string digits = whole + fraction;
    const size_t keep = whole.size() + static_cast<size_t>(decimals);
    if (digits.size() > keep) {
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) digits_increment(digits);
    } else {
        digits.append(keep - digits.size(), '0');
    }
    const size_t point = digits.size() - static_cast<size_t>(decimals);
    size_t lead = 0;
    while (lead + 1 < point && digits[lead] == '0') ++lead;

    std::string out = negative ? "-" : "";
    out += point == 0 ? std::string("0") : digits.substr(lead, point - lead);
    if (decimals > 0) out.append(1, '.').append(digits, point);
    if (static_cast<int>(out.size()) < width) out.insert(0, width - out.size(), ' ');
    return out;
}

}  // namespace

void beep() {
    con_put_byte(7);
}

void number_reformat(const char* scratch, char* text, int16_t width, uint16_t decimals) {
    if (width <= 0) return;
    const std::string out =
        number_layout(scratch, std::min<int>(width, SCRATCH_MAX), width, decimals);
    // No terminator: the field is exactly width bytes; a longer number is cut.
    std::memcpy(text, out.data(), width);
}

EventCode field_edit_number(Window* w, char* text, int16_t column, int16_t row, int16_t width,
                            uint16_t decimals, uint16_t flags) {
    if (width < 0) width = 0;
    // Typing reaches only as far as the scratch line; the cursor keys walk the whole field.
    const int typed_max = std::min<int>(width, SCRATCH_MAX);
    const bool locked = flags & EDIT_LOCKED;
    uint16_t saved_attr = w->attr;
    w->attr &= static_cast<uint16_t>(~ATTR_WIDE);

    if (flags & EDIT_CLEAR) {
        std::memset(text, ' ', width);
        txt_put_n(w, column, row, text, width);
    }

    std::array<char, SCRATCH_BUF> scratch;
    std::array<char, SCRATCH_BUF> blank;
    scratch.fill(' ');
    blank.fill(' ');
    int16_t p = 0;
    EventCode event = 0;

    for (;;) {
        txt_locate(w, static_cast<int16_t>(column + p), row);
        event = evt_wait(w, 1);
        if (locked && (number_byte(event) || event == KEY_BS || event == KEY_CLR)) {
            beep();
        } else if (event == KEY_BS) {
            if (p > 0) {
                txt_put_str(w, "\x08 \x08");
                --p;
                if (p < typed_max) scratch[p] = ' ';
            }
        } else if (event == KEY_HOME) {
            p = 0;
        } else if (event == KEY_CLR) {
            std::memset(text, ' ', width);
            scratch.fill(' ');
            txt_blank_at(w, column, row, width);
            p = 0;
        } else if (edit_ends_on(event)) {
            if (p > 0 && std::memcmp(scratch.data(), blank.data(), typed_max) != 0)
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
            if (p < typed_max) {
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
