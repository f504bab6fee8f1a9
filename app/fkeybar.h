// The function-key bar: labels, their hot zones, and the key definitions behind them.
#pragma once
#include <cstdint>

#include "ui/input/zones.h"

constexpr int FKEY_COUNT = 10;
constexpr int FKEY_BAR_ROW = 23;
constexpr int KEYDEF_FKEY = 0;          // + 16 * i
constexpr int KEYDEF_SHIFT_FKEY = 160;  // + 16 * i
constexpr int KEYDEF_EDIT = 320;        // + 6 * j, ROLL UP .. SHIFT + HOME/CLR

// The f7 and f8 labels of the weapons screen, which its commands replace for a while and the
// file list puts back.
inline constexpr char FKEY_LABEL_SUPPLY[] = " \x95\xE2\x8B\x8B ";  // " 補給 "
inline constexpr char FKEY_LABEL_ITEMS[] = " \xB1\xB2\xC3\xD1 ";   // " ｱｲﾃﾑ "

// app_init: the block installed at start-up (editing keys defined, function keys empty) and
// rewritten by each fkey_bar_set.
uint8_t* key_defs();
// Label sets: ten entries, null for no label. zrs_main and the file list: the file list's set.
const char** main_fkey_labels();
// slot_edit and the supply and items commands, which change it: the weapons screen's set.
const char** editor_fkey_labels();
// zrs_main, the file list, slot_edit and the commands: draws the bar, registers its zones and
// rewrites the key definitions behind it.
int16_t fkey_bar_set(const char* const* labels);
// Not called by the editor; tests read the bar's zones.
const HotZone* fkey_zones();

// editor_reset, before each run: key definitions and label sets as at start, no zones.
void fkeybar_reset();
