// The host's plain lines beside the editor's own file messages, end to end: when the DOS
// refused a call for a reason only the host sees, one line on standard error says why and
// what to do, in English, or in Japanese for a Japanese locale; the editor's screens are
// its own either way.
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "tests/support/disk_fixture.h"
#include "tests/e2e/editor_e2e.h"
#include "tests/e2e/spawn.h"

namespace {

namespace df = disk_fixture;
namespace fs = std::filesystem;

// Read-only for everyone (on Windows: the read-only attribute), or writable again.
void read_only(const std::string& path, bool on) {
    const fs::perms p = on ? fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read
                           : fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(path, p, fs::perm_options::replace);
}

// Slot 2 opened, a change (f7), saved (the message that the write failed answered); then the
// file list is left.
const std::string SAVE_SLOT2 =
    "key DOWN 2\nkey RETURN\nkey F7\nkey ESC\ntype Y\nkey RETURN\nkey F10\ntype y\n";
// Slot 2 picked (its file cannot be opened: the editor's message), the list left.
const std::string PICK_SLOT2 = "key DOWN 2\nkey RETURN\nkey RETURN\nkey F10\ntype y\n";

class NoticeE2E : public ::testing::Test {
   protected:
    df::Scratch s;
    RunResult run(const std::string& target, const std::string& script,
                  const std::string& lang = "C.UTF-8") {
        std::ofstream(s.path("script.txt")) << script;
        return run_binary(s.dir, {"--headless", "--script", s.path("script.txt"), target}, "",
                          {"TZ=UTC", "LANG=" + lang, "LC_ALL", "LC_MESSAGES"});
    }
    std::string folder() {
        const std::string f = s.path("game");
        std::filesystem::create_directory(f);
        EXPECT_EQ(process_run({ZRS_DEMO_TOOL, f}, "", "", ""), 0);
        return f;
    }
};

TEST_F(NoticeE2E, ReadOnlySaveFilesAreNamedInTheUsersLanguage) {
    const std::string game = folder();
    read_only(game + "/SAVE1.ZRS", true);
    RunResult r = run(game, PICK_SLOT2);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("zrsedit: SAVE1.ZRS cannot be opened for editing, being read-only"),
              std::string::npos)
        << r.err;
#if !defined(_WIN32)
    // (Windows takes the user's interface language, not the environment's.)
    r = run(game, PICK_SLOT2, "ja_JP.UTF-8");
    EXPECT_NE(r.err.find("SAVE1.ZRS は読み取り専用"), std::string::npos) << r.err;
#endif
    // Writable again, nothing is said.
    read_only(game + "/SAVE1.ZRS", false);
    r = run(game, PICK_SLOT2);
    EXPECT_EQ(r.err.find("read-only"), std::string::npos) << r.err;
}

TEST_F(NoticeE2E, AReadOnlyImageSaysSo) {
    const df::Made m = df::make_image(s, df::Kind::fdi);
    read_only(m.image, true);
    const RunResult r = run(m.image, PICK_SLOT2);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("is read-only, so nothing can be written to it"), std::string::npos)
        << r.err;
}

// A writable file whose header marks the disk write-protected (each container that has the
// flag): the line names that flag, not the file's permissions, and nothing is written.
TEST_F(NoticeE2E, AWriteProtectedImageSaysItsHeaderMarksIt) {
    const struct {
        df::Kind kind;
        size_t flag;  // the header's write-protect byte
    } cases[] = {{df::Kind::d88, 0x1A},
                 {df::Kind::nfd0, 0x114},
                 {df::Kind::nfd1, 0x114},
                 {df::Kind::vfd, 0x88}};
    for (const auto& c : cases) {
        SCOPED_TRACE(df::kind_label(c.kind));
        const df::Made m = df::make_image(s, c.kind);
        // Unmarked, the slot opens and saves without a word from the host.
        const df::Bytes made = df::load(m.image);
        RunResult r =
            run(m.image, "key DOWN 2\nkey RETURN\nkey F7\nkey ESC\ntype Y\nkey F10\ntype y\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        df::Bytes b = df::load(m.image);
        EXPECT_NE(b, made) << "saved";
        b[c.flag] = 1;
        df::save(m.image, b);
        r = run(m.image, PICK_SLOT2);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("::\\SAVEDATA is marked write-protected in its header, so nothing "
                             "can be written to it: clear its write protection"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("is read-only"), std::string::npos) << r.err;
        EXPECT_EQ(df::load(m.image), b);
    }
#if !defined(_WIN32)
    const df::Made m = df::make_image(s, df::Kind::d88);
    df::Bytes b = df::load(m.image);
    b[0x1A] = 1;
    df::save(m.image, b);
    const RunResult r = run(m.image, PICK_SLOT2, "ja_JP.UTF-8");
    EXPECT_NE(r.err.find("はヘッダーで書き込み禁止（ライトプロテクト）に設定されている"),
              std::string::npos)
        << r.err;
#endif
}

#if !defined(_WIN32)
TEST_F(NoticeE2E, AnImageHeldByAnotherProgramSaysWhoToClose) {
    const df::Made m = df::make_image(s, df::Kind::hdi);
    const df::Bytes before = df::load(m.image);
    // This process holds the record lock an emulator would hold while the editor saves.
    const int fd = ::open(m.image.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &l), 0);
    const RunResult r = run(m.image, SAVE_SLOT2);
    ::close(fd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("is in use by another program (an emulator?), so nothing was written: "
                         "close that program and save again"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(df::load(m.image), before);
}
#endif

// The host's own start-up failures in the user's language too (exit 2 either way).
TEST_F(NoticeE2E, StartUpFailuresOfTheHostAreInTheUsersLanguage) {
    std::ofstream(s.path("empty.hdi")) << "";
    const struct {
        std::string place, english, japanese;
    } cases[] = {
        {s.path("nowhere"), "nowhere' does not exist (no such file or folder)",
         "nowhere' はありません"},
        {s.path("empty.hdi"), "empty.hdi' is an empty file (0 bytes), not a disk image",
         "empty.hdi' は空のファイル（0 バイト）"},
    };
    for (const auto& c : cases) {
        RunResult r = run(c.place, "");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.english), std::string::npos) << r.err;
#if !defined(_WIN32)
        r = run(c.place, "", "ja_JP.UTF-8");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.japanese), std::string::npos) << r.err;
