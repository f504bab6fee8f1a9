// The disk fuzz target's seeds (tests/fuzz/corpus/disk) stay images that open and hold the
// saves, so that fuzzing starts from every container kind and reaches the FAT code.
#include <gtest/gtest.h>

#include "machine/disk/image_volume.h"

TEST(FuzzSeeds, EachSeedOpensAndReadsItsSaves) {
    for (const char* name : {"fdi", "hdi", "nhd", "d88", "nfd0", "nfd1", "vfd", "dcp", "fat32"}) {
        SCOPED_TRACE(name);
        ImageRequest req{std::string(ZRS_SOURCE_DIR) + "/tests/fuzz/corpus/disk/" + name, "", false,
                         0, 0};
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
