// What the container kinds share (not for use outside machine/disk): the record disk_open
// hands each kind, the table entry of a kind, header geometry products, the flat sector
// device, and each kind's detector and opener (one file per kind: disk_<kind>.cpp).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "machine/bytes.h"
#include "machine/disk/checked.h"
#include "machine/disk/disk.h"
#include "machine/disk/file_device.h"
#include "machine/disk/image_file.h"

// The file's first bytes that disk_open reads for the detectors (D88's header is the longest).
constexpr size_t HEAD_BYTES = 0x2B0;

// What a kind's detector and opener see of the file.
struct ImageHead {
    std::shared_ptr<ImageFile> file;
    const uint8_t* bytes = nullptr;  // its first `n` bytes: HEAD_BYTES, or all of a shorter file
    size_t n = 0;
    uint64_t size = 0;  // its size
    unsigned disk = 1;  // which disk of a file holding several (1 = the first)
};

// One container kind, as disk_open tries it.
struct ContainerKind {
    const char* name;  // the first word of DiskImage::kind for this kind
    // Whether the file is of this kind: its signature, or for the kinds without one its shape.
    bool (*detect)(const ImageHead& h);
    // The disk: false with one line in `error` when the file is of this kind but unusable.
    bool (*open)(const ImageHead& h, DiskImage& out, std::string& error);
    // Known by its shape alone: when its opener refuses, the kinds after it are still tried (a
    // raw floppy whose first sector happens to read as this kind's header).
    bool shape_only = false;
    // Holds several disks one after another (D88): the others open only disk 1.
    bool several_disks = false;
};

// A geometry's sectors and bytes, false when a product does not fit in 64 bits (a hostile
// header), and its "CxHxSxSIZE" for the messages.
bool geometry_size(uint64_t cyls, uint64_t heads, uint64_t spt, uint64_t ss, uint64_t& sectors,
                   uint64_t& bytes);
std::string geometry_text(uint64_t cyls, uint64_t heads, uint64_t spt, uint64_t ss);
// A sector size some disk has: a power of two from 128 to 4096.
bool disk_sector_size(uint64_t s);

// Sector n at `offset` + n x `size` of the file.
SectorDevice flat_device(std::shared_ptr<ImageFile> file, uint64_t offset, uint32_t size,
                         uint64_t sectors);
// A hard disk's geometry, as its partition table counts in.
void set_hard_disk(DiskImage& out, uint32_t cylinders, uint32_t heads, uint32_t track_sectors);

// The one line for a floppy in BASIC's own format, which DOS cannot read.
std::string floppy_basic_line();

// A hard disk whose header's geometry does not fit its own partition table (a VHD whose
// footer carries a PC geometry): the first of the usual PC-98 geometries of the same sector
// size that fits, else the geometry as it was (disk_raw_hd.cpp).
void hd_fit_geometry(DiskImage& disk);
// THD and Virtual98 HDD: C x H x S sectors of `ss` bytes after a header of `hs` bytes, the
// file normally shorter than that (disk_grown.cpp).
bool grown_open(const ImageHead& h, const std::string& kind, uint32_t hs, uint32_t ss, uint32_t spt,
                uint32_t heads, uint32_t cyls, DiskImage& out, std::string& error);

// The kinds, each known by what is said beside it; disk.cpp's table holds their order.
// NHD: "T98HDDIMAGE.R0".
bool nhd_detect(const ImageHead& h);
bool nhd_open(const ImageHead& h, DiskImage& out, std::string& error);
// NFD: "T98FDDIMAGE.R0" or ".R1".
bool nfd_detect(const ImageHead& h);
bool nfd_open(const ImageHead& h, DiskImage& out, std::string& error);
// Virtual98 FDD: "VFD1.00" or "VFD1.01".
bool vfd_detect(const ImageHead& h);
bool vfd_open(const ImageHead& h, DiskImage& out, std::string& error);
// D88: a media byte and a disk size that add up; several disks one after another.
bool d88_detect(const ImageHead& h);
bool d88_open(const ImageHead& h, DiskImage& out, std::string& error);
// Virtual98 HDD: "VHD1.00".
bool v98_hdd_detect(const ImageHead& h);
bool v98_hdd_open(const ImageHead& h, DiskImage& out, std::string& error);
// SLH: "HDIM".
bool slh_detect(const ImageHead& h);
bool slh_open(const ImageHead& h, DiskImage& out, std::string& error);
// FDI and HDI: a header of geometry words.
bool fdi_detect(const ImageHead& h);
bool fdi_open(const ImageHead& h, DiskImage& out, std::string& error);
// Virtual PC VHD: the "conectix" footer at the end, or its copy at the start.
bool vhd_detect(const ImageHead& h);
bool vhd_open(const ImageHead& h, DiskImage& out, std::string& error);
// THD: a cylinder word and 254 zero bytes.
bool thd_detect(const ImageHead& h);
bool thd_open(const ImageHead& h, DiskImage& out, std::string& error);
// raw floppies: the size of one.
bool raw_floppy_detect(const ImageHead& h);
bool raw_floppy_open(const ImageHead& h, DiskImage& out, std::string& error);
// DCP and DCU: a media type and a track map of 0s and 1s.
bool dcp_detect(const ImageHead& h);
bool dcp_open(const ImageHead& h, DiskImage& out, std::string& error);
// raw hard disks: the IPL's end mark and a partition table that adds up.
bool raw_hd_detect(const ImageHead& h);
bool raw_hd_open(const ImageHead& h, DiskImage& out, std::string& error);
