// The function-key bar: labels, their hot zones, and the key definitions behind them.
#pragma once
#include <cstdint>

#include "ui/input/zones.h"

constexpr int FKEY_COUNT = 10;
constexpr int FKEY_BAR_ROW = 23;
constexpr int KEYDEF_FKEY = 0;          // + 16 * i
constexpr int KEYDEF_SHIFT_FKEY = 160;  // + 16 * i
constexpr int KEYDEF_EDIT = 320;        // + 6 * j, ROLL UP .. SHIFT + HOME/CLR

// The block installed at start-up (editing keys defined, function keys empty) and rewritten
// by each fkey_bar_set.
uint8_t* key_defs();
// Label sets: ten entries, null for no label. The editor's set is changed by the commands.
const char** main_fkey_labels();
const char** editor_fkey_labels();
int16_t fkey_bar_set(const char* const* labels);
const HotZone* fkey_zones();

void fkeybar_reset();
