// The Windows files of the host (os_windows.cpp, the file dialog): UTF-8 to the wide strings
// of the Win32 calls, and back. Defined in os_windows.cpp only.
#pragma once
#include <string>

std::wstring os_wide(const std::string& s);
std::string os_utf8(const std::wstring& w);
