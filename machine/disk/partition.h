// The PC-98 partition table of a hard-disk image: the disk's second physical sector (byte 256
// on a 256-byte-sector SASI disk, byte 512 on a 512-byte one), 32-byte entries whose positions
// count in cylinders, heads and sectors of the container's geometry.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/disk/disk.h"

// What an entry's sid names, for a DOS partition (mid 0x20..0x2F, bootable or not).
enum class PartitionType : uint8_t { other, fat12, fat16, fat16_big, fat32 };

struct Partition {
    unsigned number = 0;  // its place among the used entries, from 1 (`--partition N`)
    PartitionType type = PartitionType::other;
    bool fat = false;       // FAT12/16/32: a volume the FAT code reads (its BPB decides the rest)
    bool bootable = false;  // mid bit 7
    bool active = false;    // sid bit 7; a partition without it is "sleeping", still readable
    uint8_t mid = 0, sid = 0;
    uint64_t first = 0;  // in sectors of the disk's device
    uint64_t sectors = 0;
    std::string name;  // as stored, trailing blanks dropped
};

// The host, after disk_open of a hard disk: the used entries in table order. False with one
// line in `error` when an entry does not add up (start after end, beyond the geometry).
bool partitions_read(const DiskImage& disk, std::vector<Partition>& out, std::string& error);

// "FAT12", "FAT16", "FAT32", or "other".
const char* partition_type_name(PartitionType t);
