// The host keys of the interactive front ends and the PC-98 keys they stand for: one table
// for the SDL2 window and the web page, and typed text as Shift-JIS bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/input/console.h"

// One host key: its name in the browser (KeyboardEvent.code) and in SDL (SDL_GetKeyName),
// the PC-98 key unshifted and with SHIFT.
struct HostKey {
    const char* code;
    const char* sdl_name;
    PcKey plain;
    PcKey shifted;
};

// Modifier bits as both front ends pass them.
constexpr unsigned KEYS_SHIFT = 1, KEYS_CTRL = 2, KEYS_ALT = 4, KEYS_META = 8;

// The window's and the page's key handlers: the table row for a key name (`web` chooses the
// browser's names, else SDL's); null for keys that are no PC-98 key.
const HostKey* keys_find(std::string_view name, bool web);

// The page, for each key press: the PC-98 key for KeyboardEvent.code `code`, its `key` value
// and the modifiers. Ctrl+letter goes by the layout's letter (`key`), as the window goes by
// the key symbol; letters and digits otherwise come as text. Alt+Enter and Meta
// combinations belong to the browser and the system. False for keys that are none.
bool keys_web(std::string_view code, std::string_view key, unsigned mods, PcKey& pc);

// Both front ends, for Ctrl+letter: the control byte's key; false for anything but a-z/A-Z.
bool keys_ctrl_letter(char letter, PcKey& pc);

// Typed text (UTF-8, perhaps committed by an input method) as Shift-JIS bytes appended to
// `sjis`; returns how many characters had no Shift-JIS form and were left out.
size_t keys_text(const std::string& utf8, std::string& sjis);
