// The whole-screen text context, the pointer's home and the user-defined character.
#include "platform/screen.h"

#include <array>
#include <cstring>

#include "platform/crt.h"
#include "tests/support/ui_fixture.h"

namespace {

class ScreenTest : public UiTest {};

TEST_F(ScreenTest, PlanesAreTheMachinesPlanes) {
    // The addresses are compared, not the contents: plane() must hand out the machine's own memory
    // rather than a copy.
    for (int k = 0; k < 4; k++) EXPECT_EQ(plane(k), mach().planes[size_t(k)].data()) << k;
}

TEST_F(ScreenTest, InitGeometryColoursAndPointer) {
    struct Case {
        int16_t cell_w, cell_h, cols, rows, cur_y;
    };
    // Taller cells centre the 16-line glyph: (20 - 16) / 2 = 2 lines down.
    for (Case c : {Case{8, 16, 80, 25, 0}, Case{8, 20, 80, 20, 2}, Case{16, 16, 40, 25, 0}}) {
        SCOPED_TRACE(c.cell_h);
        reboot();
        // Colours, pointer and mouse are first set to values screen_init would not produce itself.
        // The window must take over the colours 3 and 5, while the pointer must be moved back.
        txt_set_cur_colors(3, 5);
        pointer_set(17, 19);
        mouse_host_move(40, 60);
        screen_init(c.cell_w, c.cell_h);
        Window* w = screen_window();
        // The grid follows from 640 by 400 dots: cells 16 wide give 40 columns, cells 20 high give
        // 20 rows.
        EXPECT_EQ(w->cols, c.cols);
        EXPECT_EQ(w->rows, c.rows);
        EXPECT_EQ(w->width, 640);
        EXPECT_EQ(w->height, 400);
        EXPECT_EQ(w->cell_w, c.cell_w);
        EXPECT_EQ(w->cell_h, c.cell_h);
        EXPECT_EQ(w->x, 0);
        EXPECT_EQ(w->y, 0);
        EXPECT_EQ(w->title_h, 0);
        EXPECT_EQ(w->attr, 0);
        EXPECT_EQ(w->shadow, 0);
        EXPECT_EQ(w->next, nullptr);
        EXPECT_EQ(w->fg, 3);
        EXPECT_EQ(w->bg, 5);
        EXPECT_EQ(text_window(), w);
        EXPECT_EQ(w->cur_x, 0);
        EXPECT_EQ(w->cur_y, c.cur_y);
        // Home is the middle of the screen, and the program's pointer and the machine's mouse must
        // both be there.
        EXPECT_EQ(pointer_x(), 320);
        EXPECT_EQ(pointer_y(), 200);
        EXPECT_EQ(mach().mouse.x, 320);
        EXPECT_EQ(mach().mouse.y, 200);
    }
}

TEST_F(ScreenTest, UserCharacterSavedDefinedAndRestored) {
    // What the machine held before the editor: a pattern of our own.
    std::array<uint8_t, 34> before{0x02, 0x02};
    // The first two bytes stay as set above. The other 32 wrap at 256 yet are all different, so a
    // misplaced byte would show.
    for (int i = 2; i < 34; i++) before[size_t(i)] = uint8_t(i * 37 + 1);
    bios_define_char(USER_CHAR_CODE, before.data());

    screen_init(8, 16);
    // The old pattern has to be read before the editor's own replaces it, or there would be
    // nothing left to restore.
    EXPECT_EQ(std::memcmp(user_char_saved(), before.data(), 34), 0);
    std::array<uint8_t, 34> now{};
    bios_read_font(USER_CHAR_CODE, now.data());
    EXPECT_EQ(std::memcmp(now.data(), USER_CHAR_PATTERN, 34), 0);

    user_char_restore();
    bios_read_font(USER_CHAR_CODE, now.data());
    EXPECT_EQ(now, before);
}

TEST_F(ScreenTest, ResetForgetsTheContext) {
    // Three is not the value after a reset, so the return to 4 can be seen.
    plane_count_set(3);
    screen_init(8, 16);
    screen_reset();
    EXPECT_EQ(plane_count(), 4);
    EXPECT_EQ(screen_window()->cols, 0);
    const uint8_t* saved = user_char_saved();
    for (int i = 0; i < 34; i++) EXPECT_EQ(saved[i], 0) << i;
}

}  // namespace
