// Damaged and hostile images, every kind of damage a real image can hold: the image is refused
// with one line, or the damaged file reads as a read error and is never written; nothing
// crashes or hangs, and the image is unchanged after the editor tried to save into it.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "host/place/image_volume.h"
#include "tests/support/disk_fixture.h"

using namespace disk_fixture;

namespace {

// What a damaged image must give.
enum class Outcome {
    refused,        // the image or volume cannot be used: one line
    read_error,     // SAVE0.ZRS reads as an error, and is not written
    write_refused,  // SAVE0.ZRS reads, but is not written
    sound,          // the damage is of no harm to SAVE0.ZRS (it reads and writes)
};

enum class Base {
    fd_2hd,
    fd_144,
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
    dcp
};

// The wrapped hard disks: 3 MB, so that a dynamic VHD has a second block (left unallocated).
hd_wrap::Hd hd_of(Base b) {
    return hd_wrap::ALL[int(b) - int(Base::thd)];
}

// A field of a VHD footer, in the footer at the end and (on a dynamic disk) its copy at the
// start, the checksum made right again so that only the field is wrong.
void vhd_footer_set(Bytes& b, size_t field, uint64_t v, int n) {
    const bool dynamic = std::equal(b.begin(), b.begin() + 8, "conectix");
    for (size_t at : {b.size() - 512, size_t(0)}) {
        if (at == 0 && !dynamic) continue;
        hd_wrap::be(b, at + field, v, n);
        hd_wrap::be(b, at + 64, hd_wrap::vhd_checksum(b, at, 512, 64), 4);
    }
}

// A field of a dynamic VHD's header (at 512), its checksum made right again.
void vhd_header_set(Bytes& b, size_t field, uint64_t v, int n) {
    hd_wrap::be(b, 512 + field, v, n);
    hd_wrap::be(b, 512 + 36, hd_wrap::vhd_checksum(b, 512, 1024, 36), 4);
}

constexpr size_t VHD_BAT = 512 + 1024;

// ---- patching helpers on an image held in memory

uint32_t fat12_get(const Bytes& b, size_t fat_at, uint32_t c) {
    const uint16_t pair = get16(b, fat_at + c + c / 2);
    return (c & 1) ? pair >> 4 : pair & 0xFFF;
}

// Sets a FAT12 entry in both copies of a 2HD volume at `vol` (so that they still agree).
void fat12_set(Bytes& b, size_t vol, uint32_t c, uint32_t value, bool both = true) {
    for (size_t copy = 0; copy < (both ? 2u : 1u); copy++) {
        const size_t at = vol + 1024 + copy * 2048 + c + c / 2;
        uint16_t pair = get16(b, at);
        pair = (c & 1) ? uint16_t((pair & 0x000F) | (value << 4))
                       : uint16_t((pair & 0xF000) | (value & 0xFFF));
        put16(b, at, pair);
    }
}

// The byte offset of the root entry named `name11` (11 bytes, blank-padded) of a 2HD volume.
size_t root_entry(const Bytes& b, size_t vol, const char* name11) {
    for (size_t at = vol + 5 * 1024; at < vol + 11 * 1024; at += 32)
        if (std::equal(name11, name11 + 11, b.begin() + long(at))) return at;
    ADD_FAILURE() << "no entry " << name11;
    return vol + 5 * 1024;
}

// The chain of SAVE0.ZRS on a 2HD volume: its three clusters.
std::vector<uint32_t> save0_chain(const Bytes& b, size_t vol) {
    std::vector<uint32_t> chain{get16(b, root_entry(b, vol, "SAVE0   ZRS") + 26)};
    while (chain.size() < 3) chain.push_back(fat12_get(b, vol + 1024, chain.back()));
    return chain;
}

// The data offset of cluster c of a 2HD volume.
size_t cluster_at(size_t vol, uint32_t c) {
    return vol + (11 + (c - 2)) * 1024;
}

// ---- the floppy containers of floppy_fixture.h: where SAVE0.ZRS's first sector is recorded

namespace ff = floppy_fixture;

// The track and record of SAVE0.ZRS's first sector in a container made by ff::wrap.
std::pair<uint32_t, uint32_t> save0_record(ff::Floppy k, const Bytes& img) {
    const Bytes raw = ff::flatten(k, img);
    const uint32_t sector = 11 + save0_chain(raw, 0)[0] - 2;
    const uint32_t t = sector / ff::SPT, r = sector % ff::SPT + 1;
    const uint32_t s = uint32_t(std::find(ff::ORDER, ff::ORDER + ff::SPT, r) - ff::ORDER);
    return {t, s};
}
size_t nfd1_record(const Bytes& b, uint32_t t, uint32_t s) {
    return ff::r32(b, 0x120 + 4 * t) + 16 + s * 16;
}
size_t vfd_id(uint32_t t, uint32_t s) {
    return ff::VFD_HEAD + (t * 26 + s) * 12;
}
size_t save0_nfd0(const Bytes& b) {
    auto [t, s] = save0_record(ff::Floppy::nfd0, b);
    return 0x120 + (t * 26 + s) * 16;
}
size_t save0_nfd1(const Bytes& b) {
    auto [t, s] = save0_record(ff::Floppy::nfd1, b);
    return nfd1_record(b, t, s);
}
size_t save0_vfd(const Bytes& b) {
    auto [t, s] = save0_record(ff::Floppy::vfd, b);
    return vfd_id(t, s);
}

struct Case {
    const char* name;
    Base base;
    std::function<void(Bytes&)> patch;  // on the image
    Outcome outcome;
    const char* dir = nullptr;  // IMAGE::PATH when given
    // The fault is in the container's record of a sector, not in the FAT: the file cannot be
    // read or written there, but emptying or deleting it is DOS's ordinary business.
    bool sector_fault = false;
};

const size_t FDI = 4096;

const Case CASES[] = {
    // cluster chains
    {"chain loops within the size", Base::fd_2hd,
     [](Bytes& b) {
         auto c = save0_chain(b, 0);
         fat12_set(b, 0, c[1], c[0]);
     },
     Outcome::read_error},
    {"chain loops past the size", Base::fd_2hd,
     [](Bytes& b) {
         auto c = save0_chain(b, 0);
         fat12_set(b, 0, c[2], c[0]);
     },
     Outcome::write_refused},
    {"chain runs past the last cluster", Base::fd_2hd,
     [](Bytes& b) { fat12_set(b, 0, save0_chain(b, 0)[1], 0xFF0); }, Outcome::read_error},
    {"chain reaches a free cluster", Base::fd_2hd,
     [](Bytes& b) { fat12_set(b, 0, save0_chain(b, 0)[1], 0); }, Outcome::read_error},
    {"chain reaches a bad cluster", Base::fd_2hd,
     [](Bytes& b) { fat12_set(b, 0, save0_chain(b, 0)[1], 0xFF7); }, Outcome::read_error},
    {"start cluster 0", Base::fd_2hd,
     [](Bytes& b) { put16(b, root_entry(b, 0, "SAVE0   ZRS") + 26, 0); }, Outcome::read_error},
    {"start cluster 1", Base::fd_2hd,
     [](Bytes& b) { put16(b, root_entry(b, 0, "SAVE0   ZRS") + 26, 1); }, Outcome::read_error},
    {"start cluster past the end", Base::fd_2hd,
     [](Bytes& b) { put16(b, root_entry(b, 0, "SAVE0   ZRS") + 26, 4000); }, Outcome::read_error},
    {"size larger than the chain", Base::fd_2hd,
     [](Bytes& b) { put32(b, root_entry(b, 0, "SAVE0   ZRS") + 28, 5000); }, Outcome::read_error},
    // Any of 0xFF8..0xFFF ends a chain.
    {"chain ended by 0xFF8", Base::fd_2hd,
     [](Bytes& b) { fat12_set(b, 0, save0_chain(b, 0)[2], 0xFF8); }, Outcome::sound},
    {"size smaller than the chain", Base::fd_2hd,
     [](Bytes& b) { put32(b, root_entry(b, 0, "SAVE0   ZRS") + 28, 100); }, Outcome::write_refused},
    {"two files share clusters", Base::fd_2hd,
     [](Bytes& b) {
         const size_t e1 = root_entry(b, 0, "SAVE1   ZRS");
         auto c = save0_chain(b, 0);
         fat12_set(b, 0, get16(b, e1 + 26), 0);
         put16(b, e1 + 26, uint16_t(c[2]));
     },
     Outcome::write_refused},
    // As DOS does, the first copy is read (cluster 900 is then only lost).
    {"FAT copies differ", Base::fd_2hd, [](Bytes& b) { fat12_set(b, 0, 900, 0xFFF, false); },
     Outcome::sound},
    // directories
    {"subdirectory points at itself", Base::fd_2hd,
     [](Bytes& b) {
         const uint16_t sub = get16(b, root_entry(b, 0, "SUB        ") + 26);
         // INNER, the third entry of SUB, leads back to SUB.
         put16(b, cluster_at(0, sub) + 2 * 32 + 26, sub);
     },
     Outcome::sound},
    {"subdirectory points at the root", Base::fd_2hd,
     [](Bytes& b) {
         const uint16_t sub = get16(b, root_entry(b, 0, "SUB        ") + 26);
         put16(b, cluster_at(0, sub) + 2 * 32 + 26, 0);
     },
     Outcome::refused, "SUB\\INNER"},
    {"directory chain loops", Base::fd_2hd,
     [](Bytes& b) {
         const uint16_t sub = get16(b, root_entry(b, 0, "SUB        ") + 26);
         fat12_set(b, 0, sub, sub);
     },
     Outcome::refused, "SUB"},
    // the layout of the volume (a 1.44 MB floppy: no 2HD layout to fall back on)
    {"0 bytes per sector", Base::fd_144, [](Bytes& b) { put16(b, 0x0B, 0); }, Outcome::refused},
    {"0 sectors per cluster", Base::fd_144, [](Bytes& b) { b[0x0D] = 0; }, Outcome::refused},
    {"0 FATs", Base::fd_144, [](Bytes& b) { b[0x10] = 0; }, Outcome::refused},
    {"255 FATs", Base::fd_144, [](Bytes& b) { b[0x10] = 255; }, Outcome::refused},
    {"total sectors beyond the image", Base::fd_144, [](Bytes& b) { put16(b, 0x13, 4000); },
     Outcome::refused},
    {"no BPB on a 2HD disk: the usual layout", Base::fd_2hd,
     [](Bytes& b) { std::fill(b.begin() + 3, b.begin() + 0x20, 0); }, Outcome::sound},
    {"a raw 2HD disk whose first bytes read as an FDI header", Base::fd_2hd,
     [](Bytes& b) {
         std::fill(b.begin(), b.begin() + 0x20, 0);
         put32(b, 16, 1024);
         put32(b, 20, 8);
         put32(b, 24, 2);
         put32(b, 28, 77);
     },
     Outcome::sound},
    {"a raw 2HD disk whose first bytes read as a THD header", Base::fd_2hd,
     [](Bytes& b) {
         std::fill(b.begin(), b.begin() + 256, 0);
         b[0] = 1;
     },
     Outcome::sound},
    // containers
    {"image cut short", Base::fdi, [](Bytes& b) { b.resize(b.size() - 1024); }, Outcome::refused},
    {"container header size 0", Base::fdi, [](Bytes& b) { put32(b, 8, 0); }, Outcome::refused},
    {"container header size past the file", Base::fdi, [](Bytes& b) { put32(b, 8, 0x7FFFFFFF); },
     Outcome::refused},
    {"container size disagrees with its geometry", Base::fdi, [](Bytes& b) { put32(b, 28, 80); },
     Outcome::refused},
    {"HDI geometry disagrees", Base::hdi, [](Bytes& b) { put32(b, 24, 9); }, Outcome::refused},
    {"HDI cut short", Base::hdi, [](Bytes& b) { b.resize(b.size() - 512); }, Outcome::refused},
    {"NHD geometry disagrees", Base::nhd, [](Bytes& b) { put16(b, 0x11A, 18); }, Outcome::refused},
    // 4096 x 2^20 x 2^16 x 2^16 bytes is 2^64: wrapped, a disk size of 0 would add up
    {"HDI geometry product wraps past 64 bits", Base::hdi,
     [](Bytes& b) {
         put32(b, 12, 0);
         put32(b, 16, 4096);
         put32(b, 20, 1u << 20);
         put32(b, 24, 1u << 16);
         put32(b, 28, 1u << 16);
     },
     Outcome::refused},
    {"NHD geometry product wraps past 64 bits", Base::nhd,
     [](Bytes& b) {
         b.resize(512);
         put32(b, 0x114, 1u << 22);
         put16(b, 0x118, 1u << 15);
         put16(b, 0x11A, 1u << 15);
         put16(b, 0x11C, 4096);
     },
     Outcome::refused},
    {"SASI-sized HDI cut short", Base::hdi,
     [](Bytes& b) {
         put32(b, 16, 256);
         put32(b, 20, 33);
         put32(b, 24, 8);
         put32(b, 28, 615);
         put32(b, 12, 256 * 33 * 8 * 615);
         b.resize(4096 + 256 * 33 * 8 * 614);
     },
     Outcome::refused},
    {"partition starts after its end", Base::hdi, [](Bytes& b) { put16(b, FDI + 512 + 10, 700); },
     Outcome::refused},
    {"partition beyond the geometry", Base::hdi, [](Bytes& b) { put16(b, FDI + 512 + 14, 900); },
     Outcome::refused},
    {"partition head beyond the geometry", Base::hdi, [](Bytes& b) { b[FDI + 512 + 9] = 8; },
     Outcome::refused},
    // D88 records (the first track's first sector record is at 0x2B0)
    {"D88 data size disagrees with N", Base::d88, [](Bytes& b) { b[0x2B0 + 3] = 2; },
     Outcome::refused},
    {"D88 sector count 0", Base::d88, [](Bytes& b) { put16(b, 0x2B0 + 4, 0); }, Outcome::refused},
    {"D88 sector count in the hundreds", Base::d88, [](Bytes& b) { put16(b, 0x2B0 + 4, 300); },
     Outcome::refused},
    {"D88 duplicate R", Base::d88, [](Bytes& b) { b[0x2B0 + 1040 + 2] = b[0x2B0 + 2]; },
     Outcome::refused},
    {"D88 R out of range", Base::d88, [](Bytes& b) { b[0x2B0 + 2] = 9; }, Outcome::refused},
    {"D88 track offset inside the header", Base::d88, [](Bytes& b) { put32(b, 0x24, 0x100); },
     Outcome::refused},
    {"D88 track offset past the file", Base::d88, [](Bytes& b) { put32(b, 0x24, 0x7FFFFFF0); },
     Outcome::refused},
    // the hard disks of the other emulators, first as made (so that each refusal below is the
    // patch's doing)
    {"THD as made", Base::thd, [](Bytes&) {}, Outcome::sound},
    {"Virtual98 HDD as made", Base::v98, [](Bytes&) {}, Outcome::sound},
    {"SLH as made", Base::slh, [](Bytes&) {}, Outcome::sound},
    {"VHD fixed as made", Base::vhd_fixed, [](Bytes&) {}, Outcome::sound},
    {"VHD dynamic as made", Base::vhd_dynamic, [](Bytes&) {}, Outcome::sound},
    {"raw hard disk as made", Base::raw_hd, [](Bytes&) {}, Outcome::sound},
    {"VHD fixed with the old 511-byte footer", Base::vhd_fixed, [](Bytes& b) { b.pop_back(); },
     Outcome::sound},
    {"THD longer than its geometry", Base::thd, [](Bytes& b) { put16(b, 0, 1); }, Outcome::refused},
    {"THD partition past its cylinders", Base::thd, [](Bytes& b) { put16(b, 0, 40); },
     Outcome::refused},
    {"Virtual98 HDD total sectors disagree with its geometry", Base::v98,
     [](Bytes& b) { put32(b, 0x94, uint32_t(get16(b, 0x92) * 8 * 32 + 1)); }, Outcome::refused},
    {"Virtual98 HDD sector size 0", Base::v98, [](Bytes& b) { put16(b, 0x8E, 0); },
     Outcome::refused},
    {"Virtual98 HDD longer than its geometry", Base::v98,
     [](Bytes& b) {
         put16(b, 0x92, 1);
         put32(b, 0x94, 8 * 32);
     },
     Outcome::refused},
    {"SLH drive size disagrees with its geometry", Base::slh, [](Bytes& b) { put32(b, 16, 5); },
     Outcome::refused},
    {"SLH geometry overflows 64 bits", Base::slh,
     [](Bytes& b) {
         for (size_t at : {16, 20, 24}) put32(b, at, 0xFFFFFFFF);
     },
     Outcome::refused},
    {"SLH cut short", Base::slh, [](Bytes& b) { b.resize(b.size() - 512); }, Outcome::refused},
    {"VHD fixed cut short", Base::vhd_fixed,
     [](Bytes& b) { b.erase(b.end() - 1024, b.end() - 512); }, Outcome::refused},
    {"VHD footer checksum wrong", Base::vhd_fixed, [](Bytes& b) { b[b.size() - 512 + 0x37] ^= 2; },
     Outcome::refused},
    {"VHD disk size not whole sectors", Base::vhd_fixed,
     [](Bytes& b) { vhd_footer_set(b, 0x30, 3u << 20 | 7, 8); }, Outcome::refused},
    {"VHD disk type unknown", Base::vhd_fixed, [](Bytes& b) { vhd_footer_set(b, 60, 5, 4); },
     Outcome::refused},
    {"VHD differencing disk", Base::vhd_dynamic, [](Bytes& b) { vhd_footer_set(b, 60, 4, 4); },
     Outcome::refused},
    {"VHD dynamic header inside the footer copy", Base::vhd_dynamic,
     [](Bytes& b) { vhd_footer_set(b, 16, 0, 8); }, Outcome::refused},
    {"VHD dynamic header past the file", Base::vhd_dynamic,
     [](Bytes& b) { vhd_footer_set(b, 16, uint64_t(1) << 40, 8); }, Outcome::refused},
    {"VHD dynamic header checksum wrong", Base::vhd_dynamic, [](Bytes& b) { b[512 + 40] ^= 1; },
     Outcome::refused},
    {"VHD block size 0", Base::vhd_dynamic, [](Bytes& b) { vhd_header_set(b, 32, 0, 4); },
     Outcome::refused},
    {"VHD block size not a power of two", Base::vhd_dynamic,
     [](Bytes& b) { vhd_header_set(b, 32, 3 << 20, 4); }, Outcome::refused},
    {"VHD block table shorter than the disk", Base::vhd_dynamic,
     [](Bytes& b) { vhd_header_set(b, 28, 1, 4); }, Outcome::refused},
    {"VHD block table past the file", Base::vhd_dynamic,
     [](Bytes& b) { vhd_header_set(b, 16, uint64_t(1) << 40, 8); }, Outcome::refused},
    {"VHD block table inside the dynamic header", Base::vhd_dynamic,
     [](Bytes& b) { vhd_header_set(b, 16, 1024, 8); }, Outcome::refused},
    {"VHD block past the file", Base::vhd_dynamic,
     [](Bytes& b) { hd_wrap::be(b, VHD_BAT, 0x7FFFFFF0, 4); }, Outcome::refused},
    {"VHD block inside the headers", Base::vhd_dynamic,
     [](Bytes& b) { hd_wrap::be(b, VHD_BAT, 1, 4); }, Outcome::refused},
    {"VHD blocks overlap", Base::vhd_dynamic,
     [](Bytes& b) { hd_wrap::be(b, VHD_BAT + 4, hd_wrap::rbe(b, VHD_BAT, 4), 4); },
     Outcome::refused},
    {"raw hard disk without the IPL's end mark: no image", Base::raw_hd,
     [](Bytes& b) { b[510] = 0; }, Outcome::refused},
    {"raw hard disk whose partition lands on no boot sector: no image", Base::raw_hd,
     [](Bytes& b) { put16(b, 512 + 10, 2); }, Outcome::refused},
    {"D88 disk size past the file", Base::d88,
     [](Bytes& b) { put32(b, 0x1C, uint32_t(b.size() + 1)); }, Outcome::refused},
    // NFD r0 (a table of 163 x 26 records at 0x120, the data offset at 0x110)
    {"NFD data offset inside its header", Base::nfd0, [](Bytes& b) { put32(b, 0x110, 0x200); },
     Outcome::refused},
    {"NFD data offset past the file", Base::nfd0,
     [](Bytes& b) { put32(b, 0x110, uint32_t(b.size() + 1)); }, Outcome::refused},
    {"NFD cut short", Base::nfd0, [](Bytes& b) { b.resize(b.size() - 1024); }, Outcome::refused},
    {"NFD header shorter than its table", Base::nfd0, [](Bytes& b) { b.resize(0x4000); },
     Outcome::refused},
    {"NFD sector IDs repeat", Base::nfd0, [](Bytes& b) { b[0x120 + 16 + 2] = b[0x120 + 2]; },
     Outcome::refused},
    {"NFD sector with a data CRC error", Base::nfd0, [](Bytes& b) { b[save0_nfd0(b) + 6] = 0xB0; },
     Outcome::read_error, nullptr, true},
    {"NFD sector with a deleted-data mark", Base::nfd0, [](Bytes& b) { b[save0_nfd0(b) + 5] = 1; },
     Outcome::read_error, nullptr, true},
    // NFD r1 (164 track offsets at 0x120, each track's records inside the header)
    {"NFD r1 track offset inside the fixed header", Base::nfd1,
     [](Bytes& b) { put32(b, 0x124, 0x200); }, Outcome::refused},
    {"NFD r1 track offset past its header", Base::nfd1,
     [](Bytes& b) { put32(b, 0x124, ff::r32(b, 0x110)); }, Outcome::refused},
    {"NFD r1 track records overlap", Base::nfd1,
     [](Bytes& b) { put32(b, 0x124, ff::r32(b, 0x120)); }, Outcome::refused},
    {"NFD r1 sector count in the hundreds", Base::nfd1,
     [](Bytes& b) { put16(b, ff::r32(b, 0x120), 300); }, Outcome::refused},
    {"NFD r1 special read past the file", Base::nfd1,
     [](Bytes& b) { put32(b, nfd1_record(b, 0, ff::SPT) + 10, 0xFFFF); }, Outcome::refused},
    {"NFD r1 data offset past the file", Base::nfd1,
     [](Bytes& b) { put32(b, 0x110, uint32_t(b.size() + 16)); }, Outcome::refused},
    {"NFD r1 sector IDs repeat", Base::nfd1,
     [](Bytes& b) { b[nfd1_record(b, 3, 1) + 2] = b[nfd1_record(b, 3, 0) + 2]; }, Outcome::refused},
    {"NFD r1 sector with an ID CRC error", Base::nfd1,
     [](Bytes& b) { b[save0_nfd1(b) + 6] = 0xA0; }, Outcome::read_error, nullptr, true},
    // Virtual98 FDD (160 x 26 IDs of 12 bytes at 220, data from 0xC3FC)
    {"VFD cut inside its IDs", Base::vfd, [](Bytes& b) { b.resize(0x8000); }, Outcome::refused},
    {"VFD data offset inside the header", Base::vfd,
     [](Bytes& b) { put32(b, save0_vfd(b) + 8, 0x1000); }, Outcome::refused},
    {"VFD data offset past the file", Base::vfd,
     [](Bytes& b) { put32(b, save0_vfd(b) + 8, uint32_t(b.size() - 100)); }, Outcome::refused},
    // The boot sector's data given to the FAT's first sector (R=2) as well.
    {"VFD two IDs share their data", Base::vfd,
     [](Bytes& b) { put32(b, vfd_id(0, 2) + 8, ff::r32(b, vfd_id(0, 0) + 8)); }, Outcome::refused},
    {"VFD sector IDs repeat", Base::vfd,
     [](Bytes& b) { b[vfd_id(5, 1) + 2] = b[vfd_id(5, 0) + 2]; }, Outcome::refused},
    {"VFD sector with a deleted-data mark", Base::vfd, [](Bytes& b) { b[save0_vfd(b) + 5] = 1; },
     Outcome::read_error, nullptr, true},
    // DCP (media, a map of 160 tracks, a flag; then the stored tracks)
    {"DCP size disagrees with its map", Base::dcp, [](Bytes& b) { b.resize(b.size() - 8192); },
     Outcome::refused},
    {"DCP map past the disk's tracks", Base::dcp, [](Bytes& b) { b[1 + 157] = 1; },
     Outcome::refused},
    {"DCP all-tracks flag on a partial file", Base::dcp,
     [](Bytes& b) {
         b[1 + 100] = 0;
         b.erase(b.begin() + 162 + 100 * long(ff::TRACK), b.begin() + 162 + 101 * long(ff::TRACK));
     },
     Outcome::refused},
    // SAVE0.ZRS's own track not stored: it reads as the format says (0xE5); a save goes whole
    // into free clusters elsewhere.
    {"DCP track of the save not stored", Base::dcp,
     [](Bytes& b) {
         const uint32_t t = save0_record(ff::Floppy::dcp, b).first;
         b[161] = 0;
         b[1 + t] = 0;
         b.erase(b.begin() + long(162 + size_t(t) * ff::TRACK),
                 b.begin() + long(162 + size_t(t + 1) * ff::TRACK));
     },
     Outcome::sound, nullptr, true},
    // Every free cluster in tracks not stored: a save that needs one is refused and undone.
    {"DCP free space in tracks not stored", Base::dcp,
     [](Bytes& b) {
         const Bytes raw = ff::flatten(ff::Floppy::dcp, b);
         uint32_t c = 2;
         while (fat12_get(raw, 1024, c) != 0) c++;
         const uint32_t from = (11 + c - 2) / ff::SPT + 1;
         // The free clusters left in the last stored track are marked bad.
         for (; 11 + c - 2 < from * ff::SPT; c++) fat12_set(b, 162, c, 0xFF7);
         b[161] = 0;
         std::fill(b.begin() + 1 + from, b.begin() + 1 + ff::TRACKS, 0);
         b.resize(162 + size_t(from) * ff::TRACK);
     },
     Outcome::write_refused, nullptr, true},
};

class Damage : public ::testing::Test {
   protected:
    Scratch s;
    std::map<Base, Bytes> bases;

