// The host-folder volume on its own: what `resolve` tells the DOS about each kind of host
// node, names rooted on the host, and the undo of a failed write that had left a gap.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "machine/dos/dos.h"
#include "machine/dos/hostfile.h"
#include "machine/dos/volume.h"
#include "tests/machine/scratch_dir.h"
#include "tests/support/portable.h"

namespace fs = std::filesystem;

namespace {

class VolumeHostTest : public ScratchDirTest {
   protected:
    Volume vol;
    void SetUp() override {
        ScratchDirTest::SetUp();
        vol = volume_host(dir);
    }
    void make(const std::string& name, const std::string& bytes, unsigned mode = 0644) {
        fs::create_directories(fs::path(dir + "/" + name).parent_path());
        write_bytes(name, bytes.data(), bytes.size());
        fs::permissions(dir + "/" + name, fs::perms(mode));
    }
    VolNode resolve(const std::string& name) {
        VolNode node;
        vol.ops->resolve(vol.state.get(), name, node);
        return node;
    }
    std::string slurp(const std::string& name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(VolumeHostTest, ResolveTellsWhatEachHostNodeIsToDos) {
    if (!posix_host())
        GTEST_SKIP() << "symbolic links, named pipes and unreadable files are POSIX's";
    make("Save0.zrs", "x");
    make("RO.DAT", "x", 0444);
    make("LOCKED.DAT", "x", 0000);
    fs::create_directory(dir + "/Sub");
    fs::create_symlink("Save0.zrs", dir + "/LINK.DAT");
    fs::create_symlink("nowhere", dir + "/DANGLE.DAT");
    ASSERT_TRUE(make_fifo(dir + "/PIPE"));
    struct Case {
        const char* name;
        VolNodeType type;
        bool read_only, unreadable;
        uint16_t missing;
        const char* where;  // below the folder
    } cases[] = {
        {"SAVE0.ZRS", VOL_FILE, false, false, 0, "Save0.zrs"},
        {"sub", VOL_DIR, false, false, 0, "Sub"},
        {"link.dat", VOL_FILE, false, false, 0, "LINK.DAT"},  // the link followed
        {"RO.DAT", VOL_FILE, true, false, 0, "RO.DAT"},
        {"locked.dat", VOL_FILE, true, true, 0, "LOCKED.DAT"},
        {"PIPE", VOL_OTHER, false, false, 0, "PIPE"},
        // Nothing there: the name as it would be created, the existing part as stored.
        {"DANGLE.DAT", VOL_NONE, false, false, DOS_ERR_FILE_NOT_FOUND, "DANGLE.DAT"},
        {"SUB\\New.Dat", VOL_NONE, false, false, DOS_ERR_FILE_NOT_FOUND, "Sub/New.Dat"},
        {"NoDir\\New.Dat", VOL_NONE, false, false, DOS_ERR_PATH_NOT_FOUND, "NoDir/New.Dat"},
        {"save0.zrs/x", VOL_NONE, false, false, DOS_ERR_PATH_NOT_FOUND, "Save0.zrs/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VolNode n = resolve(c.name);
        EXPECT_EQ(n.type, c.type);
        EXPECT_EQ(n.read_only, c.read_only);
        EXPECT_EQ(n.unreadable, c.unreadable);
        EXPECT_EQ(n.missing, c.missing);
        EXPECT_EQ(n.where, dir + "/" + c.where);
    }
    // A dangling link is never written through: creating it is refused.
    VolFileId file = 0;
    EXPECT_EQ(vol.ops->create(vol.state.get(), resolve("DANGLE.DAT"), false, file),
              DOS_ERR_ACCESS_DENIED);
    EXPECT_FALSE(fs::exists(dir + "/nowhere"));
}

// A failed write that began past the end cuts the file back to its old size, gap and all; a
// file made longer by `set_size` reads zeros there.
TEST_F(VolumeHostTest, AFailedWritePastTheEndLeavesNoGap) {
    make("F.DAT", "abc");
    VolFileId file = 0;
    void* self = vol.state.get();
    ASSERT_EQ(vol.ops->open(self, resolve("F.DAT"), 2, file), 0);
    const uint8_t bytes[] = {'X', 'Y', 'Z'};
    for (bool disk_full : {true, false}) {
        const VolWriteFault fault{2, disk_full};
        EXPECT_EQ(vol.ops->write(self, file, 6, bytes, 3, &fault),
                  disk_full ? VolStored::disk_full : VolStored::failed);
        uint64_t size = 0;
        ASSERT_TRUE(vol.ops->size(self, file, size));
        EXPECT_EQ(size, 3u);
    }
    EXPECT_EQ(vol.ops->set_size(self, file, 5), VolStored::all);
    uint8_t back[8] = {};
    size_t got = 0;
    ASSERT_TRUE(vol.ops->read(self, file, 1, back, sizeof back, got));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), got), std::string("bc\0\0", 4));
    EXPECT_TRUE(vol.ops->close(self, file));
    EXPECT_EQ(slurp("F.DAT"), std::string("abc\0\0", 5));
}

}  // namespace

