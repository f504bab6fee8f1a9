// CRT BIOS operations (interrupt 0x18).
#pragma once
#include <cstdint>

// Shutdown: text cursor shown.
void bios_cursor_on();
// Start-up: text cursor hidden.
void bios_cursor_off();
// Glyph fetch, screen set-up, shutdown: buffer receives two size bytes and the pattern.
void bios_read_font(uint16_t code, uint8_t* buffer);
// Screen set-up and shutdown: the user-definable code takes the 34-byte pattern.
void bios_define_char(uint16_t code, const uint8_t* pattern);
// Start-up (1), the event wait (0 while waiting, 1 after), shutdown (0).
void bios_cg_mode(uint8_t mode);
