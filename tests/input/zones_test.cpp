// Hot zones: inversion, lighting under the pointer during a wait, and the codes of presses.
#include "ui/input/zones.h"

#include <functional>
#include <vector>

#include "input_support.h"
#include "platform/crt.h"
#include "platform/screen.h"
#include "tests/support/scripted_input.h"
#include "tests/support/ui_fixture.h"

namespace {

// Checks how hot zones are registered, lit and hit while evt_wait runs. The fixture fills the
// screen with a pattern and keeps a copy in base; the tests build the picture they expect by
// inverting rectangles in that copy. During a wait the script moves the pointer, photographs the
// screen and then sends the event that ends the wait, because the highlight is gone once evt_wait
// returns. hot_zone and hot_zone_array still tell afterwards which zone was hit.
class ZonesTest : public UiTest {
   protected:
    // 20 x 6 cells at (80, 64) under a 24-pixel title band; background colour 1.
    Window win = make_window(80, 64, 20, 6, 24, 1);
    // Two neighbours on row 0, a coded one; a wide one on row 2.
    HotZone zones[4] = {{0, 0, 4, 0}, {4, 0, 4, 0x641}, {0, 2, 8, 0}, {0, 0, 0, 0}};
    // The expected pictures start from this copy, so it has to be taken after fill_pattern.
    Planes base{};

