#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <vector>

#include "host/os.h"
#include "machine/display/crtbios.h"

namespace {

// The folder of the running exe, with its trailing separator, in UTF-8 (the exe's manifest
// makes UTF-8 the code page of every narrow call, std::fopen included).
std::string exe_folder() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0) return "";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    while (!path.empty() && path.back() != L'\\' && path.back() != L'/') path.pop_back();
    int len = WideCharToMultiByte(CP_UTF8, 0, path.data(), int(path.size()), nullptr, 0, nullptr,
                                  nullptr);
    std::string out(size_t(len > 0 ? len : 0), '\0');
    if (len > 0)
        WideCharToMultiByte(CP_UTF8, 0, path.data(), int(path.size()), out.data(), len, nullptr,
                            nullptr);
    return out;
}

std::string file_name(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void os_console_init() {
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void os_default_fonts(std::string& ank, std::string& kanji) {
    const std::string folder = exe_folder();
    ank = folder + file_name(CHARGEN_DEFAULT_ANK);
    kanji = folder + file_name(CHARGEN_DEFAULT_KANJI);
}

std::string os_font_hint() {
    return "keep " + file_name(CHARGEN_DEFAULT_ANK) + " and " + file_name(CHARGEN_DEFAULT_KANJI) +
           " beside zrsedit.exe, or name the fonts with --ank-font and --kanji-font";
}

bool os_display_present(std::string&) {
    return true;
}
