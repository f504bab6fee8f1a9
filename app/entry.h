// The program's spine: start-up, the desktop and title line, shutdown.
#pragma once
#include <cstdint>

// The editor's entry (the host calls it on a booted machine); returns the exit status.
int zrs_main();
void app_init(int16_t cell_w, int16_t cell_h, int16_t mouse_dialect, const char* font_name,
              int16_t planes);
int16_t app_shutdown();
void title_bar_draw();
[[noreturn]] void fatal_exit(const char* text);

// 16x16 desktop tile: 16 rows of four plane words, 128 bytes.
extern const uint8_t DESKTOP_TILE[128];

// The 80 columns drawn by title_bar_draw, and the credit text that ends in column 79.
const char* title_line();
const char* credit_text();

// Key definitions read at start-up (386 bytes).
const uint8_t* saved_key_defs();

// Every piece of editor state back to its start (tests run the editor many times).
void editor_reset();
