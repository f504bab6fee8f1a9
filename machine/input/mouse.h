// Bus-mouse driver of the stand-in (interrupt 0x33), both function numberings.
#pragma once
#include <array>
#include <cstdint>

#include "machine/regs.h"

// Numbering of the driver's services: the common one (range 0x10/0x11, separate button words)
// or the other one (range 7/8, buttons as bits of BX, option 0xFF).
enum MouseNumbering : int { MOUSE_NUMBERING_WORDS = 0, MOUSE_NUMBERING_BITS = 1 };

constexpr int MOUSE_PTR_W = 16;
constexpr int MOUSE_PTR_H = 16;

struct MouseButtonLog {
    uint16_t count = 0;    // presses (or releases) since the last query of this kind
    int16_t x = 0, y = 0;  // position of the last one
};

// Drawing by anyone but the driver under its shown pointer, found when the pointer comes off:
// the pixels it then puts back are stale. Tests read this; the editor never does.
struct MouseForeignDraw {
    uint32_t count = 0;  // erases that found the planes under the pointer changed
    // The first one: the pointer's tip, the first changed byte (left pixel, line, plane), the
    // driver's service count when the pointer was drawn and when the change was found.
    int16_t pointer_x = 0, pointer_y = 0;
    int16_t pixel_x = 0, pixel_y = 0;
    uint8_t plane = 0;
    uint32_t drawn_call = 0, found_call = 0;
};

struct MouseDriver {
    bool installed = true;
    int numbering = MOUSE_NUMBERING_WORDS;
    int16_t x = 0, y = 0;
    bool left = false, right = false;
    int16_t min_x = 0, min_y = 0, max_x = 639, max_y = 399;
    bool shown = false;  // pointer drawn into the planes
    // Save-under of the pointer drawn at (saved_x, saved_y): byte j (0..2) of row r in plane p,
    // the plane byte at (saved_y + r) * 80 + saved_x / 8 + j, lies at saved[(p * 16 + r) * 3 + j].
    // Rows below line 399 and bytes right of column 79 are not drawn and not saved.
    int16_t saved_x = 0, saved_y = 0;
    std::array<uint8_t, 4 * MOUSE_PTR_H * 3> saved{};
    // The same bytes as the driver left them with the arrow drawn, to tell another's drawing.
    std::array<uint8_t, 4 * MOUSE_PTR_H * 3> drawn{};
    uint32_t drawn_call = 0;
    MouseForeignDraw foreign;
    // State queries (function 3) still owed to the host's last change before it counts as
    // seen: one for a move, two for a button, since the poll that sees one button's change
    // leaves the other button's for the next poll. The input pumps hand on the next mouse
    // step only at 0.
    uint8_t queries_due = 0;
    MouseButtonLog press[2], release[2];  // [0] left, [1] right
    uint16_t motion_x = 0, motion_y = 0;
    uint16_t ratio_h = 8, ratio_v = 16, option = 0;
    int16_t hot_x = 0, hot_y = 0;
    uint32_t calls = 0;  // services issued, for tests
};

// machine_call_far, for interrupt 0x33.
void mouse_int33(Regs& r);

// The scripted runner and the window front end: the pointer moved (kept within the range)...
void mouse_host_move(int x, int y);
// ... and buttons pressed or released.
void mouse_host_button(int button, bool down);  // 0 left, 1 right

// The input pumps, before they hand on the next mouse step: the host's last change has been
// seen by as many state queries as it needs.
bool mouse_change_seen();

// Draws or removes the pointer (used by the driver, by the host when the pointer moves). The
// erase counts in `foreign` any change someone else made under the pointer since it was drawn.
void mouse_pointer_draw();
void mouse_pointer_erase();
