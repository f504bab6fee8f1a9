// The image file on a POSIX host: pread/pwrite, a change check on the file's status, and an
// advisory record lock over the whole file while a change is written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "machine/disk/image_file.h"

struct ImageFile {
    int fd = -1;
    bool writable = false;
    HostRefusal write_refused = HostRefusal::none;
    // The state `image_file_begin_write` compares against, taken at open and again in
    // `image_file_end_write`. The size comes from here too, so a write that grows the file shows
    // in `image_file_size` only after the change ends.
    struct stat seen {};
    ImageRefusal refused = ImageRefusal::none;
    uint32_t refusals = 0;
    // UINT64_MAX means no limit and is never counted down.
    uint64_t writes_left = UINT64_MAX;  // image_file_cut_after
    ~ImageFile() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// Kept outside `ImageFile` because an open that fails gives the caller no object to ask.
HostRefusal open_refused = HostRefusal::none;

#if defined(__APPLE__)
bool same_time(const struct stat& a, const struct stat& b) {
    return a.st_mtimespec.tv_sec == b.st_mtimespec.tv_sec &&
           a.st_mtimespec.tv_nsec == b.st_mtimespec.tv_nsec;
}
#else
bool same_time(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}
#endif

// Start and length stay zero, which for `fcntl` means from the first byte to the end, however far
// the file grows. F_SETLK does not wait: a lock held by another process gives false at once. The
// lock belongs to the process, so it does not keep two `ImageFile`s of one process apart.
bool lock(int fd, short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &l) == 0;
}

bool refuse(ImageFile& f, ImageRefusal why) {
    f.refused = why;
    f.refusals++;
    return false;
}

}  // namespace

std::shared_ptr<ImageFile> image_file_open(const std::string& path, std::string& error) {
    auto f = std::make_shared<ImageFile>();
    f->fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    f->writable = f->fd >= 0;
    open_refused = HostRefusal::none;
    // Only these refusals are worth a second try for reading. After any other, such as ENOENT,
    // `errno` still holds the first open's reason for the lines below.
    if (f->fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY)) {
        f->write_refused = host_refusal_of(unsigned(errno));
        f->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (f->fd < 0 || ::fstat(f->fd, &f->seen) != 0) {
        open_refused = host_refusal_of(unsigned(errno));
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    // `open_refused` stays `none` here, since the host did open the path; the descriptor closes
    // with `f`.
    if (!S_ISREG(f->seen.st_mode)) {
        error = path + ": not a disk image file";
        return nullptr;
    }
    // No write permission bit at all keeps the image read-only, for root as well.
    if ((f->seen.st_mode & 0222) == 0) {
        f->writable = false;
        f->write_refused = HostRefusal::none;  // the mode alone: the file is read-only
    }
    return f;
}

HostRefusal image_file_write_refusal(const ImageFile& f) {
    return f.write_refused;
}

HostRefusal image_file_open_refusal() {
    return open_refused;
}

uint64_t image_file_size(const ImageFile& f) {
    return uint64_t(f.seen.st_size);
}

bool image_file_writable(const ImageFile& f) {
    return f.writable;
}

bool image_file_read(ImageFile& f, uint64_t at, void* buf, size_t n) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t got = ::pread(f.fd, p, n, off_t(at));
        if (got < 0 && errno == EINTR) continue;
        // Zero is the end of the file: asking 512 bytes with 200 left reads 200, then 0, and fails
        // with the buffer partly filled.
        if (got <= 0) return false;
        p += got;
        at += uint64_t(got);
        n -= size_t(got);
    }
    return true;
}

bool image_file_write(ImageFile& f, uint64_t at, const void* buf, size_t n) {
    if (!f.writable || f.writes_left == 0) return false;
    // Counts calls, not `pwrite`s: after a cut of 2, two calls go through and the third fails
    // before touching the file.
    if (f.writes_left != UINT64_MAX) f.writes_left--;
    auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t put = ::pwrite(f.fd, p, n, off_t(at));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        at += uint64_t(put);
        n -= size_t(put);
    }
    return true;
}

// The lock comes first: a writer that takes it between the check and our write would go
// unnoticed. The identity our own change leaves is read before the lock is let go.
bool image_file_begin_write(ImageFile& f) {
    if (!f.writable)
        return refuse(f, f.write_refused == HostRefusal::in_use ? ImageRefusal::locked
                                                                : ImageRefusal::read_only);
    // A write lock needs a descriptor open for writing, hence the `writable` check before it.
    if (!lock(f.fd, F_WRLCK)) return refuse(f, ImageRefusal::locked);
    struct stat now {};
    if (::fstat(f.fd, &now) == 0 && now.st_size == f.seen.st_size && same_time(now, f.seen)) {
        f.refused = ImageRefusal::none;
        return true;
    }
    // A refusal leaves no lock held, so only a begin that returned true needs an end.
    lock(f.fd, F_UNLCK);
    return refuse(f, ImageRefusal::changed);
}

ImageRefusal image_file_refusal(const ImageFile& f) {
    return f.refused;
}

uint32_t image_file_refusals(const ImageFile& f) {
    return f.refusals;
}

void image_file_end_write(ImageFile& f) {
    struct stat now {};
    // If the status cannot be read, the old one stays, and the next begin refuses a file whose
    // size or time has moved.
    if (::fstat(f.fd, &now) == 0) f.seen = now;
    lock(f.fd, F_UNLCK);
}

bool image_file_sync(ImageFile& f) {
    return ::fsync(f.fd) == 0;
}

void image_file_cut_after(ImageFile& f, uint64_t writes) {
    f.writes_left = writes;
}
