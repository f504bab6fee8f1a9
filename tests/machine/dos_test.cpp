// DOS of the stand-in over a host folder: what only a host holds (host paths, names DOS could
// not hold, permission bits, named pipes, a file size limit, kept directory listings, PATH),
// and the DOS functions that are no files: vectors, printing, memory and exit. The file
// functions every kind of volume shares are in dos_files_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "machine/machine.h"
#include "tests/machine/dos_calls.h"
#include "tests/support/portable.h"

namespace fs = std::filesystem;

namespace {

class DosHostTest : public ::testing::Test, protected DosCalls {
   protected:
    fs::path dir;
    MachineConfig cfg;

    void SetUp() override {
        // These are the POSIX host's own ways: names differing only in case side by side,
        // permission bits, the umask, pipes and file-size limits.
        if (!posix_host()) GTEST_SKIP() << "a POSIX host folder's behaviour";
        dir = scratch_dir_make("zrs-dos");
        ASSERT_FALSE(dir.empty());
        cfg.current_dir = dir.string();
        boot();
    }
    void TearDown() override {
        if (dir.empty()) return;
        machine_halt();
        fs::remove_all(dir);
    }
    void boot() {
        std::string error;
        ASSERT_TRUE(machine_boot(cfg, &error)) << error;
    }

