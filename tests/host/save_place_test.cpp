// The save commands' write into an image while another program has it: changed on the disk
// since the place was opened, or locked. Nothing is written and the one line says why.
#include "host/saves/save_place.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/save.h"
#include "tests/support/portable.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string image_path;

// Another program writes the image meanwhile: a byte of the FDI header's unused part.
void other_program_writes() {
    std::fstream f(image_path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0x100);
    f.put('X');
    f.close();
    file_set_modified(image_path, file_modified(image_path) - 100);
}

class SavePlaceTest : public ::testing::Test {
   protected:
    std::string dir;
    Options o;
    void SetUp() override {
        dir = scratch_dir_make("zrs-saveplace");
        ASSERT_FALSE(dir.empty());
        image_path = dir + "/demo.fdi";
        ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", image_path}, "", "", ""), 0);
        o.history_dir = dir + "/hist";
    }
    void TearDown() override {
        save_place_set_before_write(nullptr);
        scratch_dir_remove(dir);
    }
};

TEST_F(SavePlaceTest, AnImageChangedMeanwhileIsNotWritten) {
    SavePlace p;
    std::string error;
    ASSERT_TRUE(save_place_open(o, image_path, p, error)) << error;
    save_place_set_before_write(other_program_writes);
    const Bytes save(SAVE_SIZE, 7);
    EXPECT_FALSE(save_place_write(p, 0, save, 0x5021, 0, error));
    EXPECT_NE(error.find("was changed by another program"), std::string::npos) << error;
    save_place_set_before_write(nullptr);
    const Bytes changed = load(image_path);  // the other program's byte, and nothing of ours
    SavePlace again;
    ASSERT_TRUE(save_place_open(o, image_path, again, error)) << error;
    DosReplaced now;
    bool exists = false;
    ASSERT_TRUE(save_place_read(again, "SAVE0.ZRS", now, exists));
    EXPECT_NE(now.bytes, save);
    EXPECT_FALSE(save_place_read(again, "SAVE0.old", now, exists));
    EXPECT_EQ(load(image_path), changed);
}

TEST_F(SavePlaceTest, AnImageAnotherProgramHoldsIsNotWritten) {
    SavePlace p;
    std::string error;
    ASSERT_TRUE(save_place_open(o, image_path, p, error)) << error;
    const Bytes before = load(image_path);
    const int64_t token = lock_elsewhere(image_path);
    ASSERT_GE(token, 0);
    EXPECT_FALSE(save_place_write(p, 0, Bytes(SAVE_SIZE, 7), 0x5021, 0, error));
    lock_release(token);
    EXPECT_NE(error.find("in use by another program"), std::string::npos) << error;
    EXPECT_EQ(load(image_path), before);
}

}  // namespace
