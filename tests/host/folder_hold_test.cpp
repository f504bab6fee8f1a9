// Two editors on one host folder: while one has a slot open (its save file opened for reading
// and writing), the other cannot open that slot and the host says why; once the first is back
// at the file list (a save file opened for reading only), the second may. A record lock that
// another program holds on a save file is respected the same way.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>

#include "host/place/notice.h"
#include "machine/dos/dos.h"
#include "machine/dos/volume.h"
#include "machine/machine.h"
#include "platform/dos.h"
#include "tests/support/portable.h"

namespace {

// Opens `name` of volume `v` in `mode`: the DOS error, 0 when it opened (and was closed again).
uint16_t open_close(const Volume& v, const std::string& name, int mode) {
    VolNode n;
    v.ops->resolve(v.state.get(), name, n);
    VolFileId f = 0;
    const uint16_t e = v.ops->open(v.state.get(), n, mode, f);
    if (e == 0) v.ops->close(v.state.get(), f);
    return e;
}

class FolderHold : public ::testing::Test {
   protected:
    std::string dir;
    void SetUp() override {
        dir = scratch_dir_make("folder-hold");
        ASSERT_FALSE(dir.empty());
        for (const char* name : {"/SAVE0.ZRS", "/SAVE1.ZRS"})
            std::ofstream(dir + name, std::ios::binary) << std::string(2326, 'x');
    }
    void TearDown() override {
        machine_halt();
        scratch_dir_remove(dir);
    }
};

TEST_F(FolderHold, ASlotOpenInOneEditorIsRefusedToTheOtherUntilItIsBackAtTheList) {
    const Volume first = volume_host(dir);
    // The second editor: the one the DOS works on, so that the host's line is seen.
    MachineConfig cfg;
    cfg.current_dir = dir;
    std::string error;
    ASSERT_TRUE(machine_boot(cfg, &error)) << error;
    notice_place_opened(Place{dir, 0, ""}, nullptr);

    ASSERT_EQ(open_close(first, "SAVE0.ZRS", 2), 0);  // the first editor opens slot 0
    EXPECT_LT(dos_open("SAVE0.ZRS", DOS_READ_WRITE), 0);
    testing::internal::CaptureStderr();
    notice_watch_refusals();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the save file is open in another zrsedit"), std::string::npos) << said;
    // Another slot, and reading for the file list, are the second editor's to have.
    int h = dos_open("SAVE1.ZRS", DOS_READ_WRITE);
    EXPECT_GE(h, 0);
    dos_close(h);
    h = dos_open("SAVE0.ZRS", DOS_READ);
    EXPECT_GE(h, 0);
    dos_close(h);
    // The first editor back at its file list: slot 0 opens.
    ASSERT_EQ(open_close(first, "SAVE1.ZRS", 0), 0);
    h = dos_open("SAVE0.ZRS", DOS_READ_WRITE);
    EXPECT_GE(h, 0);
    dos_close(h);
    // ... and is now the one kept out.
    EXPECT_EQ(open_close(first, "SAVE0.ZRS", 2), DOS_ERR_ACCESS_DENIED);
}

// The history's look at a backup before it is written keeps the slot held: a save with the
// history on leaves the other editor kept out all along.
TEST_F(FolderHold, KeepingTheBackupsOldBytesKeepsTheSlotHeld) {
    std::ofstream(dir + "/SAVE0.old", std::ios::binary) << std::string(2326, 'o');
    const Volume other = volume_host(dir);
    MachineConfig cfg;
    cfg.current_dir = dir;
    std::string error;
    ASSERT_TRUE(machine_boot(cfg, &error)) << error;
    static int kept = 0;
    kept = 0;
    mach().dos.replace_hook = DosReplaceHook{[](void*, const std::string&) { return true; },
                                             [](void*, const DosReplaced&) { kept++; }, nullptr};
    const int slot = dos_open("SAVE0.ZRS", DOS_READ_WRITE);
    ASSERT_GE(slot, 0);
    const int backup = dos_open("SAVE0.old", DOS_WRITE);
    ASSERT_GE(backup, 0);
    EXPECT_EQ(dos_write(backup, "b", 1), 1);
    EXPECT_EQ(kept, 1);  // the backup's old bytes went to the hook
    EXPECT_EQ(open_close(other, "SAVE0.ZRS", 2), DOS_ERR_ACCESS_DENIED);
    dos_close(backup);
    dos_close(slot);
}

// Another program's record lock, taken by a child process (POSIX; on Windows such a lock is
// mandatory and refuses the editor's own reads and writes).
#ifndef _WIN32
TEST_F(FolderHold, AnotherProgramsLockOnASaveFileKeepsTheSlotClosed) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open((dir + "/SAVE0.ZRS").c_str(), O_RDWR);
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        const char ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &l) == 0) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    const Volume v = volume_host(dir);
    EXPECT_EQ(open_close(v, "SAVE0.ZRS", 2), DOS_ERR_ACCESS_DENIED);
    EXPECT_EQ(open_close(v, "SAVE1.ZRS", 2), 0);
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(open_close(v, "SAVE0.ZRS", 2), 0);
    ::close(ready[0]);
    ::close(ready[1]);
}
#endif

}  // namespace
