// The eight- and sixteen-colour palettes, loaded entry by entry through the graphics BIOS.
#include "platform/palette.h"

#include "platform/lio.h"

const uint16_t PALETTE_8[16] = {0x000, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF,
                                0x000, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF};
const uint16_t PALETTE_16[16] = {0x000, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF,
                                 0x777, 0x00A, 0x0A0, 0x0AA, 0xA00, 0xA0A, 0xAA0, 0xAAA};

namespace {
constexpr uint16_t GREY = 0x777;
}

void palette_load_8() {
    for (int16_t i = 0; i < 16; i++) lio_palette(i, PALETTE_8[i]);
}

void palette_load_16() {
    for (int16_t i = 0; i < 16; i++) lio_palette(i, PALETTE_16[i]);
    lio_palette(8, GREY);  // entry 8 is set a second time, as the loader always has
}
