// The rules DOS keeps on a FAT volume, kept inside an image: a full root refuses a new file, a
// subdirectory grows, read-only images, files and write-protected D88s refuse writes, names
// fold ASCII letters only, an image someone else changed or locked is not written, FAT copies
// that differ are read by the first, an open file is not deleted and a long name goes with its
// file.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/place/image_volume.h"
#include "machine/dos/dos.h"
#include "tests/support/disk_fixture.h"

using namespace disk_fixture;

namespace {

struct Fixture : ::testing::Test {
    Scratch s;
    std::string img = s.path("fd.hdm");
    std::shared_ptr<FatVolume> fat;
    Volume vol;

    void SetUp() override {
        ASSERT_TRUE(make_2hd(img));
        ASSERT_TRUE(mcopy_in(img, host_file(s, "SAVE0.ZRS", Bytes(1500, 7)), "SAVE0.ZRS"));
    }
    void mount(const std::string& image, const std::string& dir = "\\") {
        ImageRequest req{image, dir, true, 0, 0};
        ImageMounted m;
        std::string error;
        std::vector<std::string> several;
        ASSERT_TRUE(image_volume_open(req, m, error, several)) << error;
        fat = m.fat;
        vol = fat_volume(fat);
    }
    VolNode node(const std::string& name) {
        VolNode n;
        vol.ops->resolve(vol.state.get(), name, n);
        return n;
    }
    uint16_t create(const std::string& name, VolFileId& f, bool ro = false) {
        return vol.ops->create(vol.state.get(), node(name), ro, f);
    }
    uint16_t open(const std::string& name, int mode, VolFileId& f) {
        return vol.ops->open(vol.state.get(), node(name), mode, f);
    }
    VolStored write(VolFileId f, const Bytes& b) {
        return vol.ops->write(vol.state.get(), f, 0, b.data(), b.size());
    }
};

TEST_F(Fixture, AFullRootRefusesANewFileAndASubdirectoryGrows) {
    // 192 root entries: SAVE0.ZRS, the SUB directory and 190 more files fill it.
    std::string many;
    for (int i = 0; i < 190; i++) many += " " + host_file(s, "R" + std::to_string(i), Bytes(1, 1));
    ASSERT_TRUE(sh("mcopy -i " + img + many + " ::"));
    ASSERT_TRUE(mmd(img, "SUB"));
    many.clear();
    for (int i = 0; i < 30; i++) many += " " + host_file(s, "S" + std::to_string(i), Bytes(1, 1));
    ASSERT_TRUE(sh("mcopy -i " + img + many + " ::SUB"));
    const Bytes before = load(img);
    mount(img);
    VolFileId f = 0;
    EXPECT_EQ(create("NEW.BAK", f), DOS_ERR_ACCESS_DENIED);
    EXPECT_EQ(load(img), before);
    ASSERT_EQ(create("SUB\\NEW.BAK", f), 0);  // the 33rd entry of a 32-entry cluster
    ASSERT_EQ(write(f, Bytes(10, 'n')), VolStored::all);
    ASSERT_TRUE(vol.ops->close(vol.state.get(), f));
    std::string text;
    ASSERT_TRUE(mtype(img, "SUB/NEW.BAK", text));
    EXPECT_EQ(text, std::string(10, 'n'));
    EXPECT_TRUE(sh("fsck.fat -n " + img, &text)) << text;
}

TEST_F(Fixture, ReadOnlyFilesAndImagesRefuseWrites) {
    ASSERT_TRUE(sh("mattrib -i " + img + " +r ::SAVE0.ZRS"));
    mount(img);
    VolFileId f = 0;
    EXPECT_TRUE(node("SAVE0.ZRS").read_only);
    EXPECT_EQ(open("SAVE0.ZRS", 1, f), DOS_ERR_ACCESS_DENIED);
    EXPECT_EQ(create("SAVE0.ZRS", f), DOS_ERR_ACCESS_DENIED);
    EXPECT_EQ(vol.ops->remove(vol.state.get(), node("SAVE0.ZRS")), DOS_ERR_ACCESS_DENIED);
    ASSERT_EQ(vol.ops->set_read_only(vol.state.get(), node("SAVE0.ZRS"), false), 0);
    EXPECT_FALSE(node("SAVE0.ZRS").read_only);
    std::string attrs;
    sh("mattrib -i " + img + " ::SAVE0.ZRS", &attrs);
    EXPECT_EQ(attrs.substr(0, attrs.find("::")).find('R'), std::string::npos) << attrs;

    // The image file without write permission, and a write-protected D88, are read-only
    // volumes.
    const std::string ro = s.path("ro.hdm"), wp = s.path("wp.d88");
    save(ro, load(img));
    ASSERT_TRUE(make_read_only(ro));
    save(wp, d88_of(load(img), true));
    for (const std::string& image : {ro, wp}) {
        SCOPED_TRACE(image);
        const Bytes before = load(image);
        mount(image);
        EXPECT_EQ(open("SAVE0.ZRS", 1, f), DOS_ERR_ACCESS_DENIED);
        EXPECT_EQ(create("NEW.BAK", f), DOS_ERR_ACCESS_DENIED);
        ASSERT_EQ(open("SAVE0.ZRS", 0, f), 0);  // reading goes on
        Bytes b(2000);
        size_t got = 0;
        EXPECT_TRUE(vol.ops->read(vol.state.get(), f, 0, b.data(), b.size(), got));
        EXPECT_EQ(got, 1500u);
        EXPECT_EQ(load(image), before);
    }
}

TEST_F(Fixture, NamesFoldAsciiLettersButKeepShiftJisTrailBytes) {
    mount(img);
    VolFileId f = 0;
    // 0x83 0x61 is one double-byte character whose trail byte is an ASCII 'a'.
    ASSERT_EQ(create("\x83\x61x.dat", f), 0);
    vol.ops->close(vol.state.get(), f);
    EXPECT_EQ(node("\x83\x61X.DAT").type, VOL_FILE);
    EXPECT_EQ(node("\x83\x41X.DAT").type, VOL_NONE);  // 'A' is another trail byte
    // Stored as given, the trail byte unfolded (the root directory is at logical sector 5).
    const Bytes b = load(img);
    const std::string root(b.begin() + 5 * 1024, b.begin() + 6 * 1024);
    EXPECT_NE(root.find("\x83\x61X     DAT"), std::string::npos);
    // A longer name is cut to 8 + 3 as DOS cuts it.
    EXPECT_EQ(node("save0.zrsxyz").type, VOL_FILE);
    EXPECT_EQ(node("SAVE0ABCDEFGH.ZRS").type, VOL_NONE);
    EXPECT_EQ(node("SAVE0.ZR?").type, VOL_NONE);
}

TEST_F(Fixture, AnImageChangedOrLockedElsewhereIsNotWritten) {
    mount(img);
    VolFileId f = 0;
    ASSERT_EQ(open("SAVE0.ZRS", 1, f), 0);
    // An emulator writes the image after the editor read it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        Bytes b = load(img);
        b[b.size() - 1] ^= 1;
        save(img, b);
    }
    const Bytes changed = load(img);
    EXPECT_EQ(write(f, Bytes(10, 1)), VolStored::failed);
    EXPECT_EQ(load(img), changed);
    vol.ops->close(vol.state.get(), f);

