// Grid menus: the item under the pointer is the current one; cursor keys move the pointer.
#include "ui/input/menu.h"

#include "platform/dos.h"
#include "ui/input/event.h"
#include "ui/input/mouse.h"
#include "ui/input/zones.h"
#include "ui/text/text.h"
#include "ui/window/exchange.h"

namespace {

struct Grid {
    Window* w;
    int16_t item_w;  // cells per item
};

// Three quarters across the item, halfway down its row.
void pointer_home(const Grid& g, int c, int r, int16_t* x, int16_t* y) {
    const Window* w = g.w;
    *x = int16_t((c * g.item_w + g.item_w * 3 / 4) * w->cell_w + w->x);
    *y = int16_t(w->y + w->title_h + r * w->cell_h + w->cell_h / 2);
}

}  // namespace

int16_t menu_select(Window* w, const char* const* items, int16_t columns, int16_t rows,
                    int16_t initial, int16_t colour, int16_t highlight) {
    // A drag ends with the pointer shown, and the raise below may draw where it stands: take
    // it off first, also when the menu cannot start, so no caller draws under it afterwards.
    mouse_hide();
    const int count = columns * rows;
    auto* zones = static_cast<HotZone*>(mem_alloc(sizeof(HotZone) * size_t(count + 1)));
    if (!zones) return -1;
    txt_set_colors(w, colour, -1);
    win_raise(w);

    Grid g{w, int16_t((w->cols - 2 - w->shadow / 8) / columns)};
    int i = 0;
    for (int c = 0; c < columns; c++) {
        for (int r = 0; r < rows; r++, i++) {
            txt_print_at(w, int16_t(c * g.item_w + 1), int16_t(r), items[i]);
            zones[i] = HotZone{int16_t(c * g.item_w), int16_t(r), g.item_w, 0};
            if (i == initial) {
                // The position is read back by the next poll.
                int16_t x, y;
                pointer_home(g, c, r, &x, &y);
                mouse_set_pos(x, y);
            }
        }
    }
    zones[count] = HotZone{0, 0, 0, 0};
    zones_add(w, zones, highlight);

    int16_t result;
    for (;;) {
        EventCode event = evt_wait(w, 0);
        // Only a zone of this menu is an item. Over a function-key bar label hot_zone is the
        // label's index, which a caller would take for one of its items, so there Return (and
        // a left press that no label code replaced) answers -1 as over no item, and the cursor
        // keys start from item 0: callers only ever see this menu's own indices.
        int16_t item = (hot_zone() != -1 && hot_zone_array() == zones) ? hot_zone() : -1;
        if (event >= EV_FKEY && event <= EV_FKEY + 9) {
            result = int16_t(event);
            break;
        }
        if (event == KEY_RETURN || event == EV_LBUTTON) {
            result = item;
            break;
        }
        if (event == KEY_ESC || event == EV_RBUTTON) {
            result = -2;
            break;
        }
        if (event == KEY_UP || event == KEY_DOWN || event == KEY_RIGHT || event == KEY_LEFT) {
            int c = 0, r = 0;
            if (item != -1) {
                c = item / rows;
                r = item % rows;
                switch (event) {
                    case KEY_UP: r = r == 0 ? rows - 1 : r - 1; break;
                    case KEY_DOWN: r = r == rows - 1 ? 0 : r + 1; break;
                    case KEY_RIGHT: c = c == columns - 1 ? 0 : c + 1; break;
                    default: c = c == 0 ? columns - 1 : c - 1; break;
                }
            }
            int16_t x, y;
            pointer_home(g, c, r, &x, &y);
            pointer_set(x, y);
            mouse_set_pos(x, y);
        }
        // Anything else is ignored.
    }
    zones_remove(zones);
    mem_free(zones);
    return result;
}
