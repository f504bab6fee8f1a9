// The event source: one look at the keyboard, else one at the mouse buttons, then the caret.
#include "ui/input/event.h"

#include "platform/console.h"
#include "ui/input/caret.h"
#include "ui/input/mouse.h"
#include "ui/window/drag.h"
#include "ui/window/window.h"

namespace {

int16_t prev_left = 0;
int16_t prev_right = 0;
const char* const* labels_current = nullptr;
int16_t zone_count = 0;

// A left press on the title band of a draggable window drags it; true when it did.
bool drag_by_title() {
    Window* w = win_at_mouse();
    if (!w || !(w->flags & WF_DRAG) || pointer_y() >= w->y + w->title_h) return false;
    bool wanted = caret_state().wanted != 0;
    if (wanted) caret_hide();
    win_drag(w);
    if (wanted) caret_show();
    return true;
}

}  // namespace

EventCode evt_poll() {
    EventCode event = 0;
    if (con_key_ready()) {
        uint8_t b = con_read_byte();
        if (b == FKEY_PREFIX) {
            // The key definitions send the second byte at once, so this read does not wait.
            uint8_t c = con_read_byte();
            if (labels_current) event = EventCode(0x600 + c);
        } else {
            event = b;
        }
    } else {
        int16_t x, y, left, right;
        mouse_get_state(&x, &y, &left, &right);
        pointer_set(x, y);
        if (left != prev_left) {
            if (left) {
                event = EV_LBUTTON;
                if (drag_by_title()) event = 0;
            }
            prev_left = left;
            // The right button waits for a later poll.
        } else if (right != prev_right) {
            if (right) event = EV_RBUTTON;
            prev_right = right;
        }
    }
    caret_update();
    return event;
}

void fkey_labels_current_set(const char* const* labels) {
    labels_current = labels;
}
const char* const* fkey_labels_current() {
    return labels_current;
}
void fkey_zone_count_set(int16_t n) {
    zone_count = n;
}
int16_t fkey_zone_count() {
    return zone_count;
}

void event_reset() {
    prev_left = 0;
    prev_right = 0;
    labels_current = nullptr;
    zone_count = 0;
}
