#include "host/sdl/window_map.h"

#include <SDL_keyboard.h>

#include <algorithm>
#include <cstdint>

#include "host/live/keys.h"
#include "machine/display/screen.h"

namespace {

// The share of the largest size that fits a whole factor must still fill to be chosen.
constexpr double WHOLE_FILLS = 0.85;

}  // namespace

WindowLayout window_layout(int w, int h) {
    WindowLayout l;
    const double fit = std::min(double(w) / SCREEN_W, double(h) / SCREEN_H);
    const int whole = int(fit);
    if (fit < 1 || (whole >= 1 && whole >= WHOLE_FILLS * fit)) {
        const int f = std::max(1, whole);
        l.pw = SCREEN_W * f;
        l.ph = SCREEN_H * f;
    } else if (int64_t(w) * SCREEN_H <= int64_t(h) * SCREEN_W) {
        l.pw = w;  // as wide as the window
        l.ph = int(int64_t(w) * SCREEN_H / SCREEN_W);
    } else {
        l.ph = h;
        l.pw = int(int64_t(h) * SCREEN_W / SCREEN_H);
    }
    l.ox = std::max(0, (w - l.pw) / 2);
    l.oy = std::max(0, (h - l.ph) / 2);
    return l;
}

int layout_row_at(const WindowLayout& l, int y) {
    return int((int64_t(y) * l.ph + SCREEN_H - 1) / SCREEN_H);
}

int layout_source_row(const WindowLayout& l, int row) {
    return std::min(SCREEN_H - 1, int(int64_t(row) * SCREEN_H / l.ph));
}

int layout_source_col(const WindowLayout& l, int col) {
    return std::min(SCREEN_W - 1, int(int64_t(col) * SCREEN_W / l.pw));
}

int window_default_scale(int usable_w, int usable_h, float dpi) {
    // The picture as large as it is at 2 on a display of 100 %, where that fits.
    const int most = std::max(2, int(2 * dpi / 96));
    return std::clamp(std::min(usable_w / SCREEN_W, usable_h / SCREEN_H), 1, most);
}

void window_to_screen(const WindowLayout& l, int wx, int wy, int& x, int& y) {
    // Left of or above the picture counts as its edge.
    x = std::clamp(wx < l.ox ? 0 : layout_source_col(l, wx - l.ox), 0, SCREEN_W - 1);
    y = std::clamp(wy < l.oy ? 0 : layout_source_row(l, wy - l.oy), 0, SCREEN_H - 1);
}

void screen_to_window(const WindowLayout& l, int x, int y, int& wx, int& wy) {
    // The middle of the window pixels that show screen pixel (x, y).
    wx = l.ox + int((int64_t(2 * x + 1) * l.pw) / (2 * SCREEN_W));
    wy = l.oy + int((int64_t(2 * y + 1) * l.ph) / (2 * SCREEN_H));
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
    if (s.save_question && s.changes) return CloseStep::ask_user;
    if (!s.again_soon) return CloseStep::press_esc;
    // Nothing to lose, or an editor that does not answer.
    if (!s.slot_open || s.esc_unread || s.save_question) return CloseStep::end;
    return CloseStep::press_esc;
}
