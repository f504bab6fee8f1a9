// The image file, the same on every host over the host-file calls: reads and writes at a
// position, the check that no other program changed the file between changes, and the cut
// the power-cut tests make. Only the identity and the lock differ by host.
#include "machine/disk/image_file.h"

#include "machine/disk/image_file_host.h"
#include "machine/dos/dos.h"

struct ImageFile {
    HostFd fd = HOST_NO_FILE;
    bool writable = false;
    ImageIdentity seen;
    ImageRefusal refused = ImageRefusal::none;
    uint32_t refusals = 0;
    uint64_t writes_left = UINT64_MAX;  // image_file_cut_after
    ~ImageFile() {
        if (fd != HOST_NO_FILE) host_close(fd);
    }
};

namespace {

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

}  // namespace

std::shared_ptr<ImageFile> image_file_open(const std::string& path, std::string& error) {
    HostStat st;
    if (!host_stat(path, true, st)) return error = path + ": no such file", nullptr;
    if (st.kind != HostNodeKind::file) return error = path + ": not a disk image file", nullptr;
    auto f = std::make_shared<ImageFile>();
    // No write permission (the read-only attribute, or no write bit at all) keeps the image
    // read-only, for root and administrators as well.
    uint16_t code = 0;
    if (!st.no_write_bits) f->fd = host_open(path, HostAccess::read_write, code);
    f->writable = f->fd != HOST_NO_FILE;
    if (!f->writable && (st.no_write_bits || code == DOS_ERR_ACCESS_DENIED))
        f->fd = host_open(path, HostAccess::read, code);
    if (f->fd == HOST_NO_FILE) return error = path + ": " + why_not(code), nullptr;
    if (!image_host_identity(f->fd, f->seen)) return error = path + ": cannot be read", nullptr;
    return f;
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
    return host_write_at(f.fd, at, static_cast<const uint8_t*>(buf), n, result) == n &&
           result == HostWrite::all;
}

// The lock comes first: a writer that takes it between the check and our write would go
// unnoticed. The identity our own change leaves is read before the lock is let go.
bool image_file_begin_write(ImageFile& f) {
    if (!f.writable) return refuse(f, ImageRefusal::read_only);
    if (!image_host_lock(f.fd)) return refuse(f, ImageRefusal::locked);
    ImageIdentity now;
    if (image_host_identity(f.fd, now) && same(now, f.seen)) {
        f.refused = ImageRefusal::none;
        return true;
    }
    image_host_unlock(f.fd);
    return refuse(f, ImageRefusal::changed);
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

bool image_file_sync(ImageFile& f) {
    return host_flush(f.fd);
}

void image_file_cut_after(ImageFile& f, uint64_t writes) {
    f.writes_left = writes;
}
