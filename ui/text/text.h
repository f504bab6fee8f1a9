// Text drawing into windows at a text cursor, in colour, upright or slanted.
#pragma once
#include <cstdint>

#include "ui/window/window.h"

struct TextItem {
    int16_t column;
    int16_t row;
    const char* text;  // null ends a list
};

// caret_update and win_close: the window last given to txt_locate (the caret draws at its
// cursor).
Window* text_window();
// win_close, when text_window is closed.
void text_window_set(Window* w);
// screen_init, to give the screen window the current colours: foreground...
int16_t cur_fg();
// ... and background.
int16_t cur_bg();
// Not called by the editor; tests read the lead byte waiting for its second byte (0 for none).
uint8_t pending_lead();

// Every text routine below, the field editors, evt_wait_key and screen_init: the text
// cursor of w to a cell, and w becomes text_window.
void txt_locate(Window* w, int16_t column, int16_t row);
// title_bar_draw, around the title line: attribute bits cleared (0), set (1), toggled (2) or
// replaced (3).
void txt_set_attr(Window* w, uint16_t bits, int16_t mode);
// The string routines, frame_titled and the field editors: one byte at the cursor; a lead
// byte waits for its second, 0x08 steps back a cell.
void txt_put_char(Window* w, uint8_t byte);
// txt_print_at, frame_titled and field_edit_number: a zero-terminated text at the cursor.
void txt_put_str(Window* w, const char* text);
// The dialogs, the screens, the menu and the title line: a text at a cell.
void txt_print_at(Window* w, int16_t column, int16_t row, const char* text);
// The weapons screen, for its rows of numbers: formats into a bounded 86-byte buffer (longer output
// is cut), then txt_print_at.
void txt_printf_at(Window* w, int16_t column, int16_t row, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The field editors and the function-key bar: the first n bytes of text at a cell, never half
// a double-byte character.
void txt_put_n(Window* w, int16_t column, int16_t row, const char* text, int16_t n);
// The field editors, the weapons rows and the function-key bar: count spaces from a cell.
void txt_blank_at(Window* w, int16_t column, int16_t row, int16_t count);
// Not called by the editor; tests use it: each item of a list ended by a null text.
void txt_print_list(Window* w, const TextItem* items);
// The frames, the menu, the screens and the function-key bar: colours of w (-1 keeps one).
void txt_set_colors(Window* w, int16_t fg, int16_t bg);
// title_bar_draw: colours of text_window and of the next character drawn (-1 keeps one).
void txt_set_cur_colors(int16_t fg, int16_t bg);
// txt_put_char, for each whole character: fetch, attribute transforms, then the blit at
// (x rounded down to 8, y).
void glyph_draw(int16_t x, int16_t y, uint16_t code, uint16_t attr);
// Not called by the editor (glyph_draw blits itself); tests use these two: a bitmap at a
// plane offset, upright in the current colours...
void blit_opaque(uint16_t offset, const uint8_t* bitmap, int16_t w, int16_t h);
// ... or slanted.
void blit_italic(uint16_t offset, const uint8_t* bitmap, int16_t w, int16_t h);

// ui_reset, before each run: no text window, the start colours, no lead byte waiting.
void text_reset();

// Who reads the screen's words besides its pixels (the web page mirrors them for a screen
// reader); a null member for nobody.
struct WordsSeen {
    // txt_put_char, for each whole character drawn: its Shift-JIS code (a byte, or lead * 256
    // + trail) at pixel (x, y), `width` pixels wide.
    void (*drawn)(int16_t x, int16_t y, uint16_t sjis, int16_t width);
    // evt_wait, when the zone under the pointer changes: the lit cells' pixel box, or width 0
    // when nothing is lit.
    void (*lit)(int16_t x, int16_t y, int16_t width, int16_t height);
};
// The web front end, before the run (text_reset keeps it).
void words_seen_set(WordsSeen seen);
// txt_put_char and evt_wait.
const WordsSeen& words_seen();
