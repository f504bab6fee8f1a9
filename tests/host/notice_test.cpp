// The host's line when the DOS refused a write because the image changed on the disk since it
// was opened: only the host can tell that from a refusal, and the user must reopen the image.
#include "host/place/notice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "host/place/image.h"
#include "machine/disk/fat.h"
#include "machine/machine.h"
#include "platform/dos.h"
#include "tests/support/portable.h"

namespace {

class NoticeTest : public ::testing::Test {
   protected:
    std::string dir, image;
    void SetUp() override {
        dir = scratch_dir_make("notice");
        ASSERT_FALSE(dir.empty());
        image = dir + "/demo.fdi";
        ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", image}, "", "", ""), 0);
    }
    void TearDown() override {
        machine_halt();
        scratch_dir_remove(dir);
    }
};

TEST_F(NoticeTest, AnImageChangedOnTheDiskSaysToReopenIt) {
    ImageRequest req;
    req.image = image;
    req.wanted = is_save_file_name;
    ImageMounted mounted;
    std::string error;
    std::vector<std::string> several;
    ASSERT_TRUE(image_volume_open(req, mounted, error, several)) << error;
    MachineConfig cfg;
    cfg.volume = fat_volume(mounted.fat);
    ASSERT_TRUE(machine_boot(cfg, &error)) << error;
    notice_place_opened({image, 0, mounted.dir}, &mounted);

    // A write that goes through says nothing.
    int h = dos_create("FIRST.TXT");
    ASSERT_GE(h, 0);
    dos_close(h);
    testing::internal::CaptureStderr();
    notice_watch_refusals();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Another program writes the image: the next change is refused, and the line says why.
    std::filesystem::last_write_time(
        image, std::filesystem::last_write_time(image) + std::chrono::seconds(10));
    EXPECT_LT(dos_create("SECOND.TXT"), 0);
    testing::internal::CaptureStderr();
    notice_watch_refusals();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("zrsedit: the image demo.fdi::\\SAVEDATA was changed by another program "
                        "since zrsedit opened it, so nothing was written: close the emulator and "
                        "open the image again"),
              std::string::npos)
        << said;
    // Said once for each refusal, not at every request after it.
    testing::internal::CaptureStderr();
    notice_watch_refusals();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
