// THD hard disks: a 256-byte header holding only the cylinder count; 8 heads of 33 sectors of
// 256 bytes after it, the file normally shorter than that (disk_grown.cpp).
#include <algorithm>

#include "machine/disk/container.h"

namespace {

constexpr uint32_t HEADER = 256, HEADS = 8, SPT = 33, SECTOR = 256;

}  // namespace

bool thd_detect(const ImageHead& h) {
    return h.n >= HEADER && h.size > HEADER && le16(h.bytes) != 0 &&
           std::all_of(h.bytes + 2, h.bytes + HEADER, [](uint8_t b) { return b == 0; });
}

bool thd_open(const ImageHead& h, DiskImage& out, std::string& error) {
    return grown_open(h, "THD", HEADER, SECTOR, SPT, HEADS, le16(h.bytes), out, error);
}
