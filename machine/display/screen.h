// The displayed picture: planes through the palette, without the mouse pointer. Shared by the
// PNG writer and the window front end.
#pragma once
#include <array>
#include <cstdint>

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 400;

struct Frame {
    std::array<uint8_t, SCREEN_W * SCREEN_H> pixels{};  // colour numbers 0..15
    std::array<uint16_t, 16> palette{};                 // 0xGRB, 4 bits each
};

// The scripted runner (its shots, the screen kept for the end of the run) and the window front
// end's redraw: the screen with the pixels under the pointer taken from the driver's save-under
// (the screenshot's picture), or, with `with_pointer`, the planes as they are (the window shows
// the pointer the driver drew into them).
void screen_capture(Frame& f, bool with_pointer = false);

// png_write and the window front end: palette entry as 8-bit RGB (each 4-bit level v
// becomes v * 17).
void screen_rgb(uint16_t grb, uint8_t& r, uint8_t& g, uint8_t& b);
