// Graphics BIOS of the stand-in: the ROM services behind interrupts 0xA0 to 0xAF.
#pragma once
#include <array>
#include <cstdint>

#include "machine/regs.h"

constexpr uint16_t LIO_ROM_SEGMENT = 0xF990;

struct Lio {
    bool initialised = false;
    uint8_t fail_status = 0;  // non-zero: every service answers this status (a failing BIOS)
    uint8_t screen_mode = 0, screen_switch = 0, active_page = 0, display_page = 0;
    uint8_t color_b1 = 0, color_b2 = 0, color_fg = 7, palette_mode = 0;
    std::array<uint16_t, 16> palette{};  // 0xGRB, 4 bits each
    // Viewport of service 0xA2, recorded only: drawing is clipped to the screen.
    int16_t view_x1 = 0, view_y1 = 0, view_x2 = 639, view_y2 = 399;
    uint8_t view_area = 0xFF, view_border = 0xFF;
    uint32_t calls[16] = {};  // per service 0xA0 + k
};

// machine_call_far, for a vector that leads into the ROM: the service of interrupt 0xA0 + k,
// reached through the ROM entry table at F990:0006.
void lio_service(int k, Regs& r);

// machine_boot (to fill the table) and machine_call_far (to find the service): offset of
// service k in the ROM, as the entry table at F990:0006 + 4k lists it.
constexpr uint16_t lio_rom_entry(int k) {
    return uint16_t(0x0200 + 0x20 * k);
}

// The drawing services, for every pixel and tile: number of planes the BIOS draws in: four in
// the sixteen-colour mode, else three.
int lio_planes();
