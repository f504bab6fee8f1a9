// The empty images make_demo_saves fills: container header, partition table (hard disk),
// boot sector with its BPB, both FATs and an empty root; the rest is left sparse. The flat
// containers are written at their file offsets; a dynamic VHD is made empty (footer copy,
// header, a table with no block) and its sectors then go in through its own disk device, which
// allocates the blocks they need.
#include "tools/demo_image.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/disk/disk.h"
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
void put_be(uint8_t* p, uint64_t v, int n) {
    for (int i = 0; i < n; i++) p[i] = uint8_t(v >> (8 * (n - 1 - i)));
}

struct Layout {
    uint32_t bps, spc, root_entries, total;
    uint8_t media;
    uint16_t track_sectors, heads;  // for other tools (mtools) that want them; DOS does not
    bool hard_disk;
};

// The same for every image we make, so that the demo images are the same on every run.
constexpr uint32_t VOLUME_SERIAL = 0x19980427;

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
    // The extended BPB as DOS fills it for a volume without a label.
    b[0x24] = l.hard_disk ? 0x80 : 0x00;
    b[0x26] = 0x29;
    put32(&b[0x27], VOLUME_SERIAL);
    std::memcpy(&b[0x2B], "NO NAME    ", 11);
    std::memcpy(&b[0x36], fat16 ? "FAT16   " : "FAT12   ", 8);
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

