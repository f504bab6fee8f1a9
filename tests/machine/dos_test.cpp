// DOS of the stand-in: host files behind handles, names as DOS matches them, read-only files,
// a full disk, injected disk faults, flushing on close, file times, vectors and exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "machine/machine.h"

namespace fs = std::filesystem;

namespace {

class DosTest : public ::testing::Test {
   protected:
    fs::path dir;
    MachineConfig cfg;

    void SetUp() override {
        char tmpl[] = "/tmp/zrs-dos-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        cfg.current_dir = dir.string();
        boot();
    }
    void TearDown() override {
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

    // One DOS call; returns the registers as DOS left them.
    static Regs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                     void* ptr = nullptr) {
        Regs r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        r.ptr = ptr;
        int86(0x21, r);
        return r;
    }
    static bool failed(const Regs& r) { return (r.flags & FLAG_CARRY) != 0; }
    static Regs open(const std::string& name, uint8_t mode) {
        return call(uint16_t(0x3D00 | mode), 0, 0, 0, const_cast<char*>(name.c_str()));
    }
    static Regs create(const std::string& name, uint16_t attr = 0) {
        return call(0x3C00, 0, attr, 0, const_cast<char*>(name.c_str()));
    }
    static Regs write(uint16_t h, const std::string& s) {
        return call(0x4000, h, uint16_t(s.size()), 0, const_cast<char*>(s.data()));
    }
    static std::string read(uint16_t h, uint16_t n) {
        std::string buf(n, '\0');
        Regs r = call(0x3F00, h, n, 0, buf.data());
        EXPECT_FALSE(failed(r));
        buf.resize(r.ax);
        return buf;
    }
    static uint32_t seek(uint16_t h, uint8_t whence, int32_t offset) {
        Regs r = call(uint16_t(0x4200 | whence), h, uint16_t(uint32_t(offset) >> 16),
                      uint16_t(offset & 0xFFFF));
        EXPECT_FALSE(failed(r));
        return (uint32_t(r.dx) << 16) | r.ax;
    }
    static void close(uint16_t h) { EXPECT_FALSE(failed(call(0x3E00, h))); }
};

TEST_F(DosTest, NamesMatchWhateverTheirCase) {
    make("Save0.zrs", "slot zero");
    make("Data/Sub/save1.ZRS", "slot one");
    struct Case {
        const char* name;
        const char* content;
    } cases[] = {
        {"SAVE0.ZRS", "slot zero"},         {"save0.zrs", "slot zero"},
        {"Save0.zrs", "slot zero"},         {"DATA\\SUB\\SAVE1.ZRS", "slot one"},
        {"data/sub/Save1.zrs", "slot one"}, {".\\DATA\\sub\\save1.zrs", "slot one"},
    };
    for (const Case& c : cases) {
        Regs r = open(c.name, 0);
        ASSERT_FALSE(failed(r)) << c.name;
        EXPECT_EQ(read(r.ax, 64), c.content) << c.name;
        close(r.ax);
    }

    // A host path from the root is not taken from the current directory, and matches alike.
    mach().dos.current_dir = (dir / "Data").string();
    for (const char* name : {"Save0.zrs", "SAVE0.ZRS"}) {
        Regs r = open((dir / name).string(), 0);
        ASSERT_FALSE(failed(r)) << name;
        EXPECT_EQ(read(r.ax, 64), "slot zero");
        close(r.ax);
    }
    Regs r = open("SUB\\SAVE1.ZRS", 0);  // relative again: from the new current directory
    ASSERT_FALSE(failed(r));
    close(r.ax);
}

// A directory's entries are kept between lookups; any change to the directory must show at
// once, even one that puts its modification time back.
TEST_F(DosTest, NamesFoundAfterTheDirectoryChanges) {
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

TEST_F(DosTest, MissingFilesAndDirectories) {
    make("SAVE0.ZRS", "x");
    struct Case {
        const char* name;
        uint16_t error;
    } cases[] = {
        {"SAVE9.ZRS", DOS_ERR_FILE_NOT_FOUND},
        {"SAVE0.ZR", DOS_ERR_FILE_NOT_FOUND},
        {"NODIR\\SAVE0.ZRS", DOS_ERR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        for (uint8_t mode : {0, 2}) {
            Regs r = open(c.name, mode);
            EXPECT_TRUE(failed(r)) << c.name;
            EXPECT_EQ(r.ax, c.error) << c.name;
        }
    }
    Regs r = create("NODIR\\NEW.DAT");
    EXPECT_TRUE(failed(r));
    EXPECT_EQ(r.ax, DOS_ERR_PATH_NOT_FOUND);
}

// A name longer than DOS takes is refused by every function, even when its first 128
// characters name a file that exists: cutting it would reach the wrong file.
TEST_F(DosTest, NamesLongerThanDosTakesAreRefusedNotCut) {
    const std::string prefix = (dir / "").string();
    const std::string file(128 - prefix.size(), 'A');
    make(file, "keep");
    const std::string longer = file + "/SAVE0.ZRS";
    ASSERT_EQ(prefix.size() + file.size(), 128u);
    std::string full = prefix + longer;
    for (uint16_t ax : {0x3D00, 0x3D02, 0x3C00, 0x4100, 0x4300}) {
        Regs r = call(ax, 0, 0, 0, full.data());
        EXPECT_TRUE(failed(r)) << std::hex << ax;
        EXPECT_EQ(r.ax, DOS_ERR_PATH_NOT_FOUND) << std::hex << ax;
    }
    EXPECT_EQ(slurp(file), "keep");
    // Exactly 128 characters still name the file.
    std::string exact = prefix + file;
    Regs o = call(0x3D00, 0, 0, 0, exact.data());
    ASSERT_FALSE(failed(o));
    close(o.ax);
}

TEST_F(DosTest, CreateWriteSeekRead) {
    // A new file takes the name as given, as an ordinary file.
    Regs c = create("NewFile.Dat");
    ASSERT_FALSE(failed(c));
    uint16_t h = c.ax;
    EXPECT_GE(h, 5);
    EXPECT_EQ(write(h, "hello world").ax, 11);
    EXPECT_EQ(seek(h, 0, 6), 6u);
    EXPECT_EQ(read(h, 3), "wor");
    EXPECT_EQ(seek(h, 1, -5), 4u);
    EXPECT_EQ(write(h, "O").ax, 1);
    EXPECT_EQ(seek(h, 2, 0), 11u);
    EXPECT_EQ(read(h, 4), "");  // at the end
    EXPECT_EQ(seek(h, 2, -2), 9u);
    EXPECT_EQ(read(h, 9), "ld");
    close(h);
    EXPECT_EQ(slurp("NewFile.Dat"), "hellO world");
    // A write of no bytes ends the file at the current position.
    h = open("NEWFILE.DAT", 2).ax;
    EXPECT_EQ(seek(h, 0, 5), 5u);
    EXPECT_FALSE(failed(write(h, "")));
    close(h);
    EXPECT_EQ(slurp("NewFile.Dat"), "hellO");
    EXPECT_EQ(fs::status(dir / "NewFile.Dat").permissions(), fs::perms(0644));

    // Creating it again under another case truncates that file, no second one appears.
    c = create("newFILE.dat");
    ASSERT_FALSE(failed(c));
    EXPECT_EQ(write(c.ax, "abc").ax, 3);
    close(c.ax);
    EXPECT_EQ(slurp("NewFile.Dat"), "abc");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // An existing file opened for writing keeps what lies beyond the bytes written.
    Regs o = open("newfile.dat", 1);
    ASSERT_FALSE(failed(o));
    EXPECT_EQ(write(o.ax, "X").ax, 1);
    char byte = 0;
    EXPECT_TRUE(failed(call(0x3F00, o.ax, 1, 0, &byte)));  // write-only: no reading
    close(o.ax);
    EXPECT_EQ(slurp("NewFile.Dat"), "Xbc");
    o = open("newfile.dat", 0);
    Regs w = write(o.ax, "Y");
    EXPECT_TRUE(failed(w));  // read-only access: no writing
    EXPECT_EQ(w.ax, DOS_ERR_ACCESS_DENIED);
    close(o.ax);
}

TEST_F(DosTest, ReadOnlyFilesRefuseWritingEvenForRoot) {
    // The check must not depend on who runs the tests; as root the host itself would allow it.
    make("SAVE0.ZRS", "keep me", fs::perms(0444));
    for (uint8_t mode : {1, 2}) {
        Regs r = open("save0.zrs", mode);
        EXPECT_TRUE(failed(r)) << int(mode);
        EXPECT_EQ(r.ax, DOS_ERR_ACCESS_DENIED) << int(mode);
    }
    // Create finds the file whatever the case of its name, and refuses it.
    Regs r;
    for (const char* name : {"SAVE0.ZRS", "save0.Zrs"}) {
        r = create(name);
        EXPECT_TRUE(failed(r)) << name;
        EXPECT_EQ(r.ax, DOS_ERR_ACCESS_DENIED) << name;
    }
    EXPECT_EQ(slurp("SAVE0.ZRS"), "keep me");
    EXPECT_FALSE(fs::exists(dir / "save0.Zrs")) << "no second file beside it";
    r = open("SAVE0.ZRS", 0);
    ASSERT_FALSE(failed(r));
    EXPECT_EQ(read(r.ax, 20), "keep me");
    close(r.ax);

    // One write bit is enough to be writable.
    make("SAVE1.ZRS", "x", fs::perms(0200));
    r = open("SAVE1.ZRS", 1);
    EXPECT_FALSE(failed(r));
    close(r.ax);

    // Created with the read-only attribute: the file is read-only, this handle still writes.
    r = create("RO.DAT", 0x01);
    ASSERT_FALSE(failed(r));
    EXPECT_EQ(write(r.ax, "ro").ax, 2);
    close(r.ax);
    EXPECT_EQ(slurp("RO.DAT"), "ro");
    EXPECT_TRUE(failed(open("RO.DAT", 2)));
}

TEST_F(DosTest, FilesWithoutAReadBitRefuseReadingEvenForRoot) {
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

TEST_F(DosTest, AttributesTellFilesDirectoriesAndTheReadOnlyBit) {
    make("PLAIN.DAT", "x");
    make("RO.DAT", "x", fs::perms(0444));
    fs::create_directory(dir / "SUB");
    struct Case {
        const char* name;
        bool found;
        uint16_t attributes;
    };
    const Case cases[] = {
        {"plain.dat", true, 0x20},
        {"RO.DAT", true, 0x21},
        {"sub", true, 0x10},
        {"NONE.DAT", false, 0},
    };
    for (const Case& c : cases) {
        Regs r = call(0x4300, 0, 0, 0, const_cast<char*>(c.name));
        EXPECT_EQ(!failed(r), c.found) << c.name;
        if (c.found)
            EXPECT_EQ(r.cx, c.attributes) << c.name;
        else
            EXPECT_EQ(r.ax, DOS_ERR_FILE_NOT_FOUND) << c.name;
    }
    // Setting the read-only bit drops every write bit; clearing it gives the owner one back.
    EXPECT_FALSE(failed(call(0x4301, 0, 0x01, 0, const_cast<char*>("PLAIN.DAT"))));
    EXPECT_TRUE(failed(open("PLAIN.DAT", 2)));
    EXPECT_FALSE(failed(call(0x4301, 0, 0x00, 0, const_cast<char*>("PLAIN.DAT"))));
    Regs r = open("PLAIN.DAT", 2);
    EXPECT_FALSE(failed(r));
    close(r.ax);
}

// Only plain files open or are made afresh: a directory is refused at once, and so is a named
// pipe (opening it on the host would wait for a writer for ever) or a device.
TEST_F(DosTest, OnlyPlainFilesOpen) {
    fs::create_directory(dir / "SAVE2.ZRS");
    ASSERT_EQ(mkfifo((dir / "SAVE3.ZRS").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", dir / "SAVE4.ZRS");
    for (const char* name : {"save2.zrs", "SAVE3.ZRS", "SAVE4.ZRS"}) {
        for (uint16_t ax : {0x3D00, 0x3D01, 0x3D02, 0x3C00}) {
            Regs r = call(ax, 0, 0, 0, const_cast<char*>(name));
            EXPECT_TRUE(failed(r)) << name << " " << std::hex << ax;
            EXPECT_EQ(r.ax, DOS_ERR_ACCESS_DENIED) << name << " " << std::hex << ax;
        }
    }
    EXPECT_TRUE(mach().dos.files.empty());
    EXPECT_TRUE(fs::is_directory(dir / "SAVE2.ZRS"));
    EXPECT_TRUE(fs::is_fifo(dir / "SAVE3.ZRS"));
}

TEST_F(DosTest, HandlesAndTheirErrors) {
    make("A.DAT", "a");
    make("B.DAT", "b");
    uint16_t a = open("A.DAT", 0).ax;
    uint16_t b = open("B.DAT", 0).ax;
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
    close(a);
    EXPECT_EQ(open("B.DAT", 0).ax, 5);  // the lowest free number again

    for (uint16_t bad : {uint16_t(a + 2), uint16_t(42)}) {
        for (uint16_t ax : {0x3E00, 0x3F00, 0x4000, 0x4200, 0x5700}) {
            char buf[4] = {};
            Regs r = call(ax, bad, 1, 0, buf);
            EXPECT_TRUE(failed(r)) << std::hex << ax;
            EXPECT_EQ(r.ax, DOS_ERR_INVALID_HANDLE) << std::hex << ax;
        }
    }

    // Fifteen files at once, as FILES=20 leaves after the five standard handles.
    for (int i = 0; i < 13; i++) ASSERT_FALSE(failed(open("A.DAT", 0))) << i;
    Regs full = open("A.DAT", 0);
    EXPECT_TRUE(failed(full));
    EXPECT_EQ(full.ax, DOS_ERR_TOO_MANY_OPEN);
    EXPECT_EQ(create("C.DAT").ax, DOS_ERR_TOO_MANY_OPEN);
    EXPECT_EQ(mach().dos.files.size(), 15u);

    // An access mode other than read, write or both.
    close(5);
    Regs bad_mode = open("A.DAT", 3);
    EXPECT_TRUE(failed(bad_mode));
    EXPECT_EQ(bad_mode.ax, DOS_ERR_INVALID_ACCESS);

    // Handles 1 and 2 are the console.
    EXPECT_EQ(write(1, "out ").ax, 4);
    EXPECT_EQ(write(2, "err").ax, 3);
    EXPECT_EQ(mach().con.output, "out err");

    // Shutdown closes every file still open.
    int fd = mach().dos.files.at(b).fd;
    dos_close_all();
    EXPECT_TRUE(mach().dos.files.empty());
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST_F(DosTest, AWriteThatDoesNotFitStoresNothing) {
    cfg.disk_free = 10;
    boot();
    make("OLD.DAT", "0123456789ABCDEF");
    Regs c = create("NEW.DAT");
    ASSERT_FALSE(failed(c));
    // A full disk is a short count, not an error; here the count is always 0.
    Regs w = write(c.ax, "abcdefghijklmnop");
    EXPECT_FALSE(failed(w));
    EXPECT_EQ(w.ax, 0);
    EXPECT_EQ(seek(c.ax, 1, 0), 0u) << "the position stays";
    EXPECT_EQ(write(c.ax, "abcdefghij").ax, 10);  // exactly what is left
    EXPECT_EQ(write(c.ax, "more").ax, 0);
    // Bytes over existing ones need no space, bytes past the end do.
    seek(c.ax, 0, 8);
    EXPECT_EQ(write(c.ax, "XYZ").ax, 0);
    EXPECT_EQ(write(c.ax, "XY").ax, 2);
    close(c.ax);
    EXPECT_EQ(slurp("NEW.DAT"), "abcdefghXY");

    Regs o = open("OLD.DAT", 2);
    EXPECT_EQ(write(o.ax, "overwrite").ax, 9);
    close(o.ax);
    EXPECT_EQ(slurp("OLD.DAT"), "overwrite9ABCDEF");
    EXPECT_EQ(mach().dos.disk_free, 0u);
}

// The fault hook: the n-th call of one function goes wrong, the calls before and after it
// work. A write that the host stops short is undone, whatever it had overwritten.
TEST_F(DosTest, InjectedFaultsHitTheNthCallAndLeaveNoHalfWrittenFile) {
    struct Case {
        const char* what;
        DosFaultKind kind;
        uint32_t stored;
        bool carry;        // reported as an error (else a full disk: 0 bytes)
        uint32_t faulted;  // the write that goes wrong, 1 or 2
    };
    const Case cases[] = {
        {"I/O error, nothing stored", DOS_FAULT_WRITE, 0, true, 1},
        {"I/O error after part", DOS_FAULT_WRITE, 5, true, 2},
        {"disk full after part", DOS_FAULT_DISK_FULL, 5, false, 2},
        {"disk full after all bytes", DOS_FAULT_DISK_FULL, 100, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make("F.DAT", "0123456789");
        Regs o = open("F.DAT", 2);
        ASSERT_FALSE(failed(o));
        mach().dos.fault = DosFault{c.kind, c.faulted, c.stored};
        // The first write goes over existing bytes and past the end; the second only past it.
        Regs w1 = write(o.ax, "abcdefghijkl");
        Regs w2 = write(o.ax, "MNOPQRST");
        const Regs& bad = c.faulted == 1 ? w1 : w2;
        const Regs& good = c.faulted == 1 ? w2 : w1;
        EXPECT_EQ(failed(bad), c.carry);
        if (c.carry)
            EXPECT_EQ(bad.ax, DOS_ERR_ACCESS_DENIED);
        else
            EXPECT_EQ(bad.ax, 0);
        EXPECT_FALSE(failed(good));
        EXPECT_GT(good.ax, 0);
        EXPECT_TRUE(mach().dos.fault.hit);
        // A third write works again: the fault happens once.
        EXPECT_EQ(write(o.ax, "!").ax, 1);
        close(o.ax);
        // After a failed first write the position is where it was: the second starts at 0.
        EXPECT_EQ(slurp("F.DAT"), c.faulted == 1 ? "MNOPQRST!9" : "abcdefghijkl!");
    }

    // Create and open refuse their n-th call; nothing is made.
    mach().dos.fault = DosFault{DOS_FAULT_CREATE, 2};
    Regs first = create("ONE.DAT");
    ASSERT_FALSE(failed(first));
    close(first.ax);
    Regs second = create("TWO.DAT");
    EXPECT_TRUE(failed(second));
    EXPECT_EQ(second.ax, DOS_ERR_ACCESS_DENIED);
    EXPECT_FALSE(fs::exists(dir / "TWO.DAT"));
    mach().dos.fault = DosFault{DOS_FAULT_OPEN, 1};
    EXPECT_TRUE(failed(open("ONE.DAT", 0)));
    Regs again = open("ONE.DAT", 0);
    EXPECT_FALSE(failed(again));
    close(again.ax);
    EXPECT_EQ(mach().dos.fault.calls, 1u) << "counting stops once the fault has happened";

    // The config's fault is armed from the boot.
    cfg.dos_fault = DosFault{DOS_FAULT_OPEN, 1};
    boot();
    EXPECT_TRUE(failed(open("ONE.DAT", 0)));
}

// A real file size limit: the host stores what fits, then refuses; the stand-in takes that
// back and reports a full disk (the limit's signal is ignored, so the process lives on).
TEST_F(DosTest, TheHostsFileSizeLimitIsAFullDiskWithNothingStored) {
    make("F.DAT", "wxyz");
    make("LONG.DAT", "0123456789ABCDEF");
    Regs o = open("F.DAT", 2);
    ASSERT_FALSE(failed(o));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    Regs w = write(o.ax, "abcdefghijkl");
    Regs fits = write(o.ax, "AB");
    // The limit holds for bytes past it even inside a file already longer than it.
    Regs l = open("LONG.DAT", 2);
    Regs over = write(l.ax, "abcdefghijkl");
    setrlimit(RLIMIT_FSIZE, &saved);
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

TEST_F(DosTest, ClosingAWrittenFileFlushesItAndReportsAFailedFlush) {
    make("F.DAT", "data");
    // Only closes of written files count: the flush is what fails.
    mach().dos.fault = DosFault{DOS_FAULT_CLOSE, 1};
    Regs ro = open("F.DAT", 0);
    EXPECT_FALSE(failed(call(0x3E00, ro.ax)));
    Regs c = create("NEW.DAT");
    ASSERT_FALSE(failed(c));
    EXPECT_EQ(write(c.ax, "bytes").ax, 5);
    const int fd = mach().dos.files.at(c.ax).fd;
    Regs r = call(0x3E00, c.ax);
    EXPECT_TRUE(failed(r));
    EXPECT_EQ(r.ax, DOS_ERR_ACCESS_DENIED);
    // The handle is gone all the same.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_TRUE(mach().dos.files.empty());
    EXPECT_TRUE(failed(call(0x3E00, c.ax)));
    // A close that succeeds has the file's bytes.
    Regs o = open("NEW.DAT", 2);
    EXPECT_EQ(write(o.ax, "B").ax, 1);
    EXPECT_FALSE(failed(call(0x3E00, o.ax)));
    EXPECT_EQ(slurp("NEW.DAT"), "Bytes");
}

TEST_F(DosTest, DeleteRemovesFilesButNotReadOnlyOnesOrDirectories) {
    make("Gone.Dat", "x");
    make("KEEP.DAT", "x", fs::perms(0444));
    fs::create_directory(dir / "SUB.DIR");
    struct Case {
        const char* name;
        uint16_t error;  // 0: deleted
    };
    const Case cases[] = {{"GONE.DAT", 0},
                          {"GONE.DAT", DOS_ERR_FILE_NOT_FOUND},
                          {"NOWHERE/GONE.DAT", DOS_ERR_PATH_NOT_FOUND},
                          {"keep.dat", DOS_ERR_ACCESS_DENIED},
                          {"SUB.DIR", DOS_ERR_ACCESS_DENIED}};
    for (const Case& c : cases) {
        Regs r = call(0x4100, 0, 0, 0, const_cast<char*>(c.name));
        EXPECT_EQ(failed(r), c.error != 0) << c.name;
        if (c.error) {
            EXPECT_EQ(r.ax, c.error) << c.name;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "Gone.Dat"));
    EXPECT_TRUE(fs::exists(dir / "KEEP.DAT"));
    EXPECT_TRUE(fs::is_directory(dir / "SUB.DIR"));
}

// DOS date and time as the documentation packs them.
uint16_t dos_date(int y, int mon, int d) {
    return uint16_t(((y - 1980) << 9) | (mon << 5) | d);
}
uint16_t dos_time(int h, int m, int s) {
    return uint16_t((h << 11) | (m << 5) | (s / 2));
}

TEST_F(DosTest, FileTimeIsTheLocalModificationTime) {
    make("SAVE0.ZRS", "x");
    struct Case {
        int y, mon, d, h, m, s;
    } cases[] = {{2024, 5, 17, 13, 7, 42}, {1999, 12, 31, 23, 59, 59}, {2000, 1, 1, 0, 0, 1}};
    for (const Case& c : cases) {
        struct tm lt {};
        lt.tm_year = c.y - 1900;
        lt.tm_mon = c.mon - 1;
        lt.tm_mday = c.d;
        lt.tm_hour = c.h;
        lt.tm_min = c.m;
        lt.tm_sec = c.s;
        lt.tm_isdst = -1;
        struct timespec times[2] = {{0, UTIME_OMIT}, {mktime(&lt), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (dir / "SAVE0.ZRS").c_str(), times, 0), 0);

        uint16_t h = open("SAVE0.ZRS", 0).ax;
        Regs r = call(0x5700, h);
        close(h);
        EXPECT_FALSE(failed(r));
        EXPECT_EQ(r.dx, dos_date(c.y, c.mon, c.d)) << c.y;
        EXPECT_EQ(r.cx, dos_time(c.h, c.m, c.s)) << c.y;
    }

    // Setting the time through a handle reaches the host file.
    uint16_t h = open("SAVE0.ZRS", 2).ax;
    EXPECT_FALSE(failed(call(0x5701, h, dos_time(8, 30, 10), dos_date(2010, 3, 4))));
    close(h);
    struct stat st;
    ASSERT_EQ(stat((dir / "SAVE0.ZRS").c_str(), &st), 0);
    struct tm lt;
    localtime_r(&st.st_mtime, &lt);
    EXPECT_EQ(lt.tm_year + 1900, 2010);
    EXPECT_EQ(lt.tm_mon + 1, 3);
    EXPECT_EQ(lt.tm_mday, 4);
    EXPECT_EQ(lt.tm_hour, 8);
    EXPECT_EQ(lt.tm_min, 30);
    EXPECT_EQ(lt.tm_sec, 10);
}

TEST_F(DosTest, PathIsLeftToTheProgram) {
    // DOS itself looks only in the current directory; PATH is passed on untouched.
    make("elsewhere/SAVE3.ZRS", "x");
    cfg.path_env = (dir / "elsewhere").string() + ":/usr/bin";
    boot();
    EXPECT_EQ(mach().dos.path_env, cfg.path_env);
    EXPECT_EQ(open("SAVE3.ZRS", 0).ax, DOS_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(mach().dos.path_env, cfg.path_env);
}

TEST_F(DosTest, VectorsPrintingMemoryAndExit) {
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
