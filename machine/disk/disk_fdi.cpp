// FDI floppies and HDI hard disks: a header of 32-bit words (a zero, the type, the header's
// size, the disk's size, sector size, sectors, heads, cylinders), then the sectors as they lie.
#include "machine/disk/container.h"

bool fdi_detect(const ImageHead& h) {
    const uint8_t* b = h.bytes;
    return h.n >= 32 && le32(b) == 0 && disk_sector_size(le32(b + 16)) && le32(b + 20) &&
           le32(b + 24) && le32(b + 28);
}

bool fdi_open(const ImageHead& h, DiskImage& out, std::string& error) {
    const uint8_t* b = h.bytes;
    const uint32_t hs = le32(b + 8), disk_bytes = le32(b + 12), ss = le32(b + 16),
                   spt = le32(b + 20), heads = le32(b + 24), cyls = le32(b + 28);
    // The type word says little: FDI writers set fddtype, and some HDI writers set hddtype to a
    // value of their own. A floppy has at most two heads and 85 cylinders; a hard disk more.
    const bool floppy = heads <= 2 && cyls <= 85;
    const std::string kind = floppy ? "FDI" : "HDI";
    if (hs == 0) return error = kind + " header size is 0", false;
    if (hs > h.size) return error = kind + " header size is past the end of the file", false;
    uint64_t sectors = 0, bytes = 0;
    if (!geometry_size(cyls, heads, spt, ss, sectors, bytes) || bytes != disk_bytes)
        return error = kind + " geometry " + geometry_text(cyls, heads, spt, ss) +
                       " disagrees with its disk size " + std::to_string(disk_bytes),
               false;
    if (bytes > h.size - hs)
        return error = kind + " disk size is past the end of the file (image cut short?)", false;
    out.device = flat_device(h.file, hs, ss, sectors);
    out.kind = kind;
    out.hard_disk = !floppy;
    out.heads = heads;
    out.track_sectors = spt;
    out.cylinders = cyls;
    return true;
}
