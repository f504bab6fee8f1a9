// Disk images for the tests, made with Debian's mtools and dosfstools (run under a timeout, a
// signal counted as a failure) and our own container headers: 2HD floppies with 1024-byte
// sectors as raw, FDI and D88; 40 MB hard disks with a PC-98 partition table as HDI and NHD.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/floppy_fixture.h"
#include "tests/support/hd_wrap.h"
#include "tests/support/portable.h"

namespace disk_fixture {

using Bytes = std::vector<uint8_t>;

inline Bytes load(const std::string& path) {
    std::error_code ec;
    Bytes b(size_t(std::filesystem::file_size(path, ec)));
    if (ec) return {};
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
    return b;
}

inline void save(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A file no one may write: on Windows its read-only attribute.
inline bool make_read_only(const std::string& path) {
    std::error_code ec;
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove, ec);
    return !ec;
}

inline void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}
inline void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline uint16_t get16(const Bytes& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

// Runs a shell command under a timeout with TZ fixed; its standard output, and whether it
// exited 0 (a signal, as mtools gives on some damage, is a failure).
inline bool sh(const std::string& cmd, std::string* out = nullptr) {
    const std::string full = "TZ=UTC MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 timeout -s KILL 60 " +
                             std::string("sh -c '") + cmd + "'";
    std::string text;
    const int st = shell_capture(full, text);
    if (out) *out = text;
    return st == 0;
}

// The files the tests' images are searched for, as the editor's host searches them: SAVE0.ZRS
// to SAVE9.ZRS.
inline bool save_file(const std::string& name) {
    return name.size() == 9 && name.compare(0, 4, "SAVE") == 0 && name[4] >= '0' &&
           name[4] <= '9' && name.compare(5, 4, ".ZRS") == 0;
}

struct Scratch {
    std::string dir;
    Scratch() : dir(shell_dir_make("zrs-disk")) {}
    ~Scratch() {
        if (!dir.empty()) scratch_dir_remove(dir);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

// A host file to copy into an image, with its modification time (UTC, as TZ is fixed).
inline std::string host_file(const Scratch& s, const std::string& name, const Bytes& data,
                             const std::string& stamp = "202301021304.06") {
    const std::string p = s.path("src-" + name);
    save(p, data);
    sh("touch -t " + stamp + " " + p);
    return p;
}

// A 2HD floppy volume (1232 sectors of 1024 bytes) made by mformat.
inline bool make_2hd(const std::string& raw) {
    return sh("mformat -C -i " + raw + " -t 77 -h 2 -s 8 -S 3 -c 1 -r 6 -L 2 -m 0xFE ::");
}

// Copies a host file into the volume `where` (an image file, with @@OFFSET for a hard disk),
// keeping its time.
inline bool mcopy_in(const std::string& where, const std::string& host,
                     const std::string& dos_path) {
    return sh("mcopy -m -o -i " + where + " " + host + " ::" + dos_path);
}

inline bool mmd(const std::string& where, const std::string& dos_path) {
    return sh("mmd -i " + where + " ::" + dos_path);
}

// The bytes of a file in the volume as mtools reads them.
inline bool mtype(const std::string& where, const std::string& dos_path, std::string& out) {
    return sh("mtype -i " + where + " ::" + dos_path, &out);
}

constexpr uint32_t FDI_HEADER = 4096;

// An FDI of a raw 2HD floppy.
inline Bytes fdi_of(const Bytes& raw) {
    Bytes b(FDI_HEADER + raw.size(), 0);
    put32(b, 4, 0x90);
    put32(b, 8, FDI_HEADER);
    put32(b, 12, uint32_t(raw.size()));
    put32(b, 16, 1024);
    put32(b, 20, 8);
    put32(b, 24, 2);
    put32(b, 28, 77);
    std::copy(raw.begin(), raw.end(), b.begin() + FDI_HEADER);
    return b;
}

// A D88 of a raw 2HD floppy, its sectors stored in an interleaved order (R 1,5,2,6,...), so
// that a reader taking them in file order reads the wrong data.
inline Bytes d88_of(const Bytes& raw, bool write_protected = false) {
    constexpr uint32_t TRACKS = 154, SPT = 8, SIZE = 1024, HEADER = 0x2B0;
    static constexpr uint8_t ORDER[SPT] = {1, 5, 2, 6, 3, 7, 4, 8};
    Bytes b(HEADER, 0);
    std::copy_n("ZRSTEST", 7, b.begin());
    b[0x1A] = write_protected ? 0x10 : 0;
    b[0x1B] = 0x20;
    for (uint32_t t = 0; t < TRACKS; t++) {
        put32(b, 0x20 + 4 * t, uint32_t(b.size()));
        for (uint8_t r : ORDER) {
            Bytes h(16, 0);
            h[0] = uint8_t(t / 2);
            h[1] = uint8_t(t % 2);
            h[2] = r;
            h[3] = 3;
            put16(h, 4, SPT);
            put16(h, 14, SIZE);
            b.insert(b.end(), h.begin(), h.end());
            const size_t at = (size_t(t) * SPT + (r - 1)) * SIZE;
            b.insert(b.end(), raw.begin() + at, raw.begin() + at + SIZE);
        }
    }
    put32(b, 0x1C, uint32_t(b.size()));
    return b;
}

// The sectors of a D88 made by d88_of in logical order, for mtools.
inline Bytes flatten_d88(const Bytes& d88) {
    constexpr uint32_t SPT = 8, SIZE = 1024;
    Bytes raw(size_t(154) * SPT * SIZE, 0);
    for (uint32_t t = 0; t < 154; t++) {
        size_t p = d88[0x20 + 4 * t] | d88[0x21 + 4 * t] << 8 | d88[0x22 + 4 * t] << 16;
        for (uint32_t s = 0; s < SPT; s++, p += 16 + SIZE) {
            const uint8_t r = d88[p + 2];
            std::copy_n(d88.begin() + long(p + 16), SIZE,
                        raw.begin() + long((size_t(t) * SPT + (r - 1)) * SIZE));
        }
    }
    return raw;
}

// The 40 MB hard disk: 512-byte sectors, 17 per track, 8 heads, 602 cylinders; one DOS
// partition from cylinder 1 to the end, with 1024-byte logical sectors.
constexpr uint32_t HD_SECTOR = 512, HD_SPT = 17, HD_HEADS = 8, HD_CYLS = 602;
constexpr uint64_t HD_CYL_BYTES = uint64_t(HD_SECTOR) * HD_SPT * HD_HEADS;
constexpr uint64_t HD_BYTES = HD_CYL_BYTES * HD_CYLS;

// The IPL sector and the partition table of cylinder 0.
inline Bytes hd_cylinder0(uint16_t first_cyl = 1, uint16_t end_cyl = HD_CYLS - 1) {
    Bytes b(1024, 0);
    std::copy_n("IPL1", 4, b.begin() + 4);
    b[510] = 0x55;
    b[511] = 0xAA;
    uint8_t* e = &b[512];
    e[0] = 0xA0;  // bootable, DOS
    e[1] = 0xA1;  // active, FAT16 >= 32 MB
    e[10] = uint8_t(first_cyl);
    e[11] = uint8_t(first_cyl >> 8);
    e[14] = uint8_t(end_cyl);
    e[15] = uint8_t(end_cyl >> 8);
    std::copy_n("MS-DOS          ", 16, e + 16);
    return b;
}

enum class HdKind { hdi, nhd };

inline uint32_t hd_header(HdKind k) {
    return k == HdKind::hdi ? 4096 : 512;
}

// A sparse hard-disk image at `path`; `volume_at` is the byte where the partition's volume
// starts (for mtools' @@OFFSET).
inline bool make_hd(const std::string& path, HdKind kind, uint64_t& volume_at) {
    const uint32_t hs = hd_header(kind);
    Bytes h(hs, 0);
    if (kind == HdKind::hdi) {
        put32(h, 8, hs);
        put32(h, 12, uint32_t(HD_BYTES));
        put32(h, 16, HD_SECTOR);
        put32(h, 20, HD_SPT);
        put32(h, 24, HD_HEADS);
        put32(h, 28, HD_CYLS);
    } else {
        std::copy_n("T98HDDIMAGE.R0", 15, h.begin());
        put32(h, 0x110, hs);
        put32(h, 0x114, HD_CYLS);
        put16(h, 0x118, HD_HEADS);
        put16(h, 0x11A, HD_SPT);
        put16(h, 0x11C, HD_SECTOR);
    }
    const Bytes c0 = hd_cylinder0();
    h.insert(h.end(), c0.begin(), c0.end());
    save(path, h);
    std::filesystem::resize_file(path, hs + HD_BYTES);
    volume_at = hs + HD_CYL_BYTES;
    const uint64_t logical = (HD_BYTES - HD_CYL_BYTES) / 1024;
    return sh("mformat -i " + path + "@@" + std::to_string(volume_at) + " -T " +
              std::to_string(logical) + " -h 8 -s 17 -S 3 -H 136 -c 2 -r 96 -m 0xF8 ::");
}

// A FAT32 hard disk as Windows 9x sets one up on a PC-9821: an HDI of 16 heads x 63 sectors of
// 512 bytes, 81 cylinders; cylinder 0 holds the IPL and a table whose one entry (mid 0xA1, sid
// 0x61) spans the rest, formatted by mkfs.fat -F 32 (more clusters of 512 bytes than a FAT16
// can count).
constexpr uint32_t FAT32_HEADS = 16, FAT32_SPT = 63, FAT32_CYLS = 81;
constexpr uint64_t FAT32_CYL = uint64_t(FAT32_HEADS) * FAT32_SPT * 512;
constexpr uint64_t FAT32_VOL_AT = 4096 + FAT32_CYL, FAT32_VOL_BYTES = (FAT32_CYLS - 1) * FAT32_CYL;

inline bool make_fat32_hd(const std::string& path) {
    Bytes h(4096 + 1024, 0);
    put32(h, 8, 4096);
    put32(h, 12, uint32_t(FAT32_CYL * FAT32_CYLS));
    put32(h, 16, 512);
    put32(h, 20, FAT32_SPT);
    put32(h, 24, FAT32_HEADS);
    put32(h, 28, FAT32_CYLS);
    h[4096 + 510] = 0x55;
    h[4096 + 511] = 0xAA;
    uint8_t* e = &h[4096 + 512];
    e[0] = 0xA1;  // bootable DOS partition
    e[1] = 0x61;  // FAT32
    e[10] = 1;    // from cylinder 1 to the last
    e[14] = FAT32_CYLS - 1;
    std::copy_n("MS-DOS 7        ", 16, e + 16);
    save(path, h);
    std::filesystem::resize_file(path, 4096 + FAT32_CYL * FAT32_CYLS);
    const std::string vol = path + ".vol";
    const bool ok =
        sh("mkfs.fat -F 32 -S 512 -s 1 -C " + vol + " " + std::to_string(FAT32_VOL_BYTES / 1024) +
           " >/dev/null") &&
        sh("dd if=" + vol + " of=" + path + " bs=512 seek=" + std::to_string(FAT32_VOL_AT / 512) +
           " conv=notrunc status=none");
    std::filesystem::remove(vol);
    return ok;
}

// ---- hard disks laid out as the emulators and DOS make them

struct HdGeom {
    uint32_t sector_size, spt, heads, cyls;
    uint64_t bytes() const { return uint64_t(sector_size) * spt * heads * cyls; }
    uint64_t cyl_bytes() const { return uint64_t(sector_size) * spt * heads; }
};
// The emulators' "new disk" of 40 MB (SASI) and an IDE disk of the same size.
constexpr HdGeom SASI_40MB{256, 33, 8, 615}, IDE_40MB{HD_SECTOR, HD_SPT, HD_HEADS, HD_CYLS};

// One entry of the table as DOS writes it: mid 0xA1 (bootable MS-DOS), sid 0xA1 (active,
// FAT16 of 32 MB or more).
struct HdPart {
    uint8_t mid = 0xA1, sid = 0xA1;
    uint16_t first_cyl = 1, last_cyl = 0;
    uint8_t head = 0, sector = 0;  // where in its first cylinder it starts
    const char* name = "MS-DOS";
};

struct HdLayout {
    HdKind kind = HdKind::hdi;
    HdGeom geom = IDE_40MB;
    std::vector<HdPart> parts;
    uint32_t hddtype = 0;
    uint64_t table_at = 0;  // 0: the second physical sector, where DOS puts it
};

// The container header's size and a partition's place in the image file (for @@OFFSET).
inline uint64_t hd_part_at(const HdLayout& l, const HdPart& p) {
    const HdGeom& g = l.geom;
    return hd_header(l.kind) +
           ((uint64_t(p.first_cyl) * g.heads + p.head) * g.spt + p.sector) * g.sector_size;
}
inline uint64_t hd_part_bytes(const HdLayout& l, const HdPart& p) {
    return hd_header(l.kind) + (uint64_t(p.last_cyl) + 1) * l.geom.cyl_bytes() - hd_part_at(l, p);
}

// A sparse image of `l`: the container header, the IPL sector (0x55AA at its last two bytes)
// and the table; the partitions are left for mformat or mkfs.fat.
inline void make_hd_layout(const std::string& path, const HdLayout& l) {
    const HdGeom& g = l.geom;
    const uint32_t hs = hd_header(l.kind);
    Bytes h(hs, 0);
    if (l.kind == HdKind::hdi) {
        put32(h, 4, l.hddtype);
        put32(h, 8, hs);
        put32(h, 12, uint32_t(g.bytes()));
        put32(h, 16, g.sector_size);
        put32(h, 20, g.spt);
        put32(h, 24, g.heads);
        put32(h, 28, g.cyls);
    } else {
        std::copy_n("T98HDDIMAGE.R0", 15, h.begin());
        put32(h, 0x110, hs);
        put32(h, 0x114, g.cyls);
        put16(h, 0x118, uint16_t(g.heads));
        put16(h, 0x11A, uint16_t(g.spt));
        put16(h, 0x11C, uint16_t(g.sector_size));
    }
    Bytes c0(std::max<uint64_t>(l.table_at, g.sector_size) + 16 * 32, 0);
    std::copy_n("IPL1", 4, c0.begin() + 4);
    c0[g.sector_size - 2] = 0x55;
    c0[g.sector_size - 1] = 0xAA;
    const size_t table = size_t(l.table_at ? l.table_at : g.sector_size);
    for (size_t i = 0; i < l.parts.size(); i++) {
        const HdPart& p = l.parts[i];
        const size_t e = table + i * 32;
        c0[e] = p.mid;
        c0[e + 1] = p.sid;
        c0[e + 8] = p.sector;
        c0[e + 9] = p.head;
        put16(c0, e + 10, p.first_cyl);
        put16(c0, e + 14, p.last_cyl);
        std::string name = p.name;
        name.resize(16, ' ');
        std::copy_n(name.begin(), 16, c0.begin() + long(e + 16));
    }
    h.insert(h.end(), c0.begin(), c0.end());
    save(path, h);
    std::filesystem::resize_file(path, hs + g.bytes());
}

// A volume of `bps`-byte logical sectors filling partition `p`, made by mformat at its offset;
// "" or the @@OFFSET form that mtools takes for it.
inline std::string mformat_part(const std::string& path, const HdLayout& l, const HdPart& p,
                                uint32_t bps, uint32_t cluster = 2, const std::string& more = "") {
    const int code = bps == 512 ? 2 : bps == 1024 ? 3 : bps == 2048 ? 4 : 1;
    const std::string where = path + "@@" + std::to_string(hd_part_at(l, p));
    const bool made =
        sh("mformat -i " + where + " -T " + std::to_string(hd_part_bytes(l, p) / bps) + " -h " +
           std::to_string(l.geom.heads) + " -s " + std::to_string(l.geom.spt) + " -S " +
           std::to_string(code) + " -c " + std::to_string(cluster) + " -m 0xF8 " + more + " ::");
    return made ? where : "";
}

// The whole disk of a VHD as qemu-img, a reader of its own, converts it; empty when it cannot.
inline Bytes qemu_disk(const Scratch& s, const std::string& vhd) {
    const std::string out = s.path("qemu.raw");
    std::filesystem::remove(out);
    if (!sh("qemu-img convert -f vpc -O raw " + vhd + " " + out)) return {};
    Bytes b = load(out);
    std::filesystem::remove(out);
    return b;
}

// fsck.fat's findings on the volume cut out of an image (it has no offset option).
inline std::string fsck_findings(const Scratch& s, const std::string& image, uint64_t at,
                                 uint64_t bytes) {
    const std::string cut = s.path("cut.img");
    std::string out;
    // In large blocks, the volume's empty stretches left as holes.
    sh("dd if=" + image + " of=" + cut + " bs=1M iflag=skip_bytes,count_bytes skip=" +
       std::to_string(at) + " count=" + std::to_string(bytes) + " conv=sparse status=none");
    sh("fsck.fat -n " + cut, &out);
    std::filesystem::remove(cut);
    // The version line and the count of files and clusters say nothing about soundness.
    std::string findings;
    size_t from = 0;
    while (from < out.size()) {
        size_t nl = out.find('\n', from);
        if (nl == std::string::npos) nl = out.size();
        const std::string line = out.substr(from, nl - from);
        if (line.rfind("fsck.fat ", 0) != 0 && line.find(" files, ") == std::string::npos)
            findings += line + "\n";
        from = nl + 1;
    }
    return findings;
}

// A whole raw hard disk of `cyls` cylinders in `shape`'s geometry, sparse, with an IPL, one
// DOS partition from cylinder 1 to the end and a FAT16 volume on it with 1024-byte logical
// sectors, made by mformat; `volume_at` is where the volume starts.
inline bool make_raw_hd(const std::string& path, const hd_wrap::Shape& g, uint32_t cyls,
                        uint64_t& volume_at) {
    const uint64_t cyl = uint64_t(g.sector) * g.spt * g.heads;
    Bytes c0(2 * g.sector, 0);
    std::copy_n("IPL1", 4, c0.begin() + 4);
    c0[g.sector - 2] = 0x55;
    c0[g.sector - 1] = 0xAA;
    uint8_t* e = &c0[g.sector];
    e[0] = 0xA0;
    e[1] = 0xA1;
    e[10] = 1;
    e[14] = uint8_t(cyls - 1);
    e[15] = uint8_t((cyls - 1) >> 8);
    std::copy_n("MS-DOS          ", 16, e + 16);
    save(path, c0);
    std::filesystem::resize_file(path, cyl * cyls);
    volume_at = cyl;
    return sh("mformat -i " + path + "@@" + std::to_string(cyl) + " -T " +
              std::to_string((cyls - 1) * cyl / 1024) + " -h " + std::to_string(g.heads) + " -s " +
              std::to_string(g.spt) + " -S 3 -c 1 -r 32 -m 0xF8 ::");
}

// ---- a game's image of each container kind

enum class Kind {
    raw,
    fdi,
    d88,
    hdi,
    nhd,
    thd,
    v98,
    slh,
    vhd_fixed,
    vhd_dynamic,
    raw_hd,
    nfd0,
    nfd1,
    vfd,
    dcp,
    dcp_partial,
    dip,
    d98,
    fat32
};

inline const char* kind_label(Kind k) {
    static const char* const NAMES[] = {"raw",         "fdi",  "d88",  "hdi",       "nhd",
                                        "thd",         "v98",  "slh",  "vhd_fixed", "vhd_dynamic",
                                        "raw_hd",      "nfd0", "nfd1", "vfd",       "dcp",
                                        "dcp_partial", "dip",  "d98",  "fat32"};
    return NAMES[int(k)];
}

// What disk_open calls each kind.
inline const char* kind_string(Kind k) {
    static const char* const NAMES[] = {"raw floppy",
                                        "FDI",
                                        "D88",
                                        "HDI",
                                        "NHD",
                                        "THD",
                                        "Virtual98 HDD",
                                        "SLH",
                                        "VHD fixed",
                                        "VHD dynamic",
                                        "raw hard disk",
                                        "NFD r0",
                                        "NFD r1",
                                        "Virtual98 FDD",
                                        "DCP",
                                        "DCP",
                                        "raw floppy with a 256-byte header",
                                        "D88",
                                        "HDI"};
    return NAMES[int(k)];
}

// The kinds whose file may grow when written: the sparse hard disks, and a Virtual98 FDD
// whose sectors of one byte repeated are not stored until written.
inline bool grows(Kind k) {
    return k == Kind::thd || k == Kind::v98 || k == Kind::vhd_dynamic || k == Kind::vfd;
}

inline const auto ALL_KINDS = ::testing::Values(
    Kind::raw, Kind::fdi, Kind::d88, Kind::hdi, Kind::nhd, Kind::thd, Kind::v98, Kind::slh,
    Kind::vhd_fixed, Kind::vhd_dynamic, Kind::raw_hd, Kind::nfd0, Kind::nfd1, Kind::vfd, Kind::dcp,
    Kind::dcp_partial, Kind::dip, Kind::d98, Kind::fat32);

// The hard-disk kinds of hd_wrap, by their Kind.
inline bool wrapped(Kind k, hd_wrap::Hd& hd) {
    if (k < Kind::thd || k > Kind::raw_hd) return false;
    hd = hd_wrap::ALL[int(k) - int(Kind::thd)];
    return true;
}

// About 20 MB in each wrapped kind's geometry.
inline uint32_t hd_cylinders(const hd_wrap::Shape& g) {
    return uint32_t((20u << 20) / (uint64_t(g.sector) * g.spt * g.heads));
}

// The floppy containers of floppy_fixture.h, by kind.
inline bool floppy_kind(Kind k, floppy_fixture::Floppy& f) {
    using F = floppy_fixture::Floppy;
    static const std::pair<Kind, F> KINDS[] = {{Kind::nfd0, F::nfd0},
                                               {Kind::nfd1, F::nfd1},
                                               {Kind::vfd, F::vfd},
                                               {Kind::dcp, F::dcp},
                                               {Kind::dcp_partial, F::dcp_partial},
                                               {Kind::dip, F::dip}};
    for (auto& [kind, floppy] : KINDS)
        if (kind == k) return f = floppy, true;
    return false;
}

struct Made {
    std::string image;
    uint64_t vol_at = 0, vol_bytes = 0;  // in the image, or in the disk a container wraps
    bool d88 = false;
    bool floppy = false;  // one of floppy_fixture.h's containers
    floppy_fixture::Floppy container{};
    size_t first_size = 0;  // the file's size as made
    bool hd = false;        // a wrapped hard disk: `disk_bytes` of it
    hd_wrap::Hd hd_kind = hd_wrap::Hd::raw;
    uint64_t disk_bytes = 0;
};

inline Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = uint8_t(seed + i * 7 + i / 251);
    return b;
}

inline const Bytes SAVE0 = pattern(2500, 1), SAVE1 = pattern(100, 2);

// An image of `kind` holding \README.TXT and \SAVEDATA\SAVE0.ZRS, SAVE1.ZRS.
inline Made make_image(const Scratch& s, Kind kind) {
    Made m;
    const std::string f0 = host_file(s, "SAVE0.ZRS", SAVE0), f1 = host_file(s, "SAVE1.ZRS", SAVE1),
                      rd = host_file(s, "README.TXT", pattern(40, 3));
    std::string where;
    hd_wrap::Hd hd = hd_wrap::Hd::raw;
    if (kind == Kind::fat32) {
        m.image = s.path("game32.hdi");
        EXPECT_TRUE(make_fat32_hd(m.image));
        m.vol_at = FAT32_VOL_AT;
        m.vol_bytes = FAT32_VOL_BYTES;
        where = m.image + "@@" + std::to_string(m.vol_at);
    } else if (wrapped(kind, hd)) {
        const hd_wrap::Shape g = hd_wrap::shape(hd);
        const uint32_t cyls = hd_cylinders(g);
        where = s.path("disk.raw");
        EXPECT_TRUE(make_raw_hd(where, g, cyls, m.vol_at));
        m.hd = true;
        m.hd_kind = hd;
        m.disk_bytes = uint64_t(g.sector) * g.spt * g.heads * cyls;
        m.vol_bytes = m.disk_bytes - m.vol_at;
        where += "@@" + std::to_string(m.vol_at);
    } else if (kind == Kind::hdi || kind == Kind::nhd) {
        m.image = s.path(kind == Kind::hdi ? "game.hdi" : "game.nhd");
        EXPECT_TRUE(make_hd(m.image, kind == Kind::hdi ? HdKind::hdi : HdKind::nhd, m.vol_at));
        m.vol_bytes = HD_BYTES - HD_CYL_BYTES;
        where = m.image + "@@" + std::to_string(m.vol_at);
    } else {
        where = s.path("flat.hdm");
        EXPECT_TRUE(make_2hd(where));
        m.vol_bytes = 1232 * 1024;
    }
    EXPECT_TRUE(mmd(where, "SAVEDATA"));
    EXPECT_TRUE(mcopy_in(where, f0, "SAVEDATA/SAVE0.ZRS"));
    EXPECT_TRUE(mcopy_in(where, f1, "SAVEDATA/SAVE1.ZRS"));
    EXPECT_TRUE(mcopy_in(where, rd, "README.TXT"));
    switch (kind) {
        case Kind::raw: m.image = where; break;
        case Kind::fdi:
            m.image = s.path("game.fdi");
            save(m.image, fdi_of(load(where)));
            m.vol_at = FDI_HEADER;
            break;
        case Kind::d88:
        case Kind::d98:  // the same format under another name
            m.image = s.path(kind == Kind::d88 ? "game.d88" : "game.d98");
            save(m.image, d88_of(load(where)));
            m.d88 = true;
            break;
        case Kind::hdi:
        case Kind::nhd:
        case Kind::fat32: break;
        default:
            if (floppy_kind(kind, m.container)) {
                static const char* const EXT[] = {".nfd", ".nfd", ".fdd", ".dcp", ".dcu", ".dip"};
                m.image = s.path(std::string("game") + EXT[int(m.container)]);
                const Bytes img = floppy_fixture::wrap(m.container, load(where));
                save(m.image, img);
                m.floppy = true;
                m.first_size = img.size();
                break;
            }
            m.image = s.path(std::string("game") + hd_wrap::shape(hd).ext);
            save(m.image, hd_wrap::wrap(hd, load(s.path("disk.raw"))));
            break;
    }
    return m;
}

// What mtools and fsck.fat look at: the volume as a file of its own.
inline std::string volume_copy(const Scratch& s, const Made& m) {
    const std::string p = s.path("volume.img");
    const Bytes img = load(m.image);
    if (m.hd) {
        const Bytes raw = hd_wrap::unwrap(m.hd_kind, img, m.disk_bytes);
        save(p, Bytes(raw.begin() + long(m.vol_at), raw.begin() + long(m.vol_at + m.vol_bytes)));
    } else if (m.d88) {
        save(p, flatten_d88(img));
    } else if (m.floppy) {
        save(p, floppy_fixture::flatten(m.container, img));
    } else {
        save(p, Bytes(img.begin() + long(m.vol_at), img.begin() + long(m.vol_at + m.vol_bytes)));
    }
    return p;
}

// The bytes of an image the volume does not own: everything outside it, and for a D88 every
// disk and sector header.
inline Bytes outside_volume(const Made& m, const Bytes& img) {
    if (m.floppy) return floppy_fixture::outside(m.container, img, m.first_size);
    if (m.hd) {
        // The container's own bytes, and the disk's outside the volume.
        Bytes b = hd_wrap::own_bytes(m.hd_kind, img);
        const Bytes raw = hd_wrap::unwrap(m.hd_kind, img, m.disk_bytes);
        b.insert(b.end(), raw.begin(), raw.begin() + long(m.vol_at));
        b.insert(b.end(), raw.begin() + long(m.vol_at + m.vol_bytes), raw.end());
        return b;
    }
    if (!m.d88) {
        Bytes b(img.begin(), img.begin() + long(m.vol_at));
        b.insert(b.end(), img.begin() + long(m.vol_at + m.vol_bytes), img.end());
        return b;
    }
    Bytes b(img.begin(), img.begin() + 0x2B0);
    for (size_t p = 0x2B0; p + 16 <= img.size(); p += 16 + 1024)
        b.insert(b.end(), img.begin() + long(p), img.begin() + long(p + 16));
    return b;
}

inline bool fat_copies_agree(const Bytes& vol) {
    const uint32_t bps = get16(vol, 0x0B), reserved = get16(vol, 0x0E);
    const uint32_t spf = get16(vol, 0x16) ? get16(vol, 0x16) : floppy_fixture::r32(vol, 0x24);
    const auto a = vol.begin() + long(reserved) * bps, b = a + long(spf) * bps;
    return std::equal(a, b, b);
}

}  // namespace disk_fixture
