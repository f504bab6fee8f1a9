// Shift-JIS <-> UTF-8 conversion for the host boundary (console output, typed text).
#pragma once
#include <string>

// The console, for everything written to standard output: undecodable bytes become U+FFFD.
std::string sjis_to_utf8(const std::string& sjis);
// The script reader and the window front end, for typed text: characters without a Shift-JIS
// form become '?'. Returns false when any was replaced.
bool utf8_to_sjis(const std::string& utf8, std::string& sjis);
