// The rules DOS keeps on a FAT volume, kept inside an image: a full root refuses a new file, a
// subdirectory grows, read-only images, files and write-protected D88s refuse writes, names
// fold ASCII letters only, and an image someone else changed or locked is not written.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "machine/disk/image_volume.h"
#include "machine/dos/dos.h"
#include "tests/disk/disk_fixture.h"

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
        return vol.ops->write(vol.state.get(), f, 0, b.data(), b.size(), nullptr);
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
