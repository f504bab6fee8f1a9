// What the Wine tests do to the exe as Windows itself would, run in the exe's Wine prefix:
//   win_poke launch EXE [ARG...]  starts EXE as Explorer does (no console, no standard
//                                 handles) and ends with its exit status
//   win_poke box TITLE            waits for a message box titled TITLE, prints its text and
//                                 presses its button
//   win_poke drop TITLE PATH      waits for a window whose title starts with TITLE and drops
//                                 PATH onto it (a WM_DROPFILES message, as Explorer sends)
//   win_poke pick TITLE PATH      waits for a file dialog titled TITLE, types PATH as the file
//                                 name and presses Open
//   win_poke cancel TITLE         waits for a dialog titled TITLE and presses Cancel
//   win_poke press TITLE BUTTON   waits for a message box titled TITLE, prints its text and
//                                 presses the button labelled BUTTON
//   win_poke owner TITLE          waits for a dialog titled TITLE and prints the title of the
//                                 window that owns it ("" for none)
//   win_poke hold PATH SHARE SECS opens PATH for reading and writing as an emulator would,
//                                 sharing it with others for SHARE ("none" or "read"), prints
//                                 "held" and keeps it open SECS seconds
// Exit status 0, or 1 with a line on standard error when the window never came.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int WAIT_MS = 30000;

std::string utf8(const std::wstring& w) {
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring quoted(const std::wstring& a) {
    std::wstring out = L"\"";
    for (wchar_t c : a) out += c == L'"' ? L"\\\"" : std::wstring(1, c);
    return out + L"\"";
}

std::wstring window_text(HWND w) {
    std::vector<wchar_t> text(size_t(GetWindowTextLengthW(w)) + 1);
    GetWindowTextW(w, text.data(), int(text.size()));
    return text.data();
}

struct Search {
    std::wstring title;
    bool dialog;  // a message box (class #32770) titled exactly so, else any window
    HWND found = nullptr;
};

BOOL CALLBACK look(HWND w, LPARAM param) {
    auto& s = *reinterpret_cast<Search*>(param);
    if (!IsWindowVisible(w)) return TRUE;
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    const std::wstring title = window_text(w);
    const bool box = std::wcscmp(cls, L"#32770") == 0;
    if (s.dialog ? box && title == s.title : !box && title.rfind(s.title, 0) == 0) {
        s.found = w;
        return FALSE;
    }
    return TRUE;
}

HWND wait_for(const std::wstring& title, bool dialog) {
    for (int waited = 0; waited < WAIT_MS; waited += 50) {
        Search s{title, dialog};
        EnumWindows(look, reinterpret_cast<LPARAM>(&s));
        if (s.found) return s.found;
        Sleep(50);
    }
    std::fprintf(stderr, "win_poke: no window titled '%s' came\n", utf8(title).c_str());
    return nullptr;
}

BOOL CALLBACK static_text(HWND w, LPARAM param) {
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    if (_wcsicmp(cls, L"Static") == 0) {
        const std::wstring t = window_text(w);
        if (!t.empty()) *reinterpret_cast<std::wstring*>(param) += t + L"\n";
    }
    return TRUE;
}

BOOL CALLBACK first_edit(HWND w, LPARAM param) {
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    if (_wcsicmp(cls, L"Edit") != 0 || !IsWindowVisible(w)) return TRUE;
    *reinterpret_cast<HWND*>(param) = w;
    return FALSE;
}

int pick(const std::wstring& title, const std::wstring& path) {
    const HWND w = wait_for(title, true);
    if (!w) return 1;
    HWND edit = nullptr;
    for (int waited = 0; !edit && waited < WAIT_MS; waited += 50) {
        EnumChildWindows(w, first_edit, reinterpret_cast<LPARAM>(&edit));
        if (!edit) Sleep(50);
    }
    if (!edit) {
        std::fputs("win_poke: the dialog has no file name box\n", stderr);
        return 1;
    }
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(w, IDOK)));
    return 0;
}