    // Another process holds a lock on the image.
    mount(img);
    const int64_t lock = lock_elsewhere(img);
    ASSERT_NE(lock, -1);
    ASSERT_EQ(open("SAVE0.ZRS", 1, f), 0);
    EXPECT_EQ(write(f, Bytes(10, 1)), VolStored::failed);
    EXPECT_EQ(load(img), changed);
    lock_release(lock);
    EXPECT_EQ(write(f, Bytes(10, 1)), VolStored::all);  // the lock gone, the write goes on
}

}  // namespace

namespace {

// The save-folder search walks 16 directories deep and no deeper, so a hostile tree of
// directories ends the search instead of the run; saves within that depth are found.
TEST(SaveFolderSearch, FindsSavesSixteenDirectoriesDeepAndNoDeeper) {
    Scratch s;
    const std::string img = s.path("deep.hdm");
    ASSERT_TRUE(make_2hd(img));
    std::string path;
    for (int depth = 1; depth <= 17; depth++) {
        path += "/D" + std::to_string(depth);
        ASSERT_TRUE(mmd(img, path));
        if (depth >= 16) {
            const std::string name = depth == 16 ? "SAVE3.ZRS" : "SAVE4.ZRS";
            ASSERT_TRUE(
                mcopy_in(img, host_file(s, name, Bytes(10, 1)), path.substr(1) + "/" + name));
        }
    }
    ImageMounted m;
    std::string error;
    std::vector<std::string> several;
    ASSERT_TRUE(image_volume_open({img, "", false, 0, 0, save_file}, m, error, several)) << error;
    std::string want;
    for (int depth = 1; depth <= 16; depth++) want += "\\D" + std::to_string(depth);
    EXPECT_EQ(m.dir, want);
    EXPECT_TRUE(several.empty());
}

}  // namespace

