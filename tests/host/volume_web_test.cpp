// The page's volume over a scratch folder, with a game folder of the test's own that takes or
// refuses what comes back.
#include "host/web/volume_web.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "host/place/image.h"
#include "host/place/image_volume.h"
#include "machine/dos/dos.h"
#include "tests/support/disk_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The game folder the files go back to.
struct Folder {
    std::map<std::string, Bytes> files;
    std::vector<std::string> removed;
    bool refuse = false;
};
Folder folder;

bool folder_write(const std::string& name, const Bytes& bytes) {
    if (folder.refuse) return false;
    folder.files[name] = bytes;
    return true;
}
bool folder_remove(const std::string& name) {
    if (folder.refuse) return false;
    folder.removed.push_back(name);
    return true;
}

class VolumeWebTest : public ::testing::Test {
   protected:
    fs::path dir;
    Volume v;

    void SetUp() override {
        folder = Folder{};
        dir = fs::temp_directory_path() / ("zrs-volweb-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        put("SAVE1.ZRS", Bytes(2326, 7));
        fs::last_write_time(dir / "SAVE1.ZRS",
                            fs::file_time_type::clock::now() - std::chrono::hours(48));
        v = volume_web(dir.string(), WebFolder{folder_write, folder_remove});
    }
    void TearDown() override { fs::remove_all(dir); }

    void put(const std::string& name, const Bytes& b) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    Bytes get(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    VolNode node(const std::string& name) {
        VolNode n;
        v.ops->resolve(v.state.get(), name, n);
        return n;
    }
    VolFileId open(const std::string& name, int mode) {
        VolFileId f = 0;
        EXPECT_EQ(v.ops->open(v.state.get(), node(name), mode, f), 0) << name;
        return f;
    }
    bool write(VolFileId f, const Bytes& b) {
        return v.ops->write(v.state.get(), f, 0, b.data(), b.size()) == VolStored::all;
    }
    bool close(VolFileId f) { return v.ops->close(v.state.get(), f); }
};

TEST_F(VolumeWebTest, AWrittenFileGoesBackWholeAtItsCloseAndAReadOneNever) {
    ASSERT_TRUE(close(open("save1.zrs", 0)));
    EXPECT_TRUE(folder.files.empty());
    // Written in part: the whole file goes back, under the name the copy has.
    VolFileId f = open("SAVE1.ZRS", 2);
    ASSERT_TRUE(write(f, Bytes(10, 9)));
    EXPECT_TRUE(folder.files.empty()) << "not before the close";
    ASSERT_TRUE(close(f));
    Bytes want(2326, 7);
    std::fill(want.begin(), want.begin() + 10, 9);
    ASSERT_EQ(folder.files.count("SAVE1.ZRS"), 1u);
    EXPECT_EQ(folder.files["SAVE1.ZRS"], want);
    // Made new and left empty: it exists in the folder too.
    VolFileId made = 0;
    ASSERT_EQ(v.ops->create(v.state.get(), node("SAVE1.old"), false, made), 0);
    ASSERT_TRUE(close(made));
    EXPECT_EQ(folder.files["SAVE1.old"], Bytes());
}

TEST_F(VolumeWebTest, ARefusedWriteBackFailsTheCloseAndPutsTheCopyBack) {
    const auto old_time = fs::last_write_time(dir / "SAVE1.ZRS");
    folder.refuse = true;
    VolFileId f = open("SAVE1.ZRS", 2);
    ASSERT_TRUE(write(f, Bytes(2326, 1)));
    EXPECT_FALSE(close(f));
    EXPECT_EQ(get("SAVE1.ZRS"), Bytes(2326, 7));
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(
                  fs::last_write_time(dir / "SAVE1.ZRS") - old_time)
                  .count(),
              0);
    // A file made here and refused is not left in the copy.
    VolFileId made = 0;
    ASSERT_EQ(v.ops->create(v.state.get(), node("SAVE1.old"), false, made), 0);
    ASSERT_TRUE(write(made, Bytes(5, 5)));
    EXPECT_FALSE(close(made));
    EXPECT_FALSE(fs::exists(dir / "SAVE1.old"));
    EXPECT_TRUE(folder.files.empty());
}

TEST_F(VolumeWebTest, ADeleteReachesTheFolderOrIsUndone) {
    put("SAVE1.old", Bytes(3, 3));
    EXPECT_EQ(v.ops->remove(v.state.get(), node("SAVE1.OLD")), 0);
    EXPECT_EQ(folder.removed, std::vector<std::string>{"SAVE1.old"});
    put("SAVE1.old", Bytes(3, 3));
    folder.refuse = true;
    EXPECT_NE(v.ops->remove(v.state.get(), node("SAVE1.old")), 0);
    EXPECT_EQ(get("SAVE1.old"), Bytes(3, 3));
}

TEST_F(VolumeWebTest, ASlotIsOpenFromTheSavesReadWriteOpenUntilTheLabelsAreRead) {
    EXPECT_FALSE(volume_web_slot_open(v));
    close(open("SAVE1.ZRS", 2));
    EXPECT_TRUE(volume_web_slot_open(v));
    put("ank.fnt", Bytes(16, 0));
    close(open("ANK.FNT", 0));  // other files change nothing
    EXPECT_TRUE(volume_web_slot_open(v));
    close(open("SAVE1.ZRS", 0));
    EXPECT_FALSE(volume_web_slot_open(v));
    EXPECT_FALSE(volume_web_slot_open(volume_host(dir.string())));
}

// The image kind over an image, as the page opens it: its device keeps the journal.
Volume web_image(const std::string& image) {
    ImageMounted m;
    std::string error;
    std::vector<std::string> several;
    auto journal = std::make_shared<SectorJournal>();
    ImageRequest req{image, "", false, 0, 0, is_save_file_name};
    req.wrap_device = [journal](const SectorDevice& d) { return device_journaled(d, journal); };
    EXPECT_TRUE(image_volume_open(req, m, error, several)) << error;
    return volume_web_image(m.fat, journal, image, WebFolder{folder_write, folder_remove});
}

// The image kind: the FAT volume of an FDI, the whole image going back at each close.
TEST(VolumeWebImage, TheWholeImageGoesBackOrTheCopyIsPutBackToIt) {
    using namespace disk_fixture;
    folder = Folder{};
    Scratch s;
    const Made made = make_image(s, Kind::fdi);
    Volume v = web_image(made.image);
    void* self = v.state.get();
    auto rewrite = [&](const std::string& name, const Bytes& b) {
        VolNode n;
        v.ops->resolve(self, name, n);
        VolFileId f = 0;
        EXPECT_EQ(v.ops->create(self, n, false, f), 0) << name;
        EXPECT_EQ(v.ops->write(self, f, 0, b.data(), b.size()), VolStored::all);
        return v.ops->close(self, f);
    };
    auto read_back = [&](const std::string& name) {
        VolNode n;
        v.ops->resolve(self, name, n);
        VolFileId f = 0;
        uint64_t size = 0;
        size_t got = 0;
        EXPECT_EQ(v.ops->open(self, n, 0, f), 0) << name;
        EXPECT_TRUE(v.ops->size(self, f, size));
        Bytes b(static_cast<size_t>(size));
        EXPECT_TRUE(v.ops->read(self, f, 0, b.data(), b.size(), got));
        v.ops->close(self, f);
        return b;
    };
    const std::string name = made.image.substr(made.image.rfind('/') + 1);
    ASSERT_TRUE(rewrite("SAVE0.ZRS", pattern(3000, 9)));
    ASSERT_EQ(folder.files.size(), 1u);
    EXPECT_EQ(folder.files[name], load(made.image));
    // Refused: a file grown into new clusters fails its close, and the image is as the user's
    // file holds it, FAT and all.
    const Bytes taken = load(made.image);
    folder.refuse = true;
    EXPECT_FALSE(rewrite("SAVE1.ZRS", pattern(9000, 4)));
    EXPECT_EQ(load(made.image), taken);
    EXPECT_EQ(read_back("SAVE1.ZRS"), SAVE1);
    // The volume goes on from there: the next write lands on a sound volume.
    folder.refuse = false;
    ASSERT_TRUE(rewrite("SAVE1.OLD", pattern(5000, 6)));
    EXPECT_EQ(folder.files[name], load(made.image));
    EXPECT_EQ(read_back("SAVE1.OLD"), pattern(5000, 6));
    EXPECT_EQ(read_back("SAVE0.ZRS"), pattern(3000, 9));
    EXPECT_EQ(fsck_findings(s, made.image, made.vol_at, made.vol_bytes), "");
    // A delete the user's file refuses is undone as well.
    folder.refuse = true;
    VolNode old;
    v.ops->resolve(self, "SAVE1.OLD", old);
    EXPECT_NE(v.ops->remove(self, old), 0);
    EXPECT_EQ(read_back("SAVE1.OLD"), pattern(5000, 6));
    EXPECT_EQ(load(made.image), folder.files[name]);
    // A slot is open from the save's read-write open until it is read again, as in a folder.
    EXPECT_FALSE(volume_web_slot_open(v));
    VolNode save;
    v.ops->resolve(self, "save0.zrs", save);
    VolFileId f = 0;
    ASSERT_EQ(v.ops->open(self, save, 2, f), 0);
    v.ops->close(self, f);
    EXPECT_TRUE(volume_web_slot_open(v));
    read_back("SAVE0.ZRS");
    EXPECT_FALSE(volume_web_slot_open(v));
}

}  // namespace

