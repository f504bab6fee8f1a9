// Mouse services (interrupt 0x33) in the two numberings, the pointer position kept by the
// event source, and the pointer's visibility.
#pragma once
#include <cstdint>

// Start-up: non-zero when a driver is installed.
uint16_t mouse_reset();
// evt_wait and win_drag while they wait for the user. Issued only when hidden / shown; the
// calls do not nest.
void mouse_show();
// The same, before they draw, and menu_select and app_shutdown.
void mouse_hide();
// The caret, before it draws: 1 while the pointer is shown.
int16_t mouse_visible();
// The caret: driver functions 1 and 2 issued as they are, leaving mouse_visible alone.
void mouse_driver_show();
void mouse_driver_hide();
// evt_poll and win_drag, on every look at the mouse: position and buttons.
void mouse_get_state(int16_t* x, int16_t* y, int16_t* left, int16_t* right);
// screen_init (the pointer homed) and menu_select (onto the chosen item).
void mouse_set_pos(int16_t x, int16_t y);
// Not called by the editor; tests issue them: the press and release logs of both buttons.
void mouse_press_left(int16_t* state, int16_t* count, int16_t* x, int16_t* y);
void mouse_release_left(int16_t* state, int16_t* count, int16_t* x, int16_t* y);
void mouse_press_right(int16_t* state, int16_t* count, int16_t* x, int16_t* y);
void mouse_release_right(int16_t* state, int16_t* count, int16_t* x, int16_t* y);
// Not called by the editor; tests issue these three: pointer shape, motion, speed ratio.
void mouse_set_shape(int16_t hot_x, int16_t hot_y, const uint8_t* pattern);
void mouse_get_motion(int16_t* dx, int16_t* dy);
void mouse_set_ratio(int16_t h, int16_t v);
// win_drag: the pointer kept within the range while a window is dragged, and freed after.
void mouse_set_range(int16_t x_min, int16_t y_min, int16_t x_max, int16_t y_max);
// Not called by the editor; tests issue it.
void mouse_set_option(int16_t v);

// Start-up stores app_init's third argument here; the wrappers choose their numbering by it.
void mouse_bit_dialect_set(int16_t flag);
// Not called by the editor; tests read it.
int16_t mouse_bit_dialect();

// Last known pointer position (written by the event source, the menu, the drag, start-up;
// read by win_at_mouse, the zones and the drag).
int16_t pointer_x();
int16_t pointer_y();
void pointer_set(int16_t x, int16_t y);

// ui_reset, before each run: pointer hidden, word numbering, position at the origin.
void mouse_reset_state();
