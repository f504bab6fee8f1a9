#include "host/sdl/window_map.h"

#include <SDL_keyboard.h>

#include <algorithm>

#include "host/live/keys.h"
#include "machine/display/screen.h"

WindowLayout window_layout(int w, int h) {
    WindowLayout l;
    l.fit = std::max(1, std::min(w / SCREEN_W, h / SCREEN_H));
    l.ox = std::max(0, (w - SCREEN_W * l.fit) / 2);
    l.oy = std::max(0, (h - SCREEN_H * l.fit) / 2);
    return l;
}

int window_default_scale(int usable_w, int usable_h, float dpi) {
    // The picture as large as it is at 2 on a display of 100 %, where that fits.
    const int most = std::max(2, int(2 * dpi / 96));
    return std::clamp(std::min(usable_w / SCREEN_W, usable_h / SCREEN_H), 1, most);
}

void window_to_screen(const WindowLayout& l, int wx, int wy, int& x, int& y) {
    // Left of or above the picture counts as its edge.
    x = std::clamp(wx < l.ox ? 0 : (wx - l.ox) / l.fit, 0, SCREEN_W - 1);
    y = std::clamp(wy < l.oy ? 0 : (wy - l.oy) / l.fit, 0, SCREEN_H - 1);
}

void screen_to_window(const WindowLayout& l, int x, int y, int& wx, int& wy) {
    wx = l.ox + x * l.fit + l.fit / 2;
    wy = l.oy + y * l.fit + l.fit / 2;
}

bool window_key(SDL_Keycode sym, uint16_t mod, PcKey& key) {
    if (window_fullscreen_key(sym, mod) || window_open_key(sym, mod)) return false;
    if ((mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z)
        return keys_ctrl_letter(char(sym), key);
    const HostKey* k = keys_find(SDL_GetKeyName(sym), false);
    if (!k) return false;
    key = (mod & KMOD_SHIFT) ? k->shifted : k->plain;
    return true;
}

bool window_fullscreen_key(SDL_Keycode sym, uint16_t mod) {
    return (mod & KMOD_ALT) && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER);
}

bool window_open_key(SDL_Keycode sym, uint16_t mod) {
    return (mod & KMOD_ALT) && !(mod & KMOD_CTRL) && sym == SDLK_o;
}

size_t window_text(const std::string& utf8, std::string& sjis) {
    return keys_text(utf8, sjis);
}

CloseStep window_close_step(const CloseState& s) {
    if (s.scripted) return CloseStep::end;
    if (s.save_question) return CloseStep::ask_user;
    if (!s.again_soon) return CloseStep::press_esc;
    if (!s.slot_open || s.esc_unread) return CloseStep::end;
    return CloseStep::press_esc;
}
