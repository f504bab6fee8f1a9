// A power cut at every write of a save that must allocate a block of a dynamic VHD: the file
// stays a valid VHD (footer at the end equal to its copy, checksums, every table entry on a
// whole block of its own), the save reads (through mtools) as it was before or as it is after,
// and with the power back the disk takes the next new block.
#include <gtest/gtest.h>

#include "machine/disk/disk.h"
#include "machine/disk/fat_internal.h"
#include "machine/disk/image_file.h"
#include "machine/disk/partition.h"
#include "tests/support/disk_fixture.h"
#include "tests/support/vol_files.h"

using namespace disk_fixture;

namespace {

struct Mounted {
    DiskImage disk;
    std::shared_ptr<FatVolume> fat;
};

// The image's one FAT partition, through `file` (whose writes the caller may cut).
bool mount(std::shared_ptr<ImageFile> file, const std::string& path, Mounted& m) {
    std::string error;
    std::vector<Partition> parts;
    if (!disk_open_file(std::move(file), path, 0, m.disk, error) ||
        !partitions_read(m.disk, parts, error) || parts.empty())
        return false;
    m.fat = fat_mount(device_slice(m.disk.device, parts[0].first, parts[0].sectors), error);
    return m.fat != nullptr;
}

bool mount(const std::string& path, Mounted& m) {
    std::string error;
    auto f = image_file_open(path, error);
    return f && mount(f, path, m);
}

// The save: SAVE0.ZRS grows by `more`, which lands in clusters of a block not yet allocated.
bool grow_save(const Volume& v, const Bytes& old, const Bytes& more) {
    return vol_files::write(v, "\\SAVEDATA\\SAVE0.ZRS", more, false, old.size());
}

TEST(VhdCut, EveryCutOfABlockAllocatingSaveLeavesAValidDiskAndTheOldOrNewSave) {
    Scratch s;
    const std::string path = s.path("demo.vhd");
    ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", path}, "", "", ""), 0);
    Bytes old;
    {
        // A filler up to the end of the first block, so that the next free cluster lies (at
        // least in part) in the second, which is not allocated.
        Mounted m;
        ASSERT_TRUE(mount(path, m));
        const FatVolume& fv = *m.fat;
        uint32_t free_c = 2;
        while (fat_get(fv, free_c) != 0) free_c++;
        const uint64_t vol_at = HD_SECTOR * HD_SPT * HD_HEADS;  // cylinder 1
        const uint64_t at = vol_at + (fv.data_start + uint64_t(free_c - 2) * fv.spc) * fv.bps;
        const uint64_t filler = (hd_wrap::VHD_BLOCK - at) / cluster_bytes(fv) * cluster_bytes(fv);
        const Volume v = fat_volume(m.fat);
        ASSERT_TRUE(vol_files::write(v, "\\FILLER.DAT", Bytes(filler, 0x11), true));
        old = vol_files::read(v, "\\SAVEDATA\\SAVE0.ZRS");
        ASSERT_FALSE(old.empty());
    }
    const Bytes pristine = load(path);
    ASSERT_EQ(hd_wrap::vhd_fault(pristine), "");
    const auto bat_before = hd_wrap::vhd_bat(pristine);
    ASSERT_EQ(bat_before[1], 0xFFFFFFFFu);
    const Bytes more = pattern(6000, 8);
    Bytes fresh = old;
    fresh.insert(fresh.end(), more.begin(), more.end());
    uint64_t n = 0;
    int recovered = 0;
    for (;; n++) {
        SCOPED_TRACE("writes before the cut: " + std::to_string(n));
        ASSERT_LT(n, 200u);
        disk_fixture::save(path, pristine);
        bool done = false;
        {
            std::string error;
            auto file = image_file_open(path, error);
            ASSERT_TRUE(file) << error;
            Mounted m;
            ASSERT_TRUE(mount(file, path, m));
            image_file_cut_after(*file, n);
            done = grow_save(fat_volume(m.fat), old, more);
        }
        const Bytes after = load(path);
        EXPECT_EQ(hd_wrap::vhd_fault(after), "");
        // The save as mtools reads it from the disk the VHD holds.
        const Bytes disk = hd_wrap::unwrap(hd_wrap::Hd::vhd_dynamic, after, 600 * HD_CYL_BYTES);
        const std::string vol = s.path("volume.img");
        disk_fixture::save(vol, Bytes(disk.begin() + long(HD_CYL_BYTES), disk.end()));
        // qemu-img, a reader of its own, takes the file after every cut; it reads a block's
        // data without its bitmap, so it sees a sector written before its bit was set, which
        // only a finished save promises.
        const Bytes by_qemu = qemu_disk(s, path);
        EXPECT_EQ(by_qemu.size(), disk.size());
        std::string text;
        ASSERT_TRUE(mtype(vol, "SAVEDATA/SAVE0.ZRS", text));
        const Bytes now(text.begin(), text.end());
        EXPECT_TRUE(now == old || now == fresh) << now.size();
        if (done) {
            EXPECT_EQ(now, fresh);
            EXPECT_EQ(by_qemu, disk);
            EXPECT_NE(hd_wrap::vhd_bat(after)[1], 0xFFFFFFFFu) << "the save allocated a block";
            break;
        }
        // With the power back the disk takes a write into another new block, wherever the
        // cut left its end.
        const uint64_t sector = 3 * hd_wrap::VHD_BLOCK / 512 + 5;
        const Bytes mark = pattern(512, uint8_t(n));
        {
            DiskImage d;
            std::string error;
            ASSERT_TRUE(disk_open(path, 0, d, error)) << error;
            ASSERT_TRUE(device_begin_write(d.device));
            EXPECT_TRUE(device_write(d.device, sector, 1, mark.data()));
            device_end_write(d.device);
        }
        EXPECT_EQ(hd_wrap::vhd_fault(load(path)), "");
        DiskImage d;
        std::string error;
        ASSERT_TRUE(disk_open(path, 0, d, error)) << error;
        Bytes back(512);
        ASSERT_TRUE(device_read(d.device, sector, 1, back.data()));
        EXPECT_EQ(back, mark);
        recovered++;
    }
    EXPECT_GT(n, 6u) << "the save writes data, a block's footer, bitmap and entry, FATs, entry";
    EXPECT_GT(recovered, 4);
}

}  // namespace
