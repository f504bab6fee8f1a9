// DOS calls as the file tests make them: one register set in, the registers DOS left out. A
// fixture takes them as a base, so that they stand before the host's functions of the same name.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "machine/machine.h"

struct DosCalls {
    static Regs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                     void* ptr = nullptr) {
        Regs r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        r.ptr = ptr;
        int86(0x21, r);
        return r;
    }
    static bool failed(const Regs& r) { return (r.flags & FLAG_CARRY) != 0; }
    static Regs open(const std::string& name, uint8_t mode) {
        return call(uint16_t(0x3D00 | mode), 0, 0, 0, const_cast<char*>(name.c_str()));
    }
    static Regs create(const std::string& name, uint16_t attr = 0) {
        return call(0x3C00, 0, attr, 0, const_cast<char*>(name.c_str()));
    }
    static Regs write(uint16_t h, const std::string& s) {
        return call(0x4000, h, uint16_t(s.size()), 0, const_cast<char*>(s.data()));
    }
    static std::string read(uint16_t h, uint16_t n) {
        std::string buf(n, '\0');
        Regs r = call(0x3F00, h, n, 0, buf.data());
        EXPECT_FALSE(failed(r));
        buf.resize(r.ax);
        return buf;
    }
    static uint32_t seek(uint16_t h, uint8_t whence, int32_t offset) {
        Regs r = call(uint16_t(0x4200 | whence), h, uint16_t(uint32_t(offset) >> 16),
                      uint16_t(offset & 0xFFFF));
        EXPECT_FALSE(failed(r));
        return (uint32_t(r.dx) << 16) | r.ax;
    }
    static void close(uint16_t h) { EXPECT_FALSE(failed(call(0x3E00, h))); }

    // DOS date and time as the documentation packs them.
    static uint16_t dos_date(int y, int mon, int d) {
        return uint16_t(((y - 1980) << 9) | (mon << 5) | d);
    }
    static uint16_t dos_time(int h, int m, int s) {
        return uint16_t((h << 11) | (m << 5) | (s / 2));
    }
};
