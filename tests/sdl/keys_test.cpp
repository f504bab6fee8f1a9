/*
 * Checks the key translation for the web page, keys_web, in two ways. The first test runs it
 * beside the SDL window's window_key and requires equal results, so a change to one mapping must
 * be matched in the other. The second test pins fixed results, including the combinations keys_web
 * must refuse by returning false.
 */
#include "host/live/keys.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include "host/sdl/window_map.h"

namespace {

// The page's keys by KeyboardEvent.code give what the window's keys give, with each modifier.
TEST(Keys, ThePageAndTheWindowAgreeOnEveryKey) {
    struct Pair {
        const char* code;
        SDL_Keycode sym;
    } pairs[] = {
        {"F1", SDLK_F1},
        {"F5", SDLK_F5},
        {"F10", SDLK_F10},
        {"ArrowUp", SDLK_UP},
        {"ArrowDown", SDLK_DOWN},
        {"ArrowLeft", SDLK_LEFT},
        {"ArrowRight", SDLK_RIGHT},
        {"Enter", SDLK_RETURN},
        {"NumpadEnter", SDLK_KP_ENTER},
        {"Escape", SDLK_ESCAPE},
        {"Backspace", SDLK_BACKSPACE},
        {"Tab", SDLK_TAB},
        {"Insert", SDLK_INSERT},
        {"Delete", SDLK_DELETE},
        {"Home", SDLK_HOME},
        {"End", SDLK_END},
        {"PageDown", SDLK_PAGEDOWN},
        {"PageUp", SDLK_PAGEUP},
    };
    // Alt and Meta are left out because the page refuses them: the table in the next test expects
    // false for Alt+Enter and Meta+F5.
    const std::pair<unsigned, uint16_t> mods[] = {
        {0, 0}, {KEYS_SHIFT, KMOD_LSHIFT}, {KEYS_CTRL, KMOD_LCTRL}};
    for (const Pair& p : pairs) {
        for (auto [web_mod, sdl_mod] : mods) {
            PcKey web = PCKEY_COUNT, window = PCKEY_COUNT;
            // The key text is empty, so these keys must be recognised by code alone, even with
            // Ctrl. ASSERT ends the whole test at the first refusal, before the results are
            // compared.
            ASSERT_TRUE(keys_web(p.code, "", web_mod, web)) << p.code;
            ASSERT_TRUE(window_key(p.sym, sdl_mod, window)) << p.code;
            EXPECT_EQ(web, window) << p.code << " mods " << web_mod;
        }
    }
}

TEST(Keys, ThePageGoesByTheLayoutsLetterForCtrlAndLeavesTheBrowsersOwn) {
    struct Case {
        const char* code;
        const char* key;
        unsigned mods;
        bool taken;
        // Compared only where taken is true; in refused rows it is a filler.
        PcKey pc;
    } cases[] = {
        {"KeyA", "a", KEYS_CTRL, true, PCKEY_CTRL_A},
        {"KeyQ", "a", KEYS_CTRL, true, PCKEY_CTRL_A},  // an AZERTY layout's A
        {"KeyZ", "Z", KEYS_CTRL | KEYS_SHIFT, true, PcKey(PCKEY_CTRL_A + 25)},
        {"F1", "F1", KEYS_SHIFT, true, PCKEY_SHIFT_F1},
        {"Home", "Home", KEYS_SHIFT, true, PCKEY_SHIFT_HOME},
        {"KeyA", "a", 0, false, PCKEY_COUNT},  // typed: the input event brings it
        {"Digit5", "5", 0, false, PCKEY_COUNT},
        {"Space", " ", 0, false, PCKEY_COUNT},
        {"Digit1", "1", KEYS_CTRL, false, PCKEY_COUNT},  // no control byte
        {"Enter", "Enter", KEYS_ALT, false, PCKEY_COUNT},
        {"KeyR", "r", KEYS_META, false, PCKEY_COUNT},  // the system's shortcuts
        {"F5", "F5", KEYS_META, false, PCKEY_COUNT},
        {"", "", 0, false, PCKEY_COUNT},
    };
    for (const Case& c : cases) {
        // Reset for each row, so a result from an earlier row cannot satisfy a later one.
        PcKey pc = PCKEY_COUNT;
        EXPECT_EQ(keys_web(c.code, c.key, c.mods, pc), c.taken) << c.code << " " << c.key;
        if (c.taken) {
            EXPECT_EQ(pc, c.pc) << c.code << " " << c.key;
        }
    }
}

}  // namespace
