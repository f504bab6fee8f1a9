// Register record for software interrupts, as an int86-style call sees it.
#pragma once
#include <cstdint>

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
    // Host address of the buffer a call hands over; the services read and write through it.
    // The registers that name the buffer carry its real-mode address too only where the
    // buffer is mapped into the machine's memory: the graphics BIOS parameter block (DS:BX
    // and ES:BX) and the mouse pointer shape (ES:DX). Everywhere else the buffer is the
    // program's own memory, passed by this pointer alone with those registers left 0: DOS
    // file names and transfers (DS:DX), the console's key definitions (DS:DX), the CRT BIOS
    // font and character patterns (BX:CX) and the EMS mappable page array (ES:DI). With no
    // pointer, the graphics BIOS, the CRT BIOS and the EMS manager read the registers'
    // address through mem_ptr (tests hand them mapped blocks that way).
    void* ptr = nullptr;
};

constexpr uint16_t FLAG_CARRY = 0x0001;
constexpr uint16_t FLAG_ZERO = 0x0040;

// The services and the platform wrappers: high and low byte of a register, read and set.
inline uint8_t reg_hi(uint16_t r) {
    return uint8_t(r >> 8);
}
inline uint8_t reg_lo(uint16_t r) {
    return uint8_t(r & 0xFF);
}
inline void set_hi(uint16_t& r, uint8_t v) {
    r = uint16_t((r & 0x00FF) | (v << 8));
}
inline void set_lo(uint16_t& r, uint8_t v) {
    r = uint16_t((r & 0xFF00) | v);
}

// A real-mode far address.
struct FarAddr {
    uint16_t seg = 0;
    uint16_t off = 0;
    bool operator==(const FarAddr&) const = default;
};

// Not called by the editor or the devices; tests use it: the linear address of a far address.
inline uint32_t far_linear(FarAddr a) {
    return (uint32_t(a.seg) << 4) + a.off;
}
