// Disk images recognised by content: the kinds' table, walked in order, and what the kinds
// share (the flat device, geometry products).
#include "machine/disk/disk.h"

#include <algorithm>
#include <array>

#include "machine/disk/container.h"

namespace {

// The order the signatures need, written once: the kinds with a magic of their own (NHD, NFD,
// Virtual98 FDD) first; D88, whose header is only a shape but whose disk name could start
// with the short magics after it (Virtual98 HDD, SLH); FDI and HDI, a header of numbers
// alone, after every magic; VHD, found at the file's end, before THD, whose header is a word
// and zeros; the raw floppies by their size before DCP, whose head a floppy's first sector
// could pass for; the raw hard disk, known only by its partition table adding up, last.
constexpr ContainerKind KINDS[] = {
    {"NHD", nhd_detect, nhd_open},
    {"NFD", nfd_detect, nfd_open},
    {"Virtual98 FDD", vfd_detect, vfd_open},
    {"D88", d88_detect, d88_open, false, true},
    {"Virtual98 HDD", v98_hdd_detect, v98_hdd_open},
    {"SLH", slh_detect, slh_open},
    {"FDI", fdi_detect, fdi_open, true},
    {"VHD", vhd_detect, vhd_open},
    {"THD", thd_detect, thd_open, true},
    {"raw floppy", raw_floppy_detect, raw_floppy_open},
    {"DCP", dcp_detect, dcp_open},
    {"raw hard disk", raw_hd_detect, raw_hd_open},
};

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

constexpr SectorDeviceOps FLAT_OPS = file_device_ops<Flat>(flat_read, flat_write);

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

bool disk_sector_size(uint64_t s) {
    return s >= 128 && s <= 4096 && (s & (s - 1)) == 0;
}

SectorDevice flat_device(std::shared_ptr<ImageFile> file, uint64_t offset, uint32_t size,
                         uint64_t sectors) {
    return file_device(std::make_shared<Flat>(Flat{std::move(file), offset, size}), &FLAT_OPS, size,
                       sectors);
}

void set_hard_disk(DiskImage& out, uint32_t cylinders, uint32_t heads, uint32_t track_sectors) {
    out.hard_disk = true;
    out.cylinders = cylinders;
    out.heads = heads;
    out.track_sectors = track_sectors;
}

std::string floppy_basic_line() {
    return "a BASIC-format floppy (256-byte sectors, no FAT): it holds no DOS files";
}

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
    std::array<uint8_t, HEAD_BYTES> bytes{};
    ImageHead h{file, bytes.data(), 0, image_file_size(*file), disk == 0 ? 1 : disk};
    h.n = size_t(std::min<uint64_t>(h.size, bytes.size()));
    if (!image_file_read(*file, 0, bytes.data(), h.n))
        return error = path + ": cannot be read", false;
    // The first kind that knows the file decides, unless it knows it by shape alone and
    // refuses it: then the kinds after it are asked, and the last refusal is the one said.
    bool known = false;
    for (const ContainerKind& kind : KINDS) {
        if (!kind.detect(h)) continue;
        known = true;
        DiskImage found;
        found.file = file;
        bool opened = false;
        if (h.disk != 1 && !kind.several_disks)
            error = std::string("a ") + kind.name + " image holds one disk";
        else
            opened = kind.open(h, found, error);
        if (opened) {
            out = std::move(found);
            return true;
        }
        out.kind = kind.name;  // the kind that refused it
        out.disks = found.disks;
        if (!kind.shape_only) break;
    }
    if (!known) {
        out.kind.clear();  // the caller may say it is no image at all
        error = "not a disk image of a kind known here (" + std::to_string(h.size) + " bytes)";
    }
    error = path + ": " + error;
    return false;
}
