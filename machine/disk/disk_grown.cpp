// The hard disks of two early emulators, THD and Virtual98 HDD: a header, then the sectors as
// they lie. Their makers write only the header and the first 64 KB, so the file is normally
// shorter than its geometry: sectors past its end read as zeros, and a write there makes the
// file longer.
#include <algorithm>
#include <cstring>

#include "machine/disk/container.h"

namespace {

struct Grown {
    std::shared_ptr<ImageFile> file;
    uint64_t offset = 0;
    uint32_t size = 0;
    uint64_t length = 0;  // the file's length now
};

bool grown_read(void* self, uint64_t sector, uint32_t count, uint8_t* buf) {
    auto* g = static_cast<Grown*>(self);
    const uint64_t at = g->offset + sector * g->size, n = uint64_t(count) * g->size;
    const uint64_t stored = g->length > at ? std::min(n, g->length - at) : 0;
    std::memset(buf + stored, 0, size_t(n - stored));
    return stored == 0 || image_file_read(*g->file, at, buf, size_t(stored));
}
bool grown_write(void* self, uint64_t sector, uint32_t count, const uint8_t* buf) {
    auto* g = static_cast<Grown*>(self);
    const uint64_t at = g->offset + sector * g->size, n = uint64_t(count) * g->size;
    if (!image_file_write(*g->file, at, buf, size_t(n))) return false;
    g->length = std::max(g->length, at + n);
    return true;
}

constexpr SectorDeviceOps GROWN_OPS = file_device_ops<Grown>(grown_read, grown_write);

}  // namespace

// Refused when the file is longer than the geometry (only shorter is normal).
bool grown_open(const ImageHead& h, const std::string& kind, uint32_t hs, uint32_t ss, uint32_t spt,
                uint32_t heads, uint32_t cyls, DiskImage& out, std::string& error) {
    uint64_t sectors = 0, bytes = 0;
    if (ss == 0 || spt == 0 || heads == 0 || cyls == 0)
        return error = kind + " geometry has a zero in it", false;
    if (!geometry_size(cyls, heads, spt, ss, sectors, bytes))
        return error = kind + " geometry is too large", false;
    if (h.size - hs > bytes)  // the size is at least the header's: the detectors saw it
        return error = kind + " file is longer than its geometry " +
                       geometry_text(cyls, heads, spt, ss),
               false;
    out.device = file_device(std::make_shared<Grown>(Grown{h.file, hs, ss, h.size}), &GROWN_OPS, ss,
                             sectors);
    out.kind = kind;
    set_hard_disk(out, cyls, heads, spt);
    return true;
}
