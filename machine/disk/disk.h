// Disk images recognised by their content: raw floppies, FDI, D88, HDI and NHD. Each opens as
// one sector device over the image file; sectors are read as they are asked for.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "machine/disk/device.h"
#include "machine/disk/image_file.h"

struct DiskImage {
    SectorDevice device;     // the whole disk
    std::string kind;        // "raw floppy", "FDI", "D88", "HDI", "NHD"
    bool hard_disk = false;  // holds a partition table rather than one volume
    uint32_t heads = 0;      // geometry the partition table counts in
    uint32_t track_sectors = 0;
    uint32_t cylinders = 0;
    std::shared_ptr<ImageFile> file;  // the host asks it why a write was refused
};

// The host, for a DIR that is a file: `disk` picks one disk of a multi-disk D88 (1 = the
// first). False with one line saying what does not add up in `error`, and `kind` empty when
// the file is of no kind known here at all.
bool disk_open(const std::string& path, unsigned disk, DiskImage& out, std::string& error);
