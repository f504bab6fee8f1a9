// A save into a disk image cut off at every sector write it makes, before the write and after
// half of its bytes, on a floppy and on a hard disk, with no backup yet and over one. After
// every cut the image opens, SAVE0.ZRS is the old save or the new one in full, the backup is
// empty or holds a whole image, fsck.fat finds nothing but lost clusters, and a second save
// works and leaves both files right.
#include <cstdio>
#include <fstream>
#include <regex>

#include "machine/disk/disk.h"
#include "machine/disk/fat.h"
#include "tests/app/app_support.h"
#include "tests/support/cut_device.h"
#include "tests/support/disk_fixture.h"

namespace {

using namespace disk_fixture;

// The image a test works on: a floppy (FDI) with the saves in the root, or a hard disk (HDI)
// with them in \GAME.
struct Layout {
    const char* name;
    bool hard_disk;
    bool backup_before;  // SAVE0.old is there from an earlier save
};

struct Image {
    std::string path, dir;
    uint64_t vol_at = 0, vol_bytes = 0;
    bool hard_disk = false;
};

// fsck.fat's findings without the ones a cut may leave: lost clusters, and FAT copies that
// differ where DOS reads the first. `lost` gets the clusters it would reclaim.
std::string unexpected_findings(const Scratch& s, const Image& im, int& lost) {
    const std::string all = fsck_findings(s, im.path, im.vol_at, im.vol_bytes);
    static const std::regex reclaimed("Reclaimed ([0-9]+) unused clusters? \\([0-9]+ bytes\\)\\.");
    std::string rest;
    lost = 0;
    size_t from = 0;
    while (from < all.size()) {
        const size_t nl = all.find('\n', from);
        const std::string line = all.substr(from, nl - from);
        from = nl + 1;
        std::smatch m;
        if (std::regex_match(line, m, reclaimed)) {
            lost = std::stoi(m[1]);
            continue;
        }
        if (line.empty() || line == "Leaving filesystem unchanged." ||
            line == "FATs differ but appear to be intact." || line == "  Using first FAT.")
            continue;
        rest += line + "\n";
    }
    return rest;
}

// The volume of the image, seen through `wrap` (a cut device, or none).
std::shared_ptr<FatVolume> mount(const Image& im, std::shared_ptr<CutDevice>* cut, int cut_at,
                                 bool torn) {
    DiskImage disk;
    std::string error;
    EXPECT_TRUE(disk_open(im.path, 0, disk, error)) << error;
    SectorDevice dev = disk.device;
    if (cut) dev = cut_device(dev, *cut, cut_at, torn, false);
    if (im.hard_disk)
        dev = device_slice(dev, HD_CYL_BYTES / HD_SECTOR, (HD_BYTES - HD_CYL_BYTES) / HD_SECTOR);
    auto fat = fat_mount(dev, error);
    EXPECT_TRUE(fat) << error;
    if (fat && !fat_change_dir(*fat, im.dir, error)) ADD_FAILURE() << error;
    return fat;
}

// A file of the volume; `found` false when it is not there.
Bytes volume_file(const std::shared_ptr<FatVolume>& fat, const std::string& name, bool& found) {
    const Volume v = fat_volume(fat);
    VolNode n;
    v.ops->resolve(v.state.get(), name, n);
    VolFileId f = 0;
    found = n.type == VOL_FILE && v.ops->open(v.state.get(), n, 0, f) == 0;
    if (!found) return {};
    Bytes b(1 << 16);
    size_t got = 0;
    EXPECT_TRUE(v.ops->read(v.state.get(), f, 0, b.data(), b.size(), got));
    b.resize(got);
    v.ops->close(v.state.get(), f);
    return b;
}

// The image file put back as `pristine`, writing only the blocks that differ.
void restore(const std::string& path, const Bytes& pristine) {
    constexpr size_t BLOCK = 64 * 1024;
    const Bytes now = load(path);
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    for (size_t at = 0; at < pristine.size(); at += BLOCK) {
        const size_t n = std::min(BLOCK, pristine.size() - at);
        if (now.size() == pristine.size() &&
            std::equal(now.begin() + long(at), now.begin() + long(at + n),
                       pristine.begin() + long(at)))
            continue;
        f.seekp(std::streamoff(at));
        f.write(reinterpret_cast<const char*>(pristine.data() + at), std::streamsize(n));
    }
}

class ImagePowerCut : public AppTest, public ::testing::WithParamInterface<Layout> {
   protected:
    // The editor saving slot 1 after typing `digit` over weapon 1's power; the message it
    // showed, if any. The cut device counts only the writes of the save.
    Bytes save_once(const std::shared_ptr<FatVolume>& fat, CutDevice* cut, const char* digit,
                    bool message) {
        cfg.volume = fat_volume(fat);
        boot();
        Bytes shown;
        {
            Pump p;
            p.key(PCKEY_DOWN).key(PCKEY_RETURN).type(digit).key(PCKEY_ESC);
            p.then([&] {
                 if (cut) cut->armed = true;
             }).type("y");
            if (message) p.then([&] { shown = top_window_picture(); }).key(PCKEY_RETURN);
            p.then([&] {
                 if (cut) cut->armed = false;
             })
                .key(PCKEY_F10)
                .type("y");
            EXPECT_EQ(run_main(), 0);
        }
        machine_halt();
        return shown;
    }
};

TEST_P(ImagePowerCut, EveryCutLeavesTheOldSaveOrTheNewAndTheNextSaveWorks) {
    SaveImage as_read = demo_image(20, 9);
    put_weapon(as_read, 1, 1, 100, 10, 5);
    SaveImage edited = as_read, edited_again = as_read, older = demo_image(19, 4);
    word_put(weapon_slot(&edited, 1)->power, 5);
    word_put(weapon_slot(&edited_again, 1)->power, 7);
    // The save file is longer than the image the editor knows: its tail is carried along.
    const Bytes tail = pattern(174, 77);
    auto with_tail = [&](const SaveImage& im) {
        Bytes b = image_bytes(im);
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    const Bytes old_save = with_tail(as_read), new_save = with_tail(edited);
    start();
    std::map<const char*, Bytes> pictures;
    for (const char* m : {CANNOT_CREATE, WRITE_FAILED}) pictures[m] = message_picture(m);

    int states = 0, most_lost = 0;
    {
        const Layout& l = GetParam();
        Scratch s;
        Image im;
        im.hard_disk = l.hard_disk;
        const std::string save0 = host_file(s, "SAVE0.ZRS", old_save),
                          old0 = host_file(s, "SAVE0.old", image_bytes(older));
        if (l.hard_disk) {
            im.path = s.path("game.hdi");
            ASSERT_TRUE(make_hd(im.path, HdKind::hdi, im.vol_at));
            im.vol_bytes = HD_BYTES - HD_CYL_BYTES;
            im.dir = "\\GAME";
            const std::string where = im.path + "@@" + std::to_string(im.vol_at);
            ASSERT_TRUE(mmd(where, "GAME"));
            ASSERT_TRUE(
                mcopy_in(where, host_file(s, "README.TXT", pattern(3000, 5)), "README.TXT"));
            ASSERT_TRUE(mcopy_in(where, save0, "GAME/SAVE0.ZRS"));
            if (l.backup_before) {
                ASSERT_TRUE(mcopy_in(where, old0, "GAME/SAVE0.old"));
            }
        } else {
            const std::string raw = s.path("fd.hdm");
            ASSERT_TRUE(make_2hd(raw));
            ASSERT_TRUE(mcopy_in(raw, host_file(s, "README.TXT", pattern(3000, 5)), "README.TXT"));
            ASSERT_TRUE(mcopy_in(raw, save0, "SAVE0.ZRS"));
            if (l.backup_before) {
                ASSERT_TRUE(mcopy_in(raw, old0, "SAVE0.old"));
            }
            im.path = s.path("game.fdi");
            save(im.path, fdi_of(load(raw)));
            im.vol_at = FDI_HEADER;
            im.vol_bytes = 1232 * 1024;
            im.dir = "\\";
        }
        const Bytes pristine = load(im.path);
        int lost = 0;
        const std::string fsck_before = unexpected_findings(s, im, lost);
        ASSERT_EQ(lost, 0);

        // One save without a cut counts its writes.
        std::shared_ptr<CutDevice> cut;
        auto counted = mount(im, &cut, 0, false);
        save_once(counted, cut.get(), "5", false);
        counted.reset();
        const int writes = cut->writes;
        EXPECT_GT(writes, 6) << "the backup and the save, each with its data, FATs and entry";
        bool found = false;
        EXPECT_EQ(volume_file(mount(im, nullptr, 0, false), "SAVE0.ZRS", found), new_save);

        for (int n = 1; n <= writes; n++) {
            for (bool torn : {false, true}) {
                SCOPED_TRACE("cut at write " + std::to_string(n) + (torn ? ", torn" : ""));
                restore(im.path, pristine);
                auto fat = mount(im, &cut, n, torn);
                ASSERT_TRUE(fat);
                const Bytes shown = save_once(fat, cut.get(), "5", true);
                EXPECT_TRUE(shown == pictures[CANNOT_CREATE] || shown == pictures[WRITE_FAILED]);
                fat.reset();
                states++;

                auto after = mount(im, nullptr, 0, false);
                ASSERT_TRUE(after) << "the image opens after the cut";
                const Bytes saved = volume_file(after, "SAVE0.ZRS", found);
                EXPECT_TRUE(found && (saved == old_save || saved == new_save));
                const Bytes backup = volume_file(after, "SAVE0.old", found);
                if (l.backup_before) {
                    EXPECT_TRUE(backup == image_bytes(older) || backup == image_bytes(as_read));
                } else {
                    EXPECT_TRUE(!found || backup.empty() || backup == image_bytes(as_read));
                }
                EXPECT_EQ(unexpected_findings(s, im, lost), fsck_before);
                most_lost = std::max(most_lost, lost);

                // The next save, on the image as the cut left it.
                save_once(after, nullptr, "7", false);
                after = mount(im, nullptr, 0, false);
                EXPECT_EQ(volume_file(after, "SAVE0.ZRS", found), with_tail(edited_again));
                EXPECT_EQ(volume_file(after, "SAVE0.old", found),
                          Bytes(saved.begin(), saved.begin() + SAVE_SIZE));
                EXPECT_EQ(unexpected_findings(s, im, lost), fsck_before);
                if (n < writes) continue;
                // Once, as mtools reads it.
                std::string text;
                const std::string where = s.path("vol.img");
                const Bytes img = load(im.path);
                save(where, Bytes(img.begin() + long(im.vol_at),
                                  img.begin() + long(im.vol_at + im.vol_bytes)));
                ASSERT_TRUE(
                    mtype(where, (l.hard_disk ? "GAME/" : "") + std::string("SAVE0.ZRS"), text));
                EXPECT_EQ(Bytes(text.begin(), text.end()), with_tail(edited_again));
            }
        }
    }
    std::printf("power cuts, %s: %d cut states tried, at most %d clusters lost\n", GetParam().name,
                states, most_lost);
    RecordProperty("cut_states", states);
    RecordProperty("most_clusters_lost", most_lost);
}

std::string layout_name(const ::testing::TestParamInfo<Layout>& info) {
    static const char* const NAMES[] = {"fdi_first_save", "fdi_over_a_backup", "hdi_first_save",
                                        "hdi_over_a_backup"};
    return NAMES[info.index];
}

INSTANTIATE_TEST_SUITE_P(Images, ImagePowerCut,
                         ::testing::Values(Layout{"FDI, first save", false, false},
                                           Layout{"FDI, over a backup", false, true},
                                           Layout{"HDI, first save", true, false},
                                           Layout{"HDI, over a backup", true, true}),
                         layout_name);

}  // namespace
