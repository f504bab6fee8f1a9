// The host's files on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "machine/dos/dos.h"
#include "machine/dos/hostfile.h"

namespace {

// Files are bytes on POSIX hosts (no text mode to turn off). No
// file the editor opens (a save, an image) is handed to a program the host starts (the
// desktop's file dialog), which would keep it open after the editor closed it.
#ifdef O_CLOEXEC
constexpr int OPEN_FLAGS = O_CLOEXEC;
#else
constexpr int OPEN_FLAGS = 0;
#endif

// An errno without its own case, such as EEXIST or EROFS, becomes access denied. The result is
// never 0, which the callers below use for success.
uint16_t dos_error(int err) {
    switch (err) {
        case ENOENT: return DOS_ERR_FILE_NOT_FOUND;
        case ENOTDIR: return DOS_ERR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return DOS_ERR_TOO_MANY_OPEN;
        default: return DOS_ERR_ACCESS_DENIED;
    }
}

HostFd opened(int fd, uint16_t& error, const std::string& path) {
    if (fd < 0) {
        host_refused_note(path, unsigned(errno));
        error = dos_error(errno);
        return HOST_NO_FILE;
    }
    error = 0;
    return fd;
}

int fd_of(HostFd fd) {
    return int(fd);
}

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

// The seconds are widened before the multiplication, which would overflow a 32-bit time_t.
int64_t nanoseconds(const timespec& t) {
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

HostNodeKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return HostNodeKind::file;
    if (S_ISDIR(mode)) return HostNodeKind::dir;
    if (S_ISLNK(mode)) return HostNodeKind::link;
    return HostNodeKind::other;
}

// EFBIG is what a write past the file size limit gives once host_files_init has ignored SIGXFSZ;
// it counts as a full disk, as does a spent quota (EDQUOT).
bool full_disk_error(int err) {
    return err == ENOSPC || err == EFBIG || err == EDQUOT;
}

// The directory holding a path.
std::string parent_of(const std::string& path) {
    // "a/b" gives "a". The two special cases keep the result from being wrong or empty: "b" gives
    // "." and "/b" gives "/".
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

void host_files_init() {
    // The signal's default action ends the process; ignored, it leaves pwrite to fail with EFBIG,
    // which host_write_at can report.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool host_stat(const std::string& path, bool follow, HostStat& out) {
    struct stat st;
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        out = HostStat{};
        return false;
    }
    out.kind = kind_of(st.st_mode);
    // Checked on the mode bits, not by asking for access, so that it holds for root as well.
    out.no_write_bits = (st.st_mode & 0222) == 0;
    out.no_read_bits = (st.st_mode & 0444) == 0;
    out.device = uint64_t(st.st_dev);
    out.inode = uint64_t(st.st_ino);
    out.names = uint64_t(st.st_nlink);
    out.modified_ns = nanoseconds(modified(st));
    out.changed_ns = nanoseconds(changed(st));
    return true;
}

bool host_list_dir(const std::string& dir, std::vector<std::string>& names) {
    names.clear();
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        // Compares up to the terminating zero, so names like ".x" or "..x" are kept.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        names.emplace_back(n);
    }
    ::closedir(d);
    return true;
}

HostFd host_open(const std::string& path, HostAccess access, uint16_t& error) {
    static constexpr int FLAGS[] = {O_RDONLY, O_WRONLY, O_RDWR};
    return opened(::open(path.c_str(), FLAGS[int(access)] | OPEN_FLAGS), error, path);
}

HostFd host_open_truncate(const std::string& path, uint16_t& error) {
    return opened(::open(path.c_str(), O_RDWR | O_TRUNC | OPEN_FLAGS), error, path);
}

HostFd host_create_new(const std::string& path, bool read_only, uint16_t& error) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | OPEN_FLAGS, 0644);
    // An ordinary file whatever the host's umask; the read-only attribute drops the write
    // bits, while this handle stays writable as on DOS.
    if (fd >= 0) ::fchmod(fd, read_only ? 0444 : 0644);
    return opened(fd, error, path);
}

bool host_read_at(HostFd fd, uint64_t at, uint8_t* buf, size_t n, size_t& got) {
    got = 0;
    while (got < n) {
        // pread takes its own position and leaves the descriptor's offset alone. Asking for 50
        // bytes at 80 of a 100-byte file gets 20, then 0 at position 100: `got` is 20 and the
        // result true.
        ssize_t k = ::pread(fd_of(fd), buf + got, n - got, off_t(at + got));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return false;
        if (k == 0) break;
        got += size_t(k);
    }
    return true;
}

