// Grid menus: results of keys and presses, cursor keys that move the pointer with wrapping.
#include "ui/input/menu.h"

#include <functional>

#include "input_support.h"
#include "platform/screen.h"
#include "tests/support/scripted_input.h"
#include "tests/support/ui_fixture.h"
#include "ui/input/zones.h"

namespace {

// Runs menu_select on a grid of ten items and checks what it returns, where it leaves the pointer
// and what it does to the screen. A test first loads keys, moves and presses into a ScriptedInput,
// and menu_select takes them while it waits, so the script must be complete before the call. The
// result is an item index, -1 for no item, -2 for ESC or the right button, or the event code of a
// function key or bar label. Table tests reboot the machine before each case and push the window
// again.
const char* const ITEMS[10] = {"one", "two",   "three", "four", "five",
                               "six", "seven", "eight", "nine", "ten"};

class MenuTest : public UiTest {
   protected:
    // Two columns of five: 22 columns give items 10 cells wide.
    Window win = make_window(160, 96, 22, 5, 24, 0);

    void SetUp() override {
        UiTest::SetUp();
        win_push(&win);
    }
    // Where the menu homes the pointer for item i (three quarters across, half down).
    int home_x(int i) const { return (i / 5 * 10 + 7) * 8 + win.x; }
    // Items count down the columns: i / 5 is the column and i % 5 the row. Item 7 is in column 1,
    // row 2, so its home is x = (10 + 7) * 8 + 160 = 296 and y = 96 + 24 + 32 + 8 = 160.
    int home_y(int i) const { return win.y + win.title_h + i % 5 * 16 + 8; }
    // The grid must stay 2 x 5, because home_x and home_y have the 5 built in.
    int16_t run(int16_t initial) { return menu_select(&win, ITEMS, 2, 5, initial, 7, 7); }
};

// Return picks the item under the pointer, so the result also shows where the cursor key sent it.
// A move wraps inside its own row or column: down from 4, the foot of column 0, gives 0 and not 5,
// and right from 9 gives 4.
TEST_F(MenuTest, CursorKeysMoveThePointerAndWrap) {
    struct Case {
        int initial;
        EventCode key;
        int16_t expected;
    } cases[] = {
        {4, KEY_DOWN, 0}, {4, KEY_RIGHT, 9}, {0, KEY_LEFT, 5},  {0, KEY_UP, 4},
        {6, KEY_DOWN, 7}, {6, KEY_UP, 5},    {9, KEY_RIGHT, 4}, {2, KEY_RIGHT, 7},
    };
    for (const Case& c : cases) {
        reboot();
        win_push(&win);
        SCOPED_TRACE(testing::Message() << "item " << c.initial << " key " << c.key);
        ScriptedInput pump;
        pump.idle().key(uint8_t(c.key)).key(KEY_RETURN);
        EXPECT_EQ(run(int16_t(c.initial)), c.expected);
        EXPECT_EQ(pointer_x(), home_x(c.expected));
        EXPECT_EQ(pointer_y(), home_y(c.expected));
        // The driver's own position must agree with pointer_x and pointer_y, or the next mouse
        // movement would start from the old place.
        EXPECT_EQ(mach().mouse.x, home_x(c.expected));
        EXPECT_EQ(mach().mouse.y, home_y(c.expected));
    }
}

TEST_F(MenuTest, CursorKeyWithNoItemUnderThePointerGoesToItemZero) {
    for (EventCode key : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT}) {
        reboot();
        win_push(&win);
        SCOPED_TRACE(key);
        ScriptedInput pump;
        // The window ends at x = 160 + 176 = 336 and y = 96 + 24 + 80 = 200, so (600, 380) is over
        // no item.
        pump.move(600, 380).idle().key(uint8_t(key)).key(KEY_RETURN);
        EXPECT_EQ(run(-1), 0);
    }
}

TEST_F(MenuTest, ResultsOfKeysAndPresses) {
    static const char* const labels[10] = {"f1"};
    using Script = std::function<void(ScriptedInput&)>;
    // Only the button going down is sent, so the menu has to answer the press without waiting for
    // a release.
    auto press = [](int b) { return [b] { mouse_host_button(b, true); }; };
    struct Case {
        const char* name;
        Script script;
        int16_t expected;
    } cases[] = {
        {"left press on an item",
         [&](ScriptedInput& p) { p.move(home_x(7), home_y(7)).idle().then(press(0)); }, 7},
        {"Return on an item",
         [&](ScriptedInput& p) { p.move(home_x(3), home_y(3)).idle().key(KEY_RETURN); }, 3},
        {"Return on no item", [&](ScriptedInput& p) { p.move(600, 380).idle().key(KEY_RETURN); },
         -1},
        {"Return after leaving a lit item",
         [&](ScriptedInput& p) {
             // The first idle lets item 3 light up; the result must then follow the pointer out
             // and not remember that item.
             p.move(home_x(3), home_y(3)).idle().move(600, 380).idle().key(KEY_RETURN);
         },
         -1},
        {"left press on the title band",
         [&](ScriptedInput& p) {
             // This is y = 116, four pixels above item 0, where (116 - 120) / 16 truncates to row
             // 0 unless the band is ruled out first.
             p.move(home_x(0), win.y + win.title_h - 4).idle().then(press(0));
         },
         -1},
        {"right press on an item",
         [&](ScriptedInput& p) { p.move(home_x(2), home_y(2)).idle().then(press(1)); }, -2},
        {"right press outside", [&](ScriptedInput& p) { p.move(600, 380).idle().then(press(1)); },
         -2},
        {"ESC on an item",
         [&](ScriptedInput& p) { p.move(home_x(2), home_y(2)).idle().key(KEY_ESC); }, -2},
        {"f3 while an item is lit",
         [&](ScriptedInput& p) {
             // The low byte of the expected 0x632 is the character '2' itself, 0x32. Keys count
             // from 0, so '2' is the third one.
             p.move(home_x(8), home_y(8)).idle().bytes({FKEY_PREFIX, '2'});
         },
         0x632},
        {"letters, digits and BS are ignored",
         [&](ScriptedInput& p) {
             p.move(home_x(6), home_y(6)).idle().key('a').key('5').key(KEY_BS).key(KEY_RETURN);
         },
         6},
    };
    for (const Case& c : cases) {
        reboot();
        win_push(&win);
        fkey_labels_current_set(labels);
        SCOPED_TRACE(c.name);
        // Counted after the set-up and before the call, so a difference afterwards is a block that
        // menu_select kept.
        const size_t held = mach().heap.blocks.size();
        ScriptedInput pump;
        c.script(pump);
        EXPECT_EQ(run(-1), c.expected);
        EXPECT_EQ(pump.left(), 0u);
        EXPECT_EQ(zone_list(), nullptr) << "the zones live only during the call";
        EXPECT_EQ(mach().heap.blocks.size(), held);
    }
}