    // The good images: SAVE0.ZRS (2500 bytes, three clusters) and SAVE1.ZRS in the root,
    // \SUB\INNER below.
    const Bytes& base(Base b) {
        auto it = bases.find(b);
        if (it != bases.end()) return it->second;
        Bytes img;
        const std::string s0 = host_file(s, "SAVE0.ZRS", Bytes(2500, 0x30)),
                          s1 = host_file(s, "SAVE1.ZRS", Bytes(100, 0x31));
        auto fill = [&](const std::string& where) {
            EXPECT_TRUE(mcopy_in(where, s0, "SAVE0.ZRS"));
            EXPECT_TRUE(mcopy_in(where, s1, "SAVE1.ZRS"));
            EXPECT_TRUE(mmd(where, "SUB"));
            EXPECT_TRUE(mmd(where, "SUB/INNER"));
        };
        if (b >= Base::thd && b <= Base::raw_hd) {
            const hd_wrap::Hd k = hd_of(b);
            const std::string p = s.path("hd.raw");
            uint64_t at = 0;
            const hd_wrap::Shape g = hd_wrap::shape(k);
            EXPECT_TRUE(make_raw_hd(p, g, (3u << 20) / (g.sector * g.spt * g.heads), at));
            fill(p + "@@" + std::to_string(at));
            img = hd_wrap::wrap(k, load(p));
        } else if (b == Base::hdi || b == Base::nhd) {
            const std::string p = s.path("hd");
            uint64_t at = 0;
            EXPECT_TRUE(make_hd(p, b == Base::hdi ? HdKind::hdi : HdKind::nhd, at));
            fill(p + "@@" + std::to_string(at));
            img = load(p);
        } else if (b == Base::fd_144) {
            const std::string p = s.path("fd144.img");
            EXPECT_TRUE(sh("mformat -C -i " + p + " -f 1440 ::"));
            fill(p);
            img = load(p);
        } else {
            const std::string p = s.path("fd.hdm");
            EXPECT_TRUE(make_2hd(p));
            fill(p);
            img = load(p);
            if (b == Base::fdi) img = fdi_of(img);
            if (b == Base::d88) img = d88_of(img);
            static const std::pair<Base, ff::Floppy> FLOPPIES[] = {{Base::nfd0, ff::Floppy::nfd0},
                                                                   {Base::nfd1, ff::Floppy::nfd1},
                                                                   {Base::vfd, ff::Floppy::vfd},
                                                                   {Base::dcp, ff::Floppy::dcp}};
            for (auto& [base, floppy] : FLOPPIES)
                if (b == base) img = ff::wrap(floppy, img);
        }
        return bases[b] = img;
    }
};

TEST_F(Damage, EveryCaseIsRefusedOrReadAsAnErrorAndTheImageStaysAsItWas) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Bytes img = base(c.base);
        c.patch(img);
        const std::string path = s.path("damaged.img");
        save(path, img);
        ImageRequest req;
        req.image = path;
        req.wanted = save_file;
        if (c.dir) {
            req.dir = c.dir;
            req.dir_given = true;
        }
        ImageMounted m;
        std::string error;
        std::vector<std::string> several;
        const bool opened = image_volume_open(req, m, error, several);
        if (c.outcome == Outcome::refused) {
            EXPECT_FALSE(opened);
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            EXPECT_EQ(load(path), img);
            continue;
        }
        ASSERT_TRUE(opened) << error;
        EXPECT_TRUE(several.empty());
        Volume v = fat_volume(m.fat);
        void* self = v.state.get();
        VolNode n;
        v.ops->resolve(self, "\\SAVE0.ZRS", n);
        ASSERT_EQ(n.type, VOL_FILE);
        VolFileId f = 0;
        ASSERT_EQ(v.ops->open(self, n, 2, f), 0);
        Bytes buf(8192);
        size_t got = 0;
        const bool read = v.ops->read(self, f, 0, buf.data(), buf.size(), got);
        EXPECT_EQ(read, c.outcome != Outcome::read_error);
        const Bytes edit(3000, 0x77);
        const VolStored stored = v.ops->write(self, f, 0, edit.data(), edit.size());
        v.ops->close(self, f);
        // A save is written whole into free clusters, so a file whose own sectors cannot be
        // read or written is replaced; the damaged sectors are left behind.
        if (c.outcome == Outcome::sound || (c.sector_fault && c.outcome == Outcome::read_error)) {
            EXPECT_EQ(stored, VolStored::all);
            continue;
        }
        EXPECT_EQ(stored, VolStored::failed);
        EXPECT_EQ(load(path), img);
        if (c.sector_fault) continue;
        VolNode nn;
        v.ops->resolve(self, "\\SAVE0.ZRS", nn);
        EXPECT_NE(v.ops->create(self, nn, false, f), 0);  // nor emptied
        EXPECT_NE(v.ops->remove(self, nn), 0);            // nor deleted, freeing what others hold
        EXPECT_EQ(load(path), img);
    }
}

TEST_F(Damage, TheSaveSearchSurvivesADirectoryLeadingBackToItsParent) {
    Bytes img = base(Base::fd_2hd);
    const uint16_t sub = get16(img, root_entry(img, 0, "SUB        ") + 26);
    put16(img, cluster_at(0, sub) + 2 * 32 + 26, sub);
    const std::string path = s.path("loop.hdm");
    save(path, img);
    ImageMounted m;
    std::string error;
    std::vector<std::string> several;
    ASSERT_TRUE(
        image_volume_open(ImageRequest{path, "", false, 0, 0, save_file}, m, error, several));
    EXPECT_EQ(m.dir, "\\");
    VolNode n;
    Volume v = fat_volume(m.fat);
    v.ops->resolve(v.state.get(), "SUB\\INNER\\INNER\\INNER\\SAVE0.ZRS", n);
    EXPECT_EQ(n.type, VOL_NONE);
}

}  // namespace
