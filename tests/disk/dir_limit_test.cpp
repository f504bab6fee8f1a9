// A save directory already holding the 65,536 entries FAT allows a directory: a new file (the
// backup of a first save) is refused, never put at entry 65,537 where DOS would not see it.
#include <gtest/gtest.h>

#include "machine/disk/disk.h"
#include "machine/disk/fat_internal.h"
#include "machine/disk/image_file.h"
#include "machine/disk/partition.h"
#include "machine/dos/dos.h"
#include "tests/support/disk_fixture.h"
#include "tests/support/vol_files.h"

using namespace disk_fixture;

namespace {

// \SAVEDATA grown to `entries` entries (a multiple of a cluster's), every free one given an
// empty file's entry, written through a change of the volume's own.
bool fill_dir(FatVolume& v, uint32_t entries) {
    const uint32_t per_cluster = cluster_bytes(v) / 32;
    std::vector<uint32_t> chain;
    for (uint32_t c = v.cwd; !is_end(v, c); c = fat_get(v, c)) chain.push_back(c);
    Change ch(v);
    if (!change_begin(ch)) return false;
    for (uint32_t c = 2; chain.size() * per_cluster < entries; c++) {
        if ((c = free_cluster(v, c)) == 0) return false;
        fat_set(v, chain.back(), c);
        fat_set(v, c, end_of_chain(v));
        chain.push_back(c);
    }
    std::vector<uint8_t> sec(v.bps);
    uint32_t n = 0;
    for (uint32_t c : chain)
        for (uint32_t s = 0; s < v.spc; s++) {
            const uint32_t at = cluster_sector(v, c) + s;
            if (!read_sector(v, at, sec.data())) return false;
            for (uint32_t i = 0; i < v.bps / 32; i++) {
                uint8_t* e = &sec[i * 32];
                if (e[0] != ENTRY_END && e[0] != ENTRY_DELETED) continue;
                std::fill(e, e + 32, 0);
                const std::string name = "F" + std::to_string(1000000 + n++) + "DAT";
                std::copy(name.begin(), name.end(), e);
                e[11] = ATTR_ARCHIVE;
            }
            if (!change_write(ch, Phase::data, at, sec.data())) return false;
        }
    return change_fat(ch) && change_commit(ch);
}

TEST(DirLimit, ADirectoryAtItsSixtyFiveThousandFiveHundredThirtySixEntriesIsNotGrown) {
    Scratch s;
    const Made m = make_image(s, Kind::hdi);
    {
        vol_files::Mounted im;
        std::string error;
        ASSERT_TRUE(vol_files::mounted(m.image, im, error)) << error;
        ASSERT_TRUE(fill_dir(*im.fat, 65536));
    }
    vol_files::Mounted im;
    std::string error;
    ASSERT_TRUE(vol_files::mounted(m.image, im, error)) << error;
    std::vector<uint32_t> sectors;
    ASSERT_TRUE(dir_sectors(*im.fat, im.fat->cwd, sectors));
    ASSERT_EQ(sectors.size() * im.fat->bps / 32, 65536u);
    const Volume v = fat_volume(im.fat);
    EXPECT_EQ(vol_files::read(v, "SAVE0.ZRS"), SAVE0);
    VolNode n;
    v.ops->resolve(v.state.get(), "SAVE0.OLD", n);
    VolFileId f = 0;
    EXPECT_EQ(v.ops->create(v.state.get(), n, false, f), DOS_ERR_ACCESS_DENIED);
    std::vector<uint32_t> after;
    ASSERT_TRUE(dir_sectors(*im.fat, im.fat->cwd, after));
    EXPECT_EQ(after.size(), sectors.size()) << "the directory did not grow";
    // With one entry let go of, the file is made in it.
    VolNode last;
    v.ops->resolve(v.state.get(), "F1065531.DAT", last);
    ASSERT_EQ(last.type, VOL_FILE);
    ASSERT_EQ(v.ops->remove(v.state.get(), last), 0);
    v.ops->resolve(v.state.get(), "SAVE0.OLD", n);
    EXPECT_EQ(v.ops->create(v.state.get(), n, false, f), 0);
    v.ops->close(v.state.get(), f);
}

}  // namespace
