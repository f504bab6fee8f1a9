// The image file, the same on every host over the host-file calls: reads and writes at a
// position, the check that no other program changed the file between changes, and the cut
// the power-cut tests make. Only the identity and the lock differ by host.
#include "machine/disk/image_file.h"

#include "machine/disk/image_file_host.h"
#include "machine/dos/dos.h"

struct ImageFile {
    HostFd fd = HOST_NO_FILE;
    std::string path;  // the name it was opened by
    bool writable = false;
    // Why the host would not open it for writing (`none` when it could, or when the file's own
    // read-only attribute or mode alone keeps it read-only).
    HostRefusal write_refused = HostRefusal::none;
    ImageIdentity seen;
    ImageRefusal refused = ImageRefusal::none;
    uint32_t refusals = 0;
    uint64_t writes_left = UINT64_MAX;           // image_file_cut_after
    std::vector<ImageFileEvent>* log = nullptr;  // image_file_record
    ~ImageFile() {
        if (fd != HOST_NO_FILE) host_close(fd);
    }
};

namespace {

// Why the last open that gave no file could not open it at all.
HostRefusal open_refused = HostRefusal::none;

bool refuse(ImageFile& f, ImageRefusal why) {
    f.refused = why;
    f.refusals++;
    return false;
}

std::string why_not(uint16_t dos_error) {
    switch (dos_error) {
        case DOS_ERR_FILE_NOT_FOUND: return "no such file";
        case DOS_ERR_PATH_NOT_FOUND: return "no such folder";
        case DOS_ERR_TOO_MANY_OPEN: return "too many files open";
        default: return "cannot be opened";
    }
}

bool same(const ImageIdentity& a, const ImageIdentity& b) {
    return a.size == b.size && a.written == b.written;
}

// Whether the file's name still leads to the file open (a sync tool may rename a new copy over
// it, or it may be deleted).
bool named_same(const ImageFile& f, const ImageIdentity& now) {
    HostStat st;
    return host_stat(f.path, true, st) && st.device == now.device && st.inode == now.inode;
}

}  // namespace

std::shared_ptr<ImageFile> image_file_open(const std::string& path, std::string& error) {
    open_refused = HostRefusal::none;
    HostStat st;
    if (!host_stat(path, true, st)) {
        open_refused = HostRefusal::not_found;
        return error = path + ": no such file", nullptr;
    }
    if (st.kind != HostNodeKind::file) return error = path + ": not a disk image file", nullptr;
    auto f = std::make_shared<ImageFile>();
    f->path = path;
    // No write permission (the read-only attribute, or no write bit at all) keeps the image
    // read-only, for root and administrators as well.
    uint16_t code = 0;
    if (!st.no_write_bits) f->fd = host_open(path, HostAccess::read_write, code);
    f->writable = f->fd != HOST_NO_FILE;
    // Another program holding the file for writing (an emulator that shares reading only),
    // a denied permission or a medium that takes no writes: read, and the notices say why.
    if (!f->writable && !st.no_write_bits) f->write_refused = host_open_refused().why;
    const HostRefusal w = f->write_refused;
    if (!f->writable && (st.no_write_bits || code == DOS_ERR_ACCESS_DENIED ||
                         w == HostRefusal::in_use || w == HostRefusal::no_permission ||
                         w == HostRefusal::read_only_medium))
        f->fd = host_open(path, HostAccess::read, code);
    if (f->fd == HOST_NO_FILE) {
        open_refused = host_open_refused().why;
        return error = path + (open_refused == HostRefusal::in_use
                                   ? ": cannot be opened, being in use by another program"
                                   : ": " + why_not(code)),
               nullptr;
    }
    if (!image_host_identity(f->fd, f->seen)) return error = path + ": cannot be read", nullptr;
    return f;
}

HostRefusal image_file_write_refusal(const ImageFile& f) {
    return f.write_refused;
}

HostRefusal image_file_open_refusal() {
    return open_refused;
}

uint64_t image_file_size(const ImageFile& f) {
    return f.seen.size;
}

bool image_file_writable(const ImageFile& f) {
    return f.writable;
}

bool image_file_read(ImageFile& f, uint64_t at, void* buf, size_t n) {
    size_t got = 0;
    return host_read_at(f.fd, at, static_cast<uint8_t*>(buf), n, got) && got == n;
}

bool image_file_write(ImageFile& f, uint64_t at, const void* buf, size_t n) {
    if (!f.writable || f.writes_left == 0) return false;
    if (f.writes_left != UINT64_MAX) f.writes_left--;
    HostWrite result = HostWrite::all;
    const auto* p = static_cast<const uint8_t*>(buf);
    if (f.log) f.log->push_back({at, std::vector<uint8_t>(p, p + n), false});
    return host_write_at(f.fd, at, p, n, result) == n && result == HostWrite::all;
}

// The lock comes first: a writer that takes it between the check and our write would go
// unnoticed. The identity our own change leaves is read before the lock is let go.
bool image_file_begin_write(ImageFile& f) {
    if (!f.writable)
        return refuse(f, f.write_refused == HostRefusal::in_use ? ImageRefusal::locked
                                                                : ImageRefusal::read_only);
    if (!image_host_lock(f.fd)) return refuse(f, ImageRefusal::locked);
    ImageIdentity now;
    const bool known = image_host_identity(f.fd, now), named = known && named_same(f, now);
    if (named && same(now, f.seen)) {
        f.refused = ImageRefusal::none;
        return true;
    }
    image_host_unlock(f.fd);
    return refuse(f, known && !named ? ImageRefusal::replaced : ImageRefusal::changed);
}

ImageRefusal image_file_refusal(const ImageFile& f) {
    return f.refused;
}

uint32_t image_file_refusals(const ImageFile& f) {
    return f.refusals;
}

void image_file_end_write(ImageFile& f) {
    image_host_identity(f.fd, f.seen);
    image_host_unlock(f.fd);
}

// The bytes and what reading them needs (the size), not the file's times: the order of the
// writes on the disk is all a change relies on.
bool image_file_sync(ImageFile& f) {
    const bool done = host_flush_data(f.fd);
    if (done && f.log) f.log->push_back({0, {}, true});
    return done;
}

void image_file_cut_after(ImageFile& f, uint64_t writes) {
    f.writes_left = writes;
}

void image_file_record(ImageFile& f, std::vector<ImageFileEvent>* log) {
    f.log = log;
}