TEST(HostPathTest, AbsoluteNamesAndTheirRootsAsTheHostHasThem) {
    struct Case {
        const char* path;
        size_t root;  // 0: relative
    };
    // POSIX has one root; Windows has a drive's, a share's and the current drive's.
    const std::vector<Case> cases =
        posix_host()
            ? std::vector<Case>{{"/games/x", 1}, {"games/x", 0}, {"C:\\GAMES", 0}, {"", 0}}
            : std::vector<Case>{
                  {"C:\\GAMES\\X", 3},    {"c:/games", 3}, {"\\\\server\\share\\GAMES", 15},
                  {"//server/share", 14}, {"\\GAMES", 1},  {"/games", 1},
                  {"C:GAMES", 0},         {"GAMES\\X", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        size_t root = 99;
        EXPECT_EQ(host_path_is_absolute(c.path, root), c.root != 0);
        EXPECT_EQ(root, c.root);
    }
}

TEST_F(VolumeHostTest, AnAbsoluteNameIsFoundFromTheRootNotTheFolder) {
    make("sub/SAVE1.ZRS", "x");
    // From another folder, as the save search on PATH names it, its letters in another case.
    Volume other = volume_host(dir + "/sub");
    std::string name = dir + "/SUB/save1.zrs";
    if (!posix_host()) std::replace(name.begin(), name.end(), '/', '\\');
    VolNode node;
    other.ops->resolve(other.state.get(), name, node);
    EXPECT_EQ(node.type, VOL_FILE);
    other.ops->resolve(other.state.get(), dir + "/SUB/SAVE2.ZRS", node);
    EXPECT_EQ(node.type, VOL_NONE);
    EXPECT_EQ(node.missing, DOS_ERR_FILE_NOT_FOUND);
    other.ops->resolve(other.state.get(), dir + "/NONE/SAVE2.ZRS", node);
    EXPECT_EQ(node.missing, DOS_ERR_PATH_NOT_FOUND);
}

namespace {

// ---- the kept listings of a folder, judged by a clock and file times the test sets

constexpr int64_t STEP_AT = int64_t(1700000000) * 1000000000;  // a file time, in ns
int64_t settled_clock() {
    return STEP_AT + int64_t(3600) * 1000000000;  // long after every change
}
int64_t same_step_clock() {
    return STEP_AT + 1000000000;  // a second after: a change may still come in the same step
}
int64_t coarse(int64_t) {
    return STEP_AT;  // every change of the test falls in one step of the file system's times
}

class ListingClockTest : public VolumeHostTest {
   protected:
    void TearDown() override {
        volume_host_set_clock({});
        VolumeHostTest::TearDown();
    }
};

TEST_F(ListingClockTest, NamesThatDifferOnlyInCaseGiveTheSameFileAtEveryLookup) {
    if (!posix_host()) GTEST_SKIP() << "the host's own folders fold case";
    const char* names[] = {"sAve0.zrs", "SAVE0.zrs", "Save0.ZRS", "save0.zrs",
                           "SAve0.zRS", "saVE0.ZrS", "SAVE0.zrS", "SAVe0.ZRS"};
    for (const char* n : names) make(n, n);
    volume_host_set_clock({settled_clock, coarse});
    const std::string first = *std::min_element(
        std::begin(names), std::end(names),
        [](const char* a, const char* b) { return std::string(a) < std::string(b); });
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const VolNode n = resolve("SAVE0.ZRS");
        ASSERT_EQ(n.type, VOL_FILE);
        EXPECT_EQ(fs::path(n.where).filename().string(), first);
    }
}

TEST_F(ListingClockTest, AFileMadeInTheSameStepOfCoarseTimesIsFound) {
    if (!posix_host()) GTEST_SKIP() << "the host's own folders fold case";
    make("OTHER.DAT", "x");
    volume_host_set_clock({same_step_clock, coarse});
    EXPECT_EQ(resolve("NEW.DAT").type, VOL_NONE);
    make("new.dat", "y");  // the folder's time stays as it was: a coarse step
    const VolNode n = resolve("NEW.DAT");
    ASSERT_EQ(n.type, VOL_FILE);
    EXPECT_EQ(fs::path(n.where).filename().string(), "new.dat");
}

}  // namespace
