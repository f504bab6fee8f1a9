// Window frames (titled with shadow, bevelled box), window-relative lines, text-area scrolls
// and the word-tiled pattern fill.
#pragma once
#include <cstdint>

#include "ui/window/window.h"

// Highlight colour of a frame colour: 8 with bit 3, 0 for 0, else c | 8.
int16_t frame_highlight(int16_t c);
void frame_titled(Window* w, const char* title, int16_t title_colour, int16_t text_colour,
                  int16_t c, int16_t d);
void frame_boxed(Window* w, int16_t text_fg, int16_t text_bg, int16_t c);
uint8_t win_line(Window* w, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour,
                 int16_t kind, int16_t fill, int16_t style, int16_t tile_len,
                 const uint8_t* tile);
void win_scroll_up(Window* w);
void win_scroll_down(Window* w);
// Screen rectangle x1..x2 x y1..y2 (inclusive) with a 16-pixel-wide tile of tile_words words.
void pattern_fill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t tile_words,
                  const uint8_t* tile);
