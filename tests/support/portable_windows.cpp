/*
 * Gives the tests the same helpers through the Windows API and the Microsoft C runtime. Text
 * arrives as UTF-8 and is widened by wide() before it reaches a system call. process_run quotes
 * the arguments into one command line, builds a sorted environment block, opens the three standard
 * streams as inheritable handles, then starts the program and waits for it. What has no
 * counterpart here answers with a fixed false or -1, which the callers take as "not available".
 */
#include <sys/stat.h>
#include <sys/utime.h>
#include <windows.h>

#include <algorithm>
#include <random>

#include "tests/support/portable.h"

namespace {

std::wstring wide(const std::string& s) {
    // The first call only measures, the second converts. Empty text or a failed conversion gives n
    // = 0 and so an empty result.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

// One argument quoted as the C runtime's command-line parser reads it back.
std::wstring quoted(const std::wstring& a) {
    // Backslashes alone need no quoting, as they are special only in front of a quote. An empty
    // argument must be quoted, or it would vanish from the line.
    if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) return a;
    std::wstring q = L"\"";
    size_t slashes = 0;
    for (wchar_t c : a) {
        if (c == L'\\') {
            slashes++;
            continue;
        }
        // Backslashes before a quote are doubled and one more escapes the quote itself, so one
        // backslash and a quote become three backslashes and a quote. Before any other character
        // they stay as they are.
        q.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        q += c;
    }
    // Backslashes at the end are doubled too; otherwise the last one would escape the closing
    // quote.
    q.append(2 * slashes, L'\\');
    return q + L"\"";
}

// A file the last child may still hold for a moment after it ended (Wine closes its handles
// late) is tried again for up to two seconds.
HANDLE open_for_child(const std::string& path, bool write) {
    // TRUE makes the handle inheritable, without which the child could not use it.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    const std::wstring name = path.empty() ? L"NUL" : wide(path);
    for (int attempt = 0;; attempt++) {
        HANDLE h =
            CreateFileW(name.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                        write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a sharing violation is worth waiting for. Any other error, such as a missing input
        // file, goes back at once as INVALID_HANDLE_VALUE.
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
        // create_directory answers false for a folder that already exists, so a number in use
        // leads to another try.
        if (std::filesystem::create_directory(p, ec)) return path_text(p);
    }
    return "";
}

std::string path_text(const std::filesystem::path& p) {
    // The generic form has forward slashes. Its characters are char8_t, hence the copy into a
    // plain string.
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
        // The block is a run of zero-terminated strings, closed by an empty one.
        for (wchar_t* v = block; *v; v += wcslen(v) + 1) vars.emplace_back(v);
        FreeEnvironmentStringsW(block);
    }
    for (const std::string& x : env) {
        const std::wstring change = wide(x), name = change.substr(0, change.find(L'='));
        // Names compare without regard to case, so "PATH=x" replaces an inherited "Path". The
        // check for '=' right after the name keeps PATHEXT from matching PATH. If env names a
        // variable twice, the later entry wins, because the earlier one is erased here.
        std::erase_if(vars, [&](const std::wstring& v) {
            return v.size() > name.size() && v[name.size()] == L'=' &&
                   CompareStringOrdinal(v.c_str(), int(name.size()), name.c_str(), int(name.size()),
                                        TRUE) == CSTR_EQUAL;
        });
        if (change.find(L'=') != std::wstring::npos) vars.push_back(change);
    }
    std::sort(vars.begin(), vars.end());
    std::wstring block;
    // Each entry keeps its own terminator, and one more zero after the loop ends the block.
    for (const std::wstring& v : vars) block += v + L'\0';
    block += L'\0';

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = open_for_child(in, false);
    si.hStdOutput = open_for_child(out, true);
    si.hStdError = open_for_child(err, true);
    PROCESS_INFORMATION pi{};
    // The program is started only if all three streams opened. CreateProcessW may write into the
    // command line, so it gets the string's own buffer.
    const bool started =
        si.hStdInput != INVALID_HANDLE_VALUE && si.hStdOutput != INVALID_HANDLE_VALUE &&
        si.hStdError != INVALID_HANDLE_VALUE &&
        CreateProcessW(wide(argv[0]).c_str(), line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &si, &pi);
    // The child has its own copies by now. The parent's are closed whether or not the start
    // succeeded, so that they do not keep the files open.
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
    // The access time is set to the same moment as the modification time.
    __utimbuf64 t{seconds, seconds};
    return _wutime64(wide(path).c_str(), &t) == 0;
}

std::tm local_time(int64_t seconds) {
    const __time64_t t = seconds;
    std::tm tm{};
    // The result comes first here, the other way round from localtime_r.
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
