// The real binary's command line, exit statuses and messages.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/os/os.h"
#include "tests/e2e/editor_e2e.h"
#include "tests/e2e/spawn.h"

namespace {

using Result = RunResult;

// True when at least one pixel differs from the first: {0, 0, 3} counts two zeros against a size
// of three and passes, while {5, 5} counts two of two and fails. The emptiness test has to come
// first, because image[0] on an empty vector is undefined.
bool many_colours(const std::vector<uint8_t>& image) {
    return !image.empty() &&
           std::count(image.begin(), image.end(), image[0]) != std::ptrdiff_t(image.size());
}

// GoogleTest builds a new fixture for each test, so no two tests share files. Tests that need no
// saves use the empty "game" directory made by SetUp; the others call demo_game for a populated
// one.
class HostCli : public ::testing::Test {
   protected:
    std::string dir;

    // A fresh game directory with the demo saves.
    std::string demo_game(const std::string& name) {
        // A name works once per test: create_directory returns false for a directory that already
        // exists, and that counts as a failure here.
        std::string game = dir + "/" + name;
        EXPECT_TRUE(std::filesystem::create_directory(game));
        // EXPECT rather than ASSERT, since ASSERT returns void and this function returns a string.
        // After a failure the test still goes on with the path.
        EXPECT_EQ(process_run({ZRS_DEMO_TOOL, game}, "", "", ""), 0);
        return game;
    }

    void SetUp() override {
        dir = scratch_dir_make("zrs-e2e");
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with an empty
        // dir and paths that start at the root.
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(std::filesystem::create_directory(dir + "/game"));
    }
    void TearDown() override {
        // With an error_code, a failed removal is ignored instead of throwing out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string write(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any process is started to read the file.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    Result run(std::vector<std::string> args, const std::string& input = "",
               const std::vector<std::string>& env = {}) {
        return run_binary(dir, std::move(args), input, env);
    }
};

TEST_F(HostCli, UnusableCommandLineExitsTwoWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // Each reason is a fragment that must appear in standard error, not the whole message. The
    // third case leaves --script without its value; the last gives it a path that exists but
    // cannot be read as a script.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--scale", "9"}, "'9'"},
        {{"--headless", "--script"}, "--script"},
        {{"a", "b"}, "'b'"},
        {{"--headless", "/no/such/game/dir"}, "/no/such/game/dir"},
        {{"--headless", "--script", "/no/such/script"}, "/no/such/script"},
        {{"--headless", "--script", dir + "/game"}, "/game"},  // a directory
    };
    for (const Case& c : cases) {
        Result r = run(c.args);
        std::string line = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, 2) << line;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << line << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << line;
    }
}

TEST_F(HostCli, HelpAndVersionGoToStandardOutput) {
    Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    Result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("zrsedit"), std::string::npos);
}

TEST_F(HostCli, BadScriptLineExitsTwoNamingItsLine) {
    std::string script = write("s.txt", "# start\nkey F1\n\nclick middle\nkey F2\n");
    Result from_file = run({"--headless", "--script", script, dir + "/game"});
    EXPECT_EQ(from_file.status, 2);
    EXPECT_NE(from_file.err.find("line 4"), std::string::npos) << from_file.err;
    // The same from standard input.
    Result from_stdin = run({"--headless", "--script", "-", dir + "/game"}, "key F1\nwiggle\n");
    EXPECT_EQ(from_stdin.status, 2);
    EXPECT_NE(from_stdin.err.find("line 2"), std::string::npos) << from_stdin.err;
    EXPECT_TRUE(from_stdin.out.empty());  // the editor never started
}

TEST_F(HostCli, UnreadableFontExitsFourWithOneLineSayingWhatToDo) {
    for (const char* option : {"--kanji-font", "--ank-font"}) {
        Result r = run({"--headless", option, dir + "/missing.fnt", dir + "/game"});
        EXPECT_EQ(r.status, 4) << option;
        // Exactly one newline means the message is a single, terminated line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << option << ": " << r.err;
        EXPECT_NE(r.err.find(dir + "/missing.fnt"), std::string::npos) << option << ": " << r.err;
        EXPECT_NE(r.err.find(os_font_hint()), std::string::npos) << option << ": " << r.err;
    }
}

