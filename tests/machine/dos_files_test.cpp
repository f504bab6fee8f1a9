// The DOS file functions over each kind of volume: names as DOS matches them, read-only
// files, attributes, handles, a full disk, injected disk faults, flushing on close and file
// times. One table of cases, run once for every kind. The files the cases make carry upper-case
// 8.3 names, which every kind can hold; names only a host holds are tested in dos_test.cpp.
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "tests/machine/dos_calls.h"
#include "tests/machine/test_volume.h"
#include "tests/support/portable.h"

namespace {

class DosFiles : public ::testing::TestWithParam<const TestVolumeKind*>, protected DosCalls {
   protected:
    const TestVolumeKind& kind = *GetParam();
    std::shared_ptr<void> vol;
    MachineConfig cfg;

    void SetUp() override {
        vol = kind.make();
        boot();
    }
    void TearDown() override {
        machine_halt();
        vol.reset();
    }
    void boot(const std::string& dir = "") {
        std::string error;
        ASSERT_TRUE(kind.boot(vol.get(), cfg, dir, &error)) << error;
    }
    void make(const std::string& name, const std::string& bytes, bool read_only = false) {
        kind.put(vol.get(), name, bytes, read_only);
    }
    void make_dir(const std::string& name) { kind.make_dir(vol.get(), name); }
    bool exists(const std::string& name) {
        std::string bytes;
        return kind.get(vol.get(), name, bytes);
    }
    std::string slurp(const std::string& name) {
        std::string bytes;
        EXPECT_TRUE(kind.get(vol.get(), name, bytes)) << name;
        return bytes;
    }
    std::vector<std::string> names(const std::string& dir = "") {
        return kind.list(vol.get(), dir);
    }
    size_t open_files() { return kind.open_files(vol.get()); }
    // Whether this kind of volume on this host can count the files it holds open.
    bool counts_open_files() { return open_files() != SIZE_MAX; }
};

TEST_P(DosFiles, NamesMatchWhateverTheirCase) {
    make("SAVE0.ZRS", "slot zero");
    make("DATA/SUB/SAVE1.ZRS", "slot one");
    // A double-byte character's trail byte is kept as it is: 0x83 0x61 is not 0x83 0x41.
    make("\x83\x61.DAT", "kana");
    struct Case {
        const char* name;
        const char* content;  // null: not found
    } cases[] = {
        {"SAVE0.ZRS", "slot zero"},         {"save0.zrs", "slot zero"},
        {"Save0.zrs", "slot zero"},         {"DATA\\SUB\\SAVE1.ZRS", "slot one"},
        {"data/sub/Save1.zrs", "slot one"}, {".\\DATA\\sub\\save1.zrs", "slot one"},
        {"\x83\x61.dat", "kana"},           {"\x83\x41.DAT", nullptr},
    };
    for (const Case& c : cases) {
        // Host folders on Windows take UTF-8 names only: a Shift-JIS name is refused there.
        if (kind.name == std::string("HostFolder") && !posix_host() && uint8_t(c.name[0]) >= 0x80)
            continue;
        Regs r = open(c.name, 0);
        if (!c.content) {
            EXPECT_TRUE(failed(r)) << c.name;
            EXPECT_EQ(r.ax, DOS_ERR_FILE_NOT_FOUND) << c.name;
            continue;
        }
        ASSERT_FALSE(failed(r)) << c.name;
        EXPECT_EQ(read(r.ax, 64), c.content) << c.name;
        close(r.ax);
    }

    // Relative names start at the current directory.
    boot("DATA");
    Regs r = open("SUB\\SAVE1.ZRS", 0);
    ASSERT_FALSE(failed(r));
    EXPECT_EQ(read(r.ax, 64), "slot one");
    close(r.ax);
    EXPECT_EQ(open("SAVE0.ZRS", 0).ax, DOS_ERR_FILE_NOT_FOUND);
}

TEST_P(DosFiles, MissingFilesAndDirectories) {
    make("SAVE0.ZRS", "x");
    struct Case {
        const char* name;
        uint16_t error;
    } cases[] = {
        {"SAVE9.ZRS", DOS_ERR_FILE_NOT_FOUND},
        {"SAVE0.ZR", DOS_ERR_FILE_NOT_FOUND},
        {"NODIR\\SAVE0.ZRS", DOS_ERR_PATH_NOT_FOUND},
        {"SAVE0.ZRS\\SAVE0.ZRS", DOS_ERR_PATH_NOT_FOUND},  // a file is no directory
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
TEST_P(DosFiles, NamesLongerThanDosTakesAreRefusedNotCut) {
    std::string file;
    for (int i = 0; i < 14; i++) file += "DIRECT" + std::to_string(10 + i) + "/";
    file += "AB";
    ASSERT_EQ(file.size(), 128u);
    make(file, "keep");
    std::string longer = file + "/SAVE0.ZRS";
    for (uint16_t ax : {0x3D00, 0x3D02, 0x3C00, 0x4100, 0x4300}) {
        Regs r = call(ax, 0, 0, 0, longer.data());
        EXPECT_TRUE(failed(r)) << std::hex << ax;
        EXPECT_EQ(r.ax, DOS_ERR_PATH_NOT_FOUND) << std::hex << ax;
    }
    EXPECT_EQ(slurp(file), "keep");
    // Exactly 128 characters still name the file.
    Regs o = call(0x3D00, 0, 0, 0, file.data());
    ASSERT_FALSE(failed(o));
    close(o.ax);
}

TEST_P(DosFiles, CreateWriteSeekRead) {
    Regs c = create("NEWFILE.DAT");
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
    // A position before the start is refused; the pointer stays.
    Regs before = call(0x4201, h, 0xFFFF, uint16_t(-20));
    EXPECT_TRUE(failed(before));
    EXPECT_EQ(seek(h, 1, 0), 11u);
    close(h);
    EXPECT_EQ(slurp("NEWFILE.DAT"), "hellO world");
    EXPECT_FALSE(kind.read_only(vol.get(), "NEWFILE.DAT"));
    // A write of no bytes ends the file at the current position.
    h = open("newfile.dat", 2).ax;
    EXPECT_EQ(seek(h, 0, 5), 5u);
    EXPECT_FALSE(failed(write(h, "")));
    close(h);
    EXPECT_EQ(slurp("NEWFILE.DAT"), "hellO");

    // Creating it again under another case truncates that file, no second one appears.
    c = create("newFILE.dat");
    ASSERT_FALSE(failed(c));
    EXPECT_EQ(write(c.ax, "abc").ax, 3);
    close(c.ax);
    EXPECT_EQ(slurp("NEWFILE.DAT"), "abc");
    EXPECT_EQ(names(), std::vector<std::string>{"NEWFILE.DAT"});

    // An existing file opened for writing keeps what lies beyond the bytes written.
    Regs o = open("newfile.dat", 1);
    ASSERT_FALSE(failed(o));
    EXPECT_EQ(write(o.ax, "X").ax, 1);
    char byte = 0;
    EXPECT_TRUE(failed(call(0x3F00, o.ax, 1, 0, &byte)));  // write-only: no reading
    // Bytes written past the end leave a gap of zeros before them.
    EXPECT_EQ(seek(o.ax, 0, 6), 6u);
    EXPECT_EQ(write(o.ax, "Z").ax, 1);
    close(o.ax);
    EXPECT_EQ(slurp("NEWFILE.DAT"), std::string("Xbc\0\0\0Z", 7));
    o = open("newfile.dat", 0);
    Regs w = write(o.ax, "Y");
    EXPECT_TRUE(failed(w));  // read-only access: no writing
    EXPECT_EQ(w.ax, DOS_ERR_ACCESS_DENIED);
    close(o.ax);
}

TEST_P(DosFiles, ReadOnlyFilesRefuseWritingEvenForRoot) {
    // The check must not depend on who runs the tests; as root a host itself would allow it.
    make("SAVE0.ZRS", "keep me", true);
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
    EXPECT_EQ(names(), std::vector<std::string>{"SAVE0.ZRS"}) << "no second file beside it";
    r = open("SAVE0.ZRS", 0);
    ASSERT_FALSE(failed(r));
    EXPECT_EQ(read(r.ax, 20), "keep me");
    close(r.ax);

    // Created with the read-only attribute: the file is read-only, this handle still writes.
    r = create("RO.DAT", 0x01);
    ASSERT_FALSE(failed(r));
    EXPECT_EQ(write(r.ax, "ro").ax, 2);
    close(r.ax);
    EXPECT_EQ(slurp("RO.DAT"), "ro");
    EXPECT_TRUE(kind.read_only(vol.get(), "RO.DAT"));
    EXPECT_TRUE(failed(open("RO.DAT", 2)));
}

TEST_P(DosFiles, AttributesTellFilesDirectoriesAndTheReadOnlyBit) {
    make("PLAIN.DAT", "x");
    make("RO.DAT", "x", true);
    make_dir("SUB");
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
    // Setting the read-only bit makes the file read-only; clearing it makes it writable again.
    EXPECT_FALSE(failed(call(0x4301, 0, 0x01, 0, const_cast<char*>("PLAIN.DAT"))));
    EXPECT_TRUE(kind.read_only(vol.get(), "PLAIN.DAT"));
    EXPECT_TRUE(failed(open("PLAIN.DAT", 2)));
    EXPECT_FALSE(failed(call(0x4301, 0, 0x00, 0, const_cast<char*>("PLAIN.DAT"))));
    Regs r = open("PLAIN.DAT", 2);
    EXPECT_FALSE(failed(r));
    close(r.ax);
    // A directory's attributes are not changed.
    EXPECT_TRUE(failed(call(0x4301, 0, 0x01, 0, const_cast<char*>("SUB"))));
    EXPECT_TRUE(kind.is_dir(vol.get(), "SUB"));
}

// Only plain files open or are made afresh: a directory is refused at once.
TEST_P(DosFiles, DirectoriesDoNotOpen) {
    make_dir("SAVE2.ZRS");
    for (uint16_t ax : {0x3D00, 0x3D01, 0x3D02, 0x3C00}) {
        Regs r = call(ax, 0, 0, 0, const_cast<char*>("save2.zrs"));
        EXPECT_TRUE(failed(r)) << std::hex << ax;
        EXPECT_EQ(r.ax, DOS_ERR_ACCESS_DENIED) << std::hex << ax;
    }
    EXPECT_TRUE(mach().dos.files.empty());
    EXPECT_TRUE(kind.is_dir(vol.get(), "SAVE2.ZRS"));
}

TEST_P(DosFiles, HandlesAndTheirErrors) {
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
    EXPECT_FALSE(exists("C.DAT"));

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
    if (counts_open_files()) {
        EXPECT_EQ(open_files(), 14u);
    }
    dos_close_all();
    EXPECT_TRUE(mach().dos.files.empty());
    if (counts_open_files()) {
        EXPECT_EQ(open_files(), 0u);
    }
}

TEST_P(DosFiles, AWriteThatDoesNotFitStoresNothing) {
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
    // A gap left by a seek takes space as well, also when a write of no bytes makes it.
    seek(o.ax, 0, 17);
    EXPECT_EQ(write(o.ax, "").ax, DOS_ERR_ACCESS_DENIED);
    close(o.ax);
    EXPECT_EQ(slurp("OLD.DAT"), "overwrite9ABCDEF");
    EXPECT_EQ(mach().dos.disk_free, 0u);
}

// The fault hook: the n-th call of one function goes wrong, the calls before and after it
// work. A write that the medium stops short is undone, whatever it had overwritten.
TEST_P(DosFiles, InjectedFaultsHitTheNthCallAndLeaveNoHalfWrittenFile) {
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
    EXPECT_FALSE(exists("TWO.DAT"));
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

TEST_P(DosFiles, ClosingAWrittenFileFlushesItAndReportsAFailedFlush) {
    make("F.DAT", "data");
    // Only closes of written files count: the flush is what fails.
    mach().dos.fault = DosFault{DOS_FAULT_CLOSE, 1};
    Regs ro = open("F.DAT", 0);
    EXPECT_FALSE(failed(call(0x3E00, ro.ax)));
    Regs c = create("NEW.DAT");
    ASSERT_FALSE(failed(c));
    EXPECT_EQ(write(c.ax, "bytes").ax, 5);
    if (counts_open_files()) {
        EXPECT_EQ(open_files(), 1u);
    }
    Regs r = call(0x3E00, c.ax);
    EXPECT_TRUE(failed(r));
    EXPECT_EQ(r.ax, DOS_ERR_ACCESS_DENIED);
    // The handle is gone all the same.
    if (counts_open_files()) {
        EXPECT_EQ(open_files(), 0u);
    }
    EXPECT_TRUE(mach().dos.files.empty());
    EXPECT_TRUE(failed(call(0x3E00, c.ax)));
    // A close that succeeds has the file's bytes.
    Regs o = open("NEW.DAT", 2);
    EXPECT_EQ(write(o.ax, "B").ax, 1);
    EXPECT_FALSE(failed(call(0x3E00, o.ax)));
    EXPECT_EQ(slurp("NEW.DAT"), "Bytes");
}

TEST_P(DosFiles, DeleteRemovesFilesButNotReadOnlyOnesOrDirectories) {
    make("GONE.DAT", "x");
    make("KEEP.DAT", "x", true);
    make_dir("SUB.DIR");
    struct Case {
        const char* name;
        uint16_t error;  // 0: deleted
    };
    const Case cases[] = {{"gone.dat", 0},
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
    EXPECT_FALSE(exists("GONE.DAT"));
    EXPECT_TRUE(exists("KEEP.DAT"));
    EXPECT_TRUE(kind.is_dir(vol.get(), "SUB.DIR"));
}

TEST_P(DosFiles, FileTimeIsTheLocalModificationTime) {
    make("SAVE0.ZRS", "x");
    struct Case {
        int y, mon, d, h, m, s;
    } cases[] = {{2024, 5, 17, 13, 7, 42}, {1999, 12, 31, 23, 59, 59}, {2000, 1, 1, 0, 0, 1}};
    for (const Case& c : cases) {
        std::tm lt{};
        lt.tm_year = c.y - 1900;
        lt.tm_mon = c.mon - 1;
        lt.tm_mday = c.d;
        lt.tm_hour = c.h;
        lt.tm_min = c.m;
        lt.tm_sec = c.s;
        kind.set_time(vol.get(), "SAVE0.ZRS", lt);

        uint16_t h = open("SAVE0.ZRS", 0).ax;
        Regs r = call(0x5700, h);
        close(h);
        EXPECT_FALSE(failed(r));
        EXPECT_EQ(r.dx, dos_date(c.y, c.mon, c.d)) << c.y;
        EXPECT_EQ(r.cx, dos_time(c.h, c.m, c.s)) << c.y;
    }

    // Setting the time through a handle reaches the file.
    uint16_t h = open("SAVE0.ZRS", 2).ax;
    EXPECT_FALSE(failed(call(0x5701, h, dos_time(8, 30, 10), dos_date(2010, 3, 4))));
    close(h);
    const std::tm lt = kind.get_time(vol.get(), "SAVE0.ZRS");
    EXPECT_EQ(lt.tm_year + 1900, 2010);
    EXPECT_EQ(lt.tm_mon + 1, 3);
    EXPECT_EQ(lt.tm_mday, 4);
    EXPECT_EQ(lt.tm_hour, 8);
    EXPECT_EQ(lt.tm_min, 30);
    EXPECT_EQ(lt.tm_sec, 10);
}

// The replace hook: a file it wants is handed over as it was before its first write, before it
// is emptied by a create over it, cut by a zero-length write or deleted; never for a read, an
// open left unwritten, or a file it does not want.
std::vector<std::string> kept_log;
bool want_saves(void*, const std::string& name) {
    std::string up = name;
    for (char& c : up) c = char(std::toupper(uint8_t(c)));
    return up.rfind("SAVE", 0) == 0;
}
void keep_log(void*, const DosReplaced& old) {
    kept_log.push_back(old.name + "=" + std::string(old.bytes.begin(), old.bytes.end()));
}

TEST_P(DosFiles, TheReplaceHookSeesEachFileAsItWasBeforeItChanges) {
    kept_log.clear();
    mach().dos.replace_hook = DosReplaceHook{want_saves, keep_log, nullptr};
    make("SAVE0.ZRS", "zero");
    make("SAVE1.ZRS", "one");
    make("SAVE2.ZRS", "two");
    make("SAVE3.ZRS", "three");
    make("OTHER.DAT", "other");
    uint16_t h = open("SAVE0.ZRS", 0).ax;  // read only
    read(h, 4);
    close(h);
    close(open("SAVE0.ZRS", 2).ax);  // opened for writing, nothing written
    EXPECT_TRUE(kept_log.empty());
    h = open("save0.zrs", 2).ax;
    write(h, "ZE");
    write(h, "RO");  // one change of the file: handed over once
    close(h);
    h = create("SAVE1.ZRS").ax;
    write(h, "new one");
    close(h);
    h = open("SAVE2.ZRS", 1).ax;
    seek(h, 0, 1);
    EXPECT_FALSE(failed(call(0x4000, h, 0, 0, nullptr)));  // cut to one byte
    close(h);
    EXPECT_FALSE(failed(call(0x4100, 0, 0, 0, const_cast<char*>("SAVE3.ZRS"))));
    h = open("OTHER.DAT", 2).ax;
    write(h, "x");
    close(h);
    const std::vector<std::string> want = {"save0.zrs=zero", "SAVE1.ZRS=one", "SAVE2.ZRS=two",
                                           "SAVE3.ZRS=three"};
    EXPECT_EQ(kept_log, want);
    EXPECT_EQ(slurp("SAVE0.ZRS"), "ZERO");
    EXPECT_EQ(slurp("SAVE2.ZRS"), "t");
    EXPECT_FALSE(exists("SAVE3.ZRS"));
}

INSTANTIATE_TEST_SUITE_P(Volumes, DosFiles,
                         ::testing::Values(&HOST_FOLDER_VOLUME, &DISK_IMAGE_VOLUME),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
