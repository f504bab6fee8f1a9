// Files of a mounted volume for the disk tests, through the volume's own operations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/disk/disk.h"
#include "machine/disk/fat.h"
#include "machine/disk/image_file.h"
#include "machine/disk/partition.h"

namespace vol_files {

// `name` opened (mode 0 read, 1 write, 2 both) or, when `fresh`, made; 0 when it cannot be.
inline VolFileId open(const Volume& v, const std::string& name, int mode, bool fresh = false) {
    VolNode n;
    v.ops->resolve(v.state.get(), name, n);
    VolFileId f = 0;
    const uint16_t rc =
        fresh ? v.ops->create(v.state.get(), n, false, f) : v.ops->open(v.state.get(), n, mode, f);
    return rc == 0 ? f : 0;
}

// The bytes of `name` (at most 64 KB); empty when it cannot be opened.
inline std::vector<uint8_t> read(const Volume& v, const std::string& name) {
    const VolFileId f = open(v, name, 0);
    if (!f) return {};
    std::vector<uint8_t> b(1 << 16);
    size_t got = 0;
    v.ops->read(v.state.get(), f, 0, b.data(), b.size(), got);
    b.resize(got);
    v.ops->close(v.state.get(), f);
    return b;
}

// `data` written at `at` into `name` (made when `fresh`); true when all of it was stored.
inline bool write(const Volume& v, const std::string& name, const std::vector<uint8_t>& data,
                  bool fresh, uint64_t at = 0) {
    const VolFileId f = open(v, name, fresh ? 1 : 2, fresh);
    if (!f) return false;
    const bool ok = v.ops->write(v.state.get(), f, at, data.data(), data.size()) == VolStored::all;
    return v.ops->close(v.state.get(), f) && ok;
}

// The image's FAT volume (a hard disk's first partition) in \SAVEDATA, and the disk under it,
// opened as the machine opens it.
struct Mounted {
    DiskImage disk;
    std::shared_ptr<FatVolume> fat;
    std::shared_ptr<ImageFile> file;
};

inline bool mounted(const std::string& image, Mounted& out, std::string& error) {
    out = Mounted{};
    if (!disk_open(image, 0, out.disk, error)) return false;
    out.file = out.disk.file;
    SectorDevice dev = out.disk.device;
    if (out.disk.hard_disk) {
        std::vector<Partition> parts;
        if (!partitions_read(out.disk, parts, error) || parts.empty()) return false;
        dev = device_slice(dev, parts[0].first, parts[0].sectors);
    }
    out.fat = fat_mount(dev, error);
    return out.fat && fat_change_dir(*out.fat, "\\SAVEDATA", error);
}

}  // namespace vol_files
