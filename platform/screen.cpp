// The graphics planes, the whole-screen text context and the user-defined character.
#include "platform/screen.h"

#include <array>
#include <cstring>

#include "machine/machine.h"
#include "platform/crt.h"
#include "ui/input/mouse.h"
#include "ui/text/text.h"

// A frame with a return arrow inside, 16x16, in the font read's layout.
const uint8_t USER_CHAR_PATTERN[34] = {
    0x02, 0x02,                                      // 16 rows of 2 bytes
    0x00, 0x00, 0x00, 0x00, 0x3F, 0xFC, 0x20, 0x04,  //
    0x20, 0x74, 0x20, 0x54, 0x22, 0x54, 0x26, 0x54,  //
    0x2B, 0x94, 0x30, 0x24, 0x2B, 0xC4, 0x26, 0x04,  //
    0x22, 0x04, 0x3F, 0xFC, 0x00, 0x00, 0x00, 0x00,
};

namespace {

// The editor always runs with four planes; start-up sets the count before any drawing.
constexpr int16_t DEFAULT_PLANE_COUNT = 4;

int16_t planes = DEFAULT_PLANE_COUNT;
Window whole_screen;
std::array<uint8_t, 34> saved_char{};

}  // namespace

int16_t plane_count() {
    return planes;
}
void plane_count_set(int16_t n) {
    planes = n;
}

uint8_t* plane(int k) {
    if (k < 0 || k > 3) return nullptr;
    return mem_ptr(PLANE_SEGMENT[k], 0, PLANE_BYTES);
}

Window* screen_window() {
    return &whole_screen;
}

void screen_init(int16_t cell_w, int16_t cell_h) {
    Window& w = whole_screen;
    w = Window{};
    w.x = 0;
    w.y = 0;
    w.cell_w = cell_w;
    w.cell_h = cell_h;
    w.cols = int16_t(640 / cell_w);
    w.rows = int16_t(400 / cell_h);
    w.width = 640;
    w.height = 400;
    w.title_h = 0;
    w.attr = 0;
    w.fg = cur_fg();
    w.bg = cur_bg();
    w.shadow = 0;
    w.next = nullptr;
    txt_locate(&w, 0, 0);

    pointer_set(320, 200);
    mouse_set_pos(320, 200);

    bios_read_font(USER_CHAR_CODE, saved_char.data());
    bios_define_char(USER_CHAR_CODE, USER_CHAR_PATTERN);
}

void user_char_restore() {
    bios_define_char(USER_CHAR_CODE, saved_char.data());
}

const uint8_t* user_char_saved() {
    return saved_char.data();
}

void screen_reset() {
    planes = DEFAULT_PLANE_COUNT;
    whole_screen = Window{};
    saved_char = {};
}
