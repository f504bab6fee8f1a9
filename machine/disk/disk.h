// Disk images recognised by their content, whatever the file's name: raw floppies (some behind
// a 256-byte header), FDI, D88 (also named .d98, .88d, .98d), NFD r0 and r1, Virtual98 FDD,
// DCP/DCU, HDI and NHD; the hard disks of the other emulators (THD, Virtual98 HDD, SLH,
// Virtual PC VHD fixed and dynamic) and raw hard disks without a header. Each opens as one
// sector device over the image file; sectors are read as they are asked for.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "machine/disk/device.h"
#include "machine/disk/image_file.h"

struct ImageFile;

struct DiskImage {
    SectorDevice device;     // the whole disk
    std::string kind;        // "raw floppy", "FDI", "D88", "NFD r0", "NFD r1", "Virtual98 FDD",
                             // "DCP", "HDI", "NHD", "THD", "Virtual98 HDD", "SLH", "VHD fixed",
                             // "VHD dynamic", "raw hard disk"
    bool hard_disk = false;  // holds a partition table rather than one volume
    uint32_t heads = 0;      // geometry the partition table counts in
    uint32_t track_sectors = 0;
    uint32_t cylinders = 0;
    std::shared_ptr<ImageFile> file;  // the host asks it why a write was refused
    // The container's header marks the disk write-protected (D88, NFD, Virtual98 FDD): the
    // device is read-only however writable the file is, and the host says why.
    bool write_protected = false;
    unsigned disks = 1;  // the disks the file holds one after another (D88), when known
};

// The host, for a DIR that is a file: `disk` picks one disk of a multi-disk D88 (1 = the
// first). False with one line saying what does not add up in `error`, `kind` naming the kind
// that refused it, or empty when the file is of no kind known here at all.
bool disk_open(const std::string& path, unsigned disk, DiskImage& out, std::string& error);
// The same on a file already open (the tests hand one whose writes they cut); `path` names it
// in the message.
bool disk_open_file(std::shared_ptr<ImageFile> file, const std::string& path, unsigned disk,
                    DiskImage& out, std::string& error);