// A sector of the image that cannot be read (a D88 sector recorded with a CRC error, far from
// the files) does not stop a refused write-back from being undone: only the sectors the change
// wrote are put back.
TEST(VolumeWebImage, ARefusalIsUndoneWhereAnotherSectorCannotBeRead) {
    using namespace disk_fixture;
    folder = Folder{};
    Scratch s;
    const Made made = make_image(s, Kind::d88);
    Bytes img = load(made.image);
    img[img.size() - 1040 + 8] = 0xB0;  // the last sector's status: data CRC error
    save(made.image, img);
    Volume v = web_image(made.image);
    void* self = v.state.get();
    folder.refuse = true;
    VolNode n;
    v.ops->resolve(self, "SAVE1.ZRS", n);
    VolFileId f = 0;
    ASSERT_EQ(v.ops->create(self, n, false, f), 0);
    const Bytes grown = pattern(9000, 4);
    EXPECT_EQ(v.ops->write(self, f, 0, grown.data(), grown.size()), VolStored::all);
    EXPECT_FALSE(v.ops->close(self, f));
    EXPECT_EQ(load(made.image), img);
    // And the volume reads its FAT as the image holds it: the save is whole again.
    v.ops->resolve(self, "SAVE1.ZRS", n);
    ASSERT_EQ(v.ops->open(self, n, 0, f), 0);
    Bytes back(200);
    size_t got = 0;
    EXPECT_TRUE(v.ops->read(self, f, 0, back.data(), back.size(), got));
    back.resize(got);
    EXPECT_EQ(back, SAVE1);
    v.ops->close(self, f);
}
