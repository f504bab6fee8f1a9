// Window frames (titled with shadow, bevelled box), window-relative lines, text-area scrolls
// and the word-tiled pattern fill.
#pragma once
#include <cstdint>

#include "ui/window/window.h"

// frame_titled: highlight colour of a frame colour: 8 with bit 3, 0 for 0, else c | 8.
int16_t frame_highlight(int16_t c);
// The file list, the weapons screen, the catalogue and the keypad, once their window is open:
// the titled frame with its shadow.
void frame_titled(Window* w, const char* title, int16_t title_colour, int16_t text_colour,
                  int16_t c, int16_t d);
// The question and message boxes, once their window is open: the bevelled box.
void frame_boxed(Window* w, int16_t text_fg, int16_t text_bg, int16_t c);
// The text field strip: lio_line with window-relative coordinates.
uint8_t win_line(Window* w, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour,
                 int16_t kind, int16_t fill, int16_t style, int16_t tile_len, const uint8_t* tile);
// Not called by the editor; tests use these two: the text area scrolled up one row...
void win_scroll_up(Window* w);
// ... or down one row.
void win_scroll_down(Window* w);
// title_bar_draw, for the desktop: screen rectangle x1..x2 x y1..y2 (inclusive) with a
// 16-pixel-wide tile of tile_words words.
void pattern_fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t tile_words,
                  const uint8_t* tile);
