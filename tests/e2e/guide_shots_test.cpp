// The pictures of the README and the player's guide are the runner's own: each script
// docs/shots/*.steps, run on fresh demo saves, must draw every picture it names exactly as it
// lies under docs/ (tools/make-screenshots.sh makes them again after a change of the screens).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/editor_e2e.h"
#include "tests/support/portable.h"

namespace {

namespace fs = std::filesystem;

const fs::path DOCS = fs::path(ZRS_SOURCE_DIR) / "docs";

// Directory iteration has no fixed order, so the paths are sorted to run the scripts in the same
// sequence on every host.
std::vector<fs::path> step_scripts() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(DOCS / "shots"))
        if (e.path().extension() == ".steps") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The script with every `shot NAME` written under `out`, and the names in order.
std::string rewritten(const fs::path& steps, const std::string& out,
                      std::vector<std::string>& names) {
    // Matches only a line that is wholly `shot` and one name without blanks; every other line goes
    // into the text unchanged.
    static const std::regex shot(R"(^([ \t]*shot[ \t]+)(\S+)[ \t]*$)");
    std::ifstream in(steps);
    std::string line, text;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, shot)) {
            names.push_back(m[2]);
            // With `out` as "/tmp/w/out", the line "shot shots/a.png" becomes "shot
            // /tmp/w/out/shots/a.png", indentation kept. The matches in `m` point into `line`, so
            // the name has to be stored before this assignment replaces the text.
            line = m[1].str() + out + "/" + m[2].str();
        }
        text += line + "\n";
    }
    return text;
}

class GuideShots : public ::testing::Test {
   protected:
    std::string work;
    void SetUp() override {
        work = scratch_dir_make("zrs-guide");
        ASSERT_FALSE(work.empty());
    }
    void TearDown() override { scratch_dir_remove(work); }
};

// A name serves twice: under docs/ it finds the expected picture, under `out` the one just drawn.
// A failed ASSERT ends the whole test, scripts still to come included, while a failed EXPECT lets
// the next picture be compared.
TEST_F(GuideShots, EveryPictureIsWhatItsScriptDraws) {
    const std::vector<fs::path> scripts = step_scripts();
    ASSERT_GE(scripts.size(), 2u) << "the guide's scripts are missing from " << DOCS / "shots";
    int compared = 0;
    for (const fs::path& steps : scripts) {
        SCOPED_TRACE(steps.filename().string());
        const std::string game = work + "/game", out = work + "/out";
        // All scripts share one scratch folder. Without the removal, saves changed by one script
        // would reach the next, and an old picture could pass for one that was never drawn.
        fs::remove_all(game);
        fs::remove_all(out);
        fs::create_directories(game);
        fs::create_directories(out + "/shots");
        ASSERT_EQ(process_run({ZRS_DEMO_TOOL, game}, "", "", ""), 0);
        std::vector<std::string> names;
        const std::string script = work + "/script.txt";
        // `names` is filled by this call, so the check for an empty list must follow it. The
        // temporary stream closes at the end of the statement, before the binary reads the script.
        std::ofstream(script) << rewritten(steps, out, names);
        ASSERT_FALSE(names.empty()) << "a script of the guide that takes no picture";
        const int status = process_run({ZRS_BINARY, "--headless", "--script", script, game}, "",
                                       work + "/stdout", work + "/stderr");
        // Ending on the file list the script runs out there (3); quitting ends with 0.
        ASSERT_TRUE(status == 0 || status == 3) << "exit status " << status;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            Shot want, got;
            ASSERT_TRUE(shot_read((DOCS / name).string(), want))
                << "docs/" << name << " is missing or no indexed PNG";
            ASSERT_TRUE(shot_read(out + "/" + name, got));
            // Sizes are asserted, not just expected, because the loops below index `got` by the
            // lengths of `want`.
            ASSERT_EQ(want.width, got.width);
            ASSERT_EQ(want.height, got.height);
            ASSERT_EQ(want.palette.size(), got.palette.size());
            for (size_t i = 0; i < want.palette.size(); i++) {
                EXPECT_EQ(want.palette[i].red, got.palette[i].red) << "palette entry " << i;
                EXPECT_EQ(want.palette[i].green, got.palette[i].green) << "palette entry " << i;
                EXPECT_EQ(want.palette[i].blue, got.palette[i].blue) << "palette entry " << i;
            }
            // Differences are counted so that a changed picture gives one message, not one per
            // pixel.
            size_t differ = 0;
            for (size_t i = 0; i < want.pixels.size(); i++)
                differ += want.pixels[i] != got.pixels[i];
            EXPECT_EQ(differ, 0u) << "pixels differ from the runner's picture: run "
                                     "tools/make-screenshots.sh after a change of the screens";
            compared++;
        }
    }
    EXPECT_GE(compared, 8);
}

}  // namespace