    void make(const fs::path& rel, const std::string& content, fs::perms mode = fs::perms(0644)) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << content;
        fs::permissions(dir / rel, mode);
    }
    std::string slurp(const fs::path& rel) {
        std::ifstream in(dir / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// A host folder holds names DOS could not: letters of either case side by side. The exact
// name wins, else the first match in name order; a host path from the root is not taken
// from the current directory and matches alike.
TEST_F(DosHostTest, HostNamesMatchExactFirstThenInNameOrder) {
    make("Save0.zrs", "mixed");
    make("save0.zrs", "lower");
    make("Data/save1.ZRS", "slot one");
    struct Case {
        const char* name;
        const char* content;
    } cases[] = {
        {"save0.zrs", "lower"}, {"Save0.zrs", "mixed"},          {"SAVE0.ZRS", "mixed"},
        {"sAVE0.ZRS", "mixed"}, {"DATA\\SAVE1.ZRS", "slot one"},
    };
    for (const Case& c : cases) {
        Regs r = open(c.name, 0);
        ASSERT_FALSE(failed(r)) << c.name;
        EXPECT_EQ(read(r.ax, 64), c.content) << c.name;
        close(r.ax);
    }

    cfg.current_dir = (dir / "Data").string();
    boot();
    for (const char* name : {"save0.zrs", "SAVE0.ZRS"}) {
        Regs r = open((dir / name).string(), 0);
        ASSERT_FALSE(failed(r)) << name;
        EXPECT_EQ(read(r.ax, 64), name[0] == 's' ? "lower" : "mixed");
        close(r.ax);
    }
    Regs r = open("SAVE1.ZRS", 0);  // relative again: from the new current directory
    ASSERT_FALSE(failed(r));
    close(r.ax);
}

// A directory's entries are kept between lookups; any change to the directory must show at
// once, even one that puts its modification time back.
TEST_F(DosHostTest, NamesFoundAfterTheDirectoryChanges) {
    fs::create_directories(dir / "Path");
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(dir / "Path", old_time);
    const std::string name = (dir / "PATH" / "SAVE5.ZRS").string();
    EXPECT_TRUE(failed(open(name, 0)));
    EXPECT_TRUE(failed(open(name, 0)));  // now from the kept listing

    make("Path/save5.zrs", "five");
    Regs r = open(name, 0);
    ASSERT_FALSE(failed(r));
    EXPECT_EQ(read(r.ax, 64), "five");
    close(r.ax);

    fs::last_write_time(dir / "Path", old_time);
    r = open(name, 0);  // kept again
    ASSERT_FALSE(failed(r));
    close(r.ax);
    fs::remove(dir / "Path" / "save5.zrs");
    fs::last_write_time(dir / "Path", old_time);  // the change time still moves
    EXPECT_TRUE(failed(open(name, 0)));
    make("Path/SAVE5.zrs", "again");
    fs::last_write_time(dir / "Path", old_time);
    r = open(name, 0);
    ASSERT_FALSE(failed(r));
    EXPECT_EQ(read(r.ax, 64), "again");
    close(r.ax);
}

TEST_F(DosHostTest, FilesWithoutAReadBitRefuseReadingEvenForRoot) {
    struct Case {
        unsigned mode;
        bool read, write, read_write;
    };
    const Case cases[] = {
        {0000, false, false, false},
        {0200, false, true, false},
        {0400, true, false, false},
        {0644, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        make("LOCKED.DAT", "data", fs::perms(c.mode));
        const bool expected[3] = {c.read, c.write, c.read_write};
        for (uint8_t mode = 0; mode < 3; mode++) {
            Regs r = open("locked.dat", mode);
            EXPECT_EQ(!failed(r), expected[mode]) << int(mode);
            if (failed(r))
                EXPECT_EQ(r.ax, DOS_ERR_ACCESS_DENIED);
            else
                close(r.ax);
        }
        fs::permissions(dir / "LOCKED.DAT", fs::perms(0644));
    }
}

// A new file takes the name as given, in the directory the name leads to, as an ordinary file
// whatever the umask: the read-only attribute alone drops its write bits.
TEST_F(DosHostTest, NewFilesKeepTheNameAsGivenAndOrdinaryPermissions) {
    fs::create_directory(dir / "Sub");
    const mode_t saved = ::umask(0077);
    Regs c = create("sub\\NewFile.Dat");
    Regs ro = create("RO.Dat", 0x01);
    ::umask(saved);
    ASSERT_FALSE(failed(c));
    ASSERT_FALSE(failed(ro));
    close(c.ax);
    close(ro.ax);
    EXPECT_TRUE(fs::is_regular_file(dir / "Sub" / "NewFile.Dat"));
    EXPECT_EQ(fs::status(dir / "Sub" / "NewFile.Dat").permissions(), fs::perms(0644));
    EXPECT_EQ(fs::status(dir / "RO.Dat").permissions(), fs::perms(0444));
}

// No write bit at all is the read-only attribute: one write bit is enough to be writable;
// setting the attribute drops every write bit, clearing it gives the owner one back.
TEST_F(DosHostTest, WriteBitsAreTheReadOnlyAttribute) {
    make("SAVE1.ZRS", "x", fs::perms(0200));
    Regs r = open("SAVE1.ZRS", 1);
    EXPECT_FALSE(failed(r));
    close(r.ax);
    make("PLAIN.DAT", "x", fs::perms(0664));
    EXPECT_FALSE(failed(call(0x4301, 0, 0x01, 0, const_cast<char*>("PLAIN.DAT"))));
    EXPECT_EQ(fs::status(dir / "PLAIN.DAT").permissions(), fs::perms(0444));
    EXPECT_FALSE(failed(call(0x4301, 0, 0x00, 0, const_cast<char*>("PLAIN.DAT"))));
    EXPECT_EQ(fs::status(dir / "PLAIN.DAT").permissions(), fs::perms(0644));
}

// Nothing but plain files opens or is made afresh: a named pipe (opening it on the host would
// wait for a writer for ever) or a device is refused at once.
TEST_F(DosHostTest, NamedPipesAndDevicesDoNotOpen) {
    if (!posix_host()) GTEST_SKIP() << "named pipes and links to devices are POSIX's";
    ASSERT_TRUE(make_fifo(path_text(dir / "SAVE3.ZRS")));
    fs::create_symlink("/dev/null", dir / "SAVE4.ZRS");
    for (const char* name : {"SAVE3.ZRS", "save4.zrs"}) {
        for (uint16_t ax : {0x3D00, 0x3D01, 0x3D02, 0x3C00}) {
            Regs r = call(ax, 0, 0, 0, const_cast<char*>(name));
            EXPECT_TRUE(failed(r)) << name << " " << std::hex << ax;
            EXPECT_EQ(r.ax, DOS_ERR_ACCESS_DENIED) << name << " " << std::hex << ax;
        }
    }
    EXPECT_TRUE(mach().dos.files.empty());
    EXPECT_TRUE(fs::is_fifo(dir / "SAVE3.ZRS"));
}

// A real file size limit: the host stores what fits, then refuses; the stand-in takes that
// back and reports a full disk (the limit's signal is ignored, so the process lives on).
TEST_F(DosHostTest, TheHostsFileSizeLimitIsAFullDiskWithNothingStored) {
    make("F.DAT", "wxyz");
    make("LONG.DAT", "0123456789ABCDEF");
    Regs o = open("F.DAT", 2);
    ASSERT_FALSE(failed(o));
    if (!file_size_limit_lower(8)) GTEST_SKIP() << "no file-size limit for a process on this host";
    Regs w = write(o.ax, "abcdefghijkl");
    Regs fits = write(o.ax, "AB");
    // The limit holds for bytes past it even inside a file already longer than it.
    Regs l = open("LONG.DAT", 2);
    Regs over = write(l.ax, "abcdefghijkl");
    file_size_limit_restore();
    EXPECT_FALSE(failed(w));
    EXPECT_EQ(w.ax, 0);
    EXPECT_EQ(fits.ax, 2);
    EXPECT_FALSE(failed(over));
    EXPECT_EQ(over.ax, 0);
    close(o.ax);
    close(l.ax);
    EXPECT_EQ(slurp("F.DAT"), "AByz");
    EXPECT_EQ(slurp("LONG.DAT"), "0123456789ABCDEF");
}

TEST_F(DosHostTest, PathIsLeftToTheProgram) {
    // DOS itself looks only in the current directory; PATH is passed on untouched.
    make("elsewhere/SAVE3.ZRS", "x");
    cfg.path_env = (dir / "elsewhere").string() + ":/usr/bin";
    boot();
    EXPECT_EQ(mach().dos.path_env, cfg.path_env);
    EXPECT_EQ(open("SAVE3.ZRS", 0).ax, DOS_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(mach().dos.path_env, cfg.path_env);
}

TEST_F(DosHostTest, VectorsPrintingMemoryAndExit) {
    mach().trace_on = true;
    FarAddr before;
    {
        Regs r = call(0x3515);
        before = FarAddr{r.es, r.bx};
    }
    Regs s;
    s.ax = 0x2515;
    s.ds = 0x1234;
    s.dx = 0x0010;
    int86(0x21, s);
    Regs g = call(0x3515);
    EXPECT_EQ((FarAddr{g.es, g.bx}), (FarAddr{0x1234, 0x0010}));
    EXPECT_NE(before, (FarAddr{0x1234, 0x0010}));
    auto& t = mach().trace;
    auto it = std::find(t.begin(), t.end(), "int 21 ax=2515 cx=0000");
    ASSERT_NE(it, t.end());
    ASSERT_NE(it + 1, t.end());
    EXPECT_EQ(it[1], "dos setvect 15");

    std::string msg = "no$more";
    call(0x0900, 0, 0, 0, msg.data());
    EXPECT_EQ(mach().con.output, "no");

    Regs m = call(0x4800, 0x100);
    EXPECT_TRUE(failed(m));
    EXPECT_EQ(m.ax, 8);

    for (uint8_t status : {0, 3, 255}) {
        try {
            call(uint16_t(0x4C00 | status));
            ADD_FAILURE() << "function 0x4C returned";
        } catch (const DosExit& e) {
            EXPECT_EQ(e.status, status);
        }
    }
}

}  // namespace
