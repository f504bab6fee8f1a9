// What the front ends know of the picture: which rows changed since they last showed it, and
// the frame --shot writes at the end. The window and the page show only what changed; the
// headless runner and the window keep the last frame the editor showed while taking input.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "host/live/convert.h"
#include "machine/display/screen.h"

// The picture a front end showed last.
struct FrameWatch {
    bool have_shown = false;
    Planes planes{};
    std::array<uint16_t, 16> palette{};
};

// Rows [y0, y1) changed; `all` when everything must be shown again (the first picture, a
// new palette).
struct FrameRows {
    int y0 = 0, y1 = 0;
    bool all = false;
    bool changed() const { return y1 > y0; }
};

// The window and the page, before showing: the rows of the machine's screen that differ from
// what `w` last showed, which is then taken as shown. The pointer is in the planes (the driver
// draws it there), so its moves are changes too.
FrameRows frame_check(FrameWatch& w);

// The frame that --shot writes: the last picture the editor showed while taking input.
struct ShotFrame {
    bool on = false;        // --shot was given
    bool captured = false;  // `frame` holds a picture
    Frame frame;
    std::vector<uint8_t> raw;  // the machine state `frame` was captured from
};

// The script's pump at every input request, the window at every change it shows: the screen
// into `s` when it differs from the one kept (the screenshot leaves the pointer out).
void shot_keep(ShotFrame& s);
