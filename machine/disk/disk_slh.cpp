// SLH hard disks: "HDIM", a 512-byte header (drive size, sector size, cylinders, heads,
// sectors, then the drive's serial, revision and model), then the sectors as they lie.
#include <cstring>

#include "machine/disk/container.h"

namespace {

uint32_t le32(const uint8_t* p) {
    // Each byte is widened first: as a plain int, one of 0x80 or more shifted by 24 would run into
    // the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t SLH_HEADER = 512;

}  // namespace

// A wrong mark or a short head gives not_mine; once "HDIM" matches, any disagreement is refused
// with a message.
Probe probe_slh(const std::shared_ptr<ImageFile>& file, const uint8_t* head, size_t n,
                DiskImage& out, std::string& error) {
    if (n < SLH_HEADER || std::memcmp(head, "HDIM", 4) != 0) return Probe::not_mine;
    // The low word comes first; the high one is widened before the shift, which 32 bits could not
    // hold.
    const uint64_t drive = uint64_t(le32(head + 4)) | uint64_t(le32(head + 8)) << 32;
    const uint32_t ss = le32(head + 12), cyls = le32(head + 16), heads = le32(head + 20),
                   spt = le32(head + 24);
    // A power of two shares no bit with itself less one: 512 & 511 is 0, but 768 & 767 is 512, so
    // 768 is refused.
    if (ss < 128 || ss > 4096 || (ss & (ss - 1)) != 0)
        return error = "SLH sector size " + std::to_string(ss) + " is not one a disk has",
               Probe::refused;
    uint64_t sectors = 0, bytes = 0;
    // 615 cylinders of 8 heads and 17 sectors of 512 bytes must give a drive size of exactly
    // 42823680.
    if (heads == 0 || spt == 0 || !geometry_size(cyls, heads, spt, ss, sectors, bytes) ||
        bytes != drive)
        return error = "SLH geometry " + geometry_text(cyls, heads, spt, ss) +
                       " disagrees with its drive size " + std::to_string(drive),
               Probe::refused;
    // The file must match to the byte, neither shorter nor longer.
    if (image_file_size(*file) - SLH_HEADER != drive)
        return error = "SLH drive size " + std::to_string(drive) +
                       " disagrees with the file's size (image cut short?)",
               Probe::refused;
    out.device = flat_device(file, SLH_HEADER, ss, sectors);
    out.kind = "SLH";
    out.hard_disk = true;
    out.heads = heads;
    out.track_sectors = spt;
    out.cylinders = cyls;
    return Probe::opened;
}
