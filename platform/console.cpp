// The DOS console (interrupt 0x21) and the console extension (interrupt 0xDC).
#include "platform/console.h"

#include <cstring>

#include "machine/machine.h"
#include "platform/dos.h"

namespace {

constexpr uint8_t DOS_INT = 0x21;
constexpr uint8_t CONSOLE_EXT_INT = 0xDC;
constexpr int STDOUT_HANDLE = 1;

// The function number travels in CL; calls without a data block pass a null buffer.
void console_ext(uint8_t cl, uint16_t ax, uint16_t dx, void* buffer) {
    Regs r;
    r.cx = cl;
    r.ax = ax;
    r.dx = dx;
    r.ptr = buffer;
    int86(CONSOLE_EXT_INT, r);
}

}  // namespace

bool con_key_ready() {
    Regs r;
    r.ax = 0x0B00;  // input status
    int86(DOS_INT, r);
    return reg_lo(r.ax) == 0xFF;
}

uint8_t con_read_byte() {
    Regs r;
    r.ax = 0x0700;  // direct input without echo
    int86(DOS_INT, r);
    return reg_lo(r.ax);
}

void con_put_byte(uint8_t b) {
    Regs r;
    r.ax = 0x0200;  // character output
    r.dx = b;
    int86(DOS_INT, r);
}

int16_t con_write_line(const char* text) {
    size_t n = std::strlen(text);
    // A short count is a failure just like -1. An empty text still issues one write of zero bytes,
    // because the transfer loop runs at least once.
    if (dos_write(STDOUT_HANDLE, text, n) != int64_t(n)) return -1;
    if (dos_write(STDOUT_HANDLE, "\r\n", 2) != 2) return -1;
    return '\n';
}

void con_set_cursor(int16_t column, int16_t row) {
    // DX holds the row in its high byte and the column in its low byte, each cut to 8 bits: column
    // 5, row 2 gives 0x0205.
    console_ext(0x10, 0x0300, uint16_t((uint8_t(row) << 8) | uint8_t(column)), nullptr);
}

void con_clear_screen() {
    console_ext(0x10, 0x0A00, 2, nullptr);
}

void con_read_keys(uint8_t* buffer) {
    console_ext(0x0C, 0, 0, buffer);
}

void con_write_keys(const uint8_t* buffer) {
    // The cast is needed only because Regs::ptr is not const; the buffer must hold KEY_DEFS_SIZE
    // bytes.
    console_ext(0x0D, 0, 0, const_cast<uint8_t*>(buffer));
}
