// Graphics BIOS operations: one thin call per service, through the shared parameter block.
// Each returns the BIOS status (0 success); no caller acts on it.
#pragma once
#include <cstdint>

// Kinds of lio_line.
constexpr int16_t LIO_KIND_LINE = 0;
constexpr int16_t LIO_KIND_BOX = 1;
constexpr int16_t LIO_KIND_FILLED = 2;
// Fill modes of a filled box.
constexpr int16_t LIO_FILL_COLOUR = 0;  // inside in the line colour
constexpr int16_t LIO_FILL_STYLE = 1;   // inside in the colour held in the style's low byte
constexpr int16_t LIO_FILL_TILE = 2;    // inside tiled

// Start-up: points vectors 0xA0..0xAF at the ROM's entry table, 0xC5 at a return, then 0xA0.
uint8_t lio_init();
// Start-up and shutdown, always (3, 0, 0, 1); writes 0x08 to port 0x68 afterwards.
uint8_t lio_screen(int16_t mode, int16_t sw, int16_t active_page, int16_t display_page);
// Start-up and shutdown.
uint8_t lio_color(int16_t b1, int16_t b2, int16_t foreground, int16_t palette_mode);
// The palette loaders: entry index becomes 0xGRB.
uint8_t lio_palette(int16_t index, uint16_t grb);
// Start-up and shutdown: clears plane 3 first when four planes are in use.
uint8_t lio_cls();
// frame_titled, frame_boxed and win_line: line, box outline, or box filled with colour, style
// colour or tile.
uint8_t lio_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour, int16_t kind,
                 int16_t fill, int16_t style = 0, int16_t tile_len = 0,
                 const uint8_t* tile = nullptr);
// frame_boxed, for its bevel: tiled paint of the region around (x, y) bounded by border_colour.
uint8_t lio_paint_tile(int16_t x, int16_t y, int16_t tile_len, const uint8_t* tile,
                       int16_t border_colour);

// Not called by the editor; tests read the parameter block as last filled.
const uint8_t* lio_param_block();
// ui_reset, before each run: the block, the function code and the tile buffer as a freshly
// loaded program has them.
void lio_reset();
