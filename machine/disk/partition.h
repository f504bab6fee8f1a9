// The PC-98 partition table of a hard-disk image (the disk's second sector: sixteen entries of
// 32 bytes, eight on a 256-byte-sector disk; positions in cylinders, heads and sectors of the
// container's geometry).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/disk/disk.h"

struct Partition {
    unsigned number = 0;  // its place among the used entries, from 1 (`--partition N`)
    bool fat = false;     // a DOS FAT12/16/32 partition
    uint64_t first = 0;   // in sectors of the disk's device
    uint64_t sectors = 0;
    std::string name;  // as stored, trailing blanks dropped
    uint8_t mid = 0;   // bit 7 bootable; the system kind in the rest
    uint8_t sid = 0;   // bit 7 active; the file system in the rest
};

// The host, after disk_open of a hard disk: the used entries in table order. False with one
// line in `error` when an entry does not add up (start after end, beyond the geometry).
bool partitions_read(const DiskImage& disk, std::vector<Partition>& out, std::string& error);