TEST_F(HostCli, NoDisplayForTheWindowExitsFour) {
    // SDL's fallback drivers that show nothing do not count as a display.
    Result r = run({dir + "/game"}, "", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

TEST_F(HostCli, NoMouseDriverMessageAndStatusZero) {
    // The text is compared whole, as UTF-8 with its final newline, so any extra output fails the
    // test.
    Result r = run({"--headless", "--no-mouse", dir + "/game"});
    EXPECT_EQ(r.status, 0) << r.err;
    // マウスドライバが組み込まれていません。
    EXPECT_EQ(r.out,
              "\xE3\x83\x9E\xE3\x82\xA6\xE3\x82\xB9\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xA4\xE3\x83"
              "\x90\xE3\x81\x8C\xE7\xB5\x84\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBE\xE3\x82\x8C\xE3"
              "\x81\xA6\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x80\x82\n");
}

TEST_F(HostCli, ScriptRunningOutExitsThreeAndStillWritesTheShot) {
    std::string shot = dir + "/out.png";
    // The script has one tick and never quits, so the input ends while the editor is still
    // running; that gives 3 rather than 0.
    Result r = run({"--headless", "--script", "-", "--shot", shot, dir + "/game"}, "tick 1\n");
    EXPECT_EQ(r.status, 3) << r.err;

    Shot s;
    // Fatal, because the checks below need a decoded picture.
    ASSERT_TRUE(shot_read(shot, s)) << "no 8-bit indexed screenshot";
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 400);
    // The editor had drawn its screen before it waited: not one flat colour.
    EXPECT_TRUE(many_colours(s.pixels));
    // The pixels are palette indexes, so each has to fall within 16 colours.
    EXPECT_TRUE(std::all_of(s.pixels.begin(), s.pixels.end(), [](uint8_t v) { return v < 16; }));
}

TEST_F(HostCli, QuitEndsWithZeroAndTheShotIsTheLastFrameBeforeShutdown) {
    std::string shot = dir + "/quit.png";
    Result r =
        run({"--headless", "--script", "-", "--shot", shot, demo_game("g")}, "key F10\ntype y\n");
    EXPECT_EQ(r.status, 0) << r.err;
    Shot s;
    ASSERT_TRUE(shot_read(shot, s)) << "no screenshot";
    // Shutdown clears the graphics screen; the shot is what the user saw before that.
    EXPECT_TRUE(many_colours(s.pixels));
}

TEST_F(HostCli, SameScriptGivesTheSameRun) {
    // Keys, pointer moves and a drag of the file list by its title, nothing that writes a
    // file (a save would put the time of the run on the screen).
    const char* script =
        "move 100 100\nkey DOWN 2\ntick 40\nkey RIGHT\nmove 170 120\ntick 7\n"
        "drag 300 88 340 130\nmove 600 20\nkey UP\ntick 3\n";
    // Each run gets its own freshly made directory, so the second cannot see anything left by the
    // first.
    Result a =
        run({"--headless", "--script", "-", "--shot", dir + "/a.png", demo_game("a")}, script);
    Result b =
        run({"--headless", "--script", "-", "--shot", dir + "/b.png", demo_game("b")}, script);
    // The script never quits, so the two statuses are compared with each other and not with a
    // fixed value.
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.out, b.out);
    std::string pa = file_text(dir + "/a.png"), pb = file_text(dir + "/b.png");
    // Two empty strings would be equal, so without this check the comparison below could pass with
    // no screenshots at all.
    EXPECT_FALSE(pa.empty());
    EXPECT_EQ(pa, pb);
}

TEST_F(HostCli, AClickStraightAfterAnotherButtonsChangeIsNotLost) {
    // Each script ends at the quit question only if every click reached the editor: a left
    // click (or y) answers it and the run ends with 0; a lost click leaves the script run out
    // (3). Headless and in the window's scripted path alike.
    struct Case {
        const char* what;
        const char* script;
    } cases[] = {
        {"right click on the file list after dragging it",
         "drag 200 85 240 165\nclick right\ntype y\n"},
        {"left click answers straight after that",
         "drag 200 85 240 165\nclick right\nclick left\n"},
        {"left click straight after a right click elsewhere",
         "click right 600 300\nclick left 300 200\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives m0, m1 and m2, as demo_game rejects a repeated name. Both runs of a
        // case use the same directory.
        const std::string game = demo_game("m" + std::to_string(n++));
        Result headless = run({"--headless", "--script", "-", game}, c.script);
        EXPECT_EQ(headless.status, 0) << headless.err;
        // SDL's dummy drivers let the window code run on a machine with no display or sound.
        Result window = run({"--script", "-", game}, c.script,
                            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        EXPECT_EQ(window.status, 0) << window.err;
    }
}

TEST_F(HostCli, WindowFrontEndRunsAScriptAsTheHeadlessRunnerDoes) {
    const char* script = "key DOWN\nkey RETURN\ntick 50\nkey ESC\n";
    Result headless =
        run({"--headless", "--script", "-", "--shot", dir + "/h.png", demo_game("h")}, script);
    Result window = run({"--script", "-", "--shot", dir + "/w.png", demo_game("w")}, script,
                        {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    // Only the headless status is pinned to 3, the script running out; the window run is then held
    // to the same result.
    EXPECT_EQ(headless.status, 3) << headless.err;
    EXPECT_EQ(window.status, headless.status) << window.err;
    std::string ph = file_text(dir + "/h.png"), pw = file_text(dir + "/w.png");
    EXPECT_FALSE(ph.empty());
    // The files are compared byte for byte, so both front ends must agree on the PNG encoding as
    // well as the picture.
    EXPECT_EQ(ph, pw);
}

}  // namespace
