// Virtual98 HDD hard disks: "VHD1.00", a comment, then the geometry; the sectors from byte
// 220 on, the file normally shorter than its geometry (disk_grown.cpp).
#include <cstring>

#include "machine/disk/container.h"

namespace {

constexpr uint32_t HEADER = 220;

}  // namespace

bool v98_hdd_detect(const ImageHead& h) {
    return h.n >= HEADER && std::memcmp(h.bytes, "VHD1.00", 7) == 0;
}

bool v98_hdd_open(const ImageHead& h, DiskImage& out, std::string& error) {
    const std::string kind = "Virtual98 HDD";
    const uint8_t* b = h.bytes;
    const uint32_t ss = le16(b + 0x8E), spt = b[0x90], heads = b[0x91], cyls = le16(b + 0x92),
                   total = le32(b + 0x94);
    if (!disk_sector_size(ss))
        return error = kind + " sector size " + std::to_string(ss) + " is not one a disk has",
               false;
    if (uint64_t(cyls) * heads * spt != total)
        return error = kind + " geometry " + geometry_text(cyls, heads, spt, ss) +
                       " disagrees with its " + std::to_string(total) + " sectors",
               false;
    return grown_open(h, kind, HEADER, ss, spt, heads, cyls, out, error);
}
