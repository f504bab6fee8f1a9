// Disk images recognised by content. The flat containers (raw, FDI, HDI, NHD) are the sectors
// as they lie after a header; a D88 keeps a record per sector, mapped once when it is opened,
// as are the floppies of sector_map.h (NFD, Virtual98 FDD, DCP).
#include "machine/disk/disk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "machine/disk/checked.h"
#include "machine/disk/container.h"
#include "machine/disk/sector_map.h"

namespace {

uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t u16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// ---- flat containers: sector n at `offset` + n x size

struct Flat {
    std::shared_ptr<ImageFile> file;
    uint64_t offset = 0;
    uint32_t size = 0;
};

// Where sectors lie in the file and how many bytes they are; false when that does not fit.
bool flat_span(const Flat& f, uint64_t sector, uint32_t count, uint64_t& at, size_t& bytes) {
    uint64_t rel = 0;
    return checked_mul(sector, f.size, rel) && checked_add(f.offset, rel, at) &&
           checked_size(count, f.size, bytes);
}
bool flat_read(void* self, uint64_t sector, uint32_t count, uint8_t* buf) {
    auto* f = static_cast<Flat*>(self);
    uint64_t at = 0;
    size_t bytes = 0;
    return flat_span(*f, sector, count, at, bytes) && image_file_read(*f->file, at, buf, bytes);
}
bool flat_write(void* self, uint64_t sector, uint32_t count, const uint8_t* buf) {
    auto* f = static_cast<Flat*>(self);
    uint64_t at = 0;
    size_t bytes = 0;
    return flat_span(*f, sector, count, at, bytes) && image_file_write(*f->file, at, buf, bytes);
}
bool flat_begin(void* self) {
    return image_file_begin_write(*static_cast<Flat*>(self)->file);
}
void flat_end(void* self) {
    image_file_end_write(*static_cast<Flat*>(self)->file);
}
bool flat_sync(void* self) {
    return image_file_sync(*static_cast<Flat*>(self)->file);
}

constexpr SectorDeviceOps FLAT_OPS = {flat_read, flat_write, flat_begin,
                                      flat_end,  flat_sync,  nullptr};

}  // namespace

bool geometry_size(uint64_t cyls, uint64_t heads, uint64_t spt, uint64_t ss, uint64_t& sectors,
                   uint64_t& bytes) {
    uint64_t per_cyl = 0;
    return checked_mul(heads, spt, per_cyl) && checked_mul(cyls, per_cyl, sectors) &&
           checked_mul(sectors, ss, bytes);
}

std::string geometry_text(uint64_t cyls, uint64_t heads, uint64_t spt, uint64_t ss) {
    return std::to_string(cyls) + "x" + std::to_string(heads) + "x" + std::to_string(spt) + "x" +
           std::to_string(ss);
}

SectorDevice flat_device(std::shared_ptr<ImageFile> file, uint64_t offset, uint32_t size,
                         uint64_t sectors) {
    SectorDevice d;
    d.ops = &FLAT_OPS;
    d.read_only = !image_file_writable(*file);
    d.state = std::make_shared<Flat>(Flat{std::move(file), offset, size});
    d.sector_size = size;
    d.sectors = sectors;
    return d;
}

namespace {

// ---- D88: the data of logical sector n (tracks in order, sectors by R) lies at `at[n]`

struct D88 {
    std::shared_ptr<ImageFile> file;
    uint32_t size = 0;
    std::vector<uint64_t> at;  // 0: no such sector on the disk, or one marked with an error
};

bool d88_move(D88& d, uint64_t sector, uint32_t count, uint8_t* rbuf, const uint8_t* wbuf) {
    size_t bytes = 0;
    if (sector > d.at.size() || count > d.at.size() - sector || !checked_size(count, d.size, bytes))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        const uint64_t at = d.at[sector + i];
        if (at == 0) return false;
        const bool done = rbuf ? image_file_read(*d.file, at, rbuf + size_t(i) * d.size, d.size)
                               : image_file_write(*d.file, at, wbuf + size_t(i) * d.size, d.size);
        if (!done) return false;
    }
    return true;
}
bool d88_read(void* self, uint64_t sector, uint32_t count, uint8_t* buf) {
    return d88_move(*static_cast<D88*>(self), sector, count, buf, nullptr);
}
bool d88_write(void* self, uint64_t sector, uint32_t count, const uint8_t* buf) {
    return d88_move(*static_cast<D88*>(self), sector, count, nullptr, buf);
}
bool d88_begin(void* self) {
    return image_file_begin_write(*static_cast<D88*>(self)->file);
}
void d88_end(void* self) {
    image_file_end_write(*static_cast<D88*>(self)->file);
}
bool d88_sync(void* self) {
    return image_file_sync(*static_cast<D88*>(self)->file);
}
bool d88_faulty(void* self, uint64_t sector, uint32_t count) {
    const D88& d = *static_cast<D88*>(self);
    return std::any_of(d.at.begin() + long(sector), d.at.begin() + long(sector + count),
                       [](uint64_t at) { return at == 0; });
}

