// Shift-JIS <-> UTF-8 conversion for the host boundary (console output, typed text), through
// the one CP932 table of machine/cp932_table.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The character a Shift-JIS code (a byte, or lead << 8 | trail) stands for, or -1 when none.
int32_t cp932_decode(uint16_t code);
// The Shift-JIS code of a Unicode character, or -1 when it has none.
int32_t cp932_encode(char32_t c);

// The console, for everything written to standard output: each byte that starts no character
// becomes U+FFFD.
std::string sjis_to_utf8(const std::string& sjis);
// The script reader, for typed text: the whole text or nothing. Returns false, with `sjis`
// empty, when any character has no Shift-JIS form or the UTF-8 is malformed.
bool utf8_to_sjis(const std::string& utf8, std::string& sjis);
// The window front end, for committed text: appends the characters that have a Shift-JIS form
// to `sjis` and returns how many were refused (a malformed UTF-8 unit counts as one).
size_t utf8_to_sjis_typable(const std::string& utf8, std::string& sjis);
