// Another program that takes no lock (mtools in a loop, copying a file into the save folder and
// deleting it, as an emulator may write its disk) works on an image while the editor saves.
// In a bounded number of rounds, each a fresh opening of the image as it was and one save at a
// moment that moves from round to round: every round either leaves fsck.fat finding nothing but
// lost clusters, or the host said why a change was refused (the image changed by another
// program, before or during a change), and then the image takes no more changes in that run.
// mtools and a child process of the shell: POSIX hosts only.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/save.h"
#include "host/place/image_volume.h"
#include "host/place/notice.h"
#include "machine/machine.h"
#include "platform/dos.h"
#include "tests/support/disk_fixture.h"

namespace {

using namespace disk_fixture;

constexpr int ROUNDS = 120;

// fsck.fat's findings but lost clusters and FAT copies that differ.
std::string unexpected(const std::string& all) {
    std::string rest;
    size_t from = 0;
    while (from < all.size()) {
        const size_t nl = all.find('\n', from);
        const std::string line = all.substr(from, nl - from);
        from = nl + 1;
        if (line.empty() || line.find("unused clusters") != std::string::npos ||
            line == "Leaving filesystem unchanged." ||
            line == "FATs differ but appear to be intact." || line == "  Using first FAT.")
            continue;
        rest += line + "\n";
    }
    return rest;
}

// The other program: a shell loop of mcopy and mdel on the volume until `stop` exists.
pid_t start_writer(const std::string& where, const std::string& file, const std::string& stop) {
    const std::string loop = "while [ ! -e " + stop + " ]; do mcopy -o -i " + where + " " + file +
                             " ::SAVEDATA/OTHER.DAT; mdel -i " + where +
                             " ::SAVEDATA/OTHER.DAT; done >/dev/null 2>&1";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
        ::setenv("MTOOLS_NO_VFAT", "1", 1);
        ::execl("/bin/sh", "sh", "-c", loop.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The editor's save through the same DOS calls (the backup, then the save file), without its
// message boxes: whether both went through.
bool save_as_the_editor_does(const SaveImage& loaded, const SaveImage& edit) {
    int h = dos_open("SAVE0.OLD", DOS_WRITE);
    if (h < 0) h = dos_create("SAVE0.OLD");
    if (h < 0) return false;
    bool written = dos_write(h, loaded.bytes.data(), SAVE_SIZE) == SAVE_SIZE;
    written = dos_close(h) == 0 && written;
    if (!written || (h = dos_open("SAVE0.ZRS", DOS_READ_WRITE)) < 0) return false;
    written = dos_write(h, edit.bytes.data(), SAVE_SIZE) == SAVE_SIZE;
    return dos_close(h) == 0 && written;
}

// What the host said at the last refusals.
std::string said_now() {
    testing::internal::CaptureStderr();
    notice_watch_refusals();
    return testing::internal::GetCapturedStderr();
}

class LocklessWriter : public ::testing::TestWithParam<Kind> {};

TEST_P(LocklessWriter, EveryRoundIsSoundOrSaidAndStopped) {
    Scratch s;
    const Made m = make_image(s, GetParam());
    const std::string where = m.image + "@@" + std::to_string(m.vol_at);
    const std::string other = host_file(s, "OTHER.DAT", pattern(5000, 4));
    const std::string stop = s.path("stop");
    const Bytes pristine = load(m.image);
    int sound = 0, said = 0, saved = 0, during = 0;
    for (int round = 0; round < ROUNDS; round++) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        save(m.image, pristine);
        std::filesystem::remove(stop);
        const pid_t writer = start_writer(where, other, stop);
        ASSERT_GT(writer, 0);
        // The player opens the image (again) while the other program works on it, and saves
        // as soon as the editor has read it.
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (round % 20)));
        ImageRequest req;
        req.image = m.image;
        req.dir = "\\SAVEDATA";
        req.dir_given = true;
        ImageMounted mounted;
        std::string error, lines;
        std::vector<std::string> several;
        const bool opened = image_volume_open(req, mounted, error, several);
        MachineConfig cfg;
        if (opened) {
            cfg.volume = fat_volume(mounted.fat);
            ASSERT_TRUE(machine_boot(cfg, &error)) << error;
            notice_place_opened({m.image, 0, mounted.dir}, &mounted);
            SaveImage loaded, edit;
            std::copy_n(SAVE0.begin(), SAVE_SIZE, loaded.bytes.begin());
            edit = loaded;
            edit.bytes[7] = uint8_t(round);
            saved += save_as_the_editor_does(loaded, edit);
            lines += said_now();
        }
        save(stop, {});
        int status = 0;
        ::waitpid(writer, &status, 0);
        // mtools may have caught the image half-written by the editor and refused it; a round
        // where the editor could not open it (caught half-written by mtools) is left out.
        if (!opened) continue;
        // One change more, once the other program has stopped: whatever it wrote since the
        // save is met by it.
        const int h = dos_create("LAST.TXT");
        if (h >= 0) dos_close(h);
        lines += said_now();
        const bool told = lines.find("was changed by another program") != std::string::npos;
        if (told) {
            said++;
            during += lines.find("during the save") != std::string::npos;
            EXPECT_LT(dos_create("AFTER.TXT"), 0) << "the image takes no more changes";
        } else {
            EXPECT_EQ(unexpected(fsck_findings(s, m.image, m.vol_at, m.vol_bytes)), "")
                << "a round nobody was told of is sound";
            sound++;
        }
        machine_halt();
    }
    std::printf(
        "lock-less writer, %s: %d rounds, %d sound, %d told and stopped (%d during a "
        "change); %d saves went through\n",
        kind_label(GetParam()), ROUNDS, sound, said, during, saved);
    EXPECT_GT(said, 0) << "the other program wrote while the editor worked";
}

INSTANTIATE_TEST_SUITE_P(Images, LocklessWriter, ::testing::Values(Kind::fdi, Kind::hdi),
                         [](const auto& info) { return std::string(kind_label(info.param)); });

}  // namespace

#endif  // _WIN32
