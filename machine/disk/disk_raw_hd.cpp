// Hard disks without a header, as SCSI tools leave them (.hdn and the like): known by the IPL's
// end mark and a partition table whose entries land on boot sectors in one of the geometries
// the PC-98 tools use. The same test picks the geometry of a container whose header carries a
// PC geometry instead of the one its partition table counts in.
#include <array>
#include <vector>

#include "machine/disk/container.h"

namespace {

struct Geometry {
    uint32_t heads, track_sectors, sector_size;
};

// In the order they are tried: SCSI .hdn, the IDE disks of the emulators, large IDE disks,
// then the SASI disks (256-byte sectors) with each head count their makers offer.
constexpr std::array<Geometry, 8> GEOMETRIES = {{
    {8, 25, 512},
    {8, 17, 512},
    {16, 63, 512},
    {16, 255, 512},
    {8, 33, 256},
    {6, 33, 256},
    {4, 33, 256},
    {8, 32, 256},
}};

constexpr uint32_t ENTRY_SIZE = 32, ENTRIES_MAX = 16;

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

bool is_boot_sector(const uint8_t* b) {
    const uint16_t bps = le16(b + 0x0B);
    return (b[0] == 0xEB || b[0] == 0xE9) && bps >= 256 && bps <= 4096 && (bps & (bps - 1)) == 0;
}

// Whether the table in the disk's second sector adds up in `g`: every used entry inside the
// disk, and at least one DOS entry starting on a boot sector.
bool table_fits(const SectorDevice& dev, uint32_t heads, uint32_t spt) {
    const uint32_t ss = dev.sector_size;
    if (heads == 0 || spt == 0 || ss < 256 || dev.sectors < 2) return false;
    std::vector<uint8_t> b(size_t(ss) * 2);
    if (!device_read(dev, 0, 2, b.data()) || b[ss - 2] != 0x55 || b[ss - 1] != 0xAA) return false;
    const uint64_t per_cyl = uint64_t(heads) * spt;
    const uint32_t entries = std::min(ENTRIES_MAX, ss / ENTRY_SIZE);
    bool boot = false;
    std::vector<uint8_t> first(ss);
    for (uint32_t i = 0; i < entries; i++) {
        const uint8_t* e = &b[ss + i * ENTRY_SIZE];
        if (e[0] == 0 && e[1] == 0) continue;
        const uint8_t sector = e[8], head = e[9];
        if (head >= heads || sector >= spt) return false;
        const uint64_t start = (uint64_t(le16(e + 10)) * heads + head) * spt + sector;
        const uint64_t end = (uint64_t(le16(e + 14)) + 1) * per_cyl;
        if (start < 2 || end <= start || end > dev.sectors) return false;
        if ((e[0] & 0x70) == 0x20 && device_read(dev, start, 1, first.data()) &&
            is_boot_sector(first.data()))
            boot = true;
    }
    return boot;
}

}  // namespace

Probe probe_raw_hd(const std::shared_ptr<ImageFile>& file, DiskImage& out) {
    const uint64_t size = image_file_size(*file);
    for (const Geometry& g : GEOMETRIES) {
        if (size % g.sector_size != 0) continue;
        const SectorDevice dev = flat_device(file, 0, g.sector_size, size / g.sector_size);
        if (!table_fits(dev, g.heads, g.track_sectors)) continue;
        out.device = dev;
        out.kind = "raw hard disk";
        out.hard_disk = true;
        out.heads = g.heads;
        out.track_sectors = g.track_sectors;
        out.cylinders = uint32_t(size / g.sector_size / (uint64_t(g.heads) * g.track_sectors));
        return Probe::opened;
    }
    return Probe::not_mine;
}

void hd_fit_geometry(DiskImage& disk) {
    if (table_fits(disk.device, disk.heads, disk.track_sectors)) return;
    for (const Geometry& g : GEOMETRIES) {
        if (g.sector_size != disk.device.sector_size ||
            !table_fits(disk.device, g.heads, g.track_sectors))
            continue;
        disk.heads = g.heads;
        disk.track_sectors = g.track_sectors;
        disk.cylinders = uint32_t(disk.device.sectors / (uint64_t(g.heads) * g.track_sectors));
        return;
    }
}
