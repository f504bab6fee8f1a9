// What a mounted FAT volume is, for `zrsedit --info`: its FAT type, sizes and free space.
#pragma once
#include <cstdint>

#include "machine/disk/fat.h"

struct FatInfo {
    unsigned bits = 0;  // 12, 16 or 32: the width of a FAT entry
    uint32_t bytes_per_sector = 0, bytes_per_cluster = 0;
    uint64_t clusters = 0, free_clusters = 0;
};

FatInfo fat_info(const FatVolume& vol);
