// The PC-98 partition table: an entry's start is its cylinder, head and sector counted in the
// container's geometry; it runs to the end of its end cylinder, as partitions are
// cylinder-aligned.
#include "machine/disk/partition.h"

#include <algorithm>
#include <vector>

#include "machine/bytes.h"
#include "machine/disk/checked.h"

namespace {

constexpr uint32_t ENTRY_SIZE = 32, ENTRIES_MAX = 16;
// Old tools that assumed 512-byte sectors put the table at byte 512 of any disk.
constexpr uint32_t TABLE_AT_512 = 512;

PartitionType type_of(uint8_t mid, uint8_t sid) {
    if ((mid & 0x70) != 0x20) return PartitionType::other;
    switch (sid & 0x7F) {
        case 0x01: return PartitionType::fat12;
        case 0x11: return PartitionType::fat16;
        case 0x21: return PartitionType::fat16_big;
        case 0x61: return PartitionType::fat32;
        default: return PartitionType::other;
    }
}

// The entries of the table at byte `at` (`entries` of them): false with one line when a used
// entry does not add up.
bool table_read(const DiskImage& disk, uint64_t at, uint32_t entries, std::vector<Partition>& out,
                std::string& error) {
    out.clear();
    const SectorDevice& dev = disk.device;
    const uint32_t ss = dev.sector_size;
    const uint64_t first_sector = at / ss;
    const uint32_t count = uint32_t((at % ss + uint64_t(ENTRY_SIZE) * entries + ss - 1) / ss);
    std::vector<uint8_t> buf(size_t(count) * ss);
    if (!device_read(dev, first_sector, count, buf.data()))
        return error = "the partition table cannot be read (disk cut short?)", false;
    const uint8_t* table = buf.data() + at % ss;
    uint64_t per_cyl = 0;
    if (!checked_mul(disk.heads, disk.track_sectors, per_cyl))
        return error = "the disk's geometry does not add up", false;
    // No partition may hold the IPL or the table itself.
    const uint64_t table_end = first_sector + count;
    for (uint32_t i = 0; i < entries; i++) {
        const uint8_t* e = table + i * ENTRY_SIZE;
        if (e[0] == 0 && e[1] == 0) continue;
        Partition p;
        p.number = unsigned(out.size() + 1);
        p.mid = e[0];
        p.sid = e[1];
        p.type = type_of(p.mid, p.sid);
        p.fat = p.type != PartitionType::other;
        p.bootable = (p.mid & 0x80) != 0;
        p.active = (p.sid & 0x80) != 0;
        const uint8_t sector = e[8], head = e[9];
        const uint16_t cyl = le16(e + 10), end_cyl = le16(e + 14);
        const std::string what = "partition " + std::to_string(p.number);
        if (head >= disk.heads || sector >= disk.track_sectors)
            return error = what + " starts outside the disk's geometry", false;
        uint64_t end = 0, cyl_start = 0;
        if (end_cyl >= disk.cylinders || !checked_mul(uint64_t(end_cyl) + 1, per_cyl, end) ||
            end > dev.sectors)
            return error = what + " runs beyond the disk", false;
        if (!checked_mul(cyl, per_cyl, cyl_start) || cyl_start >= end)
            return error = what + " starts after its end", false;
        p.first = cyl_start + uint64_t(head) * disk.track_sectors + sector;
        if (end <= p.first) return error = what + " starts after its end", false;
        if (p.first < table_end) return error = what + " overlaps the partition table", false;
        p.sectors = end - p.first;
        for (int k = 0; k < 16; k++) p.name += char(e[16 + k] ? e[16 + k] : ' ');
        while (!p.name.empty() && p.name.back() == ' ') p.name.pop_back();
        out.push_back(p);
    }
    return true;
}

}  // namespace

bool partitions_read(const DiskImage& disk, std::vector<Partition>& out, std::string& error) {
    out.clear();
    const uint32_t ss = disk.device.sector_size;
    if (ss < ENTRY_SIZE || disk.heads == 0 || disk.track_sectors == 0)
        return error = "the disk's geometry is empty", false;
    // DOS keeps the table in the second physical sector, as many entries as fit in it.
    const bool ok = table_read(disk, ss, std::min(ENTRIES_MAX, ss / ENTRY_SIZE), out, error);
    if (ss < TABLE_AT_512 && (!ok || out.empty())) {
        // A small-sector disk whose second sector holds nothing that adds up: the table may
        // lie where a tool made for 512-byte disks put it.
        std::vector<Partition> other;
        std::string why;
        if (table_read(disk, TABLE_AT_512, ENTRIES_MAX, other, why) && !other.empty()) {
            out = std::move(other);
            return true;
        }
    }
    return ok;
}

const char* partition_type_name(PartitionType t) {
    switch (t) {
        case PartitionType::fat12: return "FAT12";
        case PartitionType::fat16:
        case PartitionType::fat16_big: return "FAT16";
        case PartitionType::fat32: return "FAT32";
        default: return "other";
    }
}
