// The script's drop step headless: on the file list the editor ends as after a yes to its quit
// question and starts again on the place dropped (its list is the one a run started there
// shows, and the script goes on there); on any other screen, or for a place that cannot be
// used, a line on standard error and nothing else changes.
#include "tests/e2e/editor_e2e.h"
#include "tests/e2e/spawn.h"

namespace {

class DropE2E : public ::testing::Test {
   protected:
    std::string dir;
    void SetUp() override {
        dir = scratch_dir_make("drop");
        ASSERT_FALSE(dir.empty());
        std::filesystem::create_directory(dir + "/game");
        ASSERT_EQ(process_run({ZRS_DEMO_TOOL, dir + "/game"}, "", "", ""), 0);
        ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", dir + "/demo.fdi"}, "", "", ""), 0);
    }
    void TearDown() override { scratch_dir_remove(dir); }
    // `script` with "@" standing for the scratch folder.
    RunResult run(const std::string& target, std::string script) {
        for (size_t at; (at = script.find('@')) != std::string::npos;) script.replace(at, 1, dir);
        std::ofstream(dir + "/script.txt") << script;
        return run_binary(dir, {"--headless", "--script", dir + "/script.txt", target}, "",
                          {"TZ=UTC", "LANG=C", "LC_ALL", "LC_MESSAGES"});
    }
    Shot shot(const std::string& name) {
        Shot s;
        EXPECT_TRUE(shot_read(dir + "/" + name, s)) << name;
        return s;
    }
};

TEST_F(DropE2E, OnTheFileListTheEditorStartsAgainOnThePlace) {
    // From a folder without saves (ten "LEVEL ??") to the image, whose saves then open.
    std::filesystem::create_directory(dir + "/empty");
    const std::string slot = "key DOWN\nkey RETURN\nshot @/SLOT.png\nkey ESC\ntype n\n";
    const std::string quit = "key F10\ntype y\n";
    ASSERT_EQ(run(dir + "/demo.fdi", "shot @/direct.png\n" + slot + quit).status, 0);
    std::filesystem::rename(dir + "/SLOT.png", dir + "/direct-slot.png");
    const RunResult r = run(
        dir + "/empty", "shot @/empty.png\ndrop @/demo.fdi\nshot @/dropped.png\n" + slot + quit);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(shot("empty.png").pixels, shot("direct.png").pixels);
    EXPECT_EQ(shot("dropped.png").pixels, shot("direct.png").pixels);
    EXPECT_EQ(shot("SLOT.png").pixels, shot("direct-slot.png").pixels);
}

TEST_F(DropE2E, ElsewhereOrForAPlaceThatCannotBeUsedNothingChanges) {
    std::ofstream(dir + "/README.TXT") << "not an image";
    const RunResult r = run(dir + "/game",
                            "key DOWN\nkey RETURN\nshot @/before.png\ndrop @/demo.fdi\n"
                            "shot @/after.png\nkey ESC\ntype n\nshot @/list.png\n"
                            "drop @/README.TXT\ndrop @/nothing here\nshot @/list2.png\n"
                            "key F10\ntype y\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(shot("after.png").pixels, shot("before.png").pixels);
    EXPECT_EQ(shot("list2.png").pixels, shot("list.png").pixels);
    EXPECT_NE(r.err.find("zrsedit: a slot is open, so nothing else can be opened now"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("README.TXT' is not a directory or a disk image known here"),
              std::string::npos)
        << r.err;
    // A path with blanks is one place: the rest of the line.
    EXPECT_NE(r.err.find("nothing here' does not exist (no such file or folder)"),
              std::string::npos)
        << r.err;
}

}  // namespace
