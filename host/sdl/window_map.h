// The window front end's mappings, apart from SDL's event loop: where the picture lies in a
// window of any size, host keys to PC-98 keys, typed text to Shift-JIS.
#pragma once
#include <SDL_keycode.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/input/console.h"

// The picture in a window, centred on black: the largest whole factor that fits where it
// still fills 85 % of the largest size that fits, else that largest size (nearest-neighbour),
// as the web page shows it; a window at a whole factor of the picture shows that factor.
struct WindowLayout {
    int pw = 640, ph = 400;  // the picture's size in the window's pixels
    int ox = 0, oy = 0;      // its top left corner in the window
};

// window_open, and the window after every resize: the layout for a w x h window.
WindowLayout window_layout(int w, int h);

// The picture's rows: the window rows [first, end) that screen rows [y0, y1) cover, and the
// screen row (column) a window row (column) of the picture shows.
int layout_row_at(const WindowLayout& l, int y);
int layout_source_row(const WindowLayout& l, int row);
int layout_source_col(const WindowLayout& l, int col);

// The window's close button. The first close asks the editor (ESC), so that its own questions
// decide about unsaved changes; a second soon after ends the run, unless that would drop a
// slot's edits: while the slot's save question is up with changes to save the host asks the
// user itself (ESC would answer it no), and with a slot open otherwise the run ends only when
// the editor left the first close's ESC unread (it is not answering).
struct CloseState {
    bool scripted = false;       // a script drives the run: no one answers questions
    bool again_soon = false;     // a close came a moment ago
    bool slot_open = false;      // the editor has a slot's edits in hand
    bool save_question = false;  // ... and asks whether to save it
    bool changes = false;        // ... which differs from its file as read
    bool esc_unread = false;     // the last close's ESC still waits in the keyboard buffer
};
enum class CloseStep { press_esc, end, ask_user };
CloseStep window_close_step(const CloseState& s);

// window_open without --scale, and on a move to another monitor: the largest factor whose
// window fits the usable part of the display, at most 2, or at most twice the display's own
// scale where the host scales by its DPI (`dpi`, 96 at 100 %; 0 where it does not).
int window_default_scale(int usable_w, int usable_h, float dpi = 0);

// The pointer: a window position to screen pixels (the bars count as the nearest edge) ...
void window_to_screen(const WindowLayout& l, int wx, int wy, int& x, int& y);
// ... and a screen pixel to the middle of its window pixels, for warping the host pointer.
void screen_to_window(const WindowLayout& l, int x, int y, int& wx, int& wy);

// A key press: the PC-98 key it stands for in the front ends' key table (host/keys.h); false
// for keys that are none (letters come as text, Alt+Enter is the front end's own).
bool window_key(SDL_Keycode sym, uint16_t mod, PcKey& key);

// Alt+Enter: full screen on and off.
bool window_fullscreen_key(SDL_Keycode sym, uint16_t mod);

// Alt+O: the desktop's chooser for another game (Ctrl+letters are the PC-98's).
bool window_open_key(SDL_Keycode sym, uint16_t mod);

// Typed text (UTF-8, perhaps committed by an input method) as Shift-JIS bytes appended to
// `sjis` (keys_text); returns how many characters had no Shift-JIS form and were left out.
size_t window_text(const std::string& utf8, std::string& sjis);
