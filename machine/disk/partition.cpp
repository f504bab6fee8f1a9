// The PC-98 partition table: an entry's start is its cylinder, head and sector counted in the
// container's geometry; it runs to the end of its end cylinder, as partitions are
// cylinder-aligned.
#include "machine/disk/partition.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t ENTRY_SIZE = 32, ENTRIES_MAX = 16;
constexpr uint8_t MID_DOS = 0x20, SID_FAT12 = 0x01, SID_FAT16 = 0x11, SID_FAT16_BIG = 0x21,
                  SID_FAT32 = 0x61;

uint16_t u16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

}  // namespace

bool partitions_read(const DiskImage& disk, std::vector<Partition>& out, std::string& error) {
    out.clear();
    const SectorDevice& dev = disk.device;
    const uint32_t ss = dev.sector_size;
    if (ss == 0 || disk.heads == 0 || disk.track_sectors == 0)
        return error = "the disk's geometry is empty", false;
    // The table is the disk's second sector, whatever its size: 8 entries fill a 256-byte one.
    if (ss < ENTRY_SIZE) return error = "the disk's sectors are too small for a table", false;
    const uint32_t entries = std::min(ENTRIES_MAX, ss / ENTRY_SIZE);
    std::vector<uint8_t> buf(ss);
    if (!device_read(dev, 1, 1, buf.data()))
        return error = "the partition table cannot be read (disk cut short?)", false;
    const uint8_t* table = buf.data();
    const uint64_t per_cyl = uint64_t(disk.heads) * disk.track_sectors;
    for (uint32_t i = 0; i < entries; i++) {
        const uint8_t* e = table + i * ENTRY_SIZE;
        if (e[0] == 0 && e[1] == 0) continue;
        Partition p;
        p.number = unsigned(out.size() + 1);
        p.mid = e[0];
        p.sid = e[1];
        const uint8_t sid = e[1] & 0x7F;
        p.fat = (e[0] & 0x70) == MID_DOS &&  // 0x20..0x2F, bootable or not
                (sid == SID_FAT12 || sid == SID_FAT16 || sid == SID_FAT16_BIG || sid == SID_FAT32);
        const uint8_t sector = e[8], head = e[9];
        const uint16_t cyl = u16(e + 10), end_cyl = u16(e + 14);
        const std::string what = "partition " + std::to_string(p.number);
        if (head >= disk.heads || sector >= disk.track_sectors)
            return error = what + " starts outside the disk's geometry", false;
        p.first = (uint64_t(cyl) * disk.heads + head) * disk.track_sectors + sector;
        const uint64_t end = (uint64_t(end_cyl) + 1) * per_cyl;
        if (end <= p.first) return error = what + " starts after its end", false;
        if (end_cyl >= disk.cylinders || end > dev.sectors)
            return error = what + " runs beyond the disk", false;
        p.sectors = end - p.first;
        for (int k = 0; k < 16; k++) p.name += char(e[16 + k] ? e[16 + k] : ' ');
        while (!p.name.empty() && p.name.back() == ' ') p.name.pop_back();
        out.push_back(p);
    }
    return true;
}
