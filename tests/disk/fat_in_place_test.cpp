// A file changed in place, on a volume too full to hold a copy of it: grown from two clusters
// to three with one cluster free, and cut from three back to two. Its bytes as mtools reads
// them, its chain (its own clusters kept, the free one taken, the cut one freed), fsck.fat's
// silence, and the order of the writes a power cut must find: growing, the data before the FAT
// before the entry; cutting, the entry before the FAT.
#include <gtest/gtest.h>

#include "machine/disk/disk.h"
#include "machine/disk/fat_internal.h"
#include "tests/support/disk_fixture.h"
#include "tests/support/vol_files.h"

using namespace disk_fixture;

namespace {

// A device that notes every sector written to the one it wraps.
struct Recorder {
    SectorDevice inner;
    std::vector<uint64_t> written;
};
namespace recorder_ops {
Recorder& of(void* self) {
    return *static_cast<Recorder*>(self);
}
bool read(void* self, uint64_t s, uint32_t n, uint8_t* b) {
    return device_read(of(self).inner, s, n, b);
}
bool write(void* self, uint64_t s, uint32_t n, const uint8_t* b) {
    for (uint32_t i = 0; i < n; i++) of(self).written.push_back(s + i);
    return device_write(of(self).inner, s, n, b);
}
bool begin(void* self) {
    return device_begin_write(of(self).inner);
}
void end(void* self) {
    device_end_write(of(self).inner);
}
bool sync(void* self) {
    return device_sync(of(self).inner);
}
constexpr SectorDeviceOps OPS = {read, write, begin, end, sync, nullptr};
}  // namespace recorder_ops

// What a written sector of the device is in the volume, for the order the writes came in.
enum class Area { fat, dir, data };

Area area_of(const FatVolume& v, uint64_t device_sector) {
    const uint64_t sector = device_sector / v.ratio;
    if (sector < v.root_start)
        return Area::fat;  // the FAT copies (the boot sector is never written)
    return sector < v.data_start ? Area::dir : Area::data;
}

// The areas of the writes in order, runs of one area as one.
std::vector<Area> runs(const FatVolume& v, const std::vector<uint64_t>& written) {
    std::vector<Area> out;
    for (uint64_t s : written)
        if (out.empty() || out.back() != area_of(v, s)) out.push_back(area_of(v, s));
    return out;
}

struct Mount {
    DiskImage disk;
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
    std::shared_ptr<FatVolume> fat;
};

bool mount(const std::string& path, Mount& m) {
    std::string error;
    if (!disk_open(path, 0, m.disk, error)) return false;
    m.rec->inner = m.disk.device;
    SectorDevice d = m.disk.device;
    d.ops = &recorder_ops::OPS;
    d.state = m.rec;
    m.fat = fat_mount(d, error);
    return m.fat != nullptr;
}

// The clusters of \F.DAT as the disk holds them now.
std::vector<uint32_t> chain_on_disk(const std::string& path) {
    Mount m;
    if (!mount(path, m)) return {};
    VolNode n;
    const Volume v = fat_volume(m.fat);
    v.ops->resolve(v.state.get(), "\\F.DAT", n);
    VolFileId f = 0;
    if (v.ops->open(v.state.get(), n, 0, f) != 0) return {};
    const std::vector<uint32_t> chain = m.fat->files[f - 1].chain.clusters;
    v.ops->close(v.state.get(), f);
    return chain;
}

TEST(FatInPlace, AFileGrownAndCutOnAFullVolumeKeepsItsClustersAndItsWriteOrder) {
    Scratch s;
    const std::string img = s.path("full.img");
    ASSERT_TRUE(make_2hd(img));
    const Bytes two = pattern(2000, 3);  // two clusters of 1024 bytes
    ASSERT_TRUE(mcopy_in(img, host_file(s, "F.DAT", two), "F.DAT"));
    uint32_t free_before = 0;
    {
        Mount m;
        ASSERT_TRUE(mount(img, m));
        ASSERT_EQ(cluster_bytes(*m.fat), 1024u);
        free_before = free_clusters(*m.fat, m.fat->clusters);
    }
    // A filler leaving exactly one cluster free: too few for a copy of three.
    ASSERT_TRUE(mcopy_in(img, host_file(s, "FILL.DAT", Bytes(size_t(free_before - 1) * 1024, 7)),
                         "FILL.DAT"));
    const std::vector<uint32_t> own = chain_on_disk(img);
    ASSERT_EQ(own.size(), 2u);
    uint32_t the_free = 0;
    {
        Mount m;
        ASSERT_TRUE(mount(img, m));
        ASSERT_EQ(free_clusters(*m.fat, m.fat->clusters), 1u);
        the_free = free_cluster(*m.fat, 2);
    }

    // Grown: the new bytes written over the last cluster's tail and into the free one.
    Bytes three = two;
    const Bytes more = pattern(1000, 9);
    three.insert(three.end(), more.begin(), more.end());
    {
        Mount m;
        ASSERT_TRUE(mount(img, m));
        ASSERT_TRUE(vol_files::write(fat_volume(m.fat), "\\F.DAT", more, false, two.size()));
        EXPECT_EQ(runs(*m.fat, m.rec->written),
                  (std::vector<Area>{Area::data, Area::fat, Area::dir}));
    }
    std::string text;
    ASSERT_TRUE(mtype(img, "F.DAT", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), three);
    EXPECT_EQ(chain_on_disk(img), (std::vector<uint32_t>{own[0], own[1], the_free}));
    EXPECT_EQ(fsck_findings(s, img, 0, load(img).size()), "");

    // Cut: the entry first, then the third cluster freed.
    {
        Mount m;
        ASSERT_TRUE(mount(img, m));
        const Volume v = fat_volume(m.fat);
        const VolFileId f = vol_files::open(v, "\\F.DAT", 2);
        ASSERT_NE(f, 0u);
        EXPECT_EQ(v.ops->set_size(v.state.get(), f, 1500), VolStored::all);
        v.ops->close(v.state.get(), f);
        EXPECT_EQ(runs(*m.fat, m.rec->written), (std::vector<Area>{Area::dir, Area::fat}));
        EXPECT_EQ(fat_get(*m.fat, the_free), 0u);
    }
    ASSERT_TRUE(mtype(img, "F.DAT", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), Bytes(two.begin(), two.begin() + 1500));
    EXPECT_EQ(chain_on_disk(img), (std::vector<uint32_t>{own[0], own[1]}));
    EXPECT_EQ(fsck_findings(s, img, 0, load(img).size()), "");
}

}  // namespace
