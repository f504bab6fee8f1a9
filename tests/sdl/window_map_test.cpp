#include "host/sdl/window_map.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

namespace {

TEST(WindowKeys, HostKeysAreThePcKeysUsersExpect) {
    struct Case {
        SDL_Keycode sym;
        uint16_t mod;
        PcKey key;
    } cases[] = {
        {SDLK_F1, 0, PCKEY_F1},
        {SDLK_F10, 0, PCKEY_F10},
        {SDLK_F1, KMOD_LSHIFT, PCKEY_SHIFT_F1},
        {SDLK_F10, KMOD_RSHIFT, PCKEY_SHIFT_F10},
        {SDLK_UP, 0, PCKEY_UP},
        {SDLK_DOWN, 0, PCKEY_DOWN},
        {SDLK_LEFT, KMOD_SHIFT, PCKEY_LEFT},
        {SDLK_RIGHT, 0, PCKEY_RIGHT},
        {SDLK_INSERT, 0, PCKEY_INS},
        {SDLK_DELETE, 0, PCKEY_DEL},
        {SDLK_HOME, 0, PCKEY_HOME},
        {SDLK_HOME, KMOD_LSHIFT, PCKEY_SHIFT_HOME},
        {SDLK_END, 0, PCKEY_HELP},
        {SDLK_PAGEDOWN, 0, PCKEY_ROLLUP},
        {SDLK_PAGEUP, 0, PCKEY_ROLLDOWN},
        {SDLK_RETURN, 0, PCKEY_RETURN},
        {SDLK_KP_ENTER, 0, PCKEY_RETURN},
        {SDLK_ESCAPE, 0, PCKEY_ESC},
        {SDLK_BACKSPACE, 0, PCKEY_BS},
        {SDLK_TAB, 0, PCKEY_TAB},
        {SDLK_a, KMOD_LCTRL, PCKEY_CTRL_A},
        {SDLK_f, KMOD_RCTRL, PcKey(PCKEY_CTRL_A + 5)},
        {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, PcKey(PCKEY_CTRL_A + 25)},
    };
    for (const Case& c : cases) {
        PcKey key = PCKEY_COUNT;
        EXPECT_TRUE(window_key(c.sym, c.mod, key)) << SDL_GetKeyName(c.sym);
        EXPECT_EQ(key, c.key) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
    }
}

TEST(WindowKeys, LettersComeAsTextAndAltEnterIsTheWindowsOwn) {
    PcKey key = PCKEY_COUNT;
    EXPECT_FALSE(window_key(SDLK_a, 0, key));  // typed: the text event brings it
    EXPECT_FALSE(window_key(SDLK_SPACE, 0, key));
    EXPECT_FALSE(window_key(SDLK_RETURN, KMOD_LALT, key));
    EXPECT_TRUE(window_fullscreen_key(SDLK_RETURN, KMOD_LALT));
    EXPECT_TRUE(window_fullscreen_key(SDLK_KP_ENTER, KMOD_RALT));
    EXPECT_FALSE(window_fullscreen_key(SDLK_RETURN, 0));
    EXPECT_EQ(key, PCKEY_COUNT);
}

TEST(WindowText, TypedTextBecomesShiftJisAndUntypableCharactersAreLeftOut) {
    struct Case {
        const char* utf8;
        const char* sjis;
        size_t refused;
    } cases[] = {
        {"5", "5", 0},
        {"?", "?", 0},                    // a real question mark is no refusal
        {"\xE3\x81\x82", "\x82\xA0", 0},  // あ
        {"a\xE2\x82\xAC"
         "b",
         "ab", 1},                                    // € has no form
        {"\xF0\x9F\x98\x80\xEF\xBD\xB1", "\xB1", 1},  // an emoji, then half-width ｱ
        {"", "", 0},
    };
    for (const Case& c : cases) {
        std::string sjis;
        EXPECT_EQ(window_text(c.utf8, sjis), c.refused) << c.utf8;
        EXPECT_EQ(sjis, c.sjis) << c.utf8;
    }
}

// The web page's rule: the largest whole factor where it fills 85 % of the largest size that
// fits, else that size; centred on black.
TEST(WindowLayout, AWholeFactorWhereItFillsTheWindowElseTheLargestThatFits) {
    struct Case {
        int w, h, pw, ph, ox, oy;
    } cases[] = {
        {640, 400, 640, 400, 0, 0},
        {1280, 800, 1280, 800, 0, 0},  // a window as opened keeps its factor
        {1920, 1200, 1920, 1200, 0, 0},
        {1500, 900, 1280, 800, 110, 50},    // 2 of 2.25 fills 89 %
        {3000, 1300, 1920, 1200, 540, 50},  // 3 of 3.25
        {1366, 768, 1228, 768, 69, 0},      // 1 of 1.92 would fill half: the largest that fits
        {1279, 1000, 1279, 799, 0, 100},
        {1920, 1080, 1728, 1080, 96, 0},  // 2 of 2.7 fills 74 %
        {1366, 705, 1128, 705, 119, 0},   // a maximised window under a task bar
        {600, 300, 640, 400, 0, 0},       // smaller than the picture: its top left corner shows
    };
    for (const Case& c : cases) {
        const WindowLayout l = window_layout(c.w, c.h);
        EXPECT_EQ(l.pw, c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(l.ph, c.ph) << c.w << "x" << c.h;
        EXPECT_EQ(l.ox, c.ox) << c.w << "x" << c.h;
        EXPECT_EQ(l.oy, c.oy) << c.w << "x" << c.h;
    }
}

// Nearest-neighbour at any size: each screen row and column is shown by a run of window
// rows and columns, in order, none left out.
TEST(WindowLayout, EveryScreenPixelIsShownAtAnySize) {
    for (const WindowLayout l :
         {window_layout(1366, 768), window_layout(1500, 900), window_layout(1000, 700)}) {
        EXPECT_EQ(layout_row_at(l, 0), 0);
        EXPECT_EQ(layout_row_at(l, 400), l.ph);
        int last = -1;
        for (int r = 0; r < l.ph; r++) {
            const int y = layout_source_row(l, r);
            EXPECT_TRUE(y == last || y == last + 1) << r;
            EXPECT_EQ(layout_row_at(l, y) <= r && r < layout_row_at(l, y + 1), true) << r;
            last = y;
        }
        EXPECT_EQ(last, 399);
        last = -1;
        for (int x = 0; x < l.pw; x++) {
            const int c = layout_source_col(l, x);
            EXPECT_TRUE(c == last || c == last + 1) << x;
            last = c;
        }
        EXPECT_EQ(last, 639);
    }
}

TEST(WindowLayout, DefaultScaleIsTheLargestThatFitsAtMostTwo) {
    EXPECT_EQ(window_default_scale(1024, 740), 1);
    EXPECT_EQ(window_default_scale(1280, 800), 2);
    EXPECT_EQ(window_default_scale(1279, 1000), 1);
    EXPECT_EQ(window_default_scale(3840, 2100), 2);
    EXPECT_EQ(window_default_scale(320, 200), 1);
    // A display of 150 % or 200 % allows 3 or 4, as far as they fit; 125 % stays at 2.
    EXPECT_EQ(window_default_scale(3840, 2100, 192), 4);
    EXPECT_EQ(window_default_scale(3840, 1590, 192), 3);
    EXPECT_EQ(window_default_scale(2560, 1400, 144), 3);
    EXPECT_EQ(window_default_scale(3840, 2100, 120), 2);
    EXPECT_EQ(window_default_scale(1279, 1000, 192), 1);
}

TEST(WindowLayout, PointerMapsBothWaysAndTheBarsAreTheEdge) {
    WindowLayout l = window_layout(1500, 900);  // factor 2 at (110, 50)
    struct Case {
        int wx, wy, x, y;
    } cases[] = {
        {110, 50, 0, 0}, {111, 51, 0, 0},       {112, 52, 1, 1},    {1389, 849, 639, 399},
        {0, 0, 0, 0},    {1499, 899, 639, 399}, {107, 700, 0, 325},
    };
    for (const Case& c : cases) {
        int x = -1, y = -1;
        window_to_screen(l, c.wx, c.wy, x, y);
        EXPECT_EQ(x, c.x) << c.wx << "," << c.wy;
        EXPECT_EQ(y, c.y) << c.wx << "," << c.wy;
    }
    for (int x : {0, 1, 320, 639}) {
        int wx = 0, wy = 0, bx = -1, by = -1;
        screen_to_window(l, x, 399 - x % 400, wx, wy);
        window_to_screen(l, wx, wy, bx, by);
        EXPECT_EQ(bx, x);
        EXPECT_EQ(by, 399 - x % 400);
    }
}

}  // namespace

namespace {

// Every close state, the step it takes: only the user ends a run while a slot's save question
// is up with changes to save, and the editor's silence ends one with a slot open.
TEST(WindowClose, NoSlotsEditsAreDroppedWithoutTheUserSayingSo) {
    struct Case {
        bool scripted, soon, slot, question, changes, unread;
        CloseStep step;
    } cases[] = {
        {true, false, true, true, true, false, CloseStep::end},
        {false, false, false, false, false, false, CloseStep::press_esc},
        {false, true, false, false, false, false, CloseStep::end},
        {false, true, false, false, false, true, CloseStep::end},
        {false, false, true, false, true, false, CloseStep::press_esc},
        {false, true, true, false, true, false, CloseStep::press_esc},
        {false, true, true, false, true, true, CloseStep::end},
        {false, false, true, true, true, false, CloseStep::ask_user},
        {false, true, true, true, true, false, CloseStep::ask_user},
        {false, true, true, true, true, true, CloseStep::ask_user},
        {false, false, true, true, false, false, CloseStep::press_esc},
        {false, true, true, true, false, false, CloseStep::end},
    };
    for (const Case& c : cases) {
        CloseState s;
        s.scripted = c.scripted;
        s.again_soon = c.soon;
        s.slot_open = c.slot;
        s.save_question = c.question;
        s.changes = c.changes;
        s.esc_unread = c.unread;
        EXPECT_EQ(int(window_close_step(s)), int(c.step))
            << c.scripted << c.soon << c.slot << c.question << c.changes << c.unread;
    }
}

}  // namespace