size_t host_write_at(HostFd fd, uint64_t at, const uint8_t* buf, size_t n, HostWrite& result) {
    size_t put = 0;
    result = HostWrite::all;
    while (put < n) {
        // A disk that fills up may take part of a request first: of 1000 bytes 600 are stored, the
        // next call asks for 400 at `at` + 600 and fails with ENOSPC, and 600 is returned with
        // disk_full. The caller needs that count to know how much reached the file.
        ssize_t w = ::pwrite(fd_of(fd), buf + put, n - put, off_t(at + put));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A write that stores nothing without an error is a full disk as well.
            result = (w == 0 || full_disk_error(errno)) ? HostWrite::disk_full : HostWrite::failed;
            break;
        }
        put += size_t(w);
    }
    return put;
}

bool host_set_size(HostFd fd, uint64_t size) {
    return ::ftruncate(fd_of(fd), off_t(size)) == 0;
}

bool host_size(HostFd fd, uint64_t& size) {
    struct stat st;
    if (::fstat(fd_of(fd), &st) != 0) return false;
    size = uint64_t(st.st_size);
    return true;
}

bool host_modified(HostFd fd, int64_t& seconds) {
    struct stat st;
    if (::fstat(fd_of(fd), &st) != 0) return false;
    seconds = int64_t(st.st_mtime);
    return true;
}

bool host_set_modified(HostFd fd, int64_t seconds) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is; tv_sec is ignored for this entry.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(seconds);
    times[1].tv_nsec = 0;
    return ::futimens(fd_of(fd), times) == 0;
}

bool host_local_time(int64_t seconds, std::tm& local) {
    const time_t t = time_t(seconds);
    return ::localtime_r(&t, &local) != nullptr;
}

int64_t host_from_local_time(const std::tm& local) {
    // mktime normalizes the fields of its argument, so it works on a copy and the caller's stays
    // unchanged.
    std::tm copy = local;
    return int64_t(std::mktime(&copy));
}

bool host_flush(HostFd fd) {
    return ::fsync(fd_of(fd)) == 0;
}

bool host_flush_data(HostFd fd) {
#if defined(__APPLE__)
    return ::fsync(fd_of(fd)) == 0;
#else
    return ::fdatasync(fd_of(fd)) == 0;
#endif
}

bool host_flush_entry(const std::string& path) {
    // A new name lives in its directory, so the directory is what must be synced; a descriptor
    // open for reading is enough for fsync.
    int dir = ::open(parent_of(path).c_str(), O_RDONLY | O_DIRECTORY);
    bool flushed = dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) ::close(dir);
    return flushed;
}

bool host_close(HostFd fd) {
    return ::close(fd_of(fd)) == 0;
}

uint16_t host_set_read_only(const std::string& path, bool read_only) {
    struct stat st;
    // stat and chmod both follow links, so the bits read and the bits set belong to the same file.
    // The other mode bits are carried over.
    if (::stat(path.c_str(), &st) != 0) return dos_error(errno);
    // Setting it drops every write bit; clearing it gives the owner one back.
    mode_t m = read_only ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
    return ::chmod(path.c_str(), m) == 0 ? 0 : dos_error(errno);
}

uint16_t host_remove(const std::string& path) {
    // unlink needs write permission on the directory, not on the file, so a file without write
    // bits is removed too.
    return ::unlink(path.c_str()) == 0 ? 0 : dos_error(errno);
}

// A BSD lock of its own open file, so that this process's other handles on the file (whose
// closing would drop a record lock) leave it; and a look for another program's record lock.
HostFd host_hold(const std::string& path, bool& elsewhere) {
    elsewhere = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return HOST_NO_FILE;
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    // A host without BSD locks (the web page's file system) holds nothing and keeps no one out.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    elsewhere = (!held && errno == EWOULDBLOCK) ||
                (held && ::fcntl(fd, F_GETLK, &l) == 0 && l.l_type != F_UNLCK);
    if (held && !elsewhere) return fd;
    ::close(fd);
    return HOST_NO_FILE;
}

void host_release(HostFd hold) {
    if (hold != HOST_NO_FILE) ::close(fd_of(hold));
}

uint16_t host_rename_over(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : dos_error(errno);
}

char host_path_separator() {
    return ':';
}

bool host_path_is_absolute(const std::string& path, size_t& root_length) {
    // "/a/b" has a root of length 1; "a/b" and an empty path have none and give 0 and false.
    root_length = !path.empty() && path[0] == '/' ? 1 : 0;
    return root_length != 0;
}

std::FILE* host_fopen(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}
