// Graphics BIOS calls. Every operation fills the shared parameter block field by field (fields
// it does not name keep what an earlier call left) and raises its interrupt with DS:BX and
// ES:BX addressing the block.
#include "platform/lio.h"

#include <array>
#include <cstring>

#include "machine/machine.h"
#include "platform/dos.h"
#include "platform/screen.h"

namespace {

constexpr uint16_t LIO_ROM_SEG = 0xF990;
constexpr uint16_t LIO_ROM_TABLE = 0x0006;  // 16 entries of 4 bytes, offset word first
constexpr uint8_t MODE_FLIPFLOP_PORT = 0x68;
constexpr uint8_t MODE_FLIPFLOP_RESET4 = 0x08;  // flip-flop 4 reset after a mode change

std::array<uint8_t, 64> lio_params{};
// Goes to the BIOS in AH: 0 for every call except point set (1) and point reset (2).
uint8_t lio_function = 0;
// Tiles are handed over from here, at an address the BIOS can reach.
std::array<uint8_t, 256> lio_tile{};

void put_byte(int at, int16_t v) {
    lio_params[size_t(at)] = uint8_t(v);
}
void put_word(int at, int16_t v) {
    lio_params[size_t(at)] = uint8_t(uint16_t(v) & 0xFF);
    lio_params[size_t(at) + 1] = uint8_t(uint16_t(v) >> 8);
}

// Copies the caller's tile into the handover buffer and writes its far address at `at`.
void put_tile(int at, int16_t tile_len, const uint8_t* tile) {
    FarAddr a{0, 0};
    if (tile) {
        std::memcpy(lio_tile.data(), tile, size_t(uint8_t(tile_len)));
        a = machine_map_data(lio_tile.data(), uint32_t(lio_tile.size()));
    }
    put_word(at, int16_t(a.off));
    put_word(at + 2, int16_t(a.seg));
}

uint8_t lio_call(uint8_t vector) {
    // The block's address, normalised: its own segment, offset 0.
    FarAddr a = machine_map_data(lio_params.data(), uint32_t(lio_params.size()));
    Regs r;
    r.ax = uint16_t(lio_function << 8);
    r.ds = r.es = a.seg;
    r.bx = a.off;
    r.ptr = lio_params.data();
    int86(vector, r);
    return reg_hi(r.ax);
}

// The handler of vector 0xC5: a lone interrupt return.
void lio_iret() {}

}  // namespace

uint8_t lio_init() {
    for (int k = 0; k < 16; k++) {
        const uint8_t* e = mem_ptr(LIO_ROM_SEG, uint16_t(LIO_ROM_TABLE + 4 * k), 2);
        uint16_t off = e ? uint16_t(e[0] | (e[1] << 8)) : 0;
        dos_set_vector(uint8_t(0xA0 + k), FarAddr{LIO_ROM_SEG, off});
    }
    dos_set_vector(0xC5, program_entry(lio_iret));
    return lio_call(0xA0);
}

uint8_t lio_screen(int16_t mode, int16_t sw, int16_t active_page, int16_t display_page) {
    put_byte(0, mode);
    put_byte(1, sw);
    put_byte(2, active_page);
    put_byte(3, display_page);
    uint8_t status = lio_call(0xA1);
    port_out(MODE_FLIPFLOP_PORT, MODE_FLIPFLOP_RESET4);  // whatever the status
    return status;
}

uint8_t lio_color(int16_t b1, int16_t b2, int16_t foreground, int16_t palette_mode) {
    put_byte(1, b1);
    put_byte(2, b2);
    put_byte(3, foreground);
    put_byte(4, palette_mode);
    return lio_call(0xA3);
}

uint8_t lio_palette(int16_t index, uint16_t grb) {
    put_byte(0, index);
    put_word(1, int16_t(grb));
    return lio_call(0xA4);
}

uint8_t lio_cls() {
    // The BIOS clears only the planes of its colour mode; plane 3 is cleared here.
    if (plane_count() == 4) {
        if (uint8_t* p = plane(3)) std::memset(p, 0, PLANE_BYTES);
    }
    return lio_call(0xA5);
}

uint8_t lio_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour, int16_t kind,
                 int16_t fill, int16_t style, int16_t tile_len, const uint8_t* tile) {
    put_word(0, x1);
    put_word(2, y1);
    put_word(4, x2);
    put_word(6, y2);
    put_byte(8, colour);
    put_byte(9, kind);
    put_byte(10, fill);
    put_word(11, style);
    put_byte(13, tile_len);
    put_tile(14, tile_len, tile);
    return lio_call(0xA7);
}

uint8_t lio_paint_tile(int16_t x, int16_t y, int16_t tile_len, const uint8_t* tile,
                       int16_t border_colour) {
    put_word(0, x);
    put_word(2, y);
    put_byte(5, tile_len);
    put_tile(6, tile_len, tile);
    put_byte(10, border_colour);
    put_word(16, 0x12F8);  // the BIOS's work area
    put_word(18, 0x1200);
    return lio_call(0xAA);
}

const uint8_t* lio_param_block() {
    return lio_params.data();
}

void lio_reset() {
    lio_params = {};
    lio_function = 0;
    lio_tile = {};
}
