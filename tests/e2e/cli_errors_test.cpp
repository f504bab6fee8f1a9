// Every command line and script the real binary cannot use: exit status 2, the editor never
// starts, and standard error says where and why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/spawn.h"

namespace {

using Result = RunResult;

// Repeats a whole line, newline included, so a table entry can hold a long script. An n of zero or
// less gives an empty string.
std::string repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += line;
    return s;
}

// Gives each test a scratch directory of its own with an empty game directory inside it. Scripts
// and images are written beside the game directory, so whatever turns up in it came from the run
// or was put there on purpose.
class CliErrors : public ::testing::Test {
   protected:
    std::string dir, game;

    // A fatal assertion here keeps the test body from running, so no case is tried without its
    // directories.
    void SetUp() override {
        dir = scratch_dir_make("zrs-cli");
        ASSERT_FALSE(dir.empty());
        game = dir + "/game";
        ASSERT_TRUE(std::filesystem::create_directory(game));
    }
    void TearDown() override {
        // The overload that takes an error code does not throw, so a file that cannot be removed
        // does not fail a test whose checks passed.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Replaces the file if it exists and returns its full path. A name may contain a directory, as
    // in "game/SAVE1.ZRS", but that directory must already exist.
    std::string write(const std::string& name, const std::string& text) const {
        std::string path = dir + "/" + name;
        // Binary mode keeps CRLF ends and bytes that are not UTF-8 exactly as the case spells
        // them. The temporary stream is closed at the end of this statement, so the file is
        // complete before the binary is started.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The arguments are taken by value, so a caller can still print its own list after the run.
    Result run(std::vector<std::string> args, const std::string& input = "") const {
        return run_binary(dir, std::move(args), input);
    }
};

TEST_F(CliErrors, EachMalformedStepExitsTwoWithItsLineAndReason) {
    struct Case {
        std::string script;
        // Counted from 1.
        int line;
        // The text expected right after "line N: ". It is matched as a substring, so the real
        // message may go on after it.
        std::string reason;
    };
    const Case cases[] = {
        {"jump 1 2", 1, "unknown step 'jump'"},
        {"KEY F1", 1, "unknown step 'KEY'"},
        {"key", 1, "'key' needs more words"},
        {"key NOSUCH", 1, "unknown key 'NOSUCH'"},
        {"key f1", 1, "unknown key 'f1'"},
        {"key SHIFT+F11", 1, "unknown key 'SHIFT+F11'"},
        {"key CTRL+[", 1, "unknown key 'CTRL+['"},
        {"key F1 x", 1, "bad repeat count 'x'"},
        {"key F1 -1", 1, "bad repeat count '-1'"},
        {"key F1 65536", 1, "bad repeat count '65536'"},
        {"key F1 2 3", 1, "too many words for 'key'"},
        {"type", 1, "'type' needs text"},
        {"type \t ", 1, "'type' needs text"},
        {"type \xE2\x98\x83", 1,
         "text has characters that cannot be typed"},  // a snowman has no Shift-JIS form
        {"type \xFF\xFE", 1, "text has characters that cannot be typed"},  // not UTF-8 at all
        {"byte", 1, "'byte' needs more words"},
        {"byte 100", 1, "bad byte '100'"},
        {"byte 0x1", 1, "bad byte '0x1'"},
        {"byte 1B zz", 1, "bad byte 'zz'"},
        {"byte -1", 1, "bad byte '-1'"},
        {"move 1", 1, "'move' needs more words"},
        {"move 1 2 3", 1, "too many words for 'move'"},
        {"move a 2", 1, "bad coordinate 'a'"},
        {"move 32768 0", 1, "bad coordinate '32768'"},
        {"move 0 -32769", 1, "bad coordinate '-32769'"},
        {"move 1.5 2", 1, "bad coordinate '1.5'"},
        {"press middle", 1, "unknown button 'middle'"},
        {"press", 1, "'press' needs more words"},
        {"release", 1, "'release' needs more words"},
        {"release left right", 1, "too many words for 'release'"},
        {"click up", 1, "unknown button 'up'"},
        {"click left 1", 1, "'click' needs both X and Y"},
        {"click left 1 2 3", 1, "too many words for 'click'"},
        {"click left x 2", 1, "bad coordinate 'x'"},
        {"drag 1 2 3", 1, "'drag' needs more words"},
        {"drag 1 2 3 4 5", 1, "too many words for 'drag'"},
        {"drag 1 2 3 y", 1, "bad coordinate 'y'"},
        {"tick", 1, "'tick' needs more words"},
        {"tick -1", 1, "bad tick count '-1'"},
        {"tick 4294967296", 1, "bad tick count '4294967296'"},
        {"tick 1 2", 1, "too many words for 'tick'"},
        {"shot", 1, "'shot' needs more words"},
        {"shot a b", 1, "too many words for 'shot'"},
        {"end now", 1, "too many words for 'end'"},
        {"key F1\x1B[2J", 1, "unknown key 'F1\\x1B[2J'"},  // no raw control bytes echoed
        // The line counts blank lines, comments and CRLF ends; the first bad line is named.
        {"# start\n\nkey F1\r\n  bogus\nalso bad", 4, "unknown step 'bogus'"},
        {"tick 1\n" + std::string(17, '\n') + "drag 0 0", 19, "'drag' needs more words"},
        // Lines within their own bounds that together expand too far.
        {repeat("key F1 65535\n", 17), 17, "the script comes to more than 1048576 actions"},
    };
    for (const Case& c : cases) {
        std::string script = write("script.txt", c.script);
        Result r = run({"--headless", "--script", script, game});
        std::string expect = "line " + std::to_string(c.line) + ": " + c.reason;
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_NE(r.err.find(expect), std::string::npos) << c.script << "\n -> " << r.err;
        EXPECT_NE(r.err.find(script), std::string::npos) << "names the script: " << r.err;
        EXPECT_TRUE(r.out.empty()) << "the editor started: " << c.script;
        // All cases share this directory, so it has to stay empty from one run to the next for the
        // check to hold.
        EXPECT_TRUE(std::filesystem::is_empty(game)) << c.script;
    }
    // The same message for a script read from standard input.
    Result r = run({"--headless", "--script", "-", game}, "key F1\nwiggle\n");
    // The good first line shows that lines are counted on standard input too, and the message has
    // "(standard input)" where a file's path would stand.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("(standard input): line 2: unknown step 'wiggle'"), std::string::npos)
        << r.err;
}

TEST_F(CliErrors, EachUnusableOptionExitsTwoWithTheReason) {
    // A valid script, used below as a positional argument, where it must be refused for not being
    // a directory or disk image.
    const std::string script = write("ok.txt", "tick 1\n");
    const std::string empty = write("empty.hdi", "");
    write("game/SAVE1.ZRS", "a save file");
    struct Case {
        std::vector<std::string> args;
        // A fragment of standard error. For bad numbers it is only the tail that quotes the value,
        // so the wording before it is left open.
        std::string reason;
    };
    // Values are given both as a separate word and after "=", since both forms must reach the same
    // check. The twenty-digit scale is too large for 64 bits, so it must be refused and not wrap
    // round to a usable number. The entries with paths are built from this run's scratch
    // directory.
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--headless=yes"}, "unknown option '--headless=yes'"},
        {{"--Headless"}, "unknown option '--Headless'"},
        {{"--script"}, "--script needs a value"},
        {{"--shot"}, "--shot needs a value"},
        {{"--scale"}, "--scale needs a value"},
        {{"--ems-pages"}, "--ems-pages needs a value"},
        {{"--ank-font"}, "--ank-font needs a value"},
        {{"--kanji-font"}, "--kanji-font needs a value"},
        {{"--font-rom"}, "--font-rom needs a value"},
        {{"--script="}, "--script wants a file name"},
        {{"--shot="}, "--shot wants a file name"},
        {{"--ank-font="}, "--ank-font wants a file name"},
        {{"--kanji-font", ""}, "--kanji-font wants a file name"},
        {{"--font-rom="}, "--font-rom wants a file name"},
        {{"--scale", "0"}, "not '0'"},
        {{"--scale", "9"}, "not '9'"},
        {{"--scale=2x"}, "not '2x'"},
        {{"--scale", " 2"}, "not ' 2'"},
        {{"--scale="}, "not ''"},
        {{"--scale", "99999999999999999999"}, "not '99999999999999999999'"},
        {{"--ems-pages", "-3"}, "not '-3'"},
        {{"--ems-pages", "65536"}, "not '65536'"},
        {{"--ems-pages=many"}, "not 'many'"},
        {{"one", "two"}, "('one' and 'two')"},
        {{""}, "empty name"},
        {{"--", ""}, "empty name"},
        {{"--headless", dir + "/no/such/dir"},
         "'" + dir + "/no/such/dir' does not exist (no such file or folder)"},
        {{"--headless", empty}, "'" + empty + "' is an empty file (0 bytes), not a disk image"},
        // A save file is no place for the headless runner (the window takes its folder).
        {{"--headless", game + "/SAVE1.ZRS"}, "SAVE1.ZRS' is not a directory or a disk image"},
        {{"--headless", script}, "'" + script + "' is not a directory"},
        {{"--headless", "--script", dir + "/missing.txt", game}, dir + "/missing.txt"},
        {{"--headless", "--script", game, game}, "cannot read the script '" + game + "'"},
    };
    for (const Case& c : cases) {
        Result r = run(c.args);
        // Prints the list with each argument in quotes, so empty and blank ones can be told apart
        // in a failure.
        std::string line = ::testing::PrintToString(c.args);
        EXPECT_EQ(r.status, 2) << line;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << line << "\n -> " << r.err;
        EXPECT_TRUE(r.out.empty()) << line;
    }
}

}  // namespace
