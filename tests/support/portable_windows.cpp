#include <sys/stat.h>
#include <sys/utime.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/support/portable.h"

namespace {

std::wstring wide(const std::string& s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

// One argument quoted as the C runtime's command-line parser reads it back.
std::wstring quoted(const std::wstring& a) {
    if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) return a;
    std::wstring q = L"\"";
    size_t slashes = 0;
    for (wchar_t c : a) {
        if (c == L'\\') {
            slashes++;
            continue;
        }
        q.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        q += c;
    }
    q.append(2 * slashes, L'\\');
    return q + L"\"";
}

// A file the last child may still hold for a moment after it ended (Wine closes its handles
// late) is tried again for up to two seconds.
HANDLE open_for_child(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    const std::wstring name = path.empty() ? L"NUL" : wide(path);
    for (int attempt = 0;; attempt++) {
        HANDLE h =
            CreateFileW(name.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                        write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || attempt == 20)
            return h;
        Sleep(100);
    }
}

}  // namespace

std::string scratch_dir_make(const std::string& prefix) {
    std::random_device seed;
    std::mt19937 rng(seed());
    for (int attempt = 0; attempt < 100; attempt++) {
        std::filesystem::path p = std::filesystem::temp_directory_path() /
                                  (prefix + "-" + std::to_string(rng() % 1000000));
        std::error_code ec;
        if (std::filesystem::create_directory(p, ec)) return path_text(p);
    }
    return "";
}

std::string path_text(const std::filesystem::path& p) {
    const std::u8string u = p.generic_u8string();
    return std::string(u.begin(), u.end());
}

int process_run(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
                const std::string& err, const std::vector<std::string>& env) {
    std::wstring line;
    for (const std::string& a : argv) line += (line.empty() ? L"" : L" ") + quoted(wide(a));
    // The environment block: this process's, with the changes, sorted as Windows wants it.
    std::vector<std::wstring> vars;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (wchar_t* v = block; *v; v += wcslen(v) + 1) vars.emplace_back(v);
        FreeEnvironmentStringsW(block);
    }
    for (const std::string& x : env) {
        const std::wstring change = wide(x), name = change.substr(0, change.find(L'='));
        std::erase_if(vars, [&](const std::wstring& v) {
            return v.size() > name.size() && v[name.size()] == L'=' &&
                   CompareStringOrdinal(v.c_str(), int(name.size()), name.c_str(), int(name.size()),
                                        TRUE) == CSTR_EQUAL;
        });
        if (change.find(L'=') != std::wstring::npos) vars.push_back(change);
    }
    std::sort(vars.begin(), vars.end());
    std::wstring block;
    for (const std::wstring& v : vars) block += v + L'\0';
    block += L'\0';

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = open_for_child(in, false);
    si.hStdOutput = open_for_child(out, true);
    si.hStdError = open_for_child(err, true);
    PROCESS_INFORMATION pi{};
    const bool started =
        si.hStdInput != INVALID_HANDLE_VALUE && si.hStdOutput != INVALID_HANDLE_VALUE &&
        si.hStdError != INVALID_HANDLE_VALUE &&
        CreateProcessW(wide(argv[0]).c_str(), line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &si, &pi);
    for (HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError})
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!started) return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    const bool exited = GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return exited ? int(code) : -1;
}

int shell_run(const std::string&) {
    return -1;
}

namespace {

// Wine's own exports that name a file on both sides; absent on Windows itself.
using UnixName = char*(CDECL*)(const wchar_t*);
using DosName = wchar_t*(CDECL*)(const char*);
UnixName wine_unix_name() {
    return reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
}
DosName wine_dos_name() {
    return reinterpret_cast<DosName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
}

// The Unix name of a file under Wine; "" elsewhere.
std::string unix_name(const std::string& path) {
    const UnixName f = wine_unix_name();
    if (!f) return "";
    char* u = f(wide(path).c_str());
    if (!u) return "";
    std::string s = u;
    HeapFree(GetProcessHeap(), 0, u);
    return s;
}

std::string read_all(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int shell_capture(const std::string& script, std::string& out) {
    out.clear();
    const DosName dos_of = wine_dos_name();
    if (!dos_of || unix_name("\\") != "/") return -1;
    wchar_t* sh = dos_of("/bin/sh");
    if (!sh) return -1;
    const std::wstring shell = sh;
    HeapFree(GetProcessHeap(), 0, sh);
    const std::string dir = shell_dir_make("zrs-shell");
    if (dir.empty()) return -1;
    const std::string file = dir + "/script.sh", output = dir + "/out", status = dir + "/status";
    std::ofstream(std::filesystem::u8path(file), std::ios::binary)
        << "{ " << script << "\n} >" << output << " 2>&1\necho $? >" << status << ".part\nmv "
        << status << ".part " << status << "\n";
    std::wstring cmd = quoted(shell) + L" " + quoted(wide(file));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    int result = -1;
    if (CreateProcessW(shell.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                       &pi)) {
        if (pi.hProcess) CloseHandle(pi.hProcess);
        if (pi.hThread) CloseHandle(pi.hThread);
        // The oracles run under a timeout of their own; this one only ends a wait for a shell
        // that never started.
        for (int waited = 0; waited < 300000; waited += 5) {
            const std::string st = read_all(status);
            if (!st.empty()) {
                result = std::atoi(st.c_str());
                break;
            }
            Sleep(5);
        }
        out = read_all(output);
    }
    scratch_dir_remove(dir);
    return result;
}

std::string shell_dir_make(const std::string& prefix) {
    // A '/'-rooted name is on the current drive: it is the Unix name only where that drive is
    // Wine's view of the Unix root.
    if (unix_name("\\") != "/") return "";
    std::random_device rd;
    for (int tries = 0; tries < 100; tries++) {
        const std::string dir = "/tmp/" + prefix + "-" + std::to_string(rd() % 1000000000u);
        std::error_code ec;
        if (std::filesystem::create_directory(std::filesystem::u8path(dir), ec)) return dir;
    }
    return "";
}

// LockFileEx locks belong to a handle: a second handle of this process is another owner.
int64_t lock_elsewhere(const std::string& path) {
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    OVERLAPPED o{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &o)) {
        CloseHandle(h);
        return -1;
    }
    return int64_t(reinterpret_cast<intptr_t>(h));
}

void lock_release(int64_t token) {
    if (token == -1) return;
    HANDLE h = reinterpret_cast<HANDLE>(intptr_t(token));
    OVERLAPPED o{};
    UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &o);
    CloseHandle(h);
}

bool make_fifo(const std::string&) {
    return false;
}

void env_set(const std::string& name, const std::string& value) {
    _putenv_s(name.c_str(), value.c_str());
}

int64_t file_modified(const std::string& path) {
    struct _stat64 st {};
    return _wstat64(wide(path).c_str(), &st) == 0 ? int64_t(st.st_mtime) : -1;
}

bool file_set_modified(const std::string& path, int64_t seconds) {
    __utimbuf64 t{seconds, seconds};
    return _wutime64(wide(path).c_str(), &t) == 0;
}

std::tm local_time(int64_t seconds) {
    const __time64_t t = seconds;
    std::tm tm{};
    _localtime64_s(&tm, &t);
    return tm;
}

bool file_size_limit_lower(uint64_t) {
    return false;
}

void file_size_limit_restore() {}

int64_t open_files_under(const std::string&) {
    return -1;
}

bool posix_host() {
    return false;
}
