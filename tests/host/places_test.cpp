#include "host/place/places.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/portable.h"

namespace {

class PlacesTest : public ::testing::Test {
   protected:
    void SetUp() override {
        dir = scratch_dir_make("places");
        ASSERT_FALSE(dir.empty());
        // The file's folder does not exist yet: remembering makes it.
        file = dir + "/config/zrsedit/places";
        // Real folders, because a place that no longer exists is dropped from the list when it is
        // read.
        for (const char* name : {"a", "b", "c"}) {
            const std::string p = dir + "/" + name;
            std::filesystem::create_directory(p);
            folders.push_back(p);
        }
        image = dir + "/game.hdi";
        std::ofstream(image) << "x";
    }
    void TearDown() override { scratch_dir_remove(dir); }

    // Reads the file again at each call, so it shows what was stored and not something held in
    // memory. place_arg joins an image and its inner directory with "::".
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const Place& p : places_read(file)) out.push_back(place_arg(p));
        return out;
    }
    void remember(const Place& p) {
        std::string error;
        ASSERT_TRUE(places_remember(file, p, error)) << error;
    }

    std::string dir, file, image;
    std::vector<std::string> folders;
};

TEST_F(PlacesTest, NewestFirstOnceEachAndAtMostTheLimit) {
    EXPECT_TRUE(places_read(file).empty());  // no file yet: nothing to offer
    remember({folders[0], 0, ""});
    remember({folders[1], 0, ""});
    remember({image, 2, "\\GAME\\SAVES"});
    remember({folders[0], 0, ""});  // opened again: first, and only once
    EXPECT_EQ(paths(),
              (std::vector<std::string>{folders[0], image + "::\\GAME\\SAVES", folders[1]}));
    // The partition and the directory inside come back as they were kept.
    const std::vector<Place> read = places_read(file);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].partition, 2u);
    EXPECT_EQ(read[1].inner, "\\GAME\\SAVES");
    // The same image at another directory is another place.
    remember({image, 2, "\\OTHER"});
    EXPECT_EQ(places_read(file).size(), 4u);

    // Makes three more new places than the limit, each with its own folder so that none is left
    // out as missing. The numbers run from 0 to PLACES_MAX + 2, so the last one made must head the
    // list and the older entries fall off its end.
    for (size_t i = 0; i < PLACES_MAX + 3; i++) {
        const std::string p = dir + "/many" + std::to_string(i);
        std::filesystem::create_directory(p);
        remember({p, 0, ""});
    }
    const std::vector<std::string> kept = paths();
    ASSERT_EQ(kept.size(), PLACES_MAX);
    EXPECT_EQ(kept[0], dir + "/many" + std::to_string(PLACES_MAX + 2));
}

TEST_F(PlacesTest, APlaceThatIsGoneIsLeftOutAndForgotten) {
    remember({folders[0], 0, ""});
    remember({image, 0, "\\"});
    remember({folders[1], 0, ""});
    scratch_dir_remove(folders[1]);
    std::remove(image.c_str());
    EXPECT_EQ(paths(), std::vector<std::string>{folders[0]});
    // Reading already hides the missing places, so the test remembers one more to have the file
    // written again, then searches the raw text to see that they were really dropped from it.
    remember({folders[2], 0, ""});
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find(folders[1]), std::string::npos) << text;
    EXPECT_EQ(text.find(image), std::string::npos) << text;
}

TEST_F(PlacesTest, LinesThatAreNoPlaceAreSkippedAndNamesThatCannotBeKeptAreRefused) {
    std::filesystem::create_directories(dir + "/config/zrsedit");
    // All three lines name folders that exist, so the first two are skipped for their fields and
    // not because the place is gone. Binary mode keeps the "\r\n" exactly as written on any host.
    std::ofstream(file, std::ios::binary) << "# a comment\n\n"
                                          << folders[0] << "\t99\tX\n"
                                          << folders[1] << "\tnot-a-number\n"
                                          << folders[2] << "\r\n";
    EXPECT_EQ(paths(), std::vector<std::string>{folders[2]});  // a CRLF line still reads
    std::string error;
    // A tab separates the fields and a newline ends the entry, so a name holding either could not
    // be read back. The refusal must also leave the stored list as it was.
    EXPECT_FALSE(places_remember(file, {folders[0] + "\tx", 0, ""}, error));
    EXPECT_FALSE(places_remember(file, {image, 0, "\\A\nB"}, error));
    EXPECT_EQ(paths(), std::vector<std::string>{folders[2]});
}

// The list is written beside and renamed over: a write that cannot be made (here the file
// beside is taken by a folder) fails, and the old list reads as it was.
TEST_F(PlacesTest, AWriteThatFailsLeavesTheOldListReadable) {
    remember({folders[0], 0, ""});
    remember({folders[1], 0, ""});
    const std::vector<std::string> before = paths();
    ASSERT_EQ(before.size(), 2u);
    std::filesystem::create_directory(file + ".new");
    std::string error;
    EXPECT_FALSE(places_remember(file, {folders[2], 0, ""}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(paths(), before);
    std::filesystem::remove(file + ".new");
    remember({folders[2], 0, ""});
    EXPECT_EQ(paths().front(), folders[2]);
}

// These paths need not exist, and both slash styles are split on any host. A trailing slash is
// ignored, except that "/" alone stays "/" rather than becoming empty.
TEST(PlaceName, TheLastPartAndThePathInsideAnImage) {
    EXPECT_EQ(place_name({"/home/u/games/zrs", 0, ""}), "zrs");
    EXPECT_EQ(place_name({"/home/u/games/zrs/", 0, ""}), "zrs");
    EXPECT_EQ(place_name({"C:\\Games\\demo.hdi", 1, "\\SAVEDATA"}), "demo.hdi::\\SAVEDATA");
    EXPECT_EQ(place_name({"/img/demo.fdi", 0, "\\"}), "demo.fdi");  // the root: the name says it
    EXPECT_EQ(place_name({"/", 0, ""}), "/");
}

}  // namespace
