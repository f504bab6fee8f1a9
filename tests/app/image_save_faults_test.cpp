// A save into a disk image whose medium fails at the n-th sector write, for every n the save
// makes: the editor shows its failure message, the save file keeps the bytes it had, the
// backup (when there is one) holds the image as loaded, and the volume stays sound.
#include <map>

#include "host/place/image_volume.h"
#include "machine/disk/disk.h"
#include "tests/app/app_support.h"
#include "tests/support/disk_fixture.h"
#include "tests/support/failing_device.h"

namespace {

class ImageSaveFaults : public AppTest {};

TEST_F(ImageSaveFaults, EverySectorWriteOfASaveThatFailsShowsTheMessageAndKeepsTheFiles) {
    using namespace disk_fixture;
    SaveImage as_read = demo_image(20, 9);
    put_weapon(as_read, 1, 1, 100, 10, 5);
    SaveImage edited = as_read;
    word_put(weapon_slot(&edited, 1)->power, 5);
    Scratch s;
    const std::string raw = s.path("fd.hdm"), img = s.path("game.fdi");
    ASSERT_TRUE(make_2hd(raw));
    ASSERT_TRUE(mcopy_in(raw, host_file(s, "SAVE3.ZRS", image_bytes(as_read)), "SAVE3.ZRS"));
    const Bytes pristine = fdi_of(load(raw));
    const std::string fsck_before = fsck_findings(s, raw, 0, 1232 * 1024);

    start();
    std::map<const char*, Bytes> pictures;
    for (const char* m : {CANNOT_CREATE, WRITE_FAILED}) pictures[m] = message_picture(m);

    // One save with no fault counts its writes; then each of them fails in turn.
    int writes = 0;
    for (int n = 0; n <= writes; n++) {
        SCOPED_TRACE("failing write " + std::to_string(n));
        save(img, pristine);
        DiskImage disk;
        std::string error;
        ASSERT_TRUE(disk_open(img, 0, disk, error)) << error;
        std::shared_ptr<FailingDevice> failing;
        auto fat = fat_mount(failing_device(disk.device, failing, n, false), error);
        ASSERT_TRUE(fat) << error;
        cfg.volume = fat_volume(fat);
        boot();
        Bytes shown;
        {
            Pump p;
            p.key(PCKEY_DOWN, 4).key(PCKEY_RETURN).type("5").key(PCKEY_ESC);
            p.then([&] { failing->armed = true; }).type("y");
            if (n > 0) p.then([&] { shown = top_window_picture(); }).key(PCKEY_RETURN);
            p.then([&] { failing->armed = false; }).key(PCKEY_F10).type("y");
            EXPECT_EQ(run_main(), 0);
        }
        machine_halt();
        const Bytes after = load(img);
        save(raw, Bytes(after.begin() + FDI_HEADER, after.end()));
        std::string text;
        ASSERT_TRUE(mtype(raw, "SAVE3.ZRS", text));
        EXPECT_EQ(fsck_findings(s, raw, 0, 1232 * 1024), fsck_before);
        if (n == 0) {
            EXPECT_EQ(Bytes(text.begin(), text.end()), image_bytes(edited));
            writes = failing->writes;
            continue;
        }
        EXPECT_TRUE(shown == pictures[CANNOT_CREATE] || shown == pictures[WRITE_FAILED]);
        EXPECT_EQ(Bytes(text.begin(), text.end()), image_bytes(as_read));
        if (mtype(raw, "SAVE3.old", text)) {
            EXPECT_EQ(Bytes(text.begin(), text.end()), image_bytes(as_read));
        }
    }
    EXPECT_GT(writes, 6) << "a save writes the backup and the save file, each with its entry";
}

}  // namespace
