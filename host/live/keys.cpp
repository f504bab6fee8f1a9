/*
 * Maps host key presses to PcKey codes through one table that serves both browser and SDL key
 * names. A browser press passes the modifier tests, then the control-letter rule, then the table
 * lookup. Typed text takes a separate path, converted to Shift-JIS.
 */
#include "host/live/keys.h"

#include "machine/sjis.h"

namespace {

// Each row holds the browser's code, the SDL name, the plain key and the shifted key. Where Shift
// makes no difference the plain key is repeated, so a lookup needs no special case.
constexpr HostKey KEYS[] = {
    {"F1", "F1", PCKEY_F1, PCKEY_SHIFT_F1},
    {"F2", "F2", PCKEY_F2, PCKEY_SHIFT_F2},
    {"F3", "F3", PCKEY_F3, PCKEY_SHIFT_F3},
    {"F4", "F4", PCKEY_F4, PCKEY_SHIFT_F4},
    {"F5", "F5", PCKEY_F5, PCKEY_SHIFT_F5},
    {"F6", "F6", PCKEY_F6, PCKEY_SHIFT_F6},
    {"F7", "F7", PCKEY_F7, PCKEY_SHIFT_F7},
    {"F8", "F8", PCKEY_F8, PCKEY_SHIFT_F8},
    {"F9", "F9", PCKEY_F9, PCKEY_SHIFT_F9},
    {"F10", "F10", PCKEY_F10, PCKEY_SHIFT_F10},
    {"ArrowUp", "Up", PCKEY_UP, PCKEY_UP},
    {"ArrowDown", "Down", PCKEY_DOWN, PCKEY_DOWN},
    {"ArrowLeft", "Left", PCKEY_LEFT, PCKEY_LEFT},
    {"ArrowRight", "Right", PCKEY_RIGHT, PCKEY_RIGHT},
    {"Enter", "Return", PCKEY_RETURN, PCKEY_RETURN},
    {"NumpadEnter", "Keypad Enter", PCKEY_RETURN, PCKEY_RETURN},
    {"Escape", "Escape", PCKEY_ESC, PCKEY_ESC},
    {"Backspace", "Backspace", PCKEY_BS, PCKEY_BS},
    {"Tab", "Tab", PCKEY_TAB, PCKEY_TAB},
    {"Insert", "Insert", PCKEY_INS, PCKEY_INS},
    {"Delete", "Delete", PCKEY_DEL, PCKEY_DEL},
    {"Home", "Home", PCKEY_HOME, PCKEY_SHIFT_HOME},
    {"End", "End", PCKEY_HELP, PCKEY_HELP},
    // ROLL UP brings the next page, as Page Down does.
    {"PageDown", "PageDown", PCKEY_ROLLUP, PCKEY_ROLLUP},
    {"PageUp", "PageUp", PCKEY_ROLLDOWN, PCKEY_ROLLDOWN},
};

bool is_enter(std::string_view code) {
    return code == "Enter" || code == "NumpadEnter";
}

}  // namespace

// The result points into the constant table, so it stays valid for the whole run; null means the
// name is not listed.
const HostKey* keys_find(std::string_view name, bool web) {
    for (const HostKey& k : KEYS)
        if (name == (web ? k.code : k.sdl_name)) return &k;
    return nullptr;
}

bool keys_ctrl_letter(char letter, PcKey& pc) {
    if (letter >= 'A' && letter <= 'Z') letter = char(letter - 'A' + 'a');
    if (letter < 'a' || letter > 'z') return false;
    // Relies on the control codes running in alphabetical order without gaps: 'c' or 'C' gives
    // PCKEY_CTRL_A + 2.
    pc = PcKey(PCKEY_CTRL_A + (letter - 'a'));
    return true;
}

bool keys_web(std::string_view code, std::string_view key, unsigned mods, PcKey& pc) {
    if (mods & KEYS_META) return false;
    if ((mods & KEYS_ALT) && is_enter(code)) return false;
    // The letter comes from key, not code, so it follows the keyboard layout. The length test
    // keeps out names such as Enter, and Control with a non-letter goes on to the table.
    if ((mods & KEYS_CTRL) && key.size() == 1 && keys_ctrl_letter(key[0], pc)) return true;
    const HostKey* k = keys_find(code, true);
    if (!k) return false;
    pc = (mods & KEYS_SHIFT) ? k->shifted : k->plain;
    return true;
}

size_t keys_text(const std::string& utf8, std::string& sjis) {
    // A character without a Shift-JIS form is left out rather than standing in as '?'.
    return utf8_to_sjis_typable(utf8, sjis);
}