    void SetUp() override {
        UiTest::SetUp();
        fill_pattern();
        base = mach().planes;
        win_push(&win);
    }
    // Centre of cell (column, row) of w in pixels.
    static int cell_x(const Window& w, int column) { return w.x + (column + 1) * 8 + 4; }
    // Text rows begin below the title band: row 0 has its centre at 64 + 24 + 8 = 96.
    static int cell_y(const Window& w, int row) { return w.y + w.title_h + row * 16 + 8; }
    // The base picture with zone z of w inverted in the planes of mask.
    Planes lit(const Window& w, const HotZone& z, unsigned mask) const {
        // Zone columns start one cell in from the window's edge. For the coded zone, column 4 and
        // width 4, the rectangle runs from x = 80 + 5 * 8 = 120 up to 152 and from y = 88 up to
        // 104.
        Planes p = base;
        int x0 = w.x + (z.column + 1) * 8, y0 = w.y + w.title_h + z.row * 16;
        invert_rect(p, x0, y0, x0 + z.width * 8, y0 + 16, mask);
        return p;
    }
};

// Inversion is an exclusive or, so the same call made twice restores the screen. Mask 0 must
// change nothing even the first time.
TEST_F(ZonesTest, InvertFlipsExactlyTheZoneCellsInTheMaskPlanes) {
    for (unsigned mask : {0u, 1u, 6u, 9u, 15u}) {
        SCOPED_TRACE(mask);
        zone_invert(&win, 2, 3, 5, uint16_t(mask));
        HotZone z{2, 3, 5, 0};
        EXPECT_TRUE(mach().planes == lit(win, z, mask));
        zone_invert(&win, 2, 3, 5, uint16_t(mask));
        EXPECT_TRUE(mach().planes == base);
    }
}

TEST_F(ZonesTest, RegistrationMasksAndRemoval) {
    zones_add(&win, zones, 7);
    ASSERT_NE(zone_list(), nullptr);
    // The mask is the highlight colour xor the window's background: 7 ^ 1 = 6, so inverting turns
    // colour 1 into colour 7 and back.
    EXPECT_EQ(zone_list()->mask, 7 ^ 1);
    EXPECT_EQ(zone_list()->window, &win);

    // A colour of -1 gives mask 0: the zones still work but do not light up.
    zones_add(&win, zones, -1);
    EXPECT_EQ(zone_list()->mask, 0);
    zones_add(&win, nullptr, 7);  // registers nothing
    // Two registrations are held at this point, as the null array added none; removing one must
    // free exactly one block.
    const size_t held = mach().heap.blocks.size();

    // Twice registered, removed once: the older registration stays.
    zones_remove(zones);
    ASSERT_NE(zone_list(), nullptr);
    // The newest registration heads the list and is the one removed. Its mask was 0, so a 6 here
    // shows that the older one is left.
    EXPECT_EQ(zone_list()->mask, 7 ^ 1);
    EXPECT_EQ(zone_list()->next, nullptr);
    EXPECT_EQ(mach().heap.blocks.size(), held - 1);

    HotZone other[1] = {{0, 0, 0, 0}};
    zones_remove(other);  // not registered: ignored
    zones_remove(nullptr);
    EXPECT_NE(zone_list(), nullptr);
    zones_remove(zones);
    EXPECT_EQ(zone_list(), nullptr);
}

TEST_F(ZonesTest, AllocationFailureRegistersNothing) {
    // The next allocation fails, and zones_add has to leave the list empty rather than half
    // linked.
    mach().heap.fail_after = 0;
    zones_add(&win, zones, 7);
    EXPECT_EQ(zone_list(), nullptr);
}

// One wait: the pointer goes to (x, y), the screen is taken while the wait sees it there, then
// `event` delivers the input that ends the wait.
struct WaitCase {
    const char* name;
    int x, y;
    std::function<void(ScriptedInput&)> event;
    EventCode expected;
    // Index into the zone array, or -1 when the pointer is over no zone.
    int16_t hot;
};

TEST_F(ZonesTest, WaitLightsTheZoneUnderThePointerAndTranslatesPresses) {
    // Two lambdas deep: the outer one adds a step to the script, the inner one presses the button
    // when that step is reached.
    auto press = [](int b) {
        return [b](ScriptedInput& p) { p.then([b] { mouse_host_button(b, true); }); };
    };
    auto key = [](uint8_t k) { return [k](ScriptedInput& p) { p.key(k); }; };
    // The zone's last field is its code. With 0 a press comes back as the plain button event; with
    // 0x641 either button gives 0x641, but a key stays a key. The coded zone covers x = 120 to
    // 151: column 7 has its centre at 148, inside, and column 8 at 156, outside.
    const WaitCase cases[] = {
        {"left press on a plain zone", cell_x(win, 1), cell_y(win, 0), press(0), EV_LBUTTON, 0},
        {"left press on a coded zone", cell_x(win, 5), cell_y(win, 0), press(0), 0x641, 1},
        {"right press on a coded zone", cell_x(win, 7), cell_y(win, 0), press(1), 0x641, 1},
        {"key on a coded zone stays a key", cell_x(win, 4), cell_y(win, 0), key(KEY_RETURN),
         KEY_RETURN, 1},
        {"row 2", cell_x(win, 7), cell_y(win, 2), press(0), EV_LBUTTON, 2},
        {"first cell column, left of the zones", win.x + 4, cell_y(win, 0), press(0), EV_LBUTTON,
         -1},
        // Just above the text area, where a truncating division would still give row 0.
        {"title band above a row-0 zone", cell_x(win, 1), win.y + win.title_h - 4, press(0),
         EV_LBUTTON, -1},
        {"between rows", cell_x(win, 1), cell_y(win, 1), press(1), EV_RBUTTON, -1},
        {"right of the coded zone", cell_x(win, 8), cell_y(win, 0), press(0), EV_LBUTTON, -1},
    };
    const unsigned mask = 7 ^ 1;
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        zones_add(&win, zones, 7);
        Planes seen{};
        {
            ScriptedInput pump;
            // The pointer's image is taken out of the picture, so that only the highlight can
            // differ from base.
            pump.move(c.x, c.y).then([&] { seen = screen_without_pointer(); });
            c.event(pump);
            EXPECT_EQ(evt_wait(&win, 0), c.expected);
        }
        EXPECT_EQ(hot_zone(), c.hot);
        // The array and the index go together: no zone means -1 and a null array.
        EXPECT_EQ(hot_zone_array(), c.hot == -1 ? nullptr : zones);
        EXPECT_TRUE(seen == (c.hot == -1 ? base : lit(win, zones[c.hot], mask)));
        EXPECT_TRUE(mach().planes == base) << "the highlight and the pointer end with the wait";
        zones_remove(zones);
        // Both buttons are let go and polled before the next case, so that its press is a change
        // from up to down again.
        mouse_host_button(0, false);
        mouse_host_button(1, false);
        evt_poll();
    }
}

