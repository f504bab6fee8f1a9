// The window front end's picture: the four planes through the palette as 32-bit pixels.
#pragma once
#include <array>
#include <cstdint>

#include "machine/machine.h"

using Planes = std::array<std::array<uint8_t, PLANE_BYTES>, 4>;

// The window front end, for every changed frame, and the conversion benchmark: `out` receives
// 640 x 400 pixels, 0xAARRGGBB, rows top down. Each 4-bit level v becomes v * 17. Uses the
// processor's 256-bit byte shuffles (AVX2) where it has them.
void planes_to_argb(const Planes& planes, const std::array<uint16_t, 16>& palette, uint32_t* out);

// planes_to_argb without vector instructions, for processors without AVX2; the
// conversion tests hold both to the same picture.
void planes_to_argb_portable(const Planes& planes, const std::array<uint16_t, 16>& palette,
                             uint32_t* out);
