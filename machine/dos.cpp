// DOS of the stand-in (interrupt 0x21): console character functions, the host's files behind
// DOS handles, interrupt vectors, memory answers and program exit.
#include "machine/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "machine/machine.h"

namespace {

constexpr uint16_t DOS_ERR_INVALID_FUNCTION = 1;
constexpr uint16_t DOS_ERR_NOT_ENOUGH_MEMORY = 8;
constexpr uint16_t DOS_ERR_INVALID_BLOCK = 9;

// Handles 0 to 4 are the standard devices; files get 5 up to the usual FILES=20 limit.
constexpr uint16_t FIRST_FILE_HANDLE = 5;
constexpr uint16_t HANDLE_LIMIT = 20;

// Attribute bit of function 0x3C.
constexpr uint16_t ATTR_READ_ONLY = 0x01;

// Function 0x09 reads at most one segment looking for the '$'.
constexpr size_t PRINT_MAX = 0x10000;

Dos& dos() {
    return mach().dos;
}

void ok(Regs& r) {
    r.flags &= uint16_t(~FLAG_CARRY);
}

void fail(Regs& r, uint16_t code) {
    r.flags |= FLAG_CARRY;
    r.ax = code;
}

uint8_t fold(uint8_t c) {
    return (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c;
}
bool sjis_lead(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool is_dir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The key under which DOS matches a name: ASCII letters folded to upper case, the trail byte
// of a double-byte character kept as it is (two names match when their keys are equal).
std::string name_key(const std::string& name) {
    std::string key = name;
    for (size_t i = 0; i < key.size(); i++) {
        if (sjis_lead(uint8_t(key[i])) && i + 1 < key.size()) {
            i++;
            continue;
        }
        key[i] = char(fold(uint8_t(key[i])));
    }
    return key;
}

// A directory's entries as last read. Looking a missing name up in a large directory (a PATH
// entry such as /usr/bin) would otherwise read the whole directory at every lookup. The exact
// name is always tried first, so only the case-folded matches are kept.
struct Listing {
    dev_t dev;
    ino_t ino;
    timespec mtime, ctime;
    std::unordered_map<std::string, std::string> first_match;  // key -> first name in order
};

// Directories are few (the game's and those on PATH); the bound only guards memory.
constexpr size_t LISTINGS_MAX = 256;
std::unordered_map<std::string, Listing> listings;

// The times a listing is checked against; Apple's struct stat names them differently.
#if defined(__APPLE__)
const timespec& modified(const struct stat& st) {
    return st.st_mtimespec;
}
const timespec& changed(const struct stat& st) {
    return st.st_ctimespec;
}
#else
const timespec& modified(const struct stat& st) {
    return st.st_mtim;
}
const timespec& changed(const struct stat& st) {
    return st.st_ctim;
}
#endif

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether a listing read now may be kept: only when the directory last changed well before
// now, since a change within the same clock step would leave its times as they are.
bool settled(const struct stat& st) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - std::max(modified(st).tv_sec, changed(st).tv_sec) >= 2;
}

// The kept listing of `dir` while the directory is unchanged, else null.
const Listing* kept_listing(const std::string& dir, const struct stat& st) {
    auto it = listings.find(dir);
    if (it == listings.end()) return nullptr;
    const Listing& l = it->second;
    if (l.dev == st.st_dev && l.ino == st.st_ino && same_time(l.mtime, modified(st)) &&
        same_time(l.ctime, changed(st)))
        return &l;
    listings.erase(it);
    return nullptr;
}

// The first entry of `dir` in name order whose key is `key`, read from the directory itself;
// keeps the whole listing when the directory has settled.
std::string scan_for(const std::string& dir, const struct stat& st, const std::string& key) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    const bool keep = settled(st);
    Listing l{st.st_dev, st.st_ino, modified(st), changed(st), {}};
    std::string match;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        std::string k = name_key(name);
        if (k == key && (match.empty() || name < match)) match = name;
        if (keep) {
            auto [it, fresh] = l.first_match.try_emplace(std::move(k), name);
            if (!fresh && name < it->second) it->second = name;
        }
    }
    ::closedir(d);
    if (keep) {
        if (listings.size() >= LISTINGS_MAX) listings.clear();
        listings[dir] = std::move(l);
    }
    return match;
}

