// CRT BIOS calls (interrupt 0x18).
#include "platform/crt.h"

#include "machine/machine.h"

namespace {

constexpr uint8_t CRT_INT = 0x18;

void crt_call(uint8_t ah, uint8_t al = 0, uint16_t dx = 0, void* buffer = nullptr) {
    Regs r;
    // Function in AH, argument in AL: bios_cg_mode(1) gives AX 0x1B01.
    r.ax = uint16_t((ah << 8) | al);
    r.dx = dx;
    r.ptr = buffer;
    int86(CRT_INT, r);
}

}  // namespace

void bios_cursor_on() {
    crt_call(0x11);
}
void bios_cursor_off() {
    crt_call(0x12);
}

void bios_read_font(uint16_t code, uint8_t* buffer) {
    // The buffer goes by pointer with BX and CX left 0, so it must not be null: the service would
    // then take its address from those registers.
    crt_call(0x14, 0, code, buffer);
}

void bios_define_char(uint16_t code, const uint8_t* pattern) {
    crt_call(0x1A, 0, code, const_cast<uint8_t*>(pattern));
}

void bios_cg_mode(uint8_t mode) {
    crt_call(0x1B, mode);
}
