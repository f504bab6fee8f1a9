// A save into a DCP whose free space lies only in tracks the file does not store: those tracks
// cannot be written, so the editor shows its failure message and the save file keeps its bytes.
#include "host/place/image_volume.h"
#include "machine/disk/disk.h"
#include "tests/app/app_support.h"
#include "tests/support/disk_fixture.h"

namespace {

class ImageDcpSave : public AppTest {};

TEST_F(ImageDcpSave, ASaveNeedingATrackNotStoredShowsTheFailureMessage) {
    using namespace disk_fixture;
    namespace ff = floppy_fixture;
    SaveImage as_read = demo_image(20, 9);
    Scratch s;
    const std::string raw = s.path("fd.hdm"), img = s.path("game.dcp");
    ASSERT_TRUE(make_2hd(raw));
    ASSERT_TRUE(mcopy_in(raw, host_file(s, "SAVE3.ZRS", image_bytes(as_read)), "SAVE3.ZRS"));
    // The tracks after the one holding the last used cluster are left out of the file.
    const Bytes vol = load(raw);
    uint32_t c = 2;
    while (((vol[1024 + c + c / 2] | vol[1025 + c + c / 2] << 8) >> ((c & 1) * 4) & 0xFFF) != 0)
        c++;
    const uint32_t from = (11 + c - 2 + ff::SPT - 1) / ff::SPT;
    Bytes dcp = ff::wrap(ff::Floppy::dcp, vol);
    dcp[161] = 0;
    std::fill(dcp.begin() + 1 + from, dcp.begin() + 1 + ff::TRACKS, 0);
    dcp.resize(162 + size_t(from) * ff::TRACK);
    save(img, dcp);

    start();
    const Bytes cannot = message_picture(CANNOT_CREATE), failed = message_picture(WRITE_FAILED);
    ImageMounted m;
    std::string error;
    std::vector<std::string> several;
    ASSERT_TRUE(image_volume_open(ImageRequest{img, "", false, 0, 0, save_file}, m, error, several))
        << error;
    cfg.volume = fat_volume(m.fat);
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
    EXPECT_TRUE(shown == cannot || shown == failed);
    // The save file keeps its bytes, the DCP its map and size; only the backup's entry (made
    // before its data found no room) may be new, as in a full folder.
    const Bytes after = load(img);
    ASSERT_EQ(after.size(), dcp.size());
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 162, dcp.begin()));
    save(raw, ff::flatten(ff::Floppy::dcp, after));
    std::string text;
    ASSERT_TRUE(mtype(raw, "SAVE3.ZRS", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), image_bytes(as_read));
    if (mtype(raw, "SAVE3.old", text)) {
        EXPECT_TRUE(text.empty());
    }
}

}  // namespace