// The entry of `dir` that a DOS name component stands for: the exact name when it exists,
// else the first case-insensitive match in name order; empty when none. `exact` tells whether
// the exact name was there, with its own (not followed) status in `st`.
std::string find_component(const std::string& dir, const std::string& name, struct stat& st,
                           bool& exact) {
    exact = ::lstat(join(dir, name).c_str(), &st) == 0;
    if (exact) return name;
    const std::string where = dir.empty() ? "." : dir;
    if (::stat(where.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    const std::string key = name_key(name);
    if (const Listing* l = kept_listing(where, st)) {
        auto it = l->first_match.find(key);
        return it == l->first_match.end() ? std::string() : it->second;
    }
    return scan_for(where, st, key);
}

std::string resolve(const std::string& dos_name, bool& exists, struct stat& st);

std::vector<std::string> split_name(const std::string& name) {
    std::vector<std::string> parts;
    std::string cur;
    for (char ch : name) {
        if (ch == '\\' || ch == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// The longest name a call may hand over, as the DOS path length.
constexpr size_t NAME_MAX_LENGTH = 128;

// The zero-terminated name a call hands over; false when it is longer than a DOS name may
// be. Such a name is refused, never cut short: its first part could name another file.
bool name_arg(const Regs& r, std::string& name) {
    name.clear();
    if (!r.ptr) return true;
    const char* p = static_cast<const char*>(r.ptr);
    const size_t n = strnlen(p, NAME_MAX_LENGTH + 1);
    if (n > NAME_MAX_LENGTH) return false;
    name.assign(p, n);
    return true;
}

// Error for a name that resolved to nothing: the file is missing, or a directory on the way.
uint16_t missing_error(const std::string& host_path) {
    size_t slash = host_path.rfind('/');
    std::string parent = ".";
    if (slash == 0)
        parent.assign(1, '/');
    else if (slash != std::string::npos)
        parent.assign(host_path, 0, slash);
    return is_dir(parent) ? DOS_ERR_FILE_NOT_FOUND : DOS_ERR_PATH_NOT_FOUND;
}

// No write permission bit at all stands for the DOS read-only attribute. Checked on the mode
// bits so that it holds for root as well.
bool read_only(const struct stat& st) {
    return (st.st_mode & 0222) == 0;
}

// No read permission bit at all: the file cannot be opened for reading (a file locked by its
// owner), also for root, so that an unreadable file can be set up on any host.
bool unreadable(const struct stat& st) {
    return (st.st_mode & 0444) == 0;
}

uint16_t open_handle(int fd, const std::string& path, int mode) {
    Dos& d = dos();
    for (uint16_t h = FIRST_FILE_HANDLE; h < HANDLE_LIMIT; h++) {
        if (d.files.count(h)) continue;
        d.files[h] = DosFile{fd, path, mode};
        return h;
    }
    return 0;
}

bool free_handle_left() {
    return dos().files.size() < size_t(HANDLE_LIMIT - FIRST_FILE_HANDLE);
}

DosFile* file_of(uint16_t handle) {
    auto it = dos().files.find(handle);
    return it == dos().files.end() ? nullptr : &it->second;
}

uint16_t host_error(int err) {
    switch (err) {
        case ENOENT: return DOS_ERR_FILE_NOT_FOUND;
        case ENOTDIR: return DOS_ERR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return DOS_ERR_TOO_MANY_OPEN;
        default: return DOS_ERR_ACCESS_DENIED;
    }
}

// Counts a call of the faulted function; true when this call is the one to go wrong.
bool fault_now(std::initializer_list<DosFaultKind> kinds) {
    DosFault& f = dos().fault;
    if (f.kind == DOS_FAULT_NONE || f.hit) return false;
    if (std::find(kinds.begin(), kinds.end(), f.kind) == kinds.end()) return false;
    if (++f.calls != f.nth) return false;
    f.hit = true;
    return true;
}

// The host path and status of the existing file or directory named at DS:DX; false with the
// DOS error set in `r` when there is none.
bool existing_arg(Regs& r, std::string& path, struct stat& st) {
    std::string name;
    if (!name_arg(r, name)) {
        fail(r, DOS_ERR_PATH_NOT_FOUND);
        return false;
    }
    bool exists = false;
    path = resolve(name, exists, st);
    if (!exists) fail(r, missing_error(path));
    return exists;
}

// 0x3C: create or truncate.
void create_file(Regs& r) {
    if (fault_now({DOS_FAULT_CREATE})) return fail(r, DOS_ERR_ACCESS_DENIED);
    std::string name;
    if (!name_arg(r, name)) return fail(r, DOS_ERR_PATH_NOT_FOUND);
    bool exists = false;
    struct stat st;
    std::string path = resolve(name, exists, st);
    if (!free_handle_left()) return fail(r, DOS_ERR_TOO_MANY_OPEN);
    int fd = -1;
    if (exists) {
        if (!S_ISREG(st.st_mode) || read_only(st)) return fail(r, DOS_ERR_ACCESS_DENIED);
        fd = ::open(path.c_str(), O_RDWR | O_TRUNC);
    } else {
        uint16_t err = missing_error(path);
        if (err != DOS_ERR_FILE_NOT_FOUND) return fail(r, err);
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
        // An ordinary file whatever the host's umask; the read-only attribute drops the write
        // bits, while this handle stays writable as on DOS.
        if (fd >= 0) ::fchmod(fd, (r.cx & ATTR_READ_ONLY) ? 0444 : 0644);
    }
    if (fd < 0) return fail(r, host_error(errno));
    r.ax = open_handle(fd, path, 2);
    file_of(r.ax)->created = true;
    ok(r);
}

// 0x3D: open an existing file, AL = access mode.
void open_file(Regs& r) {
    if (fault_now({DOS_FAULT_OPEN})) return fail(r, DOS_ERR_ACCESS_DENIED);
    int mode = reg_lo(r.ax) & 0x07;
    if (mode > 2) return fail(r, DOS_ERR_INVALID_ACCESS);
    std::string path;
    struct stat st;
    if (!existing_arg(r, path, st)) return;
    // DOS knows files and directories only; a directory, and anything else the host has (a
    // named pipe, whose opening would wait for a writer, a device), is no file to open.
    if (!S_ISREG(st.st_mode)) return fail(r, DOS_ERR_ACCESS_DENIED);
    if (mode != 0 && read_only(st)) return fail(r, DOS_ERR_ACCESS_DENIED);
    if (mode != 1 && unreadable(st)) return fail(r, DOS_ERR_ACCESS_DENIED);
    if (!free_handle_left()) return fail(r, DOS_ERR_TOO_MANY_OPEN);
    // A write-only handle still reads on the host where it may, so that a failed write can
    // put back the bytes it overwrote.
    static constexpr int FLAGS[] = {O_RDONLY, O_RDWR, O_RDWR};
    int fd = ::open(path.c_str(), FLAGS[mode]);
    if (fd < 0 && mode == 1) fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) return fail(r, host_error(errno));
    r.ax = open_handle(fd, path, mode);
    ok(r);
}

// 0x43: AL = 0 get the attributes of the file named at DS:DX into CX, AL = 1 set them from CX
// (only the read-only bit is kept on the host).
void file_attributes(Regs& r) {
    constexpr uint16_t ATTR_DIRECTORY = 0x10, ATTR_ARCHIVE = 0x20;
    std::string path;
    struct stat st;
    if (!existing_arg(r, path, st)) return;
    switch (reg_lo(r.ax)) {
        case 0:
            r.cx = S_ISDIR(st.st_mode) ? ATTR_DIRECTORY : ATTR_ARCHIVE;
            if (read_only(st)) r.cx |= ATTR_READ_ONLY;
            return ok(r);
        case 1: {
            if (S_ISDIR(st.st_mode)) return fail(r, DOS_ERR_ACCESS_DENIED);
            mode_t m =
                (r.cx & ATTR_READ_ONLY) ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
            if (::chmod(path.c_str(), m) != 0) return fail(r, host_error(errno));
            return ok(r);
        }
        default: return fail(r, DOS_ERR_INVALID_FUNCTION);
    }
}

// The directory holding a host path.
std::string parent_of(const std::string& host_path) {
    size_t slash = host_path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return host_path.substr(0, slash);
}

// Puts a written file's bytes, and the directory entry of a file made by this handle, on the
// disk, as DOS writes its buffers out when a file is closed; false when the disk refused.
bool flush_file(const DosFile& f) {
    if (!f.written) return true;
    bool flushed = ::fsync(f.fd) == 0;
    if (f.created) {
        int dir = ::open(parent_of(f.host_path).c_str(), O_RDONLY | O_DIRECTORY);
        flushed = dir >= 0 && ::fsync(dir) == 0 && flushed;
        if (dir >= 0) ::close(dir);
    }
    return flushed;
}

// 0x3E: close handle BX. A file that cannot be flushed is still closed, and the close fails:
// only a close that succeeds means the bytes are on the disk.
void close_file(Regs& r) {
    if (r.bx < FIRST_FILE_HANDLE) return ok(r);  // the standard devices stay
    DosFile* f = file_of(r.bx);
    if (!f) return fail(r, DOS_ERR_INVALID_HANDLE);
    bool flushed = flush_file(*f);
    if (f->written && fault_now({DOS_FAULT_CLOSE})) flushed = false;
    flushed = ::close(f->fd) == 0 && flushed;
    dos().files.erase(r.bx);
    if (!flushed) return fail(r, DOS_ERR_ACCESS_DENIED);
    ok(r);
}

// 0x41: delete the file named at DS:DX. Read-only files and directories are refused.
void delete_file(Regs& r) {
    std::string path;
    struct stat st;
    if (!existing_arg(r, path, st)) return;
    if (S_ISDIR(st.st_mode) || read_only(st)) return fail(r, DOS_ERR_ACCESS_DENIED);
    if (::unlink(path.c_str()) != 0) return fail(r, host_error(errno));
    ok(r);
}

// Console read through a handle: a line, ended by CR (followed by LF when there is room).
uint16_t read_console(uint8_t* buf, uint16_t n) {
    uint16_t got = 0;
    while (got < n) {
        uint8_t b = console_read_byte();
        console_write_byte(b);
        buf[got++] = b;
        if (b == 0x0D) {
            console_write_byte(0x0A);
            if (got < n) buf[got++] = 0x0A;
            break;
        }
    }
    return got;
}

// 0x3F: read CX bytes from handle BX.
void read_file(Regs& r) {
    uint8_t* buf = static_cast<uint8_t*>(r.ptr);
    if (r.cx > 0 && !buf) return fail(r, DOS_ERR_INVALID_ACCESS);
    if (r.bx <= 2) {
        r.ax = read_console(buf, r.cx);
        return ok(r);
    }
    if (r.bx < FIRST_FILE_HANDLE) {  // AUX and PRN: nothing comes
        r.ax = 0;
        return ok(r);
    }
    DosFile* f = file_of(r.bx);
    if (!f) return fail(r, DOS_ERR_INVALID_HANDLE);
    if (f->mode == 1) return fail(r, DOS_ERR_ACCESS_DENIED);
    size_t got = 0;
    while (got < r.cx) {
        ssize_t n = ::read(f->fd, buf + got, r.cx - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(r, DOS_ERR_ACCESS_DENIED);
        if (n == 0) break;
        got += size_t(n);
    }
    r.ax = uint16_t(got);
    ok(r);
}

// How a write to the host ended.
enum class Stored { all, disk_full, failed };

// Reads back the `n` bytes at `at` (fewer at the end of the file); false when the host cannot.
bool read_at(int fd, uint64_t at, uint8_t* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t k = ::pread(fd, buf + got, n - got, off_t(at + got));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return false;
        if (k == 0) break;
        got += size_t(k);
    }
    return true;
}

// Writes n bytes at `at`; the count the host stored, with its error when that is short.
size_t write_at(int fd, uint64_t at, const uint8_t* buf, size_t n, int* err) {
    size_t put = 0;
    while (put < n) {
        ssize_t w = ::pwrite(fd, buf + put, n - put, off_t(at + put));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            *err = w < 0 ? errno : ENOSPC;
            break;
        }
        put += size_t(w);
    }
    return put;
}

bool full_disk_error(int err) {
    return err == ENOSPC || err == EFBIG || err == EDQUOT;
}

// Stores the n bytes at `at` of a file of `size` bytes, or nothing: when the host stops short,
// the bytes it overwrote are put back and the file is cut to its old size, so that a failed
// write never leaves a file half old and half new. Only the bytes it did store are put back,
// so that a limit the write ran into does not stop the undo as well.
Stored store_all_or_nothing(int fd, uint64_t at, uint64_t size, const uint8_t* buf, size_t n) {
    // Only a write-only host handle (a file without read permission) cannot read them back;
    // its undo can only cut the file back.
    std::vector<uint8_t> before(at < size ? size_t(std::min<uint64_t>(n, size - at)) : 0);
    if (!read_at(fd, at, before.data(), before.size())) {
        if (errno != EBADF) return Stored::failed;
        before.clear();
    }
    int err = 0;
    size_t put = 0;
    if (fault_now({DOS_FAULT_WRITE, DOS_FAULT_DISK_FULL})) {
        const DosFault& f = dos().fault;
        put = write_at(fd, at, buf, std::min<size_t>(f.stored, n), &err);
        err = f.kind == DOS_FAULT_WRITE ? EIO : ENOSPC;
    } else {
        put = write_at(fd, at, buf, n, &err);
        if (put == n) return Stored::all;
    }
    const size_t restore = std::min(put, before.size());
    int undo_err = 0;
    bool undone = write_at(fd, at, before.data(), restore, &undo_err) == restore &&
                  (at + n <= size || ::ftruncate(fd, off_t(size)) == 0);
    if (!undone) return Stored::failed;
    return full_disk_error(err) ? Stored::disk_full : Stored::failed;
}

// 0x40: write CX bytes to handle BX. A zero-length write sets the file's size to the current
// position, as DOS does. Dos::disk_free bounds how far files may grow. All the bytes are
// stored or none: a write that does not fit stores nothing and reports 0 bytes.
void write_file(Regs& r) {
    const uint8_t* buf = static_cast<const uint8_t*>(r.ptr);
    if (r.cx > 0 && !buf) return fail(r, DOS_ERR_INVALID_ACCESS);
    if (r.bx <= 2) {
        for (uint16_t i = 0; i < r.cx; i++) console_write_byte(buf[i]);
        r.ax = r.cx;
        return ok(r);
    }
    if (r.bx < FIRST_FILE_HANDLE) {  // AUX and PRN swallow what they get
        r.ax = r.cx;
        return ok(r);
    }
    DosFile* f = file_of(r.bx);
    if (!f) return fail(r, DOS_ERR_INVALID_HANDLE);
    if (f->mode == 0) return fail(r, DOS_ERR_ACCESS_DENIED);
    Dos& d = dos();
    struct stat st;
    off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ::fstat(f->fd, &st) != 0) return fail(r, DOS_ERR_ACCESS_DENIED);
    uint64_t size = uint64_t(st.st_size), at = uint64_t(pos);
    // Bytes over existing ones always fit; bytes past the end (a gap left by a seek included)
    // take disk space.
    uint64_t end = at + r.cx;
    uint64_t growth = end > size ? end - size : 0;
    if (r.cx == 0) {
        growth = at > size ? at - size : 0;
        if (growth > d.disk_free) return fail(r, DOS_ERR_ACCESS_DENIED);
        if (::ftruncate(f->fd, pos) != 0) return fail(r, DOS_ERR_ACCESS_DENIED);
        d.disk_free -= growth;
        f->written = true;
        r.ax = 0;
        return ok(r);
    }
    if (growth > d.disk_free) {
        r.ax = 0;
        return ok(r);
    }
    switch (store_all_or_nothing(f->fd, at, size, buf, r.cx)) {
        case Stored::all: break;
        case Stored::disk_full: r.ax = 0; return ok(r);
        case Stored::failed: return fail(r, DOS_ERR_ACCESS_DENIED);
    }
    if (::lseek(f->fd, off_t(end), SEEK_SET) < 0) return fail(r, DOS_ERR_ACCESS_DENIED);
    d.disk_free -= growth;
    f->written = true;
    r.ax = r.cx;
    ok(r);
}

// 0x42: move the file pointer; AL = origin, CX:DX = signed offset; DX:AX = new position.
void seek_file(Regs& r) {
    uint8_t whence = reg_lo(r.ax);
    if (whence > 2) return fail(r, DOS_ERR_INVALID_FUNCTION);
    if (r.bx < FIRST_FILE_HANDLE) {  // devices have no position
        r.ax = r.dx = 0;
        return ok(r);
    }
    DosFile* f = file_of(r.bx);
    if (!f) return fail(r, DOS_ERR_INVALID_HANDLE);
    int32_t offset = int32_t((uint32_t(r.cx) << 16) | r.dx);
    static constexpr int WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t pos = ::lseek(f->fd, off_t(offset), WHENCE[whence]);
    if (pos < 0) return fail(r, DOS_ERR_INVALID_FUNCTION);
    r.ax = uint16_t(uint32_t(pos) & 0xFFFF);
    r.dx = uint16_t(uint32_t(pos) >> 16);
    ok(r);
}

// DOS packs dates from 1980 to 2107 and times to two seconds; moments outside are clamped.
void pack_time(time_t t, uint16_t& date, uint16_t& time) {
    struct tm lt;
    localtime_r(&t, &lt);
    int year = lt.tm_year + 1900;
    if (year < 1980) {
        date = (1 << 5) | 1;
        time = 0;
        return;
    }
    if (year > 2107) {
        date = uint16_t((127 << 9) | (12 << 5) | 31);
        time = uint16_t((23 << 11) | (59 << 5) | 29);
        return;
    }
    date = uint16_t(((year - 1980) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
    time = uint16_t((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
}

time_t unpack_time(uint16_t date, uint16_t time) {
    struct tm lt {};
    lt.tm_year = 1980 + (date >> 9) - 1900;
    lt.tm_mon = ((date >> 5) & 0x0F) - 1;
    lt.tm_mday = date & 0x1F;
    lt.tm_hour = time >> 11;
    lt.tm_min = (time >> 5) & 0x3F;
    lt.tm_sec = (time & 0x1F) * 2;
    lt.tm_isdst = -1;
    return mktime(&lt);
}

// 0x57: AL = 0 get, 1 set the file's date (DX) and time (CX).
void file_time(Regs& r) {
    uint8_t sub = reg_lo(r.ax);
    if (sub > 1) return fail(r, DOS_ERR_INVALID_FUNCTION);
    DosFile* f = file_of(r.bx);
    if (!f) return fail(r, DOS_ERR_INVALID_HANDLE);
    if (sub == 0) {
        struct stat st;
        if (::fstat(f->fd, &st) != 0) return fail(r, DOS_ERR_ACCESS_DENIED);
        pack_time(st.st_mtime, r.dx, r.cx);
        return ok(r);
    }
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = unpack_time(r.dx, r.cx);
    times[1].tv_nsec = 0;
    if (::futimens(f->fd, times) != 0) return fail(r, DOS_ERR_ACCESS_DENIED);
    ok(r);
}

// 0x09: the text at DS:DX up to '$'.
void print_string(const Regs& r) {
    const uint8_t* p = static_cast<const uint8_t*>(r.ptr);
    if (!p) return;
    for (size_t i = 0; i < PRINT_MAX && p[i] != '$'; i++) console_write_byte(p[i]);
}

}  // namespace

namespace {

// The host path of a DOS name; `exists` tells whether it names something, whose status is then
// in `st` (symbolic links followed).
std::string resolve(const std::string& dos_name, bool& exists, struct stat& st) {
    // A host path starting at the root is not taken from the current directory; its
    // components still match as DOS matches them (an exact name always wins).
    bool absolute = !dos_name.empty() && dos_name[0] == '/';
    std::string dir = absolute ? "/" : dos().current_dir.empty() ? "." : dos().current_dir;
    std::vector<std::string> parts = split_name(dos_name);
    bool found = !parts.empty();
    bool known = false;  // `st` already holds the last component's status
    for (const std::string& part : parts) {
        known = false;
        if (found && part != "." && part != "..") {
            bool exact = false;
            std::string match = find_component(dir, part, st, exact);
            if (!match.empty()) {
                dir = join(dir, match);
                known = exact && !S_ISLNK(st.st_mode);
                continue;
            }
            found = false;  // from here on the name is used as given (a file to create)
        }
        dir = join(dir, part);
    }
    if (found && !known) found = ::stat(dir.c_str(), &st) == 0;
    exists = found;
    return dir;
}

}  // namespace

std::string dos_host_path(const std::string& dos_name, bool* exists) {
    bool found = false;
    struct stat st;
    std::string path = resolve(dos_name, found, st);
    if (exists) *exists = found;
    return path;
}

void dos_close_all() {
    Dos& d = dos();
    for (auto& [handle, f] : d.files) {
        flush_file(f);
        ::close(f.fd);
    }
    d.files.clear();
}

// int 0x21: DOS function in AH.
void dos_int21(Regs& r) {
    Machine& m = mach();
    m.dos.calls++;
    uint8_t fn = reg_hi(r.ax);
    switch (fn) {
        case 0x00:  // terminate
            throw DosExit{0};
        case 0x01: {  // console input with echo
            uint8_t b = console_read_byte();
            console_write_byte(b);
            set_lo(r.ax, b);
            break;
        }
        case 0x02:  // character output, DL
            console_write_byte(reg_lo(r.dx));
            set_lo(r.ax, reg_lo(r.dx));
            break;
        case 0x06:  // direct console I/O: DL = 0xFF input (ZF set when none), else output
            if (reg_lo(r.dx) == 0xFF) {
                machine_request_input(false);
                if (console_key_waiting()) {
                    set_lo(r.ax, console_read_byte());
                    r.flags &= uint16_t(~FLAG_ZERO);
                } else {
                    set_lo(r.ax, 0);
                    r.flags |= FLAG_ZERO;
                }
            } else {
                console_write_byte(reg_lo(r.dx));
                set_lo(r.ax, reg_lo(r.dx));
            }
            break;
        case 0x07:  // direct console input without echo
        case 0x08:  // console input without echo (no break key here)
            set_lo(r.ax, console_read_byte());
            break;
        case 0x09:  // print the '$'-terminated string at DS:DX
            print_string(r);
            set_lo(r.ax, '$');
            break;
        case 0x0B:  // console input status
            machine_request_input(false);
            set_lo(r.ax, console_key_waiting() ? 0xFF : 0x00);
            break;
        case 0x25: {  // set vector AL to DS:DX
            uint8_t v = reg_lo(r.ax);
            m.vectors[v] = FarAddr{r.ds, r.dx};
            char line[32];
            std::snprintf(line, sizeof line, "dos setvect %02X", v);
            machine_trace(line);
            break;
        }
        case 0x35: {  // get vector AL into ES:BX
            FarAddr a = m.vectors[reg_lo(r.ax)];
            r.es = a.seg;
            r.bx = a.off;
            break;
        }
        case 0x3C: create_file(r); break;
        case 0x3D: open_file(r); break;
        case 0x3E: close_file(r); break;
        case 0x3F: read_file(r); break;
        case 0x41: delete_file(r); break;
        case 0x40: write_file(r); break;
        case 0x42: seek_file(r); break;
        case 0x43: file_attributes(r); break;
        case 0x57: file_time(r); break;
        // The program's memory comes from the machine's own heap; DOS has none to give.
        case 0x48:  // allocate: BX = largest block available
            r.bx = 0;
            fail(r, DOS_ERR_NOT_ENOUGH_MEMORY);
            break;
        case 0x49:  // free: no block was ever handed out
            fail(r, DOS_ERR_INVALID_BLOCK);
            break;
        case 0x4A:  // resize
            r.bx = 0;
            fail(r, DOS_ERR_NOT_ENOUGH_MEMORY);
            break;
        case 0x4C:  // terminate with return code AL
            throw DosExit{reg_lo(r.ax)};
        default:  // a function this DOS does not offer
            fail(r, DOS_ERR_INVALID_FUNCTION);
            break;
    }
}
