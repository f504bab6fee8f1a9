// Window records with their save-under storage (EMS pages or conventional chunks), and the
// window stack, topmost first.
#pragma once
#include <cstdint>

constexpr uint16_t WF_DRAG = 0x0001;  // the event source may drag by the title band
constexpr int WIN_MAX_CHUNKS = 10;
constexpr int WIN_CHUNK_BYTES = 16384;

struct Window {
    int16_t x = 0, y = 0;
    int16_t cell_w = 0, cell_h = 0;
    int16_t cols = 0, rows = 0;
    int16_t width = 0, height = 0;
    int16_t shadow = 0;
    int16_t fg = 0, bg = 0;
    uint16_t flags = 0;
    int16_t in_ems = 0;
    int16_t chunk_count = 0;
    int16_t chunk_rows = 0;
    uint16_t vram_offset = 0;
    uint8_t* chunks[WIN_MAX_CHUNKS] = {};
    uint16_t ems_handle = 0;
    Window* next = nullptr;
    uint16_t attr = 0;
    int16_t title_h = 0;
    int16_t cur_x = 0, cur_y = 0;
};

// Dialogs, screens and the text field strip: places the window, obtains storage (EMS first), pushes
// it and saves what lies beneath. Draws nothing. Null when no storage can be had.
Window* win_open(int16_t x, int16_t y, int16_t cols, int16_t rows, int16_t cell_w, int16_t cell_h,
                 int16_t title_h, int16_t shadow_flag);
// win_open and win_snapshot_above: record and storage only; shadow in pixels (0 or 8), cols already
// with the shadow column.
Window* win_alloc(int16_t x, int16_t y, int16_t cols, int16_t rows, int16_t cell_w, int16_t cell_h,
                  int16_t title_h, int16_t shadow, int16_t use_ems);
// win_open, win_move and win_snapshot_above: copies the screen rectangle of the window, all planes,
// into its storage.
void win_save_under(Window* w);
// Saving, restoring and the exchange, chunk by chunk: address of chunk k; for EMS storage its page
// is first mapped into frame slot `slot`.
uint8_t* win_chunk_ptr(Window* w, int16_t chunk, int16_t slot);
// win_close, win_move and win_raise: storage back to the screen, except the two corner
// squares.
void win_restore(Window* w);
// Dialogs, screens and the text field when they are done: off the screen and out of the stack, what
// lay beneath restored; works for covered windows.
void win_close(Window* w);
// win_close, win_move, the exchange, app_shutdown, and win_alloc when storage falls short:
// releases storage and record; null does nothing.
void win_free(Window* w);
// win_open, win_move, win_raise and the exchange: w on top of the stack.
void win_push(Window* w);
// win_close, the exchange and app_shutdown: the top window off the stack, null when empty.
Window* win_pop();
// win_at_mouse: topmost window containing the point (half-open bounds), or null.
Window* win_at_point(int16_t px, int16_t py);
// The event source, the zones, the file list and the keypad, after each wait: win_at_point at
// the event source's last pointer position.
Window* win_at_mouse();
// win_raise: top of the window stack (null when empty).
Window* win_top();

// ui_reset, before each run: the stack emptied (records of a previous machine are forgotten).
void window_reset();
