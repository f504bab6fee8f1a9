// NHD hard disks: "T98HDDIMAGE.R0", a comment, then the header's size, cylinders, heads,
// sectors and sector size; the sectors as they lie after the header.
#include <cstring>

#include "machine/disk/container.h"

bool nhd_detect(const ImageHead& h) {
    return h.n >= 0x120 && std::memcmp(h.bytes, "T98HDDIMAGE.R0", 15) == 0;
}

bool nhd_open(const ImageHead& h, DiskImage& out, std::string& error) {
    const uint8_t* b = h.bytes;
    const uint32_t hs = le32(b + 0x110), cyls = le32(b + 0x114);
    const uint16_t heads = le16(b + 0x118), spt = le16(b + 0x11A);
    if (hs == 0) return error = "NHD header size is 0", false;
    if (hs > h.size) return error = "NHD header size is past the end of the file", false;
    // Documents disagree on where the sector size lies; the one that adds up is the one.
    for (size_t at : {size_t(0x11C), size_t(0x11E)}) {
        const uint16_t ss = le16(b + at);
        uint64_t sectors = 0, bytes = 0;
        if (!disk_sector_size(ss) || !geometry_size(cyls, heads, spt, ss, sectors, bytes) ||
            bytes != h.size - hs)
            continue;
        out.device = flat_device(h.file, hs, ss, sectors);
        out.kind = "NHD";
        set_hard_disk(out, cyls, heads, spt);
        return true;
    }
    return error = "NHD geometry " + std::to_string(cyls) + "x" + std::to_string(heads) + "x" +
                   std::to_string(spt) + " does not add up to the file size",
           false;
}
