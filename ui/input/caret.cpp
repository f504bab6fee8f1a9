// The blinking caret. The tick on vector 0x15 only counts and raises a flag; drawing happens in
// caret_update, called from the event loop and from caret_show / caret_hide.
#include "ui/input/caret.h"

#include "platform/dos.h"
#include "platform/screen.h"
#include "ui/input/mouse.h"
#include "ui/text/text.h"

namespace {

constexpr uint8_t TICK_VECTOR = 0x15;
constexpr uint16_t TICKS_PER_BLINK = 50;

CaretState caret;
FarAddr previous_tick{};  // the handler found on vector 0x15 at start-up

// Inverts the block at (caret.x, caret.y) in every plane; a second call removes it.
void caret_draw() {
    int offset = (caret.y + caret.top) * 80 + caret.x / 8;
    int bytes = caret.wide ? 2 : 1;
    bool pointer = mouse_visible() != 0;
    // The driver draws the pointer into the same planes: take it off around the inversion.
    if (pointer) mouse_driver_hide();
    for (int line = caret.top; line < caret.bottom; line++, offset += 80) {
        for (int k = 0; k < plane_count(); k++) {
            uint8_t* p = plane(k);
            for (int j = 0; j < bytes; j++) {
                int o = offset + j;
                // A cursor placed off the screen inverts nothing there instead of stray memory.
                if (o >= 0 && o < PLANE_SIZE) p[o] ^= 0xFF;
            }
        }
    }
    if (pointer) mouse_driver_show();
}

}  // namespace

// Interrupt time: counts, raises the blink flag, and lets the previous owner service the tick.
void caret_tick() {
    uint16_t n = uint16_t(caret.tick_count + 1);
    if (n == TICKS_PER_BLINK) {
        caret.tick_count = 0;
        caret.blink_due = 1;
    } else {
        caret.tick_count = n;
    }
    far_call_interrupt(previous_tick);
}

void caret_hook_install() {
    previous_tick = dos_get_vector(TICK_VECTOR);
    dos_set_vector(TICK_VECTOR, program_entry(caret_tick));
}

void caret_hook_remove() {
    dos_set_vector(TICK_VECTOR, previous_tick);
}

void caret_show() {
    if (caret.wanted) return;
    caret.wanted = 1;
    cpu_cli();
    caret_update();
    cpu_sti();
}

void caret_hide() {
    if (!caret.wanted) return;
    caret.wanted = 0;
    cpu_cli();
    caret_update();
    cpu_sti();
}

void caret_update() {
    Window* tw = text_window();
    if (!tw) return;
    int16_t cx = tw->cur_x, cy = tw->cur_y;
    bool flip = false;
    if (caret.moved) {
        flip = caret.wanted != 0;
        caret.moved = 0;
    } else if (caret.wanted) {
        flip = caret.blink_due != 0;
        if (caret.drawn && (cx != caret.x || cy != caret.y)) {
            // Taken down at the old place now, put up at the new one by the next update.
            flip = true;
            caret.moved = 1;
        }
    } else {
        flip = caret.drawn != 0;
    }
    caret.blink_due = 0;
    if (!flip) return;
    if (!caret.drawn) {
        caret.x = cx;
        caret.y = cy;
    }
    caret_draw();
    caret.drawn = caret.drawn ? 0 : 1;
}

CaretState& caret_state() {
    return caret;
}

void caret_reset() {
    caret = CaretState{};
    previous_tick = FarAddr{};
}
