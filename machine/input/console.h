// DOS console of the stand-in: keyboard byte queue fed through the programmable key
// definitions, console output to the host, and the console extension (interrupt 0xDC).
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "machine/regs.h"

constexpr int KEYDEF_SIZE = 386;

// The PC-98 keys that a front end can press.
enum PcKey : int {
    PCKEY_F1,
    PCKEY_F2,
    PCKEY_F3,
    PCKEY_F4,
    PCKEY_F5,
    PCKEY_F6,
    PCKEY_F7,
    PCKEY_F8,
    PCKEY_F9,
    PCKEY_F10,
    PCKEY_SHIFT_F1,
    PCKEY_SHIFT_F2,
    PCKEY_SHIFT_F3,
    PCKEY_SHIFT_F4,
    PCKEY_SHIFT_F5,
    PCKEY_SHIFT_F6,
    PCKEY_SHIFT_F7,
    PCKEY_SHIFT_F8,
    PCKEY_SHIFT_F9,
    PCKEY_SHIFT_F10,
    PCKEY_ROLLUP,
    PCKEY_ROLLDOWN,
    PCKEY_INS,
    PCKEY_DEL,
    PCKEY_UP,
    PCKEY_LEFT,
    PCKEY_RIGHT,
    PCKEY_DOWN,
    PCKEY_HOME,
    PCKEY_HELP,
    PCKEY_SHIFT_HOME,
    // Keys with fixed codes.
    PCKEY_RETURN,
    PCKEY_ESC,
    PCKEY_BS,
    PCKEY_TAB,
    PCKEY_SPACE,
    PCKEY_CTRL_A,  // .. PCKEY_CTRL_A + 25 for Ctrl+Z
    PCKEY_COUNT = PCKEY_CTRL_A + 26
};

struct Console {
    std::array<uint8_t, KEYDEF_SIZE> keydefs{};  // current programmable key definitions
    std::deque<uint8_t> queue;                   // bytes waiting to be read
    bool fkey_line_shown = true;                 // the console's own function-key line
    uint32_t text_clears = 0;                    // text screen clears (console extension)
    uint8_t cursor_col = 0, cursor_row = 0;
    uint32_t bells = 0;         // bell characters written (the buzzer)
    std::string output;         // everything written to standard output, as UTF-8
    bool echo_to_host = false;  // also write it to the host's standard output
    std::string esc_pending;    // an escape sequence being parsed
    std::string sjis_pending;   // a lead byte waiting for its trail byte
    bool cr_pending = false;    // a CR held back: dropped when LF follows
};

// machine_boot: the definitions the console has before a program installs its own.
std::array<uint8_t, KEYDEF_SIZE> console_default_keydefs();

// The scripted runner and the window front end, for each key: a key press sends what the
// current definitions say (fixed codes for the rest).
void console_press(PcKey key);
// The same, for typed text: raw bytes go straight into the queue.
void console_feed(const uint8_t* bytes, size_t n);
// The script reader, for each key step: name as in the script ("F1", "SHIFT+HOME", "CTRL+A"
// ...) to key; false when unknown.
bool console_key_from_name(const std::string& name, PcKey& key);

// dos_int21, for function 0x0B: is a byte waiting?
bool console_key_waiting();
// dos_int21, for functions 0x07/0x08/0x01: blocks through the input pump.
uint8_t console_read_byte();
// dos_int21, for function 0x02 and the writes to handles 1 and 2.
void console_write_byte(uint8_t b);

// machine_call_far, for interrupt 0xDC (console extension).
void console_intdc(Regs& r);
