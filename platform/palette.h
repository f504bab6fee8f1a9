// The two palettes: all sixteen entries, in index order.
#pragma once
#include <cstdint>

// Start-up with three planes.
void palette_load_8();
// Start-up with four planes, and shutdown. Also sets entry 8 once more, to grey.
void palette_load_16();

// What the loaders send, entry by entry (tests compare the BIOS palette against them).
extern const uint16_t PALETTE_8[16];
extern const uint16_t PALETTE_16[16];
