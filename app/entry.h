// The program's spine: start-up, the desktop and title line, shutdown.
#pragma once
#include <cstdint>

// The editor's entry (the host calls it on a booted machine); returns the exit status.
int zrs_main();
// zrs_main, first: the machine brought into the editor's state (it may end the program here).
void app_init(int16_t cell_w, int16_t cell_h, int16_t mouse_dialect, const char* font_name,
              int16_t planes);
// zrs_main at the end, and fatal_exit: every piece of machine state put back; the last console
// write's result.
int16_t app_shutdown();
// zrs_main, after app_init: the desktop and the title line.
void title_bar_draw();
// Not called by the editor at present; tests use it: shutdown, the text, exit status 1.
[[noreturn]] void fatal_exit(const char* text);

// title_bar_draw's 16x16 desktop tile: 16 rows of four plane words, 128 bytes.
extern const uint8_t DESKTOP_TILE[128];

// Not called by the editor; tests read these three: the 80 columns drawn by title_bar_draw...
const char* title_line();
// ... the credit text that ends in column 79...
const char* credit_text();

// ... and the key definitions read at start-up (386 bytes), which shutdown puts back.
const uint8_t* saved_key_defs();

// The tests, before each run of the editor: every piece of editor state back to its start.
void editor_reset();
