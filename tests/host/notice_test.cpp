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
#include "tests/support/cut_device.h"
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

// An image renamed over (as a sync tool puts a new copy in place) or deleted while open: the
// save would go into a file nobody can reach, so it is refused, the new file at the name is
// left as it is, and the line says why.
TEST_F(NoticeTest, AnImageReplacedOrDeletedUnderItsNameIsNotWrittenAndSaysSo) {
    int refused_by_host = 0;
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "renamed over");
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
        const std::string copy = dir + "/copy.fdi";
        std::filesystem::remove(copy);
        std::filesystem::copy_file(image, copy);
        std::error_code ec;
        if (deleted)
            std::filesystem::remove(image, ec);
        else
            std::filesystem::rename(copy, image, ec);
        if (ec || (deleted && std::filesystem::exists(image))) {
            // Windows replaces no file that is open, and Wine deletes one only at its last
            // close: there the name leads to the open file until then.
            machine_halt();
            mounted = {};
            refused_by_host++;
            continue;
        }
        const auto before = deleted ? 0 : std::filesystem::file_size(image);
        const auto time_before =
            deleted ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(image);
        EXPECT_LT(dos_create("SECOND.TXT"), 0);
        testing::internal::CaptureStderr();
        notice_watch_refusals();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("zrsedit: the image demo.fdi::\\SAVEDATA was replaced by another "
                            "file or deleted since zrsedit opened it, so nothing was written"),
                  std::string::npos)
            << said;
        if (!deleted) {
            EXPECT_EQ(std::filesystem::file_size(image), before);
            EXPECT_EQ(std::filesystem::last_write_time(image), time_before);
        }
        machine_halt();
        mounted = {};
        if (deleted) std::filesystem::rename(copy, image, ec);
    }
    if (refused_by_host == 2) GTEST_SKIP() << "this host keeps an open file from being replaced";
}

// Another program that takes no lock, as the tests stand it in: at the device's first sync
// (a change half-way), it marks the last cluster of the FAT's first sector used.
struct Meddler {
    SectorDevice inner;
    bool done = false;
};
Meddler& meddler(void* self) {
    return *static_cast<Meddler*>(self);
}
bool m_read(void* self, uint64_t s, uint32_t n, uint8_t* b) {
    return device_read(meddler(self).inner, s, n, b);
}
bool m_write(void* self, uint64_t s, uint32_t n, const uint8_t* b) {
    return device_write(meddler(self).inner, s, n, b);
}
bool m_begin(void* self) {
    return device_begin_write(meddler(self).inner);
}
void m_end(void* self) {
    device_end_write(meddler(self).inner);
}
bool m_sync(void* self) {
    Meddler& m = meddler(self);
    if (!m.done) {
        m.done = true;
        std::vector<uint8_t> fat(m.inner.sector_size);
        if (device_read(m.inner, 1, 1, fat.data())) {
            fat.back() = 0xFF;
            device_write(m.inner, 1, 1, fat.data());
        }
    }
    return device_sync(m.inner);
}
constexpr SectorDeviceOps MEDDLER_OPS = {m_read, m_write, m_begin, m_end, m_sync, nullptr};

// A change whose undo could not be written, or during which another program wrote the FAT:
// the volume takes no more changes, and this save and every later one say why.
TEST_F(NoticeTest, AVolumeStoppedForTheRunSaysWhyAtEachRefusal) {
    struct Case {
        const char* name;
        bool meddle;
        const char* line;
    };
    for (const Case& c :
         {Case{"an undo that failed", false,
               "zrsedit: the image demo.fdi::\\SAVEDATA could not be put back as it was after a "
               "failed write, so nothing more is written to it in this run"},
          Case{"another program's write", true,
               "zrsedit: the image demo.fdi::\\SAVEDATA was changed by another program during "
               "the save, so nothing more is written to it in this run: close zrsedit and check "
               "the image"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", image}, "", "", ""), 0);
        std::shared_ptr<CutDevice> cut;
        ImageRequest req;
        req.image = image;
        req.wanted = is_save_file_name;
        req.wrap_device = [&](const SectorDevice& d) {
            if (!c.meddle) return cut_device(d, cut, 2, false, true);
            SectorDevice m = d;
            m.ops = &MEDDLER_OPS;
            m.state = std::make_shared<Meddler>(Meddler{d, false});
            return m;
        };
        ImageMounted mounted;
        std::string error;
        std::vector<std::string> several;
        ASSERT_TRUE(image_volume_open(req, mounted, error, several)) << error;
        MachineConfig cfg;
        cfg.volume = fat_volume(mounted.fat);
        ASSERT_TRUE(machine_boot(cfg, &error)) << error;
        notice_place_opened({image, 0, mounted.dir}, &mounted);
        const uint8_t bytes[3000] = {1, 2, 3};
        int h = dos_create("SECOND.TXT");
        if (h >= 0) {
            dos_write(h, bytes, sizeof bytes);
            dos_close(h);
        }
        EXPECT_NE(fat_stopped(*mounted.fat), FatStop::none);
        for (int save = 0; save < 2; save++) {
            if (save == 1) {
                EXPECT_LT(dos_create("THIRD.TXT"), 0);
            }
            testing::internal::CaptureStderr();
            notice_watch_refusals();
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
        }
        machine_halt();
    }
}

}  // namespace
