// The disk fuzz target's seeds (tests/fuzz/corpus/disk) stay images that open and hold the
// saves, so that fuzzing starts from every container kind and reaches the FAT code.
#include <gtest/gtest.h>

#include "host/place/image_volume.h"
#include "machine/disk/disk.h"
#include "tests/support/disk_fixture.h"

namespace {

std::string seed(const char* name) {
    return std::string(ZRS_SOURCE_DIR) + "/tests/fuzz/corpus/disk/" + name;
}

}  // namespace

TEST(FuzzSeeds, EachSeedOpensAndReadsItsSaves) {
    for (const char* name : {"fdi", "hdi", "hdi256", "nhd", "d88", "thd", "v98", "slh", "vhd_fixed",
                             "vhd_dynamic", "raw_hd", "nfd0", "nfd1", "vfd", "dcp", "fat32"}) {
        SCOPED_TRACE(name);
        ImageRequest req{seed(name), "", false, 0, 0, disk_fixture::save_file};
        ImageMounted m;
        std::string error;
        std::vector<std::string> several;
        // The saves lie in the root and in \SUB.
        EXPECT_FALSE(image_volume_open(req, m, error, several)) << error;
        ASSERT_EQ(several.size(), 2u);
        EXPECT_NE(several[1].find("::\\SUB"), std::string::npos) << several[1];
        req.dir_given = true;
        req.dir = "\\";
        ASSERT_TRUE(image_volume_open(req, m, error, several)) << error;
        const Volume v = fat_volume(m.fat);
        VolNode n;
        v.ops->resolve(v.state.get(), "SAVE0.ZRS", n);
        VolFileId f = 0;
        ASSERT_EQ(v.ops->open(v.state.get(), n, 0, f), 0);
        std::vector<uint8_t> b(1000);
        size_t got = 0;
        EXPECT_TRUE(v.ops->read(v.state.get(), f, 0, b.data(), b.size(), got));
        EXPECT_EQ(got, 522u);
        EXPECT_EQ(b[521], uint8_t(521 * 7));
    }
}

// Headers whose geometry products wrap past 2^64 to the disk size they give: refused by the
// container reader, never a disk of 2^52 sectors over a file of a few bytes.
TEST(FuzzSeeds, WrappingGeometriesAreRefused) {
    for (const char* name : {"hdi-wrap", "nhd-wrap"}) {
        SCOPED_TRACE(name);
        DiskImage disk;
        std::string error;
        EXPECT_FALSE(disk_open(seed(name), 0, disk, error));
        EXPECT_NE(error.find("geometry"), std::string::npos) << error;
    }
}
