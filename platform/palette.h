// The two palettes: all sixteen entries, in index order.
#pragma once
#include <cstdint>

void palette_load_8();
// Also sets entry 8 once more, to grey.
void palette_load_16();

extern const uint16_t PALETTE_8[16];
extern const uint16_t PALETTE_16[16];