constexpr SectorDeviceOps D88_OPS = {d88_read, d88_write, d88_begin, d88_end, d88_sync, d88_faulty};

constexpr uint32_t D88_HEADER = 0x2B0, D88_OLD_HEADER = 0x2A0;
// More sectors in a track than any PC-98 format holds means the record is not a sector count.
constexpr uint16_t D88_TRACK_SECTORS_MAX = 64;

bool d88_shaped(const uint8_t* h, size_t n) {
    if (n < D88_HEADER) return false;
    const uint8_t media = h[0x1B];
    if (media != 0x00 && media != 0x10 && media != 0x20 && media != 0x30 && media != 0x40)
        return false;
    return u32(h + 0x1C) >= D88_OLD_HEADER &&
           (u32(h + 0x20) == D88_HEADER || u32(h + 0x20) == D88_OLD_HEADER);
}

// Maps the sectors of the disk at `base` (`disk_size` bytes) into `d`.
bool d88_map(ImageFile& file, uint64_t base, uint32_t disk_size, D88& d, uint32_t& tracks,
             uint32_t& track_sectors, std::string& error) {
    std::array<uint8_t, D88_HEADER> h{};
    if (!image_file_read(file, base, h.data(), h.size()))
        return error = "D88 header cut short", false;
    uint32_t first = 0;
    for (uint32_t t = 0; t < 164 && !first; t++) first = u32(&h[0x20 + 4 * t]);
    if (first != D88_HEADER && first != D88_OLD_HEADER)
        return error = "D88 track offset inside the header", false;
    tracks = (first - 0x20) / 4;
    std::vector<std::vector<std::pair<uint8_t, uint64_t>>> by_track(tracks);
    track_sectors = 0;
    uint32_t last_track = 0;
    for (uint32_t t = 0; t < tracks; t++) {
        const uint32_t off = u32(&h[0x20 + 4 * t]);
        if (off == 0) continue;
        if (off < first) return error = "D88 track offset inside the header", false;
        if (off >= disk_size) return error = "D88 track offset past the disk", false;
        uint64_t p = base + off;
        uint16_t count = 0;
        for (uint16_t s = 0; s == 0 || s < count; s++) {
            std::array<uint8_t, 16> sh{};
            if (p + 16 > base + disk_size || !image_file_read(file, p, sh.data(), 16))
                return error = "D88 sector record past the disk", false;
            const uint16_t n = u16(&sh[4]);
            if (s == 0) count = n;
            if (n == 0 || n > D88_TRACK_SECTORS_MAX || n != count)
                return error = "D88 sector count " + std::to_string(n) + " in track " +
                               std::to_string(t) + " does not add up",
                       false;
            const uint16_t data = u16(&sh[14]);
            if (sh[3] > 7 || data != (128u << sh[3]))
                return error = "D88 data size " + std::to_string(data) +
                               " disagrees with N=" + std::to_string(sh[3]),
                       false;
            // BASIC's disks: 128-byte sectors in track 0, 256-byte ones after it.
            if (sh[3] < 2) return error = floppy_basic_line(), false;
            if (d.size == 0) d.size = data;
            if (data != d.size) return error = "D88 sectors of different sizes", false;
            const uint8_t r = sh[2];
            auto& secs = by_track[t];
            if (r == 0 || r > count ||
                std::any_of(secs.begin(), secs.end(), [r](auto& e) { return e.first == r; }))
                return error = "D88 sector R=" + std::to_string(r) + " in track " +
                               std::to_string(t) + " is out of range or repeated",
                       false;
            if (p + 16 + data > base + disk_size)
                return error = "D88 sector data past the disk", false;
            // A sector recorded with an error (CRC, missing mark, deleted) reads as an error.
            secs.emplace_back(r, sh[8] == 0 && sh[7] == 0 ? p + 16 : 0);
            p += 16 + data;
        }
        if (track_sectors == 0) track_sectors = count;
        if (count != track_sectors) return error = "D88 tracks of different sizes", false;
        last_track = t + 1;
    }
    if (track_sectors == 0) return error = "D88 disk holds no tracks", false;
    d.at.assign(size_t(last_track) * track_sectors, 0);
    for (uint32_t t = 0; t < last_track; t++) {
        auto& secs = by_track[t];
        for (auto& [r, at] : secs) d.at[size_t(t) * track_sectors + (r - 1)] = at;
    }
    tracks = last_track;  // the geometry is the tracks the disk holds, not the table's length
    return true;
}

