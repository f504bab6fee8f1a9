/*
 * Translates between the host window and the PC-98 side: window pixels to screen dots and back,
 * SDL keys to PC-98 keys, UTF-8 text to Shift-JIS. Both coordinate conversions take the result of
 * window_layout, so it has to be computed again when the window size changes. Nothing here keeps
 * state.
 */
#include "host/window_map.h"

#include <SDL_keyboard.h>

#include <algorithm>

#include "machine/screen.h"
#include "machine/sjis.h"

namespace {

// Host keys and the PC-98 keys they stand for (unshifted, with SHIFT).
struct KeyMap {
    SDL_Keycode sym;
    PcKey plain;
    PcKey shifted;
};

// A row with the same key twice ignores SHIFT.
constexpr KeyMap KEY_MAP[] = {
    {SDLK_F1, PCKEY_F1, PCKEY_SHIFT_F1},
    {SDLK_F2, PCKEY_F2, PCKEY_SHIFT_F2},
    {SDLK_F3, PCKEY_F3, PCKEY_SHIFT_F3},
    {SDLK_F4, PCKEY_F4, PCKEY_SHIFT_F4},
    {SDLK_F5, PCKEY_F5, PCKEY_SHIFT_F5},
    {SDLK_F6, PCKEY_F6, PCKEY_SHIFT_F6},
    {SDLK_F7, PCKEY_F7, PCKEY_SHIFT_F7},
    {SDLK_F8, PCKEY_F8, PCKEY_SHIFT_F8},
    {SDLK_F9, PCKEY_F9, PCKEY_SHIFT_F9},
    {SDLK_F10, PCKEY_F10, PCKEY_SHIFT_F10},
    {SDLK_UP, PCKEY_UP, PCKEY_UP},
    {SDLK_DOWN, PCKEY_DOWN, PCKEY_DOWN},
    {SDLK_LEFT, PCKEY_LEFT, PCKEY_LEFT},
    {SDLK_RIGHT, PCKEY_RIGHT, PCKEY_RIGHT},
    {SDLK_RETURN, PCKEY_RETURN, PCKEY_RETURN},
    {SDLK_KP_ENTER, PCKEY_RETURN, PCKEY_RETURN},
    {SDLK_ESCAPE, PCKEY_ESC, PCKEY_ESC},
    {SDLK_BACKSPACE, PCKEY_BS, PCKEY_BS},
    {SDLK_TAB, PCKEY_TAB, PCKEY_TAB},
    {SDLK_INSERT, PCKEY_INS, PCKEY_INS},
    {SDLK_DELETE, PCKEY_DEL, PCKEY_DEL},
    {SDLK_HOME, PCKEY_HOME, PCKEY_SHIFT_HOME},
    {SDLK_END, PCKEY_HELP, PCKEY_HELP},
    // ROLL UP brings the next page, as Page Down does.
    {SDLK_PAGEDOWN, PCKEY_ROLLUP, PCKEY_ROLLUP},
    {SDLK_PAGEUP, PCKEY_ROLLDOWN, PCKEY_ROLLDOWN},
};

}  // namespace

WindowLayout window_layout(int w, int h) {
    WindowLayout l;
    // At least 1 even in a window smaller than the screen, since window_to_screen divides by it.
    l.fit = std::max(1, std::min(w / SCREEN_W, h / SCREEN_H));
    l.ox = std::max(0, (w - SCREEN_W * l.fit) / 2);
    l.oy = std::max(0, (h - SCREEN_H * l.fit) / 2);
    return l;
}

int window_default_scale(int usable_w, int usable_h) {
    // Room for three screens each way still gives 2.
    return std::clamp(std::min(usable_w / SCREEN_W, usable_h / SCREEN_H), 1, 2);
}

void window_to_screen(const WindowLayout& l, int wx, int wy, int& x, int& y) {
    // Left of or above the picture counts as its edge.
    x = std::clamp(wx < l.ox ? 0 : (wx - l.ox) / l.fit, 0, SCREEN_W - 1);
    y = std::clamp(wy < l.oy ? 0 : (wy - l.oy) / l.fit, 0, SCREEN_H - 1);
}

void screen_to_window(const WindowLayout& l, int x, int y, int& wx, int& wy) {
    // Aims at the middle of the dot, so window_to_screen gives the same dot back: with ox 10 and
    // fit 3, x 4 becomes 23, and (23 - 10) / 3 is 4.
    wx = l.ox + x * l.fit + l.fit / 2;
    wy = l.oy + y * l.fit + l.fit / 2;
}

bool window_key(SDL_Keycode sym, uint16_t mod, PcKey& key) {
    // Tested first, or the table would turn Alt+Enter into PCKEY_RETURN.
    if (window_fullscreen_key(sym, mod)) return false;
    if ((mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) {
        // Needs the PCKEY_CTRL_ codes in alphabetical order without gaps: Ctrl+C is PCKEY_CTRL_A +
        // 2.
        key = PcKey(PCKEY_CTRL_A + (sym - SDLK_a));
        return true;
    }
    for (const KeyMap& e : KEY_MAP) {
        if (e.sym == sym) {
            key = (mod & KMOD_SHIFT) ? e.shifted : e.plain;
            return true;
        }
    }
    // Unmodified letters end here, with `key` unchanged.
    return false;
}

bool window_fullscreen_key(SDL_Keycode sym, uint16_t mod) {
    return (mod & KMOD_ALT) && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER);
}

size_t window_text(const std::string& utf8, std::string& sjis) {
    // A character without a Shift-JIS form is left out rather than standing in as '?'.
    return utf8_to_sjis_typable(utf8, sjis);
}
