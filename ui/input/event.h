// The event source: keyboard and mouse merged into one stream of 16-bit event codes.
#pragma once
#include <cstdint>

using EventCode = uint16_t;

constexpr EventCode KEY_HELP = 0x01;
constexpr EventCode KEY_BS = 0x08;
constexpr EventCode KEY_HOME = 0x0B;
constexpr EventCode KEY_CLR = 0x0C;
constexpr EventCode KEY_RETURN = 0x0D;
constexpr EventCode KEY_INS = 0x11;
constexpr EventCode KEY_ESC = 0x1B;
constexpr EventCode KEY_RIGHT = 0x1C;
constexpr EventCode KEY_LEFT = 0x1D;
constexpr EventCode KEY_UP = 0x1E;
constexpr EventCode KEY_DOWN = 0x1F;
constexpr EventCode KEY_DEL = 0x7F;
constexpr EventCode EV_FKEY = 0x630;  // + i for f(i + 1)
constexpr EventCode EV_RBUTTON = 0x700;
constexpr EventCode EV_LBUTTON = 0x701;
constexpr uint8_t FKEY_PREFIX = 0x06;

// Called by evt_wait on every turn of its loop: one look at the keyboard, else at the mouse;
// 0 when nothing happened.
EventCode evt_poll();

// State placed here by the function-key bar: the label set last installed (null until the
// first one) and the number of the bar's zones.
// fkey_bar_set, for each bar it installs.
void fkey_labels_current_set(const char* const* labels);
// Not called by the editor (evt_poll reads its own copy); tests read it.
const char* const* fkey_labels_current();
// fkey_bar_set, for each bar it installs.
void fkey_zone_count_set(int16_t n);
// The zones, to tell whether the bar's zones may light up.
int16_t fkey_zone_count();

// ui_reset, before each run: no labels, no bar zones, both buttons up.
void event_reset();
