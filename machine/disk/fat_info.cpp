// The figures of a mounted volume, counted from its FAT as the mount read it.
#include "machine/disk/fat_info.h"

#include "machine/disk/fat_internal.h"

FatInfo fat_info(const FatVolume& v) {
    FatInfo i;
    i.bits = v.fat32 ? 32 : v.fat16 ? 16 : 12;
    i.bytes_per_sector = v.bps;
    i.bytes_per_cluster = cluster_bytes(v);
    i.clusters = v.clusters;
    for (uint32_t c = 2; c < v.clusters + 2; c++)
        if (fat_get(v, c) == 0) i.free_clusters++;
    return i;
}