bool ends_with(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(uint8_t(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

// ---- floppies: 2HD, 77 cylinders x 2 heads x 8 sectors of 1024 bytes

constexpr uint32_t FD_BYTES = 1261568;

Bytes floppy_volume() {
    return volume_start({1024, 1, 192, 1232, 0xFE, 8, 2, false});
}

Bytes fdi_header() {
    Bytes h(4096, 0);
    const uint32_t fields[] = {0, 0x90, 4096, FD_BYTES, 1024, 8, 2, 77};
    for (int i = 0; i < 8; i++) put32(&h[4 * i], fields[i]);
    return h;
}

// A D88 of the whole floppy, each sector with its ID record, the volume's start in them.
Bytes d88_image() {
    const Bytes vol = floppy_volume();
    constexpr uint32_t TRACKS = 154, SPT = 8, SIZE = 1024, HEADER = 0x2B0;
    Bytes b(HEADER, 0);
    b[0x1B] = 0x20;  // 2HD
    for (uint32_t t = 0; t < TRACKS; t++) {
        put32(&b[0x20 + 4 * t], uint32_t(b.size()));
        for (uint32_t r = 1; r <= SPT; r++) {
            const size_t at = b.size();
            b.resize(at + 16 + SIZE, 0);
            uint8_t* h = &b[at];
            h[0] = uint8_t(t / 2);
            h[1] = uint8_t(t % 2);
            h[2] = uint8_t(r);
            h[3] = 3;  // 128 << 3 = 1024
            put16(h + 4, SPT);
            put16(h + 14, SIZE);
            const size_t from = (size_t(t) * SPT + (r - 1)) * SIZE;
            if (from < vol.size()) std::memcpy(h + 16, &vol[from], SIZE);
        }
    }
    put32(&b[0x1C], uint32_t(b.size()));
    return b;
}

// ---- hard disks: the container, its geometry and where its sectors start in the file

enum class Hd { hdi, nhd, thd, v98, slh, vhd_fixed, vhd_dynamic, raw };

struct HdShape {
    const char* ext;
    Hd kind;
    uint32_t sector, spt, heads;
    uint32_t header;  // bytes before the sectors
};

// In the order the names are tested: ".fixed.vhd" before ".vhd".
constexpr std::array<HdShape, 8> HD_SHAPES = {{
    {".hdi", Hd::hdi, 512, 17, 8, 4096},
    {".nhd", Hd::nhd, 512, 17, 8, 512},
    {".thd", Hd::thd, 256, 33, 8, 256},
    {".hdd", Hd::v98, 256, 32, 8, 220},
    {".slh", Hd::slh, 512, 17, 8, 512},
    {".fixed.vhd", Hd::vhd_fixed, 512, 17, 8, 0},
    {".vhd", Hd::vhd_dynamic, 512, 17, 8, 0},
    {".hdn", Hd::raw, 512, 25, 8, 0},
}};

// The cylinders the emulators' makers give a disk of `mb` MB.
uint32_t cylinders_for(const HdShape& s, uint32_t mb) {
    switch (s.kind) {
        case Hd::hdi: return mb == 40 ? 602 : mb * 15;  // our first demo HDI kept its size
        case Hd::v98: return mb * 16;
        case Hd::raw: return uint32_t(uint64_t(mb) * 1024 * 1024 / (25 * 8 * 512));
        default: return mb * 15;
    }
}

uint32_t vhd_checksum(const uint8_t* p, size_t n, size_t field) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; i++)
        if (i < field || i >= field + 4) sum += p[i];
    return ~sum;
}

constexpr uint32_t VHD_BLOCK = 2 * 1024 * 1024;

Bytes vhd_footer(uint64_t bytes, bool dynamic, uint32_t cyls, const HdShape& s) {
    Bytes f(512, 0);
    std::memcpy(f.data(), "conectix", 8);
    put_be(&f[8], 2, 4);         // features: reserved bit
    put_be(&f[12], 0x10000, 4);  // version 1.0
    put_be(&f[16], dynamic ? 512 : ~uint64_t(0), 8);
    std::memcpy(&f[28], "zrse", 4);
    put_be(&f[32], 0x10000, 4);
    std::memcpy(&f[36], "Wi2k", 4);
    put_be(&f[40], bytes, 8);
    put_be(&f[48], bytes, 8);
    put_be(&f[56], cyls, 2);
    f[58] = uint8_t(s.heads);
    f[59] = uint8_t(s.spt);
    put_be(&f[60], dynamic ? 3 : 2, 4);
    for (int i = 0; i < 16; i++) f[68 + i] = uint8_t(0x5A ^ (i * 29));
    put_be(&f[64], vhd_checksum(f.data(), 512, 64), 4);
    return f;
}

// The container's bytes before the sectors (or, for a VHD, around them).
Bytes hd_header(const HdShape& s, uint32_t cyls, uint32_t mb) {
    const uint64_t bytes = uint64_t(s.sector) * s.spt * s.heads * cyls;
    Bytes h(s.header, 0);
    switch (s.kind) {
        case Hd::hdi: {
            const uint32_t fields[] = {0, 0, 4096, uint32_t(bytes), s.sector, s.spt, s.heads, cyls};
            for (int i = 0; i < 8; i++) put32(&h[4 * i], fields[i]);
            break;
        }
        case Hd::nhd:
            std::memcpy(h.data(), "T98HDDIMAGE.R0", 15);
            put32(&h[0x110], 512);
            put32(&h[0x114], cyls);
            put16(&h[0x118], s.heads);
            put16(&h[0x11A], s.spt);
            put16(&h[0x11C], s.sector);
            break;
        case Hd::thd: put16(h.data(), cyls); break;
        case Hd::v98:
            std::memcpy(h.data(), "VHD1.00", 8);
            put16(&h[0x8C], mb);
            put16(&h[0x8E], s.sector);
            h[0x90] = uint8_t(s.spt);
            h[0x91] = uint8_t(s.heads);
            put16(&h[0x92], cyls);
            put32(&h[0x94], uint32_t(bytes / s.sector));
            break;
        case Hd::slh:
            std::memcpy(h.data(), "HDIM", 4);
            put32(&h[4], uint32_t(bytes));
            put32(&h[8], uint32_t(bytes >> 32));
            put32(&h[12], s.sector);
            put32(&h[16], cyls);
            put32(&h[20], s.heads);
            put32(&h[24], s.spt);
            break;
        case Hd::vhd_dynamic: {
            // Footer copy, header, a table of unallocated blocks, the footer.
            const Bytes f = vhd_footer(bytes, true, cyls, s);
            const uint32_t blocks = uint32_t((bytes + VHD_BLOCK - 1) / VHD_BLOCK);
            const size_t bat_bytes = (size_t(blocks) * 4 + 511) / 512 * 512;
            h = f;
            Bytes d(1024, 0);
            std::memcpy(d.data(), "cxsparse", 8);
            put_be(&d[8], ~uint64_t(0), 8);
            put_be(&d[16], 512 + 1024, 8);
            put_be(&d[24], 0x10000, 4);
            put_be(&d[28], blocks, 4);
            put_be(&d[32], VHD_BLOCK, 4);
            put_be(&d[36], vhd_checksum(d.data(), 1024, 36), 4);
            h.insert(h.end(), d.begin(), d.end());
            h.resize(h.size() + bat_bytes, 0xFF);
            h.insert(h.end(), f.begin(), f.end());
            break;
        }
        case Hd::vhd_fixed:
        case Hd::raw: break;
    }
    return h;
}

// Cylinder 0 (the IPL sector and the partition table in the second sector), and the volume of
// the one DOS partition from cylinder 1 to the end, with 1024-byte logical sectors.
struct HdContent {
    Bytes cylinder0;
    uint64_t volume_at = 0;  // in the disk
    Bytes volume;
};

HdContent hd_content(const HdShape& s, uint32_t cyls) {
    const uint64_t cyl = uint64_t(s.sector) * s.spt * s.heads;
    HdContent c;
    c.cylinder0.assign(2 * s.sector, 0);
    uint8_t* ipl = c.cylinder0.data();
    std::memcpy(ipl + 4, "IPL1", 4);
    ipl[s.sector - 2] = 0x55;
    ipl[s.sector - 1] = 0xAA;
    uint8_t* e = ipl + s.sector;
    e[0] = 0xA0;  // bootable DOS partition
    e[1] = 0xA1;  // active, FAT16 of 32 MB or more
    put16(e + 10, 1);
    put16(e + 14, cyls - 1);
    std::memcpy(e + 16, "ZRSEDIT DEMO    ", 16);
    const uint32_t total = uint32_t((cyls - 1) * cyl / 1024);
    uint32_t spc = 2;
    while (total / spc >= 65525) spc *= 2;  // FAT16 holds no more clusters
    c.volume_at = cyl;
    c.volume =
        volume_start({1024, spc, 512, total, 0xF8, uint16_t(s.spt), uint16_t(s.heads), true});
    return c;
}

// The sectors go into the dynamic VHD through its own device.
bool fill_vhd(const std::string& path, const HdContent& c, std::string& error) {
    DiskImage disk;
    if (!disk_open(path, 0, disk, error)) return false;
    const SectorDevice& dev = disk.device;
    auto put = [&](uint64_t at, const Bytes& b) {
        return device_write(dev, at / dev.sector_size, uint32_t(b.size() / dev.sector_size),
                            b.data());
    };
    if (!device_begin_write(dev)) return error = "cannot write " + path, false;
    const bool ok = put(0, c.cylinder0) && put(c.volume_at, c.volume) && device_sync(dev);
    device_end_write(dev);
    if (!ok) error = "cannot write " + path;
    return ok;
}

bool format_hd(const std::string& path, const HdShape& s, uint32_t mb, std::string& error) {
    const uint32_t cyls = cylinders_for(s, mb);
    const uint64_t bytes = uint64_t(s.sector) * s.spt * s.heads * cyls;
    if (cyls < 2 || cyls > 65535 || (s.kind == Hd::hdi && bytes > UINT32_MAX))
        return error = path + ": no disk of " + std::to_string(mb) + " MB in this kind", false;
    const HdContent c = hd_content(s, cyls);
    const HostFd fd = create_or_empty(path);
    if (fd == HOST_NO_FILE) return error = "cannot write " + path, false;
    bool ok = write_at(fd, 0, hd_header(s, cyls, mb));
    if (s.kind != Hd::vhd_dynamic) {
        ok = ok && write_at(fd, s.header, c.cylinder0) &&
             write_at(fd, s.header + c.volume_at, c.volume);
        // THD and Virtual98 HDD stay as short as what was written, as their makers leave them.
        if (s.kind != Hd::thd && s.kind != Hd::v98) ok = ok && host_set_size(fd, s.header + bytes);
        if (s.kind == Hd::vhd_fixed)
            ok = ok && write_at(fd, bytes, vhd_footer(bytes, false, cyls, s));
    }
    ok = host_close(fd) && ok;
    if (!ok) return error = "cannot write " + path, false;
    return s.kind != Hd::vhd_dynamic || fill_vhd(path, c, error);
}

}  // namespace

