// CRT BIOS operations (interrupt 0x18).
#pragma once
#include <cstdint>

// Shutdown: text cursor shown.
void bios_cursor_on();
// Start-up: text cursor hidden.
void bios_cursor_off();
// font_load and glyph_fetch, and screen_init for the saved user character: buffer receives
// two size bytes and the pattern.
void bios_read_font(uint16_t code, uint8_t* buffer);
// screen_init and, at shutdown, user_char_restore: the user-definable code takes the 34-byte
// pattern.
void bios_define_char(uint16_t code, const uint8_t* pattern);
// Start-up (1), evt_wait (0 while it waits, 1 after), shutdown (0).
void bios_cg_mode(uint8_t mode);
