// Mouse services: one call of the driver (interrupt 0x33) each, in the driver's two
// function numberings. This file is the driver's thin wrapper, so it issues the interrupt itself.
#include "ui/input/mouse.h"

#include "platform/dos.h"

namespace {

constexpr uint8_t MOUSE_VECTOR = 0x33;

int16_t visible = 0;
int16_t bit_dialect = 0;
int16_t ptr_x = 0, ptr_y = 0;

// Services whose number differs between the two numberings.
struct Numbers {
    uint16_t press_right, release_right, range_x, range_y, option;
};
constexpr Numbers WORD_NUMBERS = {7, 8, 0x10, 0x11, 0x12};
constexpr Numbers BIT_NUMBERS = {5, 6, 7, 8, 0xFF};

const Numbers& numbers() {
    return bit_dialect ? BIT_NUMBERS : WORD_NUMBERS;
}

Regs call(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    r.ax = function;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    soft_int(MOUSE_VECTOR, r);
    return r;
}

// Functions 5 to 8: button press or release log. `state` is what the caller gets.
void button_log(int16_t state, const Regs& r, int16_t* out_state, int16_t* count, int16_t* x,
                int16_t* y) {
    if (out_state) *out_state = state;
    if (count) *count = int16_t(r.bx);
    if (x) *x = int16_t(r.cx);
    if (y) *y = int16_t(r.dx);
}

}  // namespace

// Function 0.
uint16_t mouse_reset() {
    return call(0).ax;
}

// Function 1, only while hidden.
void mouse_show() {
    if (visible) return;
    call(1);
    visible = 1;
}

// Function 2, only while shown.
void mouse_hide() {
    if (!visible) return;
    call(2);
    visible = 0;
}

int16_t mouse_visible() {
    return visible;
}

void mouse_driver_show() {
    call(1);
}
void mouse_driver_hide() {
    call(2);
}

// Function 3: position, and the buttons as two words or as bits of BX.
void mouse_get_state(int16_t* x, int16_t* y, int16_t* left, int16_t* right) {
    Regs r = call(3);
    int16_t l, rt;
    if (bit_dialect) {
        l = (r.bx & 1) ? int16_t(-1) : int16_t(0);
        rt = (r.bx & 2) ? int16_t(-1) : int16_t(0);
    } else {
        l = int16_t(r.ax);
        rt = int16_t(r.bx);
    }
    if (x) *x = int16_t(r.cx);
    if (y) *y = int16_t(r.dx);
    if (left) *left = l;
    if (right) *right = rt;
}

// Function 4.
void mouse_set_pos(int16_t x, int16_t y) {
    call(4, 0, uint16_t(x), uint16_t(y));
}

// Function 5, BX = 0 (left button).
void mouse_press_left(int16_t* state, int16_t* count, int16_t* x, int16_t* y) {
    Regs r = call(5, 0);
    button_log(int16_t(r.ax & 1), r, state, count, x, y);
}

// Function 6, BX = 0.
void mouse_release_left(int16_t* state, int16_t* count, int16_t* x, int16_t* y) {
    Regs r = call(6, 0);
    button_log(int16_t(r.ax & 1), r, state, count, x, y);
}

// Function 7 (word numbering: state as AX returns it) or 5 with BX = 1 (bit numbering: AX bit 1).
void mouse_press_right(int16_t* state, int16_t* count, int16_t* x, int16_t* y) {
    Regs r = call(numbers().press_right, 1);
    int16_t s = bit_dialect ? int16_t((r.ax >> 1) & 1) : int16_t(r.ax);
    button_log(s, r, state, count, x, y);
}

// Function 8, or 6 with BX = 1.
void mouse_release_right(int16_t* state, int16_t* count, int16_t* x, int16_t* y) {
    Regs r = call(numbers().release_right, 1);
    int16_t s = bit_dialect ? int16_t((r.ax >> 1) & 1) : int16_t(r.ax);
    button_log(s, r, state, count, x, y);
}

// Function 9: hot spot in BX, CX; the pattern at ES:DX (16 rows of two masks of 16 bits).
void mouse_set_shape(int16_t hot_x, int16_t hot_y, const uint8_t* pattern) {
    constexpr uint32_t PATTERN_BYTES = 64;
    Regs r;
    r.ax = 9;
    r.bx = uint16_t(hot_x);
    r.cx = uint16_t(hot_y);
    if (pattern) {
        FarAddr a = data_far_address(pattern, PATTERN_BYTES);
        r.es = a.seg;
        r.dx = a.off;
    }
    r.ptr = const_cast<uint8_t*>(pattern);
    soft_int(MOUSE_VECTOR, r);
}

// Function 11.
void mouse_get_motion(int16_t* dx, int16_t* dy) {
    Regs r = call(0x0B);
    if (dx) *dx = int16_t(r.cx);
    if (dy) *dy = int16_t(r.dx);
}

// Function 15.
void mouse_set_ratio(int16_t h, int16_t v) {
    call(0x0F, 0, uint16_t(h), uint16_t(v));
}

// Functions 0x10 and 0x11, or 7 and 8: horizontal bounds, then vertical ones.
void mouse_set_range(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max) {
    call(numbers().range_x, 0, uint16_t(x_min), uint16_t(x_max));
    call(numbers().range_y, 0, uint16_t(y_min), uint16_t(y_max));
}

// Function 0x12, or 0xFF.
void mouse_set_option(int16_t v) {
    call(numbers().option, uint16_t(v));
}

void mouse_bit_dialect_set(int16_t flag) {
    bit_dialect = flag;
}
int16_t mouse_bit_dialect() {
    return bit_dialect;
}

int16_t pointer_x() {
    return ptr_x;
}
int16_t pointer_y() {
    return ptr_y;
}
void pointer_set(int16_t x, int16_t y) {
    ptr_x = x;
    ptr_y = y;
}

void mouse_reset_state() {
    visible = 0;
    bit_dialect = 0;
    ptr_x = 0;
    ptr_y = 0;
}
