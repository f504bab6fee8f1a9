// SLH hard disks: "HDIM", a 512-byte header (drive size, sector size, cylinders, heads,
// sectors, then the drive's serial, revision and model), then the sectors as they lie.
#include <cstring>

#include "machine/disk/container.h"

namespace {

constexpr uint32_t HEADER = 512;

}  // namespace

bool slh_detect(const ImageHead& h) {
    return h.n >= HEADER && std::memcmp(h.bytes, "HDIM", 4) == 0;
}

bool slh_open(const ImageHead& h, DiskImage& out, std::string& error) {
    const uint8_t* b = h.bytes;
    const uint64_t drive = uint64_t(le32(b + 4)) | uint64_t(le32(b + 8)) << 32;
    const uint32_t ss = le32(b + 12), cyls = le32(b + 16), heads = le32(b + 20), spt = le32(b + 24);
    if (!disk_sector_size(ss))
        return error = "SLH sector size " + std::to_string(ss) + " is not one a disk has", false;
    uint64_t sectors = 0, bytes = 0;
    if (heads == 0 || spt == 0 || !geometry_size(cyls, heads, spt, ss, sectors, bytes) ||
        bytes != drive)
        return error = "SLH geometry " + geometry_text(cyls, heads, spt, ss) +
                       " disagrees with its drive size " + std::to_string(drive),
               false;
    if (h.size - HEADER != drive)
        return error = "SLH drive size " + std::to_string(drive) +
                       " disagrees with the file's size (image cut short?)",
               false;
    out.device = flat_device(h.file, HEADER, ss, sectors);
    out.kind = "SLH";
    set_hard_disk(out, cyls, heads, spt);
    return true;
}