TEST_F(MenuTest, PointerOverABarLabelIsNoItem) {
    // The bar's label 2 has the same index as menu item 2: it must not be taken for it.
    using Script = std::function<void(ScriptedInput&)>;
    struct Case {
        const char* name;
        Script then;
        int16_t expected;
    } cases[] = {
        {"Return", [](ScriptedInput& p) { p.key(KEY_RETURN); }, -1},
        {"left press gives the label's code",
         [](ScriptedInput& p) { p.then([] { mouse_host_button(0, true); }); }, 0x632},
        {"cursor key starts from item 0", [](ScriptedInput& p) { p.key(KEY_DOWN).key(KEY_RETURN); },
         0},
    };
    for (const Case& c : cases) {
        reboot();
        win_push(&win);
        screen_init(8, 16);
        HotZone bar[4] = {{0, 23, 6, 0x630}, {8, 23, 6, 0x631}, {16, 23, 6, 0x632}, {0, 0, 0, 0}};
        zones_add(screen_window(), bar, 7);
        fkey_zone_count_set(3);
        SCOPED_TRACE(c.name);
        ScriptedInput pump;
        // Label 2 covers x = (16 + 1) * 8 = 136 up to 184 on row 23; the pointer goes to (148,
        // 376), inside it.
        pump.move(18 * 8 + 4, 23 * 16 + 8).idle();
        c.then(pump);
        EXPECT_EQ(run(-1), c.expected);
        // The registration refers to the local array bar, so it has to go before the array does.
        zones_remove(bar);
    }
}

TEST_F(MenuTest, ItemsAreDrawnInTheForegroundColour) {
    fill_pattern();
    win.fg = 2;
    win.bg = 0;
    const Planes before = mach().planes;
    ScriptedInput pump;
    pump.key(KEY_ESC);
    ASSERT_EQ(menu_select(&win, ITEMS, 2, 5, -1, 5, 7), -2);
    EXPECT_EQ(win.fg, 5);
    EXPECT_FALSE(mach().planes == before) << "the texts were printed";
}

TEST_F(MenuTest, AllocationFailureReturnsAtOnceDrawingNothing) {
    fill_pattern();
    const Planes before = mach().planes;
    // A count of 0 makes the very next allocation fail; -1 switches the failure off again.
    mach().heap.fail_after = 0;
    ScriptedInput pump;
    EXPECT_EQ(run(3), -1);
    // No calls to the pump means that the menu gave up before its first wait.
    EXPECT_EQ(pump.calls, 0);
    EXPECT_TRUE(mach().planes == before);
    EXPECT_NE(mach().mouse.x, home_x(3));
}

// A drag ends with the pointer shown; the menu that runs next raises its window. The pointer
// must be off before that raise draws, and a menu that cannot start leaves it off as well.
TEST_F(MenuTest, PointerLeftShownComesOffBeforeTheRaise) {
    fill_pattern();
    // Takes away the window that SetUp pushed, so that only the two opened here are in the list.
    win_pop();
    Window* menu = win_open(160, 96, 22, 5, 8, 16, 24, 0);
    Window* cover = win_open(200, 120, 10, 3, 8, 16, 16, 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(cover, nullptr);
    mouse_host_move(210, 124);  // over both windows
    mouse_show();
    {
        // The script lives only for this call. The second call below needs none, since it must
        // return before it waits.
        ScriptedInput pump;
        pump.key(KEY_ESC);
        EXPECT_EQ(menu_select(menu, ITEMS, 2, 5, -1, 7, 7), -2);
    }
    EXPECT_EQ(win_top(), menu);
    EXPECT_EQ(mach().mouse.foreign.count, 0u) << "the raise drew under the pointer";

    mouse_show();
    mach().heap.fail_after = 0;
    EXPECT_EQ(menu_select(menu, ITEMS, 2, 5, -1, 7, 7), -1);
    mach().heap.fail_after = -1;
    EXPECT_EQ(mouse_visible(), 0);
    EXPECT_FALSE(mach().mouse.shown);
    win_close(cover);
    win_close(menu);
}

}  // namespace
