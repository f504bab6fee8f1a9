// The empty images make_demo_saves fills: container header, partition table (hard disk),
// boot sector with its BPB, both FATs and an empty root; the rest is left sparse.
#include "tools/demo_image.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/dos/hostfile.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

struct Layout {
    uint32_t bps, spc, root_entries, total;
    uint8_t media;
    uint16_t track_sectors, heads;  // for other tools (mtools) that want them; DOS does not
};

// The boot sector, FATs and root of a volume with `l`'s layout, as bytes from its start.
Bytes volume_start(const Layout& l) {
    const uint32_t root_sectors = l.root_entries * 32 / l.bps;
    // The smallest FAT that maps every cluster the rest of the volume leaves.
    uint32_t fat_sectors = 1, clusters = 0;
    bool fat16 = false;
    for (;; fat_sectors++) {
        clusters = (l.total - 1 - 2 * fat_sectors - root_sectors) / l.spc;
        fat16 = clusters >= 4085;
        const uint64_t need = fat16 ? (clusters + 2) * 2ull : ((clusters + 2) * 3ull + 1) / 2;
        if (uint64_t(fat_sectors) * l.bps >= need) break;
    }
    Bytes b(size_t(1 + 2 * fat_sectors + root_sectors) * l.bps, 0);
    const uint8_t jump[] = {0xEB, 0x3C, 0x90};
    std::memcpy(b.data(), jump, 3);
    std::memcpy(&b[3], "ZRSEDIT ", 8);
    put16(&b[0x0B], l.bps);
    b[0x0D] = uint8_t(l.spc);
    put16(&b[0x0E], 1);
    b[0x10] = 2;
    put16(&b[0x11], l.root_entries);
    if (l.total < 0x10000)
        put16(&b[0x13], l.total);
    else
        put32(&b[0x20], l.total);
    b[0x15] = l.media;
    put16(&b[0x16], fat_sectors);
    put16(&b[0x18], l.track_sectors);
    put16(&b[0x1A], l.heads);
    b[510] = 0x55;
    b[511] = 0xAA;
    for (uint32_t k = 0; k < 2; k++) {
        uint8_t* fat = &b[size_t(1 + k * fat_sectors) * l.bps];
        fat[0] = l.media;
        fat[1] = fat[2] = 0xFF;
        if (fat16) fat[3] = 0xFF;
    }
    return b;
}

bool write_at(HostFd fd, uint64_t at, const Bytes& b) {
    HostWrite result = HostWrite::all;
    return host_write_at(fd, at, b.data(), b.size(), result) == b.size() &&
           result == HostWrite::all;
}

// The image file emptied when it exists, else made.
HostFd create_or_empty(const std::string& path) {
    HostStat st;
    uint16_t error = 0;
    if (host_stat(path, true, st)) return host_open_truncate(path, error);
    return host_create_new(path, false, error);
}

}  // namespace

bool demo_image_format(const std::string& path, bool hard_disk, std::string& error) {
    const HostFd fd = create_or_empty(path);
    if (fd == HOST_NO_FILE) return error = "cannot write " + path, false;
    bool ok = true;
    if (!hard_disk) {
        // FDI header of a 2HD disk: 77 cylinders, 2 heads, 8 sectors of 1024 bytes.
        Bytes h(4096, 0);
        const uint32_t fields[] = {0, 0x90, 4096, 1261568, 1024, 8, 2, 77};
        for (int i = 0; i < 8; i++) put32(&h[4 * i], fields[i]);
        ok = write_at(fd, 0, h) &&
             write_at(fd, 4096, volume_start({1024, 1, 192, 1232, 0xFE, 8, 2})) &&
             host_set_size(fd, 4096 + 1261568);
    } else {
        // HDI of 602 cylinders x 8 heads x 17 sectors of 512 bytes; the DOS partition takes
        // cylinders 1 to 601 with 1024-byte logical sectors.
        constexpr uint32_t CYL = 8 * 17 * 512, CYLS = 602;
        Bytes h(4096 + 1024, 0);
        const uint32_t fields[] = {0, 0, 4096, CYL * CYLS, 512, 17, 8, CYLS};
        for (int i = 0; i < 8; i++) put32(&h[4 * i], fields[i]);
        uint8_t* ipl = &h[4096];
        std::memcpy(ipl + 4, "IPL1", 4);
        ipl[510] = 0x55;
        ipl[511] = 0xAA;
        uint8_t* e = ipl + 512;
        e[0] = 0xA0;  // bootable DOS partition
        e[1] = 0xA1;  // active, FAT16 of 32 MB or more
        put16(e + 10, 1);
        put16(e + 14, CYLS - 1);
        std::memcpy(e + 16, "ZRSEDIT DEMO    ", 16);
        ok = write_at(fd, 0, h) &&
             write_at(fd, 4096 + CYL,
                      volume_start({1024, 2, 512, (CYLS - 1) * CYL / 1024, 0xF8, 17, 8})) &&
             host_set_size(fd, 4096 + uint64_t(CYL) * CYLS);
    }
    ok = host_close(fd) && ok;
    if (!ok) error = "cannot write " + path;
    return ok;
}

std::vector<uint8_t> demo_floppy_volume() {
    return volume_start({1024, 1, 192, 1232, 0xFE, 8, 2});
}
