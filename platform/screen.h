// The graphics planes, the whole-screen text context and the user-defined character.
#pragma once
#include <cstdint>

#include "ui/window/window.h"

// Everything that touches the planes, and lio_cls: 3 or 4.
int16_t plane_count();
// Start-up, once the planes argument is checked.
void plane_count_set(int16_t n);
constexpr int PLANE_SIZE = 32000;  // bytes of one plane: 400 lines of 80

// Every drawing routine of text, windows, zones and the caret: address of plane k (0..3) through
// the machine's memory map: 32000 bytes, 80 per line.
uint8_t* plane(int k);

// The title line and the function-key bar draw into it; text, zones and the text field
// strip check for it: the Window record standing for the whole screen (text context only,
// never in the stack).
Window* screen_window();

// The user-definable character screen_init installs.
constexpr uint16_t USER_CHAR_CODE = 0x765D;
extern const uint8_t USER_CHAR_PATTERN[34];

// Start-up, last step: screen_window as cells of cell_w x cell_h, the pointer homed at
// (320, 200), the user-defined character saved and replaced.
void screen_init(int16_t cell_w, int16_t cell_h);
// Shutdown: the user-defined character gets back the pattern saved by screen_init.
void user_char_restore();
// Not called by the editor; tests read the pattern saved by screen_init (34 bytes).
const uint8_t* user_char_saved();

// ui_reset, before each run: plane count, screen window and saved pattern back to their start.
void screen_reset();
