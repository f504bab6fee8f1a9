// The history store on its own: versions kept in a place's folder, the bounds, identical
// versions kept once, and a store that cannot be written.
#include "host/saves/history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/portable.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fills a save-sized block with the low byte of n and puts the high byte first, so different n up
// to 65535 never give equal bytes: version_bytes(51) is a 0 followed by 2325 bytes of 51. The
// history merges equal versions, so the counts below depend on this.
Bytes version_bytes(int n) {
    Bytes b(2326, uint8_t(n));
    b[0] = uint8_t(n >> 8);
    return b;
}

class HistoryTest : public ::testing::Test {
   protected:
    std::string dir;
    HistoryPlace place;
    // Left at its defaults except where a test lowers the total.
    HistoryBounds bounds;
    void SetUp() override {
        dir = scratch_dir_make("zrs-history");
        ASSERT_FALSE(dir.empty());
        place = history_place(dir + "/store", "/games/zrs", 0, 0, "");
    }
    void TearDown() override { scratch_dir_remove(dir); }
    // Keeps one version in `p`, or in the fixture's place when `p` is null. The file time is the
    // same for every call, so it cannot decide which version is newer. A failed ASSERT leaves only
    // this helper; the test itself runs on.
    void keep(const std::string& name, const Bytes& b, const HistoryPlace* p = nullptr) {
        std::string error;
        ASSERT_TRUE(history_keep(p ? *p : place, name, b, 1700000000, bounds, error)) << error;
    }
};

TEST_F(HistoryTest, AVersionIsKeptWithItsBytesAndFileTimeAndListedNewestFirst) {
    keep("save0.zrs", version_bytes(1));
    keep("SAVE0.ZRS", version_bytes(2));
    keep("SAVE1.ZRS", version_bytes(3));
    const std::vector<HistoryVersion> slot0 = history_list(place, 0);
    ASSERT_EQ(slot0.size(), 2u);
    EXPECT_EQ(slot0[0].file, "SAVE0.ZRS");
    // Strictly greater, though the two versions are kept back to back: equal times would leave the
    // newest-first order undecided.
    EXPECT_GT(slot0[0].kept_us, slot0[1].kept_us);
    Bytes b;
    int64_t modified = 0;
    ASSERT_TRUE(history_read(slot0[1], b, modified));
    EXPECT_EQ(b, version_bytes(1));
    EXPECT_EQ(modified, 1700000000);
    // Slot -1 takes in every slot of the place: two versions of slot 0 and one of slot 1.
    EXPECT_EQ(history_list(place, -1).size(), 3u);
    // The place's folder is named by the place and the hash of its whole identity.
    EXPECT_EQ(std::filesystem::path(place.folder).filename().string().rfind("zrs-", 0), 0u);
    EXPECT_NE(history_place(dir, "/games/zrs", 1, 0, "").folder, place.folder);
    EXPECT_NE(history_place(dir, "/games/zrs", 0, 0, "\\SAVES").folder, place.folder);
    // No temporary file is left beside the versions.
    for (auto& e : std::filesystem::directory_iterator(place.folder))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST_F(HistoryTest, TheFiftyFirstVersionDropsTheOldest) {
    // With room for 50, keeping the 51st pushes out version 1, so the list runs from 51 at the
    // front to 2 at the back.
    for (int n = 1; n <= 51; n++) keep("SAVE0.ZRS", version_bytes(n));
    const std::vector<HistoryVersion> vs = history_list(place, 0);
    ASSERT_EQ(vs.size(), 50u);
    Bytes newest, oldest;
    int64_t m = 0;
    ASSERT_TRUE(history_read(vs.front(), newest, m));
    ASSERT_TRUE(history_read(vs.back(), oldest, m));
    EXPECT_EQ(newest, version_bytes(51));
    EXPECT_EQ(oldest, version_bytes(2));
    // The bound is per file: the backup's versions are counted apart.
    keep("SAVE0.old", version_bytes(100));
    // Slot 0 lists the save and its backup together: 50 versions plus 1.
    EXPECT_EQ(history_list(place, 0).size(), 51u);
}

TEST_F(HistoryTest, IdenticalVersionsOfASlotAreKeptOnceAsTheNewest) {
    keep("SAVE0.ZRS", version_bytes(1));
    keep("SAVE0.ZRS", version_bytes(2));
    keep("SAVE0.old", version_bytes(1));  // the backup holding the first version again
    const std::vector<HistoryVersion> vs = history_list(place, 0);
    // Two, not three: the match is found across the slot's two file names, and version 1 moves
    // ahead of version 2.
    ASSERT_EQ(vs.size(), 2u);
    Bytes b;
    int64_t m = 0;
    ASSERT_TRUE(history_read(vs[0], b, m));
    EXPECT_EQ(b, version_bytes(1));
    // Another slot's identical bytes are another slot's version.
    keep("SAVE1.ZRS", version_bytes(1));
    EXPECT_EQ(history_list(place, 1).size(), 1u);
}

TEST_F(HistoryTest, TheTotalBoundDropsTheOldestOfAnyPlace) {
    // The total is in bytes, here room for five versions. Both places share one store folder, so
    // they count against the same total: of versions 1 to 7, the two oldest go, both from the
    // first place, which leaves 3 and 4 there and 5 to 7 in the other.
    bounds.total = 5 * 2326;
    const HistoryPlace other = history_place(dir + "/store", "/games/other", 0, 0, "");
    for (int n = 1; n <= 4; n++) keep("SAVE0.ZRS", version_bytes(n));
    for (int n = 5; n <= 7; n++) keep("SAVE3.ZRS", version_bytes(n), &other);
    EXPECT_EQ(history_list(place, 0).size() + history_list(other, 3).size(), 5u);
    EXPECT_EQ(history_list(other, 3).size(), 3u);
    Bytes b;
    int64_t m = 0;
    ASSERT_TRUE(history_read(history_list(place, 0).back(), b, m));
    EXPECT_EQ(b, version_bytes(3));
}

TEST_F(HistoryTest, AStoreThatCannotBeWrittenSaysWhy) {
    // A plain file stands where a parent folder is needed, so the store cannot be created whatever
    // rights the test runs with.
    std::ofstream(dir + "/file") << "not a folder";
    const HistoryPlace bad = history_place(dir + "/file/store", "/games/zrs", 0, 0, "");
    std::string error;
    // Called directly, because keep() asserts success.
    EXPECT_FALSE(history_keep(bad, "SAVE0.ZRS", version_bytes(1), 0, bounds, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(history_list(bad, 0).empty());
}

TEST_F(HistoryTest, OnlyTheSaveFilesHaveHistoryNames) {
    EXPECT_EQ(history_file_name("save3.zrs"), "SAVE3.ZRS");
    EXPECT_EQ(history_file_name("SAVE3.OLD"), "SAVE3.old");
    // In turn: no digit, a letter for the digit, a cut extension, a foreign extension, and a
    // character before the name.
    for (const char* other : {"SAVE.ZRS", "SAVEA.ZRS", "SAVE3.ZR", "SAVE3.TXT", "XSAVE3.ZRS"})
        EXPECT_EQ(history_file_name(other), "") << other;
}

}  // namespace
