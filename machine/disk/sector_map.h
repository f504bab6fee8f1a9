// The floppy containers that keep a record per sector or per track (D88, NFD, Virtual98 FDD, DCP):
// each logical sector (tracks in order, sectors by R) is found once when the image is opened,
// and read or written where it lies. Not for use outside machine/disk.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/disk/container.h"

struct MappedSector {
    enum class Is : uint8_t {
        error,   // not on the disk, or recorded with an error (CRC, deleted mark): never data
        stored,  // its data lies at `at`
        filled,  // not in the file: reads as `fill` repeated
    };
    Is is = Is::error;
    uint8_t fill = 0;
    uint64_t at = 0;
};

struct MappedDisk {
    std::shared_ptr<ImageFile> file;
    uint32_t size = 0;  // bytes per sector
    std::vector<MappedSector> sectors;
    // Writing `count` filled sectors from `first`: puts them in the file and marks them stored
    // (Virtual98 FDD). Null: such a write is refused (DCP's tracks that are not stored).
    bool (*store)(MappedDisk& d, uint64_t first, uint32_t count, const uint8_t* buf) = nullptr;
    uint64_t end = 0;           // the file's end, as this disk has grown it
    std::vector<uint64_t> ids;  // Virtual98 FDD: where each sector's ID record lies
};

// One sector as its record describes it, in the track it was found in.
struct RecordedSector {
    uint8_t r = 0, n = 0;
    MappedSector where;
};

// The sectors of each track (index C x 2 + H) in logical order into `d`: false with one line
// in `error` when R repeats or leaves the track's range, tracks differ in their sector count or
// size, or the disk holds none. A disk of 128- or 256-byte sectors is a BASIC disk, refused
// with floppy_basic_line(). `kind` starts each message.
bool map_tracks(const std::vector<std::vector<RecordedSector>>& tracks, const std::string& kind,
                MappedDisk& d, DiskImage& out, std::string& error);

// The sector device over `d`, with the geometry map_tracks found; read-only when the header
// marks the disk `write_protected` or the file cannot be written.
void mapped_device(std::shared_ptr<MappedDisk> d, bool write_protected, DiskImage& out);