// The zones meet between cells 3 and 4. If the first stayed inverted when the pointer crossed
// over, the second picture would show both.
TEST_F(ZonesTest, MovingToANeighbourRestoresTheOldZoneFirst) {
    zones_add(&win, zones, 7);
    Planes first{}, second{}, away{};
    ScriptedInput pump;
    pump.move(cell_x(win, 3), cell_y(win, 0))
        .then([&] { first = screen_without_pointer(); })
        .move(cell_x(win, 4), cell_y(win, 0))
        .then([&] { second = screen_without_pointer(); })
        .move(cell_x(win, 4), cell_y(win, 4))
        .then([&] { away = screen_without_pointer(); })
        .key('q');
    EXPECT_EQ(evt_wait(&win, 0), 'q');
    EXPECT_TRUE(first == lit(win, zones[0], 6));
    EXPECT_TRUE(second == lit(win, zones[1], 6));
    EXPECT_TRUE(away == base);
    EXPECT_EQ(hot_zone(), -1);
}

// With mask 0 the zone is found and its code returned as usual; only the picture stays as it was.
TEST_F(ZonesTest, ColourlessZonesWorkWithoutChangingTheScreen) {
    zones_add(&win, zones, -1);
    Planes seen{};
    ScriptedInput pump;
    pump.move(cell_x(win, 5), cell_y(win, 0))
        .then([&] { seen = screen_without_pointer(); })
        .then([] { mouse_host_button(0, true); });
    EXPECT_EQ(evt_wait(&win, 0), 0x641);
    EXPECT_EQ(hot_zone(), 1);
    EXPECT_TRUE(seen == base);
}

TEST_F(ZonesTest, ZoneUnderACoveringWindowIsNotHit) {
    // A window over the right half of the coded zone (cells 6 and 7 of row 0).
    Window cover = make_window(int16_t(win.x + 7 * 8), int16_t(win.y + 24), 4, 1, 0);
    // Pushed after win, so it lies on top. It covers x = 136 to 167 and y = 88 to 103: the centre
    // of cell 5, x = 132, is free, while those of cells 6 and 7, 140 and 148, are hidden.
    win_push(&cover);
    zones_add(&win, zones, 7);
    struct Case {
        int column;
        EventCode expected;
        int16_t hot;
    } cases[] = {{5, 0x641, 1}, {6, EV_LBUTTON, -1}, {7, EV_LBUTTON, -1}, {2, EV_LBUTTON, 0}};
    // A press on the hidden half comes back as a plain button event, though the zone there is
    // still registered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        {
            ScriptedInput pump;
            pump.move(cell_x(win, c.column), cell_y(win, 0)).idle().then([] {
                mouse_host_button(0, true);
            });
            EXPECT_EQ(evt_wait(&win, 0), c.expected);
        }
        EXPECT_EQ(hot_zone(), c.hot);
        mouse_host_button(0, false);
        evt_poll();
    }
}

