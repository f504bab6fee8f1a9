// A power cut at every write of a save into a Virtual98 FDD whose free sectors are not stored
// (one byte repeated, as its maker leaves them): each such sector is appended and only then
// named by its ID, so whatever the cut leaves opens as a Virtual98 FDD, and the save reads (with
// mtools, from the flattened sectors) as it was or as it is after.
#include <gtest/gtest.h>

#include "machine/disk/disk.h"
#include "machine/disk/fat_internal.h"
#include "machine/disk/image_file.h"
#include "tests/support/disk_fixture.h"
#include "tests/support/vol_files.h"

using namespace disk_fixture;
namespace ff = floppy_fixture;

namespace {

std::shared_ptr<FatVolume> mount(std::shared_ptr<ImageFile> file, const std::string& path) {
    DiskImage disk;
    std::string error;
    if (!disk_open_file(std::move(file), path, 0, disk, error)) return nullptr;
    return fat_mount(disk.device, error);
}

TEST(VfdCut, EveryCutOfASaveThatStoresNewSectorsLeavesAnImageWithTheOldOrNewSave) {
    Scratch s;
    const std::string path = s.path("demo.vfd");
    ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", path}, "", "", ""), 0);
    const Bytes pristine = load(path);
    Bytes old;
    {
        std::string error;
        auto fat = mount(image_file_open(path, error), path);
        ASSERT_TRUE(fat) << error;
        old = vol_files::read(fat_volume(fat), "\\SAVEDATA\\SAVE0.ZRS");
        ASSERT_FALSE(old.empty());
    }
    const Bytes more = pattern(6000, 8);
    Bytes fresh = old;
    fresh.insert(fresh.end(), more.begin(), more.end());
    for (uint64_t n = 0;; n++) {
        SCOPED_TRACE("writes before the cut: " + std::to_string(n));
        ASSERT_LT(n, 200u);
        save(path, pristine);
        bool done = false;
        {
            std::string error;
            auto file = image_file_open(path, error);
            ASSERT_TRUE(file) << error;
            auto fat = mount(file, path);
            ASSERT_TRUE(fat);
            image_file_cut_after(*file, n);
            done =
                vol_files::write(fat_volume(fat), "\\SAVEDATA\\SAVE0.ZRS", more, false, old.size());
        }
        const Bytes after = load(path);
        DiskImage d;
        std::string error;
        ASSERT_TRUE(disk_open(path, 0, d, error)) << error;
        EXPECT_EQ(d.kind, "Virtual98 FDD");
        const std::string vol = s.path("volume.img");
        save(vol, ff::flatten(ff::Floppy::vfd, after));
        std::string text;
        ASSERT_TRUE(mtype(vol, "SAVEDATA/SAVE0.ZRS", text));
        const Bytes now(text.begin(), text.end());
        EXPECT_TRUE(now == old || now == fresh) << now.size();
        if (done) {
            EXPECT_EQ(now, fresh);
            EXPECT_GT(after.size(), pristine.size()) << "the save stored sectors of its own";
            EXPECT_EQ(ff::vfd_unmarked_appended(after, pristine.size()), 0u);
            break;
        }
    }
}

}  // namespace
