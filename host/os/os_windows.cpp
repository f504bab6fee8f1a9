#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "host/os/os.h"
#include "host/os/wide.h"
#include "machine/display/crtbios.h"

namespace {

std::string utf8(const wchar_t* w, int n) {
    const int len = WideCharToMultiByte(CP_UTF8, 0, w, n, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(len > 0 ? len : 0), '\0');
    if (len > 0) WideCharToMultiByte(CP_UTF8, 0, w, n, out.data(), len, nullptr, nullptr);
    return out;
}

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
    return utf8(path.data(), int(path.size()));
}

// A standard handle the process was given as a file, a pipe or a device other than a console
// (NUL): output sent there stays there.
bool redirected(DWORD which) {
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(h);
    DWORD mode = 0;
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE ||
           (type == FILE_TYPE_CHAR && !GetConsoleMode(h, &mode));
}

bool console_attached = false;
UINT console_code_page = 0;
bool stderr_redirected = false;

std::string file_name(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void os_console_init() {
    const bool in = redirected(STD_INPUT_HANDLE), out = redirected(STD_OUTPUT_HANDLE);
    stderr_redirected = redirected(STD_ERROR_HANDLE);
    // A window program gets no console; started from one (cmd, PowerShell, a script), it
    // writes to that console where its output was not sent elsewhere.
    console_attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    if (console_attached) {
        if (!in && std::freopen("CONIN$", "rb", stdin))
            SetStdHandle(STD_INPUT_HANDLE, HANDLE(_get_osfhandle(_fileno(stdin))));
        if (!out && std::freopen("CONOUT$", "wb", stdout))
            SetStdHandle(STD_OUTPUT_HANDLE, HANDLE(_get_osfhandle(_fileno(stdout))));
        if (!stderr_redirected && std::freopen("CONOUT$", "wb", stderr))
            SetStdHandle(STD_ERROR_HANDLE, HANDLE(_get_osfhandle(_fileno(stderr))));
        // The console is the user's: its code page is put back at the end, once everything
        // written has reached it in UTF-8.
        console_code_page = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
        std::atexit([] {
            std::fflush(stdout);
            std::fflush(stderr);
            SetConsoleOutputCP(console_code_page);
        });
    }
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool host_has_console() {
    return console_attached || stderr_redirected;
}

std::vector<std::string> os_arguments(int argc, char** argv) {
    int n = 0;
    wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!w) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < n; i++) args.push_back(utf8(w[i], int(wcslen(w[i]))));
    LocalFree(w);
    return args;
}

void os_show_failure(const std::string& line) {
    MessageBoxW(nullptr, os_wide(line).c_str(), L"zrsedit",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void os_default_fonts(std::string& ank, std::string& kanji) {
    const std::string folder = exe_folder();
    ank = folder + file_name(CHARGEN_DEFAULT_ANK);
    kanji = folder + file_name(CHARGEN_DEFAULT_KANJI);
}

std::string os_font_hint() {
    const std::string ank = file_name(CHARGEN_DEFAULT_ANK),
                      kanji = file_name(CHARGEN_DEFAULT_KANJI);
    // Opened from inside the zip, the exe runs alone from a temporary folder.
    return os_locale_japanese()
               ? "zip の中から起動した場合は、先に「すべて展開」してから、展開先のフォルダの "
                 "zrsedit.exe を起動してください（" +
                     ank + " と " + kanji +
                     " が zrsedit.exe と同じフォルダに必要です。--ank-font と --kanji-font "
                     "でも指定できます）"
               : "when started from inside the zip, extract all files first and start "
                 "zrsedit.exe from the folder they went to (" +
                     ank + " and " + kanji +
                     " must be beside zrsedit.exe; or name the fonts with --ank-font and "
                     "--kanji-font)";
}

bool os_display_present(std::string&) {
    return true;
}

bool os_locale_japanese() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

std::string os_config_folder() {
    const std::string app_data = os_env("APPDATA");
    return app_data.empty() ? "" : app_data + "\\zrsedit";
}

std::string os_state_folder() {
    const std::string local = os_env("LOCALAPPDATA");
    return local.empty() ? "" : local + "\\zrsedit";
}

bool os_make_folders(const std::string& path) {
    const std::wstring w = os_wide(path);
    for (size_t at = 1; at <= w.size(); at++) {
        if (at < w.size() && w[at] != L'\\' && w[at] != L'/') continue;
        const std::wstring part = w.substr(0, at);
        if (part.size() == 2 && part[1] == L':') continue;  // a drive
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    const DWORD a = GetFileAttributesW(w.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool os_replace_file(const std::string& from, const std::string& to) {
    return MoveFileExW(os_wide(from).c_str(), os_wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// From the process's environment block itself: the C library's copies (getenv's, and even
// _wgetenv's when a program starts at main) are made in the system's code page, which loses
// what it cannot spell.
std::string os_env(const std::string& name) {
    const std::wstring w = os_wide(name);
    std::wstring value(64, L'\0');
    for (;;) {
        const DWORD n = GetEnvironmentVariableW(w.c_str(), value.data(), DWORD(value.size()));
        if (n == 0) return "";  // not set, or set empty
        if (n < value.size()) {
            value.resize(n);
            return os_utf8(value);
        }
        value.resize(n);  // too small: n counts the terminating NUL
    }
}

std::string os_absolute_path(const std::string& path) {
    const std::wstring w = os_wide(path);
    DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring out(n, L'\0');
    n = GetFullPathNameW(w.c_str(), n, out.data(), nullptr);
    if (n == 0 || n >= out.size()) return path;
    out.resize(n);
    return utf8(out.data(), int(out.size()));
}

std::wstring os_wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n);
    return out;
}

std::string os_utf8(const std::wstring& w) {
    return utf8(w.data(), int(w.size()));
}

std::string os_join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
    return folder + "\\" + name;
}
