/*
 * Answers the host program's questions about Windows: console output, font files beside the exe,
 * user language, the settings folder, and file operations. Paths come in and go out as UTF-8,
 * while the Win32 calls take UTF-16, so the file functions pass their arguments through wide() and
 * their results back through narrow(). The functions keep no state between calls, and those that
 * can fail say so with false, an empty string or the unchanged input.
 */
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
        // A result equal to the buffer size means the path was cut off, so only a smaller one is
        // accepted; otherwise the buffer doubles, from 260 characters to 520 and on.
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

std::wstring wide(const std::string& utf8) {
    // The first call only measures and the second converts. With the length passed explicitly no
    // terminating NUL is counted, and empty input or a failed conversion gives an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string file_name(const std::string& path) {
    // Either separator ends the folder part: "a/b.rom" gives "b.rom", and a bare name comes back
    // whole.
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void os_console_init() {
    SetConsoleOutputCP(CP_UTF8);
    // Binary mode stops the C library from writing each "\n" as "\r\n", so the bytes go out as
    // given.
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

bool host_has_console() {
    return GetConsoleWindow() != nullptr;
}

bool os_locale_japanese() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

std::string os_config_folder() {
    const wchar_t* app_data = _wgetenv(L"APPDATA");
    if (!app_data || !*app_data) return "";
    return narrow(app_data) + "\\zrsedit";
}

bool os_make_folders(const std::string& path) {
    const std::wstring w = wide(path);
    // Creates each prefix in turn, parents first: "C:\a\b" skips "C:", then makes "C:\a" and
    // "C:\a\b". Starting at 1 keeps a leading separator from giving an empty prefix.
    for (size_t at = 1; at <= w.size(); at++) {
        if (at < w.size() && w[at] != L'\\' && w[at] != L'/') continue;
        const std::wstring part = w.substr(0, at);
        if (part.size() == 2 && part[1] == L':') continue;  // a drive
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    // ERROR_ALREADY_EXISTS is also what a plain file of that name gives, so the whole path is
    // checked to be a directory. An empty path fails here.
    const DWORD a = GetFileAttributesW(w.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool os_replace_file(const std::string& from, const std::string& to) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, so both paths must be on the
    // same one.
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string os_absolute_path(const std::string& path) {
    const std::wstring w = wide(path);
    DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    n = GetFullPathNameW(w.c_str(), n, out.data(), nullptr);
    // The measuring call counts the terminating NUL and this one does not: "C:\a" gives 5, then 4.
    // A result that is not smaller means the path no longer fitted, and the input is returned.
    if (n == 0 || n >= out.size()) return path;
    out.resize(n);
    return narrow(out);
}
