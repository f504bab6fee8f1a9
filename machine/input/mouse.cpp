// Bus-mouse driver of the stand-in (interrupt 0x33), in both numberings of its services. Like
// the real driver it draws its pointer into the graphics planes and keeps what lay beneath.
#include "machine/input/mouse.h"

#include <algorithm>
#include <utility>

#include "machine/display/screen.h"
#include "machine/machine.h"

namespace {

// The arrow: 'B' black edge, 'W' white inside, '.' the picture shows through. Its tip is the
// hot spot, at the pointer's position.
constexpr const char* ARROW[MOUSE_PTR_H] = {
    "B...............", "BB..............", "BWB.............", "BWWB............",
    "BWWWB...........", "BWWWWB..........", "BWWWWWB.........", "BWWWWWWB........",
    "BWWWWWWWB.......", "BWWWWWWWWB......", "BWWWWWBBBBB.....", "BWWBWWB.........",
    "BWB.BWWB........", "BB..BWWB........", "B....BWWB.......", ".....BBBB.......",
};

// The arrow's rows as 16-bit masks, column 0 in the high bit: the dots drawn white and black.
struct ArrowMasks {
    uint16_t white[MOUSE_PTR_H] = {}, black[MOUSE_PTR_H] = {};
    constexpr ArrowMasks() {
        for (int r = 0; r < MOUSE_PTR_H; r++)
            for (int c = 0; c < MOUSE_PTR_W; c++) {
                const uint16_t bit = uint16_t(0x8000 >> c);
                if (ARROW[r][c] == 'W') white[r] = uint16_t(white[r] | bit);
                if (ARROW[r][c] == 'B') black[r] = uint16_t(black[r] | bit);
            }
    }
};
constexpr ArrowMasks ARROW_MASKS;

constexpr int SAVE_BYTES = 3;  // a 16-dot row starting anywhere in a byte spans three bytes

size_t save_index(int plane, int row, int j) {
    return size_t((plane * MOUSE_PTR_H + row) * SAVE_BYTES + j);
}

// Calls the block for every plane byte the pointer at (saved_x, saved_y) covers on the screen.
template <typename Fn>
void for_each_saved_byte(const MouseDriver& d, Fn fn) {
    for (int r = 0; r < MOUSE_PTR_H; r++) {
        int y = d.saved_y + r;
        if (y < 0 || y >= SCREEN_H) continue;
        for (int j = 0; j < SAVE_BYTES; j++) {
            int xb = d.saved_x / 8 + j;
            if (xb < 0 || xb >= SCREEN_W / 8) continue;
            for (int p = 0; p < 4; p++) fn(p, r, j, size_t(y * 80 + xb));
        }
    }
}

// Someone else drew under the shown pointer (plane p, byte o): counted, the first one kept.
void note_foreign(MouseDriver& d, int p, size_t o) {
    MouseForeignDraw& f = d.foreign;
    if (f.count++ != 0) return;
    f.pointer_x = d.saved_x;
    f.pointer_y = d.saved_y;
    f.pixel_x = int16_t(o % 80 * 8);
    f.pixel_y = int16_t(o / 80);
    f.plane = uint8_t(p);
    f.drawn_call = d.drawn_call;
    f.found_call = d.calls;
}

// Services by number, the same in both numberings unless noted.
enum MouseFunction : uint16_t {
    MOUSE_RESET = 0,
    MOUSE_SHOW = 1,
    MOUSE_HIDE = 2,
    MOUSE_GET_STATE = 3,
    MOUSE_SET_POS = 4,
    MOUSE_PRESS = 5,    // left in the common numbering; BX selects in the other
    MOUSE_RELEASE = 6,  // likewise
    MOUSE_PRESS_RIGHT = 7,
    MOUSE_RANGE_X_BITS = 7,
    MOUSE_RELEASE_RIGHT = 8,
    MOUSE_RANGE_Y_BITS = 8,
    MOUSE_SET_SHAPE = 9,
    MOUSE_GET_MOTION = 0x0B,
    MOUSE_SET_RATIO = 0x0F,
    MOUSE_RANGE_X = 0x10,
    MOUSE_RANGE_Y = 0x11,
    MOUSE_SET_OPTION = 0x12,
    MOUSE_SET_OPTION_BITS = 0xFF,
};

// State queries a host change needs before the next may come (see MouseDriver::queries_due).
constexpr uint8_t MOVE_QUERIES = 1;
constexpr uint8_t BUTTON_QUERIES = 2;

int16_t clamp16(int v, int lo, int hi) {
    return int16_t(std::clamp(v, lo, std::max(lo, hi)));
}

// Moves the pointer, kept within the range; a shown pointer follows on the screen.
void move_to(int x, int y) {
    MouseDriver& d = mach().mouse;
    int16_t nx = clamp16(x, d.min_x, d.max_x), ny = clamp16(y, d.min_y, d.max_y);
    if (nx == d.x && ny == d.y) return;
    bool shown = d.shown;
    if (shown) mouse_pointer_erase();
    d.x = nx;
    d.y = ny;
    if (shown) mouse_pointer_draw();
}

void set_range(int16_t& lo, int16_t& hi, uint16_t a, uint16_t b) {
    int16_t from = int16_t(a), to = int16_t(b);
    if (from > to) std::swap(from, to);  // the bounds may come in either order
    lo = from;
    hi = to;
}

// Functions 5 and 6: the log of one button, read and cleared.
void answer_log(Regs& r, MouseButtonLog& log) {
    r.bx = log.count;
    r.cx = uint16_t(log.x);
    r.dx = uint16_t(log.y);
    log.count = 0;
}

uint16_t button_bits(const MouseDriver& d) {
    return uint16_t((d.left ? 1 : 0) | (d.right ? 2 : 0));
}

void reset(Regs& r) {
    MouseDriver& d = mach().mouse;
    mouse_pointer_erase();
    d.min_x = 0, d.min_y = 0, d.max_x = SCREEN_W - 1, d.max_y = SCREEN_H - 1;
    d.press[0] = d.press[1] = d.release[0] = d.release[1] = MouseButtonLog{};
    d.motion_x = d.motion_y = 0;
    r.ax = 0xFFFF;  // installed
    r.bx = 2;       // buttons
}

}  // namespace