bool open_d88(std::shared_ptr<ImageFile> file, unsigned disk, DiskImage& out, std::string& error) {
    const uint64_t size = image_file_size(*file);
    uint64_t base = 0;
    std::array<uint8_t, 32> h{};
    for (unsigned i = 1;; i++) {
        if (base + 32 > size || !image_file_read(*file, base, h.data(), h.size()))
            return error = "the D88 holds " + std::to_string(i - 1) + " disk(s), not " +
                           std::to_string(disk),
                   false;
        const uint32_t disk_size = u32(&h[0x1C]);
        if (disk_size < D88_OLD_HEADER || base + disk_size > size)
            return error = "D88 disk " + std::to_string(i) + " size does not add up", false;
        if (i == disk) break;
        base += disk_size;
    }
    auto d = std::make_shared<D88>();
    d->file = file;
    uint32_t tracks = 0, spt = 0;
    if (!d88_map(*file, base, u32(&h[0x1C]), *d, tracks, spt, error)) return false;
    out.device.ops = &D88_OPS;
    out.device.sector_size = d->size;
    out.device.sectors = d->at.size();
    out.write_protected = h[0x1A] != 0;
    out.device.read_only = out.write_protected || !image_file_writable(*file);
    out.device.state = d;
    out.kind = "D88";
    out.heads = 2;
    out.track_sectors = spt;
    out.cylinders = (tracks + 1) / 2;
    return true;
}

// ---- the headers of FDI/HDI and NHD

bool power_of_two_size(uint32_t s) {
    return s >= 128 && s <= 4096 && (s & (s - 1)) == 0;
}

// The sectors of a C x H x S geometry and their bytes; false when either overflows.
bool open_fdi_hdi(std::shared_ptr<ImageFile> file, const uint8_t* h, DiskImage& out,
                  std::string& error) {
    const uint64_t size = image_file_size(*file);
    const uint32_t hs = u32(h + 8), disk_bytes = u32(h + 12), ss = u32(h + 16), spt = u32(h + 20),
                   heads = u32(h + 24), cyls = u32(h + 28);
    // The type word says little: FDI writers set fddtype, and some HDI writers set hddtype to a
    // value of their own. A floppy has at most two heads and 85 cylinders; a hard disk more.
    const bool floppy = heads <= 2 && cyls <= 85;
    const std::string kind = floppy ? "FDI" : "HDI";
    if (hs == 0) return error = kind + " header size is 0", false;
    if (hs > size) return error = kind + " header size is past the end of the file", false;
    uint64_t sectors = 0, bytes = 0;
    if (!geometry_size(cyls, heads, spt, ss, sectors, bytes) || bytes != disk_bytes)
        return error = kind + " geometry " + geometry_text(cyls, heads, spt, ss) +
                       " disagrees with its disk size " + std::to_string(disk_bytes),
               false;
    if (bytes > size - hs)
        return error = kind + " disk size is past the end of the file (image cut short?)", false;
    out.device = flat_device(std::move(file), hs, ss, sectors);
    out.kind = kind;
    out.hard_disk = !floppy;
    out.heads = heads;
    out.track_sectors = spt;
    out.cylinders = cyls;
    return true;
}

