// DOS console: keyboard input and character output (interrupt 0x21), and the console
// extension (interrupt 0xDC).
#pragma once
#include <cstdint>

constexpr int KEY_DEFS_SIZE = 386;

// The event source: is a key byte waiting (function 0x0B)?
bool con_key_ready();
// The event source and the text field: one byte, no echo (function 0x07); blocks.
uint8_t con_read_byte();
// beep, for the field editors' refusals: one byte to standard output (function 0x02).
void con_put_byte(uint8_t b);
// Start-up (the refusal texts, the console's key line hidden), app_shutdown (shown again) and
// fatal_exit: a zero-terminated text and a line end; the line end's code (10), or -1 on failure.
int16_t con_write_line(const char* text);

// Not called by the editor; the console service is here for completeness (tests use it).
void con_set_cursor(int16_t column, int16_t row);
// Start-up and shutdown: the text screen erased.
void con_clear_screen();
// Start-up: all programmable key definitions into buffer (386 bytes).
void con_read_keys(uint8_t* buffer);
// Start-up, the function-key bar, shutdown: all definitions replaced from buffer.
void con_write_keys(const uint8_t* buffer);