void mouse_pointer_draw() {
    Machine& m = mach();
    MouseDriver& d = m.mouse;
    if (d.shown) mouse_pointer_erase();
    // The arrow's tip is never off the top or left of the screen.
    d.saved_x = clamp16(d.x, 0, SCREEN_W - 1);
    d.saved_y = clamp16(d.y, 0, SCREEN_H - 1);
    d.saved.fill(0);
    for_each_saved_byte(d, [&](int p, int r, int j, size_t o) {
        d.saved[save_index(p, r, j)] = m.planes[size_t(p)][o];
    });
    // Each row's dots over the three bytes it spans, a byte at a time: white dots set in
    // every plane, black ones cleared; dots right of the screen are left out.
    const int shift = 8 - d.saved_x % 8, first = d.saved_x / 8;
    for (int r = 0; r < MOUSE_PTR_H; r++) {
        int y = d.saved_y + r;
        if (y >= SCREEN_H) break;
        const uint32_t white = uint32_t(ARROW_MASKS.white[r]) << shift;
        const uint32_t black = uint32_t(ARROW_MASKS.black[r]) << shift;
        for (int j = 0; j < SAVE_BYTES; j++) {
            const int xb = first + j;
            if (xb >= SCREEN_W / 8) break;
            const uint8_t w = uint8_t(white >> (16 - 8 * j)), k = uint8_t(black >> (16 - 8 * j));
            if ((w | k) == 0) continue;
            for (int p = 0; p < 4; p++) {
                uint8_t& b = m.planes[size_t(p)][size_t(y * 80 + xb)];
                b = uint8_t((b | w) & ~k);
            }
        }
    }
    for_each_saved_byte(d, [&](int p, int r, int j, size_t o) {
        d.drawn[save_index(p, r, j)] = m.planes[size_t(p)][o];
    });
    d.drawn_call = d.calls;
    d.shown = true;
}

void mouse_pointer_erase() {
    Machine& m = mach();
    MouseDriver& d = m.mouse;
    if (!d.shown) return;
    bool foreign = false;
    for_each_saved_byte(d, [&](int p, int r, int j, size_t o) {
        uint8_t& b = m.planes[size_t(p)][o];
        if (!foreign && b != d.drawn[save_index(p, r, j)]) {
            foreign = true;
            note_foreign(d, p, o);
        }
        b = d.saved[save_index(p, r, j)];
    });
    d.shown = false;
}