bool open_nhd(std::shared_ptr<ImageFile> file, const uint8_t* h, DiskImage& out,
              std::string& error) {
    const uint64_t size = image_file_size(*file);
    const uint32_t hs = u32(h + 0x110), cyls = u32(h + 0x114);
    const uint16_t heads = u16(h + 0x118), spt = u16(h + 0x11A);
    if (hs == 0) return error = "NHD header size is 0", false;
    if (hs > size) return error = "NHD header size is past the end of the file", false;
    // Documents disagree on where the sector size lies; the one that adds up is the one.
    for (size_t at : {size_t(0x11C), size_t(0x11E)}) {
        const uint16_t ss = u16(h + at);
        uint64_t sectors = 0, bytes = 0;
        if (!power_of_two_size(ss) || !geometry_size(cyls, heads, spt, ss, sectors, bytes) ||
            bytes != size - hs)
            continue;
        out.device = flat_device(std::move(file), hs, ss, sectors);
        out.kind = "NHD";
        out.hard_disk = true;
        out.heads = heads;
        out.track_sectors = spt;
        out.cylinders = cyls;
        return true;
    }
    return error = "NHD geometry " + std::to_string(cyls) + "x" + std::to_string(heads) + "x" +
                   std::to_string(spt) + " does not add up to the file size",
           false;
}

// ---- raw floppies, known by their size alone (some behind a 256-byte header)

struct RawSize {
    uint64_t bytes;
    uint32_t cylinders, heads, track_sectors;
    uint32_t offset = 0;  // the header before the sectors
    enum Is { dos, basic, either } is = dos;
};
constexpr std::array<RawSize, 11> RAW_SIZES = {{
    {1261568, 77, 2, 8},                        // 2HD, 1024-byte sectors
    {1310720, 80, 2, 8},                        // 2HD with 160 tracks
    {1474560, 80, 2, 18},                       // 1.44 MB, 512-byte sectors
    {1228800, 80, 2, 15},                       // 2HC
    {1419264, 77, 2, 9},                        // 2HD of 9 sectors of 1024 bytes
    {737280, 80, 2, 9},                         // 720 KB
    {655360, 80, 2, 8, 0, RawSize::either},     // 2DD 640 KB, or BASIC's 2DD of 16 x 256 bytes
    {327680, 40, 2, 8},                         // 2D
    {1025024, 77, 2, 26, 0, RawSize::basic},    // BASIC's 2HD of 26 x 256 bytes
    {1261824, 77, 2, 8, 256},                   // 2HD behind a DIP/FIM header
    {1025280, 77, 2, 26, 256, RawSize::basic},  // BASIC's 2HD behind one
}};
constexpr uint32_t RAW_UNIT = 512;

// A 640 KB file is DOS's 2DD when its first sector holds a BPB or its second starts a FAT
// (a media byte and two 0xFF); BASIC's disks have neither, their unused sectors being all
// 0xFF, which is no media byte.
bool dos_boot_sector(ImageFile& file, uint64_t at) {
    std::array<uint8_t, 1024> b{};
    if (!image_file_read(file, at, b.data(), b.size())) return false;
    const uint16_t bps = u16(&b[0x0B]);
    const uint8_t spc = b[0x0D], fats = b[0x10];
    const bool bpb = (bps == 512 || bps == 1024) && spc && (spc & (spc - 1)) == 0 &&
                     (fats == 1 || fats == 2) && b[0x15] >= 0xF0;
    return bpb || (b[512] >= 0xF0 && b[512] != 0xFF && b[513] == 0xFF && b[514] == 0xFF);
}

