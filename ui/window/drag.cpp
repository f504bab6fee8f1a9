// Dragging a window with the mouse: an inverted outline follows the pointer, and on release the
// window is moved there through the exchange, so nothing is repainted.
#include "ui/window/drag.h"

#include "platform/screen.h"
#include "ui/input/mouse.h"
#include "ui/window/exchange.h"

namespace {

constexpr int LINE_BYTES = 80;
// Where both outlines cover the same bytes, 3 ^ 7 = 4, so just plane 2 stays inverted there.
constexpr int16_t MARK_MASK = 3;     // the starting place
constexpr int16_t OUTLINE_MASK = 7;  // the moving outline

void invert(uint8_t* pl, long at, uint8_t bits) {
    // A byte outside the plane belongs to no screen line and is left alone.
    if (at >= 0 && at < PLANE_SIZE) pl[at] ^= bits;
}

}  // namespace

// Edges snap to whole bytes: x = 13 with width = 80 covers byte columns 1 to 10, matching the x &
// ~7 that win_move applies. Corner pixels are inverted by both loops and so keep their value.
void outline_xor(int16_t x, int16_t y, int16_t width, int16_t height, int16_t mask) {
    const int pc = plane_count();
    const long o = long(y) * LINE_BYTES + x / 8;
    for (int p = 0; p < pc; ++p) {
        if (!(mask & (1 << p))) continue;
        uint8_t* pl = plane(p);
        for (int j = 0; j < width / 8; ++j) {
            invert(pl, o + j, 0xFF);
            invert(pl, o + long(height - 1) * LINE_BYTES + j, 0xFF);
        }
        for (int j = 0; j < height; ++j) {
            const long line = long(y + j) * LINE_BYTES;
            invert(pl, line + x / 8, 0x80);
            invert(pl, line + (x + width) / 8 - 1, 0x01);
        }
    }
}

void win_drag(Window* w) {
    const int gx = pointer_x() - w->x, gy = pointer_y() - w->y;
    // Keeps the window on the screen: with width 200 and gx 30 the pointer runs from 30 to 470, so
    // px - gx runs from 0 to 440.
    mouse_set_range(int16_t(gx), int16_t(gy), int16_t(640 - w->width + gx),
                    int16_t(400 - w->height + gy));
    int last_x = pointer_x(), last_y = pointer_y();

    mouse_hide();
    outline_xor(w->x, w->y, w->width, w->height, MARK_MASK);
    outline_xor(w->x, w->y, w->width, w->height, OUTLINE_MASK);
    mouse_show();

    for (;;) {
        int16_t px = 0, py = 0, left = 0, right = 0;
        mouse_get_state(&px, &py, &left, &right);
        pointer_set(px, py);
        // Movement read together with the release is not used; the window lands where the outline
        // was last drawn.
        if (!left) break;
        if (px == last_x && py == last_y) continue;
        mouse_hide();
        outline_xor(int16_t(last_x - gx), int16_t(last_y - gy), w->width, w->height, OUTLINE_MASK);
        outline_xor(int16_t(px - gx), int16_t(py - gy), w->width, w->height, OUTLINE_MASK);
        mouse_show();
        last_x = px;
        last_y = py;
    }

    // Both outlines must be gone before win_move, which copies screen bytes into window storage
    // and would keep them there.
    mouse_hide();
    outline_xor(int16_t(last_x - gx), int16_t(last_y - gy), w->width, w->height, OUTLINE_MASK);
    outline_xor(w->x, w->y, w->width, w->height, MARK_MASK);
    mouse_set_range(0, 0, 639, 399);
    win_move(w, int16_t(last_x - gx), int16_t(last_y - gy));
    mouse_show();
}

void win_move(Window* w, int16_t nx, int16_t ny) {
    Window* snapshot = win_snapshot_above(w);
    if (!snapshot) return;
    // The exchange has taken w off the stack and left in its storage what lies beneath it, so this
    // wipes it from the screen.
    win_restore(w);
    // Worked out before w->x changes: from x = 80, nx = 93 gives 8 and nx = 75 gives -8.
    const int dx = (nx - w->x) & ~7;
    w->cur_x = int16_t(w->cur_x + dx);
    w->cur_y = int16_t(w->cur_y + (ny - w->y));
    w->x = int16_t(nx & ~7);
    w->y = ny;
    w->vram_offset = uint16_t(w->y * LINE_BYTES + w->x / 8);
    snapshot->x = w->x;
    snapshot->y = w->y;
    snapshot->vram_offset = w->vram_offset;
    // The new background has to be saved before the snapshot is drawn over it.
    win_save_under(w);
    win_restore(snapshot);
    win_push(w);
    win_free(snapshot);
}
