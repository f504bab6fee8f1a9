// What a disk image holds, for the host to choose from: the container, its partitions, each
// FAT volume (or why it cannot be used) and the directories in it holding the files the host
// looks for. The machine only reports; which volume and directory to start in, and every
// word said about it, is the host's (host/place/image_volume.cpp).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/disk/disk.h"
#include "machine/disk/fat.h"
#include "machine/disk/partition.h"

struct ImageVolume {
    unsigned partition = 0;          // its number in the table (`Partition::number`); 0 on a floppy
    std::shared_ptr<FatVolume> fat;  // null when it cannot be used
    std::string why;                 // ... and why, one line ("partition 3: ...")
    // The directories holding a wanted file, "\DIR\SUB" as stored (Shift-JIS), in the order
    // fat_find_dirs_holding meets them.
    std::vector<std::string> save_dirs;
};

struct ImageSurvey {
    DiskImage disk;
    std::vector<Partition> partitions;  // a hard disk's table, every used entry
    // The floppy's one volume, or one per FAT partition in table order.
    std::vector<ImageVolume> volumes;
};

// The host, for a DIR that is a disk image: disk `disk` of `path` (0: the first) opened, its
// FAT volumes mounted (through `wrap`, when given, put between the disk and them) and searched
// for files `wanted` accepts (when given). False with one line in `error` when the container or
// its partition table cannot be read; `out.disk` then says what was found of it (an empty
// kind: no image of a kind known here; `disks`: how many a D88 holds).
bool image_survey(const std::string& path, unsigned disk,
                  const std::function<bool(const std::string&)>& wanted,
                  const std::function<SectorDevice(const SectorDevice&)>& wrap, ImageSurvey& out,
                  std::string& error);