bool mouse_change_seen() {
    return mach().mouse.queries_due == 0;
}

void mouse_host_move(int x, int y) {
    MouseDriver& d = mach().mouse;
    int16_t ox = d.x, oy = d.y;
    move_to(x, y);
    d.motion_x = uint16_t(d.motion_x + (d.x - ox));
    d.motion_y = uint16_t(d.motion_y + (d.y - oy));
    d.queries_due = std::max<uint8_t>(d.queries_due, MOVE_QUERIES);
}

void mouse_host_button(int button, bool down) {
    MouseDriver& d = mach().mouse;
    if (button != 0 && button != 1) return;
    bool& state = button == 0 ? d.left : d.right;
    if (state != down) {
        state = down;
        MouseButtonLog& log = down ? d.press[button] : d.release[button];
        log.count++;
        log.x = d.x;
        log.y = d.y;
    }
    d.queries_due = BUTTON_QUERIES;
}

void mouse_int33(Regs& r) {
    MouseDriver& d = mach().mouse;
    if (!d.installed) return;
    d.calls++;
    const bool bits = d.numbering == MOUSE_NUMBERING_BITS;
    switch (r.ax) {
        case MOUSE_RESET: reset(r); break;
        case MOUSE_SHOW:  // does not nest: a second show changes nothing
            if (!d.shown) mouse_pointer_draw();
            break;
        case MOUSE_HIDE: mouse_pointer_erase(); break;
        case MOUSE_GET_STATE:
            machine_request_input(false);
            r.cx = uint16_t(d.x);
            r.dx = uint16_t(d.y);
            if (bits) {
                r.bx = button_bits(d);
            } else {
                r.ax = d.left ? 0xFFFF : 0;
                r.bx = d.right ? 0xFFFF : 0;
            }
            if (d.queries_due > 0) d.queries_due--;
            break;
        case MOUSE_SET_POS: move_to(int16_t(r.cx), int16_t(r.dx)); break;
        case MOUSE_PRESS:
        case MOUSE_RELEASE: {
            // The common numbering has these for the left button only; the other picks the
            // button with BX and answers both buttons' states as bits of AX.
            int button = bits ? (r.bx == 1 ? 1 : 0) : 0;
            bool press = r.ax == MOUSE_PRESS;
            r.ax = bits ? button_bits(d) : uint16_t(d.left ? 1 : 0);
            answer_log(r, press ? d.press[button] : d.release[button]);
            break;
        }
        case MOUSE_PRESS_RIGHT:    // = MOUSE_RANGE_X_BITS
        case MOUSE_RELEASE_RIGHT:  // = MOUSE_RANGE_Y_BITS
            if (bits) {
                if (r.ax == MOUSE_RANGE_X_BITS)
                    set_range(d.min_x, d.max_x, r.cx, r.dx);
                else
                    set_range(d.min_y, d.max_y, r.cx, r.dx);
                move_to(d.x, d.y);
            } else {
                bool press = r.ax == MOUSE_PRESS_RIGHT;
                r.ax = d.right ? 0xFFFF : 0;
                answer_log(r, press ? d.press[1] : d.release[1]);
            }
            break;
        case MOUSE_SET_SHAPE:  // the pattern is the driver's own; only the hot spot is kept
            d.hot_x = int16_t(r.bx);
            d.hot_y = int16_t(r.cx);
            break;
        case MOUSE_GET_MOTION:
            r.cx = d.motion_x;
            r.dx = d.motion_y;
            d.motion_x = d.motion_y = 0;
            break;
        case MOUSE_SET_RATIO:
            d.ratio_h = r.cx;
            d.ratio_v = r.dx;
            break;
        case MOUSE_RANGE_X:
        case MOUSE_RANGE_Y:
            if (bits) break;  // not a service of the other numbering
            if (r.ax == MOUSE_RANGE_X)
                set_range(d.min_x, d.max_x, r.cx, r.dx);
            else
                set_range(d.min_y, d.max_y, r.cx, r.dx);
            move_to(d.x, d.y);
            break;
        case MOUSE_SET_OPTION:
            if (!bits) d.option = r.bx;
            break;
        case MOUSE_SET_OPTION_BITS:
            if (bits) d.option = r.bx;
            break;
        default: break;  // no such service: registers unchanged
    }
}
