// The host's files as the host-folder volume needs them: one small set of calls with one
// implementation per host (hostfile_posix.cpp, and one for each other host), chosen by the
// build. Paths are UTF-8 strings with '/' separators; widths are fixed where they matter;
// failures come back as DOS error codes or plain results, never as the host's own codes.
// Every file is opened in binary mode: its bytes are stored as they are given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "machine/host_refusal.h"

// An open host file, numbered by the host; HOST_NO_FILE when there is none.
using HostFd = int64_t;
constexpr HostFd HOST_NO_FILE = -1;

enum class HostNodeKind : uint8_t { missing, file, dir, link, other };

// What the host says about a path.
struct HostStat {
    HostNodeKind kind = HostNodeKind::missing;
    bool no_write_bits = false;  // no write permission for anyone (the DOS read-only attribute)
    bool no_read_bits = false;   // no read permission for anyone
    uint64_t device = 0, inode = 0;
    uint64_t names = 1;  // the names the file has (more than one: hard links to it)
    int64_t modified_ns = 0, changed_ns = 0;  // since 1970, UTC
};

// How a write to the host ended.
enum class HostWrite : uint8_t { all, disk_full, failed };

// volume_host, once before any file call: a write past the host's file size limit then
// fails as a full disk instead of ending the program.
void host_files_init();

// The volume's name resolution, for each component: the path's status; `follow` follows a
// symbolic link to what it names. False when there is nothing at the path.
bool host_stat(const std::string& path, bool follow, HostStat& st);
// The volume's name resolution, for a name not found as given: the names in a directory
// (without "." and ".."); false when it cannot be read.
bool host_list_dir(const std::string& dir, std::vector<std::string>& names);

// Opening (DOS functions 0x3D and 0x3C). Each returns HOST_NO_FILE with `error` set to the
// DOS error code on failure.
enum class HostAccess : uint8_t { read, write, read_write };
HostFd host_open(const std::string& path, HostAccess access, uint16_t& error);
// The host notices, once the DOS refused a call: the last open the host refused (its path,
// as the volume gave it), why, and how many it has refused so far, so that an old reason is
// not taken for a new one.
struct HostOpenRefused {
    HostRefusal why = HostRefusal::none;
    std::string path;
    uint32_t count = 0;
};
const HostOpenRefused& host_open_refused();
// ... noted by the opens of each host: `code` is the host's (errno, GetLastError).
void host_refused_note(const std::string& path, unsigned long code);
// An existing file emptied, open for reading and writing.
HostFd host_open_truncate(const std::string& path, uint16_t& error);
// A new file, never one that exists, open for reading and writing: an ordinary file whatever
// the host's default permissions, or read-only (the handle still writes).
HostFd host_create_new(const std::string& path, bool read_only, uint16_t& error);

// Reads and writes at a position, retried until done. `got` is short only at the end of the
// file; false on a read error.
bool host_read_at(HostFd fd, uint64_t at, uint8_t* buf, size_t n, size_t& got);
// The bytes stored, all of them unless `result` says how the host stopped.
size_t host_write_at(HostFd fd, uint64_t at, const uint8_t* buf, size_t n, HostWrite& result);
bool host_set_size(HostFd fd, uint64_t size);
bool host_size(HostFd fd, uint64_t& size);

// The file's modification time, in seconds since 1970.
bool host_modified(HostFd fd, int64_t& seconds);
bool host_set_modified(HostFd fd, int64_t seconds);
// Local time of a moment and back (DOS keeps local times); false when the host cannot say.
bool host_local_time(int64_t seconds, std::tm& local);
int64_t host_from_local_time(const std::tm& local);

// Closing a written file: its bytes, then the directory entry of a new file at `path`, on the
// disk.
bool host_flush(HostFd fd);
// The bytes and the size only, not the times (the disk image's syncs).
bool host_flush_data(HostFd fd);
bool host_flush_entry(const std::string& path);
bool host_close(HostFd fd);

// A hold on a file while the editor works on it (a slot open): HOST_NO_FILE, with `elsewhere`
// set, when another editor holds it or another program holds a lock on it. Holding it takes
// nothing from this process's own reads and writes of the file.
HostFd host_hold(const std::string& path, bool& elsewhere);
void host_release(HostFd hold);

// The save file's search along PATH (dos_path_separator): what separates the entries of the
// host's PATH, ':' on POSIX and ';' on Windows, where a drive letter brings its own colon.
char host_path_separator();
// The volume's name resolution, before the first component: whether a name (with '/' or '\\'
// separators) starts at a root of the host's own, not at the current directory, and the
// length of that root. POSIX: a leading '/'; Windows: a drive and separator ("C:\\"), a UNC
// share ("\\\\server\\share\\") or a leading separator (the current drive's root).
bool host_path_is_absolute(const std::string& path, size_t& root_length);

// Whole files outside the volume (fonts, font dumps, scripts, screenshots, the places file):
// the C library's stream on `path` (UTF-8), through the host's wide names where it has them,
// so any name opens whatever the system's code page. Null when it cannot be opened.
std::FILE* host_fopen(const std::string& path, const char* mode);

// DOS functions 0x43 and 0x41 on a path: 0 or the DOS error code.
uint16_t host_set_read_only(const std::string& path, bool read_only);
uint16_t host_remove(const std::string& path);
// The file at `from` given the name `to` in its place (what `to` was, a file or a link, is
// gone; a file a link led to is left as it is).
uint16_t host_rename_over(const std::string& from, const std::string& to);
