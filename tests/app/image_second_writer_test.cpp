// Another program writes the image between the editor's open and its save, keeping the image
// file's size and time as an emulator holding it open does: it adds a file and grows another,
// before the backup or between the backup and the save. No cluster ends up in two files, the
// other program's files read back as it wrote them, and the save lands; where the other
// program rewrote the save file itself, the save is refused with the editor's message and
// what it wrote stays.
#include <functional>

#include "machine/disk/disk.h"
#include "machine/disk/fat.h"
#include "tests/app/app_support.h"
#include "tests/support/disk_fixture.h"

namespace {

using namespace disk_fixture;

// A sector device that runs `hook` just before the n-th change begins (counted once armed).
struct HookDevice {
    SectorDevice inner;
    int at = 0;
    std::function<void()> hook;
    bool armed = false;
    int begins = 0;
};

namespace hook_ops {
inline HookDevice& of(void* self) {
    return *static_cast<HookDevice*>(self);
}
bool read(void* self, uint64_t s, uint32_t n, uint8_t* b) {
    return device_read(of(self).inner, s, n, b);
}
bool write(void* self, uint64_t s, uint32_t n, const uint8_t* b) {
    return device_write(of(self).inner, s, n, b);
}
bool begin(void* self) {
    HookDevice& h = of(self);
    if (h.armed && ++h.begins == h.at) h.hook();
    return device_begin_write(h.inner);
}
void end(void* self) {
    device_end_write(of(self).inner);
}
bool sync(void* self) {
    return device_sync(of(self).inner);
}
bool faulty(void* self, uint64_t s, uint32_t n) {
    return device_faulty(of(self).inner, s, n);
}
constexpr SectorDeviceOps OPS = {read, write, begin, end, sync, faulty};
}  // namespace hook_ops

struct Case {
    const char* what;
    bool hard_disk;
    int at;              // the change before which the other program writes
    bool rewrites_save;  // it rewrites SAVE0.ZRS too
};

class ImageSecondWriter : public AppTest {};

TEST_F(ImageSecondWriter, AnotherWriterMeanwhileLeavesNoSharedClusters) {
    SaveImage as_read = demo_image(20, 9);
    put_weapon(as_read, 1, 1, 100, 10, 5);
    SaveImage edited = as_read;
    word_put(weapon_slot(&edited, 1)->power, 5);
    const Bytes readme = pattern(3000, 5), grown = pattern(20000, 6), other = pattern(7000, 7),
                theirs = pattern(4000, 8);
    start();
    const Bytes failed_picture = message_picture(WRITE_FAILED);
    // With no backup yet, the save makes three changes: the backup made, the backup written,
    // the save file written (opened just before).
    const Case cases[] = {
        {"FDI, before the backup", false, 1, false},
        {"FDI, between the backup and the save", false, 3, false},
        {"HDI, before the backup", true, 1, false},
        {"HDI, between the backup and the save", true, 3, false},
        {"FDI, the save file rewritten after the editor opened it", false, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        std::string image, where, dir;
        uint64_t vol_at = 0, vol_bytes = 0;
        const std::string save0 = host_file(s, "SAVE0.ZRS", image_bytes(as_read));
        if (c.hard_disk) {
            image = s.path("game.hdi");
            ASSERT_TRUE(make_hd(image, HdKind::hdi, vol_at));
            vol_bytes = HD_BYTES - HD_CYL_BYTES;
            where = image + "@@" + std::to_string(vol_at);
        } else {
            where = s.path("fd.hdm");
            ASSERT_TRUE(make_2hd(where));
            vol_bytes = 1232 * 1024;
        }
        ASSERT_TRUE(mcopy_in(where, host_file(s, "README.TXT", readme), "README.TXT"));
        ASSERT_TRUE(mcopy_in(where, save0, "SAVE0.ZRS"));
        if (!c.hard_disk) {
            image = s.path("game.fdi");
            save(image, fdi_of(load(where)));
            vol_at = FDI_HEADER;
            where = image + "@@" + std::to_string(vol_at);
        }
        const std::string fsck_before = fsck_findings(s, image, vol_at, vol_bytes);

        DiskImage disk;
        std::string error;
        ASSERT_TRUE(disk_open(image, 0, disk, error)) << error;
        auto hook = std::make_shared<HookDevice>();
        hook->inner = disk.device;
        hook->at = c.at;
        // The other program, and then the image file's time put back as it was.
        hook->hook = [&] {
            std::string stamp;
            ASSERT_TRUE(sh("stat -c %.9Y " + image, &stamp));
            stamp.erase(stamp.find_last_not_of("\n") + 1);
            EXPECT_TRUE(mcopy_in(where, host_file(s, "OTHER.DAT", other), "OTHER.DAT"));
            EXPECT_TRUE(mcopy_in(where, host_file(s, "README.TXT", grown), "README.TXT"));
            if (c.rewrites_save) {
                EXPECT_TRUE(mcopy_in(where, host_file(s, "SAVE0.ZRS", theirs), "SAVE0.ZRS"));
            }
            EXPECT_TRUE(sh("touch -d @" + stamp + " " + image));
        };
        SectorDevice dev = disk.device;
        dev.ops = &hook_ops::OPS;
        dev.state = hook;
        if (c.hard_disk)
            dev =
                device_slice(dev, HD_CYL_BYTES / HD_SECTOR, (HD_BYTES - HD_CYL_BYTES) / HD_SECTOR);
        auto fat = fat_mount(dev, error);
        ASSERT_TRUE(fat) << error;
        cfg.volume = fat_volume(fat);
        boot();
        Bytes shown;
        {
            Pump p;
            p.key(PCKEY_DOWN).key(PCKEY_RETURN).type("5").key(PCKEY_ESC);
            p.then([&] { hook->armed = true; }).type("y");
            if (c.rewrites_save) p.then([&] { shown = top_window_picture(); }).key(PCKEY_RETURN);
            p.then([&] { hook->armed = false; }).key(PCKEY_F10).type("y");
            EXPECT_EQ(run_main(), 0);
        }
        machine_halt();
        fat.reset();
        EXPECT_GE(hook->begins, c.at) << "the other program wrote";

        // No shared clusters, and nothing else amiss.
        EXPECT_EQ(fsck_findings(s, image, vol_at, vol_bytes), fsck_before);
        std::string text;
        ASSERT_TRUE(mtype(where, "OTHER.DAT", text));
        EXPECT_EQ(Bytes(text.begin(), text.end()), other);
        ASSERT_TRUE(mtype(where, "README.TXT", text));
        EXPECT_EQ(Bytes(text.begin(), text.end()), grown);
        ASSERT_TRUE(mtype(where, "SAVE0.old", text));
        EXPECT_EQ(Bytes(text.begin(), text.end()), image_bytes(as_read));
        ASSERT_TRUE(mtype(where, "SAVE0.ZRS", text));
        if (c.rewrites_save) {
            EXPECT_EQ(shown, failed_picture);
            EXPECT_EQ(Bytes(text.begin(), text.end()), theirs);
        } else {
            EXPECT_EQ(Bytes(text.begin(), text.end()), image_bytes(edited));
        }
    }
}

}  // namespace