const char* demo_image_kinds() {
    return ".fdi, .hdm (raw 2HD), .d88 floppies; .hdi, .nhd, .thd, .hdd (Virtual98), .slh, .vhd "
           "(dynamic), .fixed.vhd, .hdn (raw) hard disks";
}

bool demo_image_known(const std::string& path) {
    for (const char* ext : {".fdi", ".hdm", ".d88"})
        if (ends_with(path, ext)) return true;
    for (const HdShape& s : HD_SHAPES)
        if (ends_with(path, s.ext)) return true;
    return false;
}

bool demo_image_hard_disk(const std::string& path) {
    for (const HdShape& s : HD_SHAPES)
        if (ends_with(path, s.ext)) return true;
    return false;
}

bool demo_image_format(const std::string& path, uint32_t mb, std::string& error) {
    for (const HdShape& s : HD_SHAPES)
        if (ends_with(path, s.ext)) return format_hd(path, s, mb ? mb : 40, error);
    const bool fdi = ends_with(path, ".fdi"), d88 = ends_with(path, ".d88");
    if (!fdi && !d88 && !ends_with(path, ".hdm"))
        return error = path + ": name a file ending in one of " + demo_image_kinds(), false;
    const HostFd fd = create_or_empty(path);
    if (fd == HOST_NO_FILE) return error = "cannot write " + path, false;
    bool ok;
    if (d88) {
        ok = write_at(fd, 0, d88_image());
    } else {
        const uint32_t at = fdi ? 4096 : 0;
        ok = (!fdi || write_at(fd, 0, fdi_header())) && write_at(fd, at, floppy_volume()) &&
             host_set_size(fd, at + FD_BYTES);
    }
    ok = host_close(fd) && ok;
    if (!ok) error = "cannot write " + path;
    return ok;
}

std::vector<uint8_t> demo_floppy_volume() {
    return floppy_volume();
}
