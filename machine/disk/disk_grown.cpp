// The hard disks of two early emulators, THD and Virtual98 HDD: a header, then the sectors as
// they lie. Their makers write only the header and the first 64 KB, so the file is normally
// shorter than its geometry: sectors past its end read as zeros, and a write there makes the
// file longer.
#include <algorithm>
#include <cstring>

#include "machine/disk/container.h"

namespace {

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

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
bool grown_begin(void* self) {
    return image_file_begin_write(*static_cast<Grown*>(self)->file);
}
void grown_end(void* self) {
    image_file_end_write(*static_cast<Grown*>(self)->file);
}
bool grown_sync(void* self) {
    return image_file_sync(*static_cast<Grown*>(self)->file);
}

constexpr SectorDeviceOps GROWN_OPS = {grown_read, grown_write, grown_begin,
                                       grown_end,  grown_sync,  nullptr};

// The disk of C x H x S sectors of `ss` bytes after a header of `hs` bytes; refused when the
// file is longer than that (only shorter is normal).
Probe open_grown(const std::shared_ptr<ImageFile>& file, const std::string& kind, uint32_t hs,
                 uint32_t ss, uint32_t spt, uint32_t heads, uint32_t cyls, DiskImage& out,
                 std::string& error) {
    uint64_t sectors = 0, bytes = 0;
    if (ss == 0 || spt == 0 || heads == 0 || cyls == 0)
        return error = kind + " geometry has a zero in it", Probe::refused;
    if (!geometry_size(cyls, heads, spt, ss, sectors, bytes))
        return error = kind + " geometry is too large", Probe::refused;
    const uint64_t size = image_file_size(*file);  // at least the header: the probes saw it
    if (size - hs > bytes)
        return error = kind + " file is longer than its geometry " +
                       geometry_text(cyls, heads, spt, ss),
               Probe::refused;
    auto g = std::make_shared<Grown>(Grown{file, hs, ss, size});
    out.device.ops = &GROWN_OPS;
    out.device.state = g;
    out.device.sector_size = ss;
    out.device.sectors = sectors;
    out.device.read_only = !image_file_writable(*file);
    out.kind = kind;
    out.hard_disk = true;
    out.heads = heads;
    out.track_sectors = spt;
    out.cylinders = cyls;
    return Probe::opened;
}

// THD: a 256-byte header holding only the cylinder count; 8 heads of 33 sectors of 256 bytes.
constexpr uint32_t THD_HEADER = 256, THD_HEADS = 8, THD_SPT = 33, THD_SECTOR = 256;

// Virtual98 HDD: "VHD1.00", a comment, then the geometry; data at byte 220.
constexpr uint32_t V98_HEADER = 220;

bool power_of_two_sector(uint32_t s) {
    return s >= 128 && s <= 4096 && (s & (s - 1)) == 0;
}

}  // namespace

Probe probe_thd(const std::shared_ptr<ImageFile>& file, const uint8_t* head, size_t n,
                DiskImage& out, std::string& error) {
    if (n < THD_HEADER || image_file_size(*file) <= THD_HEADER) return Probe::not_mine;
    const uint16_t cyls = le16(head);
    if (cyls == 0 || std::any_of(head + 2, head + THD_HEADER, [](uint8_t b) { return b != 0; }))
        return Probe::not_mine;
    return open_grown(file, "THD", THD_HEADER, THD_SECTOR, THD_SPT, THD_HEADS, cyls, out, error);
}

Probe probe_v98_hdd(const std::shared_ptr<ImageFile>& file, const uint8_t* head, size_t n,
                    DiskImage& out, std::string& error) {
    if (n < V98_HEADER || std::memcmp(head, "VHD1.00", 7) != 0) return Probe::not_mine;
    const std::string kind = "Virtual98 HDD";
    const uint32_t ss = le16(head + 0x8E), spt = head[0x90], heads = head[0x91],
                   cyls = le16(head + 0x92), total = le32(head + 0x94);
    if (!power_of_two_sector(ss))
        return error = kind + " sector size " + std::to_string(ss) + " is not one a disk has",
               Probe::refused;
    if (uint64_t(cyls) * heads * spt != total)
        return error = kind + " geometry " + geometry_text(cyls, heads, spt, ss) +
                       " disagrees with its " + std::to_string(total) + " sectors",
               Probe::refused;
    return open_grown(file, kind, V98_HEADER, ss, spt, heads, cyls, out, error);
}
