// What the containers share (not for use outside machine/disk): byte order, header geometry
// products, the flat sector device, and the hard-disk openers disk_open tries in turn.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "machine/disk/checked.h"
#include "machine/disk/disk.h"
#include "machine/disk/image_file.h"

inline uint16_t be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
inline uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint64_t be64(const uint8_t* p) {
    return uint64_t(be32(p)) << 32 | be32(p + 4);
}
inline void put_be32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (24 - 8 * i));
}

// A geometry's sectors and bytes, false when a product does not fit in 64 bits (a hostile
// header), and its "CxHxSxSIZE" for the messages.
bool geometry_size(uint64_t cyls, uint64_t heads, uint64_t spt, uint64_t ss, uint64_t& sectors,
                   uint64_t& bytes);
std::string geometry_text(uint64_t cyls, uint64_t heads, uint64_t spt, uint64_t ss);

// Sector n at `offset` + n x `size` of the file.
SectorDevice flat_device(std::shared_ptr<ImageFile> file, uint64_t offset, uint32_t size,
                         uint64_t sectors);

// What a probe of one container kind found.
enum class Probe {
    not_mine,  // the file is not of this kind: try the next
    opened,    // `out` is the disk
    refused,   // of this kind, but unusable: `error` says why
};

// Each probe: `head` holds the file's first `n` bytes (at least 688 when the file is that long).
// Virtual98 HDD: "VHD1.00" and its geometry, data at byte 220.
Probe probe_v98_hdd(const std::shared_ptr<ImageFile>& file, const uint8_t* head, size_t n,
                    DiskImage& out, std::string& error);
// SLH: "HDIM", a 512-byte header with the drive size and its geometry.
Probe probe_slh(const std::shared_ptr<ImageFile>& file, const uint8_t* head, size_t n,
                DiskImage& out, std::string& error);
// Virtual PC VHD, fixed or dynamic: the "conectix" footer at the end (or, on a dynamic disk
// whose end was lost, its copy at the start).
Probe probe_vhd(const std::shared_ptr<ImageFile>& file, DiskImage& out, std::string& error);
// THD: no magic, a cylinder word and 254 zero bytes; to be tried before the raw hard disk.
Probe probe_thd(const std::shared_ptr<ImageFile>& file, const uint8_t* head, size_t n,
                DiskImage& out, std::string& error);
// A hard disk without any header: the IPL's end mark and a partition table that adds up in
// one of the geometries the PC-98 tools use.
Probe probe_raw_hd(const std::shared_ptr<ImageFile>& file, DiskImage& out);

// A hard disk whose header's geometry does not fit its own partition table (a VHD whose
// footer carries a PC geometry): the first of the usual PC-98 geometries of the same sector
// size that fits, else the geometry as it was.
void hd_fit_geometry(DiskImage& disk);