#endif
    }
}

#if !defined(_WIN32)
// Every open the host refuses for a reason it can name, for a folder's save file and for an
// image, on Linux: a read-only mount (a mount namespace of the run's own) and no permission
// (the run as another user). Each has its own line in English and in Japanese, the editor's
// screen is the one a read-only file gives, and nothing is written.
TEST_F(NoticeE2E, EachOpenTheHostRefusesHasItsOwnLine) {
    if (shell_run("unshare -m true 2>/dev/null && setpriv --reuid=65534 true 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount namespaces or setpriv here";
    fs::permissions(s.dir, fs::perms::all, fs::perm_options::replace);
    const std::string shots = s.path("shots");
    fs::create_directory(shots);
    fs::permissions(shots, fs::perms::all, fs::perm_options::replace);
    enum Wrap { ro_mount, other_user, attribute };
    // The run: PLACE's slot 2 picked, the screen kept, the list left; wrapped as the case says.
    auto run_as = [&](Wrap w, const std::string& place, const std::string& dir,
                      const std::string& lang, const std::string& shot) {
        std::ofstream(s.path("script.txt"))
            << "key DOWN 2\nkey RETURN\nshot " + shot + "\nkey RETURN\nkey F10\ntype y\n";
        fs::permissions(s.path("script.txt"), fs::perms::all, fs::perm_options::replace);
        std::vector<std::string> argv;
        if (w == ro_mount)
            argv = {"/usr/bin/unshare",
                    "-m",
                    "/bin/sh",
                    "-c",
                    "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" \"$1\" && "
                    "shift && exec \"$@\"",
                    "sh",
                    dir};
        if (w == other_user)
            argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        for (const std::string& a : {std::string(ZRS_BINARY), std::string("--headless"),
                                     std::string("--script"), s.path("script.txt"), place})
            argv.push_back(a);
        std::ofstream(s.path("stdin")) << "";
        fs::remove(shot);
        RunResult r;
        r.status = process_run(argv, s.path("stdin"), s.path("stdout"), s.path("stderr"),
                               {"TZ=UTC", "LANG=" + lang, "LC_ALL", "LC_MESSAGES"});
        r.err = file_text(s.path("stderr"));
        return r;
    };
    const struct Case {
        bool image;
        Wrap wrap;
        const char *english, *japanese;
    } cases[] = {
        {false, ro_mount, "SAVE1.ZRS in game is on a read-only disk (a CD, a write-protected card",
         "SAVE1.ZRS（game） は読み取り専用のディスク"},
        {false, other_user, "you have no permission to write SAVE1.ZRS in game, so it cannot be",
         "SAVE1.ZRS（game） に書き込む権限がない"},
        {true, ro_mount,
         "the image demo.hdi::\\SAVEDATA is on a read-only disk (a CD, a write-protected",
         "イメージ demo.hdi::\\SAVEDATA は読み取り専用のディスク"},
        {true, other_user,
         "you have no permission to write the image demo.hdi::\\SAVEDATA, so nothing",
         "イメージ demo.hdi::\\SAVEDATA に書き込む権限がない"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.english));
        fs::remove_all(s.path("game"));
        const std::string game = folder();
        const std::string image = s.path("images/demo.hdi");
        fs::create_directories(s.path("images"));
        ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", image, "--mb", "10"}, "", "", ""), 0);
        const std::string place = c.image ? image : game;
        const std::string dir = c.image ? s.path("images") : game;
        for (const std::string& d : {game, s.path("images")})
            fs::permissions(d, fs::perms::all, fs::perm_options::replace);
        const std::string before = file_text(c.image ? image : game + "/SAVE1.ZRS");
        // The screen a file read-only by its own mode gives, for the same steps.
        const std::string target = c.image ? image : game + "/SAVE1.ZRS";
        read_only(target, true);
        const RunResult base = run_as(attribute, place, dir, "C.UTF-8", shots + "/base.png");
        read_only(target, false);
        fs::permissions(target,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::replace);
        EXPECT_EQ(base.status, 0) << base.err;
        RunResult r = run_as(c.wrap, place, dir, "C.UTF-8", shots + "/case.png");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.english), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("is read-only"), std::string::npos) << r.err;
        EXPECT_TRUE(file_text(shots + "/case.png") == file_text(shots + "/base.png"))
            << "the editor's own message differs";
        r = run_as(c.wrap, place, dir, "ja_JP.UTF-8", shots + "/case.png");
        EXPECT_NE(r.err.find(c.japanese), std::string::npos) << r.err;
        EXPECT_TRUE(file_text(target) == before) << "written";
    }
}
#endif

}  // namespace
