// The graphics planes, the whole-screen text context and the user-defined character.
#pragma once
#include <cstdint>

#include "ui/window/window.h"

// 3 or 4; set once at start-up.
int16_t plane_count();
void plane_count_set(int16_t n);
constexpr int PLANE_SIZE = 32000;  // bytes of one plane: 400 lines of 80

// Address of plane k (0..3) through the machine's memory map: 32000 bytes, 80 per line.
uint8_t* plane(int k);

// The Window record standing for the whole screen (text context only, never in the stack).
Window* screen_window();

// The user-definable character the editor installs.
constexpr uint16_t USER_CHAR_CODE = 0x765D;
extern const uint8_t USER_CHAR_PATTERN[34];

// Start-up, last step: screen_window as cells of cell_w x cell_h, the pointer homed at
// (320, 200), the user-defined character saved and replaced.
void screen_init(int16_t cell_w, int16_t cell_h);
// Shutdown: the user-defined character gets back the pattern saved by screen_init.
void user_char_restore();
// The pattern saved by screen_init (34 bytes).
const uint8_t* user_char_saved();

void screen_reset();