namespace {

// The FAT sectors and the root directory of the 2HD floppy made by make_2hd.
constexpr size_t FAT1 = 1024, FAT2 = 3 * 1024, ROOT = 5 * 1024;

// A power cut between the two copies: the first marks cluster 900 taken, the second does not.
// The volume is read by the first copy, as DOS reads it, and the next change writes both.
TEST_F(Fixture, FatCopiesThatDifferAreReadByTheFirstAndWrittenWholeAtTheNextChange) {
    Bytes b = load(img);
    b[FAT1 + 900 + 900 / 2] = 0xFF;  // cluster 900 (even): its low byte
    b[FAT1 + 900 + 900 / 2 + 1] |= 0x0F;
    b[FAT2 + 512] = 0x5A;  // and the second copy differs far from it too
    save(img, b);
    mount(img);
    VolFileId f = 0;
    ASSERT_EQ(open("SAVE0.ZRS", 2, f), 0);
    EXPECT_EQ(write(f, Bytes(3000, 4)), VolStored::all);
    vol.ops->close(vol.state.get(), f);
    const Bytes after = load(img);
    EXPECT_TRUE(fat_copies_agree(after));
    EXPECT_EQ(after[FAT2 + 900 + 900 / 2], 0xFF) << "the first copy's lost cluster in both";
    std::string text;
    ASSERT_TRUE(mtype(img, "SAVE0.ZRS", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), Bytes(3000, 4));
}

// A file open on a handle is not deleted: the handle's next write would bring the entry back
// over clusters the delete freed.
TEST_F(Fixture, AFileStillOpenIsNotDeleted) {
    mount(img);
    VolFileId f = 0;
    ASSERT_EQ(open("SAVE0.ZRS", 2, f), 0);
    EXPECT_EQ(vol.ops->remove(vol.state.get(), node("SAVE0.ZRS")), DOS_ERR_ACCESS_DENIED);
    EXPECT_EQ(write(f, Bytes(5000, 2)), VolStored::all);
    vol.ops->close(vol.state.get(), f);
    EXPECT_EQ(vol.ops->remove(vol.state.get(), node("SAVE0.ZRS")), 0);
    std::string text;
    EXPECT_TRUE(sh("fsck.fat -n " + img, &text)) << text;
    EXPECT_EQ(text.find("Reclaimed"), std::string::npos) << text;
    EXPECT_EQ(node("SAVE0.ZRS").type, VOL_NONE);
}

// A file with a long name whose parts end one root sector and its short entry starts the
// next: deleting it deletes the parts too, and a new file of that short name has none.
TEST_F(Fixture, DeletingAFileDeletesItsLongNameAcrossSectors) {
    for (int i = 0; i < 28; i++)
        ASSERT_TRUE(mcopy_in(img, host_file(s, "F.DAT", Bytes(3, 1)), "F" + std::to_string(i)));
    const std::string long_name = "ALongNameThatNeedsThreeEntries.dat";
    ASSERT_TRUE(sh("env -u MTOOLS_NO_VFAT mcopy -i " + img + " " +
                   host_file(s, "L.DAT", Bytes(3, 2)) + " ::" + long_name));
    Bytes b = load(img);
    ASSERT_EQ(b[ROOT + 29 * 32 + 11], 0x0F) << "the parts start in the first root sector";
    ASSERT_EQ(std::string(b.begin() + ROOT + 32 * 32, b.begin() + ROOT + 32 * 32 + 11),
              "ALONGN~1DAT");
    mount(img);
    ASSERT_EQ(vol.ops->remove(vol.state.get(), node("ALONGN~1.DAT")), 0);
    b = load(img);
    for (int i = 29; i <= 32; i++) EXPECT_EQ(b[ROOT + i * 32], 0xE5) << "entry " << i;
    VolFileId f = 0;
    ASSERT_EQ(create("ALONGN~1.DAT", f), 0);
    vol.ops->close(vol.state.get(), f);
    std::string text;
    EXPECT_TRUE(sh("env -u MTOOLS_NO_VFAT mdir -i " + img + " ::", &text));
    EXPECT_EQ(text.find(long_name), std::string::npos) << text;
    EXPECT_TRUE(sh("fsck.fat -n " + img, &text)) << text;
    EXPECT_EQ(text.find("long"), std::string::npos) << text;
}

// Entries past the end mark are not there for DOS: an old one claiming the save's cluster
// does not make the save a shared file that may not be written.
TEST_F(Fixture, EntriesPastTheEndMarkAreNotLookedAt) {
    Bytes b = load(img);
    Bytes ghost(32, 0);
    std::copy_n("GHOST   DAT", 11, ghost.begin());
    ghost[26] = b[ROOT + 26];  // SAVE0.ZRS's first cluster
    ghost[27] = b[ROOT + 27];
    ghost[28] = 100;
    std::copy(ghost.begin(), ghost.end(), b.begin() + ROOT + 3 * 1024);  // a later root sector
    save(img, b);
    mount(img);
    EXPECT_EQ(node("GHOST.DAT").type, VOL_NONE);
    VolFileId f = 0;
    ASSERT_EQ(open("SAVE0.ZRS", 2, f), 0);
    EXPECT_EQ(write(f, Bytes(100, 3)), VolStored::all);
    vol.ops->close(vol.state.get(), f);
}

}  // namespace

namespace {

// A volume with one free cluster has no room for a copy of a two-cluster save: the save is
// written over its own clusters instead, and lands whole.
TEST_F(Fixture, AVolumeTooFullForACopyIsWrittenInPlace) {
    // 1221 clusters, SAVE0.ZRS holds 2: a file of 1218 leaves one free.
    ASSERT_TRUE(mcopy_in(img, host_file(s, "BIG.DAT", Bytes(1218 * 1024, 9)), "BIG.DAT"));
    std::string text;
    ASSERT_TRUE(sh("mdir -i " + img + " ::", &text));
    ASSERT_NE(text.find(" 1 024 bytes free"), std::string::npos) << text;
    mount(img);
    VolFileId f = 0;
    ASSERT_EQ(open("SAVE0.ZRS", 2, f), 0);
    const Bytes edited = pattern(1500, 3);
    EXPECT_EQ(write(f, edited), VolStored::all);
    vol.ops->close(vol.state.get(), f);
    ASSERT_TRUE(mtype(img, "SAVE0.ZRS", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), edited);
    EXPECT_TRUE(sh("fsck.fat -n " + img, &text)) << text;
}

}  // namespace
