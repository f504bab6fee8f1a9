// A save into an image whose volume is too full for the backup: the editor's failure message,
// and the save file, the FAT and fsck.fat's findings as they were.
#include "host/place/image_volume.h"
#include "tests/app/app_support.h"
#include "tests/support/disk_fixture.h"

namespace {

class ImageFull : public AppTest {};

TEST_F(ImageFull, AVolumeWithoutRoomForTheBackupShowsTheMessageAndKeepsTheSave) {
    using namespace disk_fixture;
    SaveImage as_read = demo_image(20, 9);
    put_weapon(as_read, 1, 1, 100, 10, 5);
    Scratch s;
    const std::string raw = s.path("fd.hdm"), img = s.path("game.fdi");
    ASSERT_TRUE(make_2hd(raw));
    ASSERT_TRUE(mcopy_in(raw, host_file(s, "SAVE3.ZRS", image_bytes(as_read)), "SAVE3.ZRS"));
    // 1221 clusters of 1024 bytes: the save holds 3; the filler leaves 2, one short of a backup.
    ASSERT_TRUE(
        mcopy_in(raw, host_file(s, "FILLER.DAT", Bytes(size_t(1216) * 1024, 6)), "FILLER.DAT"));
    save(img, fdi_of(load(raw)));
    const std::string fsck_before = fsck_findings(s, raw, 0, 1232 * 1024);

    start();
    const Bytes message = message_picture(WRITE_FAILED);
    ImageMounted m;
    std::string error;
    std::vector<std::string> several;
    ASSERT_TRUE(image_volume_open({img, "", false, 0, 0, save_file}, m, error, several)) << error;
    cfg.volume = fat_volume(m.fat);
    cfg.current_dir = m.dir;
    boot();
    Bytes shown;
    {
        Pump p;
        p.key(PCKEY_DOWN, 4).key(PCKEY_RETURN).type("5").key(PCKEY_ESC).type("y");
        p.then([&] { shown = top_window_picture(); }).key(PCKEY_RETURN);
        p.key(PCKEY_F10).type("y");
        EXPECT_EQ(run_main(), 0);
    }
    machine_halt();
    EXPECT_EQ(shown, message);
    const Bytes after = load(img);
    save(raw, Bytes(after.begin() + FDI_HEADER, after.end()));
    std::string text;
    ASSERT_TRUE(mtype(raw, "SAVE3.ZRS", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), image_bytes(as_read));
    EXPECT_FALSE(mtype(raw, "SAVE3.old", text)) << "no backup left behind";
    EXPECT_TRUE(fat_copies_agree(load(raw)));
    EXPECT_EQ(fsck_findings(s, raw, 0, 1232 * 1024), fsck_before);
}

}  // namespace