int launch(int argc, wchar_t** argv) {
    // No console of our own for the child to attach to.
    FreeConsole();
    std::wstring line;
    for (int i = 0; i < argc; i++) line += (i ? L" " : L"") + quoted(argv[i]);
    // No standard handles either, as a program started from Explorer has none (Wine would
    // otherwise pass on its own).
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(argv[0], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return 125;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 125;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return int(code);
}

struct Named {
    std::wstring text;
    HWND found = nullptr;
};

BOOL CALLBACK button_named(HWND w, LPARAM param) {
    auto& n = *reinterpret_cast<Named*>(param);
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    std::wstring t = window_text(w);
    t.erase(std::remove(t.begin(), t.end(), L'&'), t.end());  // the access key's mark
    if (_wcsicmp(cls, L"Button") == 0 && t == n.text) {
        n.found = w;
        return FALSE;
    }
    return TRUE;
}

int press(const std::wstring& title, const std::wstring& label) {
    const HWND w = wait_for(title, true);
    if (!w) return 1;
    std::wstring text;
    EnumChildWindows(w, static_text, reinterpret_cast<LPARAM>(&text));
    std::fputs(utf8(text).c_str(), stdout);
    std::fflush(stdout);
    Named n{label};
    EnumChildWindows(w, button_named, reinterpret_cast<LPARAM>(&n));
    if (!n.found) {
        std::fprintf(stderr, "win_poke: no button '%s'\n", utf8(label).c_str());
        return 1;
    }
    PostMessageW(n.found, BM_CLICK, 0, 0);
    return 0;
}

int hold(const std::wstring& path, const std::wstring& share, int seconds) {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 share == L"read" ? FILE_SHARE_READ : 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "win_poke: cannot open '%s' (%lu)\n", utf8(path).c_str(),
                     GetLastError());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    Sleep(DWORD(seconds) * 1000);
    CloseHandle(h);
    return 0;
}

int box(const std::wstring& title) {
    const HWND w = wait_for(title, true);
    if (!w) return 1;
    std::wstring text;
    EnumChildWindows(w, static_text, reinterpret_cast<LPARAM>(&text));
    std::fputs(utf8(text).c_str(), stdout);
    std::fflush(stdout);
    PostMessageW(w, WM_COMMAND, IDOK, 0);
    return 0;
}

// The HDROP is made in the window's process (a fixed global block is its address there), as
// a drop from Explorer arrives.
int drop(const std::wstring& title, const std::wstring& path) {
    const HWND w = wait_for(title, false);
    if (!w) return 1;
    std::vector<uint8_t> block(sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t), 0);
    DROPFILES head{};
    head.pFiles = sizeof(DROPFILES);
    head.fWide = TRUE;
    std::memcpy(block.data(), &head, sizeof head);
    std::memcpy(block.data() + sizeof head, path.c_str(), path.size() * sizeof(wchar_t));
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
    void* there = process ? VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                                           PAGE_READWRITE)
                          : nullptr;
    const bool written =
        there && WriteProcessMemory(process, there, block.data(), block.size(), nullptr);
    if (process) CloseHandle(process);
    if (!written || !PostMessageW(w, WM_DROPFILES, WPARAM(there), 0)) {
        std::fputs("win_poke: the drop could not be sent\n", stderr);
        return 1;
    }
    return 0;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"launch" && argc > 2) return launch(argc - 2, argv + 2);
    if (mode == L"box" && argc == 3) return box(argv[2]);
    if (mode == L"drop" && argc == 4) return drop(argv[2], argv[3]);
    if (mode == L"press" && argc == 4) return press(argv[2], argv[3]);
    if (mode == L"owner" && argc == 3) {
        const HWND w = wait_for(argv[2], true);
        if (!w) return 1;
        const HWND owner = GetWindow(w, GW_OWNER);
        std::fputs(owner ? utf8(window_text(owner)).c_str() : "", stdout);
        return 0;
    }
    if (mode == L"hold" && argc == 5) return hold(argv[2], argv[3], _wtoi(argv[4]));
    if (mode == L"pick" && argc == 4) return pick(argv[2], argv[3]);
    if (mode == L"cancel" && argc == 3) {
        const HWND w = wait_for(argv[2], true);
        return w && PostMessageW(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0) ? 0 : 1;
    }
    std::fputs(
        "usage: win_poke launch EXE [ARG...] | box TITLE | drop TITLE PATH | pick TITLE PATH | "
        "cancel TITLE | press TITLE BUTTON | owner TITLE | hold PATH none|read SECONDS\n",
        stderr);
    return 2;
}
