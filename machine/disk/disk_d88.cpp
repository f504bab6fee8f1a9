// D88 floppies (also named .d98, .88d, .98d): a 0x2B0-byte header (name, write-protect flag,
// media byte, disk size, a table of track offsets; 0x2A0 bytes in old files with 160 tracks),
// then each track's sectors, each a 16-byte record and its data. A file may hold several
// disks one after another, each with its own header.
#include <algorithm>
#include <array>
#include <vector>

#include "machine/disk/container.h"
#include "machine/disk/sector_map.h"

namespace {

constexpr uint32_t HEADER = 0x2B0, OLD_HEADER = 0x2A0;
// More sectors in a track than any PC-98 format holds means the record is not a sector count.
constexpr uint16_t TRACK_SECTORS_MAX = 64;

// Maps the sectors of the disk at `base` (`disk_size` bytes) into `d`.
bool d88_map(ImageFile& file, uint64_t base, uint32_t disk_size, MappedDisk& d, uint32_t& tracks,
             uint32_t& track_sectors, std::string& error) {
    std::array<uint8_t, HEADER> h{};
    if (!image_file_read(file, base, h.data(), h.size()))
        return error = "D88 header cut short", false;
    uint32_t first = 0;
    for (uint32_t t = 0; t < 164 && !first; t++) first = le32(&h[0x20 + 4 * t]);
    if (first != HEADER && first != OLD_HEADER)
        return error = "D88 track offset inside the header", false;
    tracks = (first - 0x20) / 4;
    std::vector<std::vector<std::pair<uint8_t, MappedSector>>> by_track(tracks);
    track_sectors = 0;
    uint32_t last_track = 0;
    for (uint32_t t = 0; t < tracks; t++) {
        const uint32_t off = le32(&h[0x20 + 4 * t]);
        if (off == 0) continue;
        if (off < first) return error = "D88 track offset inside the header", false;
        if (off >= disk_size) return error = "D88 track offset past the disk", false;
        uint64_t p = base + off;
        uint16_t count = 0;
        for (uint16_t s = 0; s == 0 || s < count; s++) {
            std::array<uint8_t, 16> sh{};
            if (p + 16 > base + disk_size || !image_file_read(file, p, sh.data(), 16))
                return error = "D88 sector record past the disk", false;
            const uint16_t n = le16(&sh[4]);
            if (s == 0) count = n;
            if (n == 0 || n > TRACK_SECTORS_MAX || n != count)
                return error = "D88 sector count " + std::to_string(n) + " in track " +
                               std::to_string(t) + " does not add up",
                       false;
            const uint16_t data = le16(&sh[14]);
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
            const bool clean = sh[8] == 0 && sh[7] == 0;
            secs.emplace_back(
                r, clean ? MappedSector{MappedSector::Is::stored, 0, p + 16} : MappedSector{});
            p += 16 + data;
        }
        if (track_sectors == 0) track_sectors = count;
        if (count != track_sectors) return error = "D88 tracks of different sizes", false;
        last_track = t + 1;
    }
    if (track_sectors == 0) return error = "D88 disk holds no tracks", false;
    d.sectors.assign(size_t(last_track) * track_sectors, MappedSector{});
    for (uint32_t t = 0; t < last_track; t++)
        for (auto& [r, where] : by_track[t]) d.sectors[size_t(t) * track_sectors + (r - 1)] = where;
    tracks = last_track;  // the geometry is the tracks the disk holds, not the table's length
    return true;
}

}  // namespace

bool d88_detect(const ImageHead& h) {
    if (h.n < HEADER) return false;
    const uint8_t media = h.bytes[0x1B];
    if (media != 0x00 && media != 0x10 && media != 0x20 && media != 0x30 && media != 0x40)
        return false;
    const uint32_t first = le32(h.bytes + 0x20);
    return le32(h.bytes + 0x1C) >= OLD_HEADER && (first == HEADER || first == OLD_HEADER);
}

bool d88_open(const ImageHead& head, DiskImage& out, std::string& error) {
    ImageFile& file = *head.file;
    uint64_t base = 0;
    std::array<uint8_t, 32> h{};
    // Every disk's size is read, so that the file's count of disks is known whichever is asked.
    uint64_t chosen = 0;
    uint32_t chosen_size = 0;
    unsigned disks = 0;
    while (base + 32 <= head.size && image_file_read(file, base, h.data(), h.size())) {
        const uint32_t disk_size = le32(&h[0x1C]);
        if (disk_size < OLD_HEADER || base + disk_size > head.size) {
            if (disks < head.disk)
                return error = "D88 disk " + std::to_string(disks + 1) + " size does not add up",
                       false;
            break;
        }
        if (++disks == head.disk) chosen = base, chosen_size = disk_size;
        base += disk_size;
    }
    out.disks = std::max(disks, 1u);
    if (disks < head.disk)
        return error = "the D88 holds " + std::to_string(disks) + " disk(s), not " +
                       std::to_string(head.disk),
               false;
    if (!image_file_read(file, chosen, h.data(), h.size()))
        return error = "D88 header cut short", false;
    auto d = std::make_shared<MappedDisk>();
    d->file = head.file;
    uint32_t tracks = 0, spt = 0;
    if (!d88_map(file, chosen, chosen_size, *d, tracks, spt, error)) return false;
    mapped_device(std::move(d), h[0x1A] != 0, out);
    out.kind = "D88";
    out.heads = 2;
    out.track_sectors = spt;
    out.cylinders = (tracks + 1) / 2;
    return true;
}
