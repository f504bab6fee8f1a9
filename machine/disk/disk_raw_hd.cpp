// Hard disks without a header, as SCSI tools leave them (.hdn and the like): known by the IPL's
// end mark and a partition table whose entries land on boot sectors in one of the geometries
// the PC-98 tools use. The same test picks the geometry of a container whose header carries a
// PC geometry instead of the one its partition table counts in.
#include <algorithm>
#include <array>
#include <vector>

#include "machine/disk/container.h"
#include "machine/disk/partition.h"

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

// Whole cylinders of `sectors`, as many as a table entry can name.
uint32_t cylinders_of(uint64_t sectors, uint32_t heads, uint32_t spt) {
    return uint32_t(std::min<uint64_t>(sectors / (uint64_t(heads) * spt), UINT16_MAX + 1u));
}

bool is_boot_sector(const uint8_t* b) {
    const uint16_t bps = le16(b + 0x0B);
    return (b[0] == 0xEB || b[0] == 0xE9) && bps >= 256 && bps <= 4096 && (bps & (bps - 1)) == 0;
}

// Whether the disk's partition table adds up in `heads` x `spt`: sector 0 ends with the IPL's
// mark, every used entry lies inside the disk (as the partition reader takes them), and at
// least one DOS entry starts on a boot sector.
bool table_fits(const SectorDevice& dev, uint32_t heads, uint32_t spt) {
    const uint32_t ss = dev.sector_size;
    if (heads == 0 || spt == 0 || ss < 256 || dev.sectors < 2) return false;
    std::vector<uint8_t> b(ss);
    if (!device_read(dev, 0, 1, b.data()) || b[ss - 2] != 0x55 || b[ss - 1] != 0xAA) return false;
    DiskImage trial;
    trial.device = dev;
    trial.hard_disk = true;
    trial.heads = heads;
    trial.track_sectors = spt;
    trial.cylinders = cylinders_of(dev.sectors, heads, spt);
    std::vector<Partition> parts;
    std::string error;
    if (!partitions_read(trial, parts, error)) return false;
    for (const Partition& p : parts)
        if (p.type != PartitionType::other && device_read(dev, p.first, 1, b.data()) &&
            is_boot_sector(b.data()))
            return true;
    return false;
}

// The first geometry the file's partition table adds up in, or null.
const Geometry* fitting(const ImageHead& h, SectorDevice& dev) {
    for (const Geometry& g : GEOMETRIES) {
        if (h.size % g.sector_size != 0) continue;
        dev = flat_device(h.file, 0, g.sector_size, h.size / g.sector_size);
        if (table_fits(dev, g.heads, g.track_sectors)) return &g;
    }
    return nullptr;
}

}  // namespace

bool raw_hd_detect(const ImageHead& h) {
    SectorDevice dev;
    return fitting(h, dev) != nullptr;
}

bool raw_hd_open(const ImageHead& h, DiskImage& out, std::string& error) {
    SectorDevice dev;
    const Geometry* g = fitting(h, dev);
    if (!g) return error = "no partition table adds up", false;
    out.device = dev;
    out.kind = "raw hard disk";
    set_hard_disk(out, cylinders_of(dev.sectors, g->heads, g->track_sectors), g->heads,
                  g->track_sectors);
    return true;
}

void hd_fit_geometry(DiskImage& disk) {
    if (table_fits(disk.device, disk.heads, disk.track_sectors)) return;
    for (const Geometry& g : GEOMETRIES) {
        if (g.sector_size != disk.device.sector_size ||
            !table_fits(disk.device, g.heads, g.track_sectors))
            continue;
        disk.heads = g.heads;
        disk.track_sectors = g.track_sectors;
        disk.cylinders = cylinders_of(disk.device.sectors, g.heads, g.track_sectors);
        return;
    }
}
