// Text drawing into windows at a text cursor, in colour, upright or slanted.
#pragma once
#include <cstdint>

#include "ui/window/window.h"

struct TextItem {
    int16_t column;
    int16_t row;
    const char* text;  // null ends a list
};

// The window last given to txt_locate (the caret draws at its cursor).
Window* text_window();
// The window manager, when text_window is closed.
void text_window_set(Window* w);
int16_t cur_fg();
int16_t cur_bg();
uint8_t pending_lead();

void txt_locate(Window* w, int16_t column, int16_t row);
void txt_set_attr(Window* w, uint16_t bits, int16_t mode);
void txt_put_char(Window* w, uint8_t byte);
void txt_put_str(Window* w, const char* text);
void txt_print_at(Window* w, int16_t column, int16_t row, const char* text);
// Formats into a bounded 86-byte buffer (longer output is cut), then txt_print_at.
void txt_printf_at(Window* w, int16_t column, int16_t row, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void txt_put_n(Window* w, int16_t column, int16_t row, const char* text, int16_t n);
void txt_blank_at(Window* w, int16_t column, int16_t row, int16_t count);
void txt_print_list(Window* w, const TextItem* items);
void txt_set_colors(Window* w, int16_t fg, int16_t bg);
void txt_set_cur_colors(int16_t fg, int16_t bg);
void glyph_draw(int16_t x, int16_t y, uint16_t code, uint16_t attr);
void blit_opaque(uint16_t offset, const uint8_t* bitmap, int16_t w, int16_t h);
void blit_italic(uint16_t offset, const uint8_t* bitmap, int16_t w, int16_t h);

void text_reset();