TEST_F(ZonesTest, OnlyTheWaitsWindowAndTheBarsZonesAreEligible) {
    screen_init(8, 16);
    // Bar labels on the screen's text row 23; zone columns count from one cell in.
    HotZone bar[3] = {{0, 23, 6, 0x630}, {8, 23, 6, 0x631}, {0, 0, 0, 0}};
    Window other = make_window(320, 200, 10, 3, 0);
    HotZone other_zones[2] = {{0, 0, 10, 0x650}, {0, 0, 0, 0}};
    win_push(&other);
    // The bar's labels belong to the screen window and not to win, so the wait has to look at them
    // in addition to its own window's zones.
    zones_add(screen_window(), bar, 7);
    zones_add(&other, other_zones, 7);
    zones_add(&win, zones, 7);
    struct Case {
        const char* name;
        // The number of labels the bar shows. At 0 its zones do not count, although they stay
        // registered.
        int16_t bar_count;
        int x, y;
        EventCode expected;
        int16_t hot;
        const HotZone* array;
    } cases[] = {
        {"bar label while the bar shows labels", 2, 10 * 8 + 4, 23 * 16 + 8, 0x631, 1, bar},
        {"bar label while the bar is empty", 0, 10 * 8 + 4, 23 * 16 + 8, EV_LBUTTON, -1, nullptr},
        {"another window's zone", 2, 320 + 12, 200 + 8, EV_LBUTTON, -1, nullptr},
        {"the wait's own zone", 2, cell_x(win, 5), cell_y(win, 0), 0x641, 1, zones},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Label 1 covers x = (8 + 1) * 8 = 72 up to 120 on row 23, so the same point, (84, 376),
        // hits or misses by this count alone.
        fkey_zone_count_set(c.bar_count);
        {
            ScriptedInput pump;
            pump.move(c.x, c.y).idle().then([] { mouse_host_button(0, true); });
            EXPECT_EQ(evt_wait(&win, 0), c.expected);
        }
        EXPECT_EQ(hot_zone(), c.hot);
        EXPECT_EQ(hot_zone_array(), c.array);
        mouse_host_button(0, false);
        evt_poll();
    }
}

TEST_F(ZonesTest, ArrayEndingAtItsFirstRecordNeverLightsUp) {
    // A width of 0 ends the array whatever the other fields hold. The second record would match
    // the pointer in cell 0, so a hit would mean that the search ran past the end.
    HotZone empty[2] = {{0, 0, 0, 0x641}, {0, 0, 4, 0x641}};
    zones_add(&win, empty, 7);
    Planes seen{};
    ScriptedInput pump;
    pump.move(cell_x(win, 0), cell_y(win, 0))
        .then([&] { seen = screen_without_pointer(); })
        .then([] { mouse_host_button(0, true); });
    EXPECT_EQ(evt_wait(&win, 0), EV_LBUTTON);
    EXPECT_EQ(hot_zone(), -1);
    EXPECT_TRUE(seen == base);
}

TEST_F(ZonesTest, KeyWaitPlacesTheTextCursorAtTheFirstCell) {
    ScriptedInput pump;
    pump.key(KEY_ESC);
    // The key wait also makes win the text window and puts the cursor one cell in, at x = 80 + 8 =
    // 88, and below the title band, at y = 64 + 24 = 88.
    EXPECT_EQ(evt_wait_key(&win), KEY_ESC);
    EXPECT_EQ(text_window(), &win);
    EXPECT_EQ(win.cur_x, win.x + 8);
    EXPECT_EQ(win.cur_y, win.y + win.title_h);
}

TEST_F(ZonesTest, WaitKeepsTheCharacterGeneratorInCodeModeAndShowsTheCaretWhenAsked) {
    // A text window of 80 x 25 cells, the whole 640 x 400 screen, is set for the caret that
    // evt_wait shows when its second argument is 1.
    Window tw = make_window(0, 0, 80, 25, 0);
    text_window_set(&tw);
    bios_cg_mode(1);  // as start-up leaves it
    bool code_mode_seen = false, pointer_seen = false, caret_seen = false;
    ScriptedInput pump;
    // These three are read inside the wait because it undoes them before it returns, as the last
    // checks confirm: mode 1 is back, and pointer and caret are off.
    pump.then([&] {
            code_mode_seen = mach().crt.cg_mode == 0;
            pointer_seen = mach().mouse.shown;
            caret_seen = caret_state().wanted == 1;
        })
        .key('k');
    EXPECT_EQ(evt_wait(&win, 1), 'k');
    EXPECT_TRUE(code_mode_seen);
    EXPECT_TRUE(pointer_seen);
    EXPECT_TRUE(caret_seen);
    EXPECT_EQ(mach().crt.cg_mode, 1);
    EXPECT_FALSE(mach().mouse.shown);
    EXPECT_EQ(caret_state().wanted, 0);
}

}  // namespace
