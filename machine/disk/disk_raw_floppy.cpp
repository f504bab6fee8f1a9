// Raw floppies, known by their size alone (some behind a 256-byte header): the sectors as
// they lie, in one of the PC-98's floppy geometries.
#include <array>

#include "machine/disk/container.h"

namespace {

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

const RawSize* raw_size(uint64_t bytes) {
    for (const RawSize& r : RAW_SIZES)
        if (r.bytes == bytes) return &r;
    return nullptr;
}

// A 640 KB file is DOS's 2DD when its first sector holds a BPB or its second starts a FAT
// (a media byte and two 0xFF); BASIC's disks have neither, their unused sectors being all
// 0xFF, which is no media byte.
bool dos_boot_sector(ImageFile& file, uint64_t at) {
    std::array<uint8_t, 1024> b{};
    if (!image_file_read(file, at, b.data(), b.size())) return false;
    const uint16_t bps = le16(&b[0x0B]);
    const uint8_t spc = b[0x0D], fats = b[0x10];
    const bool bpb = (bps == 512 || bps == 1024) && spc && (spc & (spc - 1)) == 0 &&
                     (fats == 1 || fats == 2) && b[0x15] >= 0xF0;
    return bpb || (b[512] >= 0xF0 && b[512] != 0xFF && b[513] == 0xFF && b[514] == 0xFF);
}

}  // namespace

bool raw_floppy_detect(const ImageHead& h) {
    return raw_size(h.size) != nullptr;
}

bool raw_floppy_open(const ImageHead& h, DiskImage& out, std::string& error) {
    const RawSize& raw = *raw_size(h.size);
    if (raw.is == RawSize::basic || (raw.is == RawSize::either && !dos_boot_sector(*h.file, 0)))
        return error = floppy_basic_line(), false;
    out.device = flat_device(h.file, raw.offset, RAW_UNIT, (raw.bytes - raw.offset) / RAW_UNIT);
    out.kind = raw.offset ? "raw floppy with a 256-byte header" : "raw floppy";
    out.heads = raw.heads;
    out.track_sectors = raw.track_sectors;
    out.cylinders = raw.cylinders;
    return true;
}
