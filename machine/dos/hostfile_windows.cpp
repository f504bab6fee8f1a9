// The host's files on Windows, through the wide Win32 calls: paths arrive as UTF-8, every file
// is opened as bytes (there is no text mode below the C library), and the read-only attribute
// is the file's own, as on DOS. A name is found under its stored spelling only, as on POSIX,
// so that the volume's own case-blind matching gives the stored name.
#include <windows.h>

#include <algorithm>
#include <ctime>

#include "machine/dos/dos.h"
#include "machine/dos/hostfile.h"

namespace {

// A path that is no UTF-8 (a DOS name's Shift-JIS bytes, say) comes back empty, so the call
// fails instead of naming some other file with stand-in characters.
std::wstring wide(const std::string& s) {
    const int n =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

std::string narrow(const wchar_t* w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 1 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

uint16_t dos_error(DWORD err) {
    switch (err) {
        case ERROR_FILE_NOT_FOUND: return DOS_ERR_FILE_NOT_FOUND;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY: return DOS_ERR_PATH_NOT_FOUND;
        case ERROR_TOO_MANY_OPEN_FILES: return DOS_ERR_TOO_MANY_OPEN;
        default: return DOS_ERR_ACCESS_DENIED;
    }
}

HANDLE handle_of(HostFd fd) {
    return reinterpret_cast<HANDLE>(intptr_t(fd));
}

// A handle that is no disk file (a console, a printer, a pipe: "CON" or "NUL" are names
// anywhere on Windows) is refused as DOS refuses a device where it wants a file.
HostFd opened(HANDLE h, uint16_t& error, const std::string& path) {
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD why = GetLastError();
        host_refused_note(path, why);
        error = dos_error(why);
        return HOST_NO_FILE;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        error = DOS_ERR_ACCESS_DENIED;
        return HOST_NO_FILE;
    }
    error = 0;
    return HostFd(reinterpret_cast<intptr_t>(h));
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The access of a DOS open, with leave to set the file's time (DOS sets it on any handle).
HANDLE open_existing(const std::string& path, DWORD access, DWORD disposition) {
    const std::wstring w = wide(path);
    HANDLE h = CreateFileW(w.c_str(), access | FILE_WRITE_ATTRIBUTES, SHARE_ALL, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        h = CreateFileW(w.c_str(), access, SHARE_ALL, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    return h;
}

// 100-nanosecond steps since 1601 to nanoseconds and seconds since 1970.
constexpr int64_t EPOCH_STEPS = 116444736000000000;
int64_t nanoseconds(const FILETIME& t) {
    const int64_t steps = int64_t(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime);
    return (steps - EPOCH_STEPS) * 100;
}
FILETIME filetime(int64_t seconds) {
    const uint64_t steps = uint64_t(seconds * 10000000 + EPOCH_STEPS);
    return FILETIME{DWORD(steps), DWORD(steps >> 32)};
}

// Whether the last component of `path` is stored under another spelling ("SAVE1.OLD" asked,
// "SAVE1.old" stored). The volume matches names without regard to case itself and wants the
// stored name, as on a host whose names keep their case.
bool stored_otherwise(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"/\\");
    const std::wstring last = cut == std::wstring::npos ? path : path.substr(cut + 1);
    if (last.empty() || last == L"." || last == L".." || last.find_first_of(L"*?:") != last.npos)
        return false;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(path.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return last != found.cFileName;
}

}  // namespace

void host_files_init() {
    // A missing floppy or a locked drive is a failed call, never a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

bool host_stat(const std::string& path, bool follow, HostStat& out) {
    out = HostStat{};
    const std::wstring w = wide(path);
    if (stored_otherwise(w)) return false;
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE h = CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                           flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool got = GetFileInformationByHandle(h, &info);
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    if (!got) return false;
    const DWORD a = info.dwFileAttributes;
    if (!follow && (a & FILE_ATTRIBUTE_REPARSE_POINT))
        out.kind = HostNodeKind::link;
    else if (a & FILE_ATTRIBUTE_DIRECTORY)
        out.kind = HostNodeKind::dir;
    else
        out.kind = type == FILE_TYPE_DISK ? HostNodeKind::file : HostNodeKind::other;
    out.no_write_bits = (a & FILE_ATTRIBUTE_READONLY) != 0;
    out.no_read_bits = false;  // Windows has no attribute that denies reading
    out.device = info.dwVolumeSerialNumber;
    out.inode = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    out.names = info.nNumberOfLinks;
    out.modified_ns = nanoseconds(info.ftLastWriteTime);
    // Windows keeps no change time; the write time stands in, as it changes with the data.
    out.changed_ns = out.modified_ns;
    return true;
}

bool host_list_dir(const std::string& dir, std::vector<std::string>& names) {
    names.clear();
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(wide(dir + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const wchar_t* n = found.cFileName;
        if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0))) continue;
        names.push_back(narrow(n));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return true;
}

HostFd host_open(const std::string& path, HostAccess access, uint16_t& error) {
    static constexpr DWORD ACCESS[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    return opened(open_existing(path, ACCESS[int(access)], OPEN_EXISTING), error, path);
}

HostFd host_open_truncate(const std::string& path, uint16_t& error) {
    return opened(open_existing(path, GENERIC_READ | GENERIC_WRITE, TRUNCATE_EXISTING), error,
                  path);
}

HostFd host_create_new(const std::string& path, bool read_only, uint16_t& error) {
    // The read-only attribute is set from the start; this handle still writes, as on DOS.
    HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr,
                           CREATE_NEW, read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    return opened(h, error, path);
}

bool host_read_at(HostFd fd, uint64_t at, uint8_t* buf, size_t n, size_t& got) {
    got = 0;
    while (got < n) {
        OVERLAPPED where{};
        where.Offset = DWORD(at + got);
        where.OffsetHigh = DWORD((at + got) >> 32);
        DWORD k = 0;
        const DWORD ask = DWORD(std::min<size_t>(n - got, 1u << 30));
        if (!ReadFile(handle_of(fd), buf + got, ask, &k, &where))
            return GetLastError() == ERROR_HANDLE_EOF;
        if (k == 0) break;
        got += k;
    }
    return true;
}

size_t host_write_at(HostFd fd, uint64_t at, const uint8_t* buf, size_t n, HostWrite& result) {
    size_t put = 0;
    result = HostWrite::all;
    while (put < n) {
        OVERLAPPED where{};
        where.Offset = DWORD(at + put);
        where.OffsetHigh = DWORD((at + put) >> 32);
        DWORD w = 0;
        const DWORD ask = DWORD(std::min<size_t>(n - put, 1u << 30));
        const bool ok = WriteFile(handle_of(fd), buf + put, ask, &w, &where);
        if (!ok || w == 0) {
            const DWORD err = ok ? ERROR_DISK_FULL : GetLastError();
            result = err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL ? HostWrite::disk_full
                                                                             : HostWrite::failed;
            break;
        }
        put += w;
    }
    return put;
}

bool host_set_size(HostFd fd, uint64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = LONGLONG(size);
    return SetFileInformationByHandle(handle_of(fd), FileEndOfFileInfo, &end, sizeof end);
}

bool host_size(HostFd fd, uint64_t& size) {
    LARGE_INTEGER s;
    if (!GetFileSizeEx(handle_of(fd), &s)) return false;
    size = uint64_t(s.QuadPart);
    return true;
}

bool host_modified(HostFd fd, int64_t& seconds) {
    FILETIME written;
    if (!GetFileTime(handle_of(fd), nullptr, nullptr, &written)) return false;
    const int64_t ns = nanoseconds(written);
    seconds = ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000);
    return true;
}

bool host_set_modified(HostFd fd, int64_t seconds) {
    const FILETIME t = filetime(seconds);
    return SetFileTime(handle_of(fd), nullptr, nullptr, &t);
}

bool host_local_time(int64_t seconds, std::tm& local) {
    const __time64_t t = seconds;
    return _localtime64_s(&local, &t) == 0;
}

int64_t host_from_local_time(const std::tm& local) {
    std::tm copy = local;
    return int64_t(_mktime64(&copy));
}

bool host_flush(HostFd fd) {
    return FlushFileBuffers(handle_of(fd));
}

bool host_flush_data(HostFd fd) {
    return host_flush(fd);
}

bool host_flush_entry(const std::string&) {
    // Windows gives no handle on a directory to flush without administrator rights; its file
    // systems commit a new file's entry with the file's own metadata, which host_flush has
    // written.
    return true;
}

bool host_close(HostFd fd) {
    return CloseHandle(handle_of(fd));
}

uint16_t host_set_read_only(const std::string& path, bool read_only) {
    const std::wstring w = wide(path);
    const DWORD a = GetFileAttributesW(w.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return dos_error(GetLastError());
    const DWORD changed =
        read_only ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~FILE_ATTRIBUTE_READONLY);
    if (changed == a) return 0;
    return SetFileAttributesW(w.c_str(), changed ? changed : FILE_ATTRIBUTE_NORMAL)
               ? 0
               : dos_error(GetLastError());
}

uint16_t host_remove(const std::string& path) {
    return DeleteFileW(wide(path).c_str()) ? 0 : dos_error(GetLastError());
}

// A named object for the file (its volume and file index), not a handle on the file: another
// editor's hold meets it, and the folder stays free to be renamed or removed. A lock another
// program holds on the file is Windows' own, which refuses the editor's reads and writes.
HostFd host_hold(const std::string& path, bool& elsewhere) {
    elsewhere = false;
    HostStat st;
    if (!host_stat(path, true, st)) return HOST_NO_FILE;
    const std::wstring name =
        L"Local\\zrsedit-hold-" + std::to_wstring(st.device) + L"-" + std::to_wstring(st.inode);
    const HANDLE m = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!m) return HOST_NO_FILE;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(m);
        elsewhere = true;
        return HOST_NO_FILE;
    }
    return HostFd(reinterpret_cast<intptr_t>(m));
}

void host_release(HostFd hold) {
    if (hold != HOST_NO_FILE) CloseHandle(handle_of(hold));
}

uint16_t host_rename_over(const std::string& from, const std::string& to) {
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)
               ? 0
               : dos_error(GetLastError());
}

char host_path_separator() {
    return ';';
}

bool host_path_is_absolute(const std::string& path, size_t& root_length) {
    const auto sep = [&](size_t i) {
        return i < path.size() && (path[i] == '/' || path[i] == '\\');
    };
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    root_length = 0;
    if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && sep(2)) {
        root_length = 3;
    } else if (sep(0) && sep(1)) {
        // \\server\share\: the root takes the server and the share, and a separator after them.
        size_t i = 2;
        for (int part = 0; part < 2; part++) {
            while (i < path.size() && !sep(i)) i++;
            if (part == 0) i++;
        }
        root_length = std::min(path.size(), i + 1);
    } else if (sep(0)) {
        root_length = 1;
    }
    return root_length != 0;
}

std::FILE* host_fopen(const std::string& path, const char* mode) {
    const std::string m = mode;
    return _wfopen(wide(path).c_str(), std::wstring(m.begin(), m.end()).c_str());
}