bool open_raw(std::shared_ptr<ImageFile> file, const RawSize& raw, DiskImage& out,
              std::string& error) {
    if (raw.is == RawSize::basic || (raw.is == RawSize::either && !dos_boot_sector(*file, 0)))
        return error = floppy_basic_line(), false;
    out.device =
        flat_device(std::move(file), raw.offset, RAW_UNIT, (raw.bytes - raw.offset) / RAW_UNIT);
    out.kind = raw.offset ? "raw floppy with a 256-byte header" : "raw floppy";
    out.heads = raw.heads;
    out.track_sectors = raw.track_sectors;
    out.cylinders = raw.cylinders;
    return true;
}

}  // namespace

bool disk_open(const std::string& path, unsigned disk, DiskImage& out, std::string& error) {
    out = DiskImage{};
    out.kind.assign(1, '?');  // not "?": GCC 12 sees a bogus overlap in that form (-Wrestrict)
    auto file = image_file_open(path, error);
    if (!file) return false;
    return disk_open_file(std::move(file), path, disk, out, error);
}

bool disk_open_file(std::shared_ptr<ImageFile> file, const std::string& path, unsigned disk,
                    DiskImage& out, std::string& error) {
    out = DiskImage{};
    out.kind = "?";
    out.file = file;
    const uint64_t size = image_file_size(*file);
    std::array<uint8_t, D88_HEADER> h{};
    const size_t head = size_t(std::min<uint64_t>(size, h.size()));
    if (!image_file_read(*file, 0, h.data(), head)) return error = path + ": cannot be read", false;
    bool done = false;
    if (disk == 0) disk = 1;
    const bool d88 = d88_shaped(h.data(), head);
    if (disk != 1 && !d88) {
        error = path + ": --disk is for a D88 file holding several disks";
        return false;
    }
    const RawSize* raw = nullptr;
    for (const RawSize& r : RAW_SIZES)
        if (r.bytes == size) raw = &r;
    const bool header = head >= 32 && u32(&h[0]) == 0 && power_of_two_size(u32(&h[16])) &&
                        u32(&h[20]) && u32(&h[24]) && u32(&h[28]);
    // The kinds with a magic of their own first; THD, which has none, before the raw disks.
    Probe p = Probe::not_mine;
    auto tried = [&](Probe found) {
        p = found;
        return p != Probe::not_mine;
    };
    if (head >= 0x120 && std::memcmp(h.data(), "T98HDDIMAGE.R0", 15) == 0) {
        done = open_nhd(file, h.data(), out, error);
    } else if (head >= 15 && (std::memcmp(h.data(), "T98FDDIMAGE.R0", 15) == 0 ||
                              std::memcmp(h.data(), "T98FDDIMAGE.R1", 15) == 0)) {
        done = open_nfd(file, out, error);
    } else if (head >= 8 && (std::memcmp(h.data(), "VFD1.00", 8) == 0 ||
                             std::memcmp(h.data(), "VFD1.01", 8) == 0)) {
        done = open_vfd(file, out, error);
    } else if (d88) {
        done = open_d88(file, disk, out, error);
    } else if (tried(probe_v98_hdd(file, h.data(), head, out, error)) ||
               tried(probe_slh(file, h.data(), head, out, error))) {
        done = p == Probe::opened;
    } else if (header) {
        done = open_fdi_hdi(file, h.data(), out, error);
        // A header that does not add up on a file of a raw floppy's size is that floppy's first
        // sector (a disk without a boot sector may start so).
        if (!done && raw) done = open_raw(file, *raw, out, error);
    } else if (tried(probe_vhd(file, out, error))) {
        done = p == Probe::opened;
    } else if (tried(probe_thd(file, h.data(), head, out, error))) {
        // The same for a floppy's first sector that reads as a THD header.
        done = p == Probe::opened;
        if (!done && raw) done = open_raw(file, *raw, out, error);
    } else if (raw) {
        done = open_raw(file, *raw, out, error);
    } else if (dcp_shaped(h.data(), head)) {
        done = open_dcp(file, h.data(), out, error);
    } else if (tried(probe_raw_hd(file, out))) {
        done = true;
    } else {
        out.kind.clear();  // the caller may say it is no image at all
        error = "not a disk image of a kind known here (" + std::to_string(size) + " bytes)";
    }
    if (!done && !out.kind.empty()) out.kind = "?";
    if (!done) error = path + ": " + error;
    return done;
}
