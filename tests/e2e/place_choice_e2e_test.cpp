// Where an image opens when the command line leaves a choice: the same folder path in two
// partitions (the one holding saves is taken; both holding them, each is listed with the
// --partition N that opens it), folders named in kanji (typed in UTF-8, printed in UTF-8,
// including names whose second byte is 0x5C), and a D88 holding three disks (the one holding
// the saves is named with its --disk N, alone and in --info).
#include <sstream>

#include "host/place/image.h"
#include "machine/disk/image_survey.h"
#include "tests/support/disk_fixture.h"
#include "tests/support/vol_files.h"
#include "tests/e2e/spawn.h"

namespace {

namespace df = disk_fixture;

const std::string QUIT = "key F10\ntype y\n";
const std::string SAVES_PATH = "\\GAMES\\ZR\\DATA\\SAVE";

// Names in Shift-JIS as a volume stores them, and in UTF-8 as a player types them.
const std::string GAME_SJIS = "\x83\x51\x81\x5B\x83\x80", SAVE_SJIS = "\x83\x5A\x81\x5B\x83\x75";
const std::string SOFT_SJIS = "\x83\x5C\x83\x74\x83\x67", DATA_SJIS = "\x83\x66\x81\x5B\x83\x5E";
const std::string GAME_UTF8 = "ゲーム", SAVE_UTF8 = "セーブ", SOFT_UTF8 = "ソフト",
                  DATA_UTF8 = "データ";

class PlaceChoice : public ::testing::Test {
   protected:
    df::Scratch s;
    RunResult run(std::vector<std::string> args) { return run_binary(s.dir, args, "", {"TZ=UTC"}); }
    // The editor started on `target` and left at once.
    RunResult start(const std::string& target, std::vector<std::string> extra = {}) {
        std::ofstream(s.path("quit.txt")) << QUIT;
        std::vector<std::string> args = {"--headless", "--script", s.path("quit.txt")};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(target);
        return run(args);
    }
    // The lines of `text` naming a place inside an image, each split into its words.
    static std::vector<std::vector<std::string>> places(const std::string& text) {
        std::vector<std::vector<std::string>> found;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line.find("::") == std::string::npos || line.rfind("zrsedit: ", 0) == 0) continue;
            std::istringstream words(line);
            std::vector<std::string> args;
            for (std::string w; words >> w;) args.push_back(w);
            found.push_back(args);
        }
        return found;
    }
    void each_opens(const std::vector<std::vector<std::string>>& listed) {
        for (std::vector<std::string> args : listed) {
            SCOPED_TRACE(args.back());
            const std::string target = args.back();
            args.pop_back();
            const RunResult r = start(target, args);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
        }
    }
    // A hard disk of two FAT partitions, each holding SAVES_PATH, with SAVE4.ZRS in the
    // second's and, when `both`, SAVE5.ZRS in the first's.
    std::string two_partitions(bool both) {
        uint64_t at = 0;
        const std::string path = s.path(both ? "both.hdi" : "second.hdi");
        EXPECT_TRUE(df::make_hd(path, df::HdKind::hdi, at));
        df::Bytes b = df::load(path);
        for (size_t i = 0; i < 2; i++) {
            b[4096 + 512 + i * 32] = 0xA0;
            b[4096 + 512 + i * 32 + 1] = 0xA1;
            df::put16(b, 4096 + 512 + i * 32 + 10, i == 0 ? 1 : 301);
            df::put16(b, 4096 + 512 + i * 32 + 14, i == 0 ? 300 : 601);
        }
        df::save(path, b);
        const std::string p[2] = {path + "@@" + std::to_string(at),
                                  path + "@@" + std::to_string(4096 + 301 * df::HD_CYL_BYTES)};
        for (int i = 0; i < 2; i++) {
            EXPECT_TRUE(df::sh("mformat -i " + p[i] + " -T " +
                               std::to_string((300 + i) * df::HD_CYL_BYTES / 1024) +
                               " -h 8 -s 17 -S 3 -c 2 -r 96 -m 0xF8 ::"));
            for (const char* d : {"GAMES", "GAMES/ZR", "GAMES/ZR/DATA", "GAMES/ZR/DATA/SAVE"})
                EXPECT_TRUE(df::mmd(p[i], d));
        }
        EXPECT_TRUE(df::mcopy_in(p[1], df::host_file(s, "SAVE4.ZRS", df::Bytes(4, 2)),
                                 "GAMES/ZR/DATA/SAVE/SAVE4.ZRS"));
        if (both) {
            EXPECT_TRUE(df::mcopy_in(p[0], df::host_file(s, "SAVE5.ZRS", df::Bytes(4, 3)),
                                     "GAMES/ZR/DATA/SAVE/SAVE5.ZRS"));
        }
        return path;
    }
};

bool open_image(const std::string& image, const std::string& dir, ImageMounted& m,
                std::string& error, std::vector<std::string>& several) {
    ImageRequest req{image, dir, !dir.empty(), 0, 0, is_save_file_name};
    return image_volume_open(req, m, error, several);
}

TEST_F(PlaceChoice, TheSamePathInTwoPartitionsOpensInTheOneHoldingSaves) {
    const std::string second = two_partitions(false);
    ImageMounted m;
    std::string error;
    std::vector<std::string> several;
    ASSERT_TRUE(open_image(second, SAVES_PATH, m, error, several)) << error;
    EXPECT_EQ(m.partition, 2u);
    EXPECT_EQ(m.dir, SAVES_PATH);
    // Alone, the image opens there too.
    ASSERT_TRUE(open_image(second, "", m, error, several)) << error;
    EXPECT_EQ(m.partition, 2u);
    EXPECT_TRUE(m.found);
    // Saves in both: each listed with the option that opens it, and each such line opens it.
    const std::string both = two_partitions(true);
    EXPECT_FALSE(open_image(both, SAVES_PATH, m, error, several));
    EXPECT_EQ(several.size(), 2u);
    EXPECT_EQ(m.several_options, (std::vector<std::string>{"--partition 1 ", "--partition 2 "}));
    for (const std::string& target : {both + "::" + SAVES_PATH, both}) {
        SCOPED_TRACE(target);
        const RunResult r = start(target);
        EXPECT_NE(r.status, 0);
        const auto listed = places(r.err);
        EXPECT_EQ(listed, (std::vector<std::vector<std::string>>{
                              {"--partition", "1", both + "::" + SAVES_PATH},
                              {"--partition", "2", both + "::" + SAVES_PATH}}))
            << r.err;
        each_opens(listed);
    }
}

TEST_F(PlaceChoice, KanjiFolderNamesAreTypedAndPrintedInUtf8) {
    const std::string img = s.path("kanji.fdi");
    ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", img}, "", "", ""), 0);
    {
        ImageSurvey sv;
        std::string error;
        ASSERT_TRUE(image_survey(img, 0, nullptr, nullptr, sv, error)) << error;
        FatVolume& fat = *sv.volumes[0].fat;
        for (const std::string& d : {"\\" + GAME_SJIS, "\\" + GAME_SJIS + "\\" + SAVE_SJIS,
                                     "\\" + SOFT_SJIS, "\\" + SOFT_SJIS + "\\" + DATA_SJIS})
            ASSERT_TRUE(fat_make_dir(fat, d, error)) << error;
        const Volume v = fat_volume(sv.volumes[0].fat);
        ASSERT_TRUE(vol_files::write(v, "\\" + GAME_SJIS + "\\" + SAVE_SJIS + "\\SAVE1.ZRS",
                                     df::Bytes(5, 1), true));
        ASSERT_TRUE(vol_files::write(v, "\\" + SOFT_SJIS + "\\" + DATA_SJIS + "\\SAVE2.ZRS",
                                     df::Bytes(5, 2), true));
    }
    const std::string game = "\\" + GAME_UTF8 + "\\" + SAVE_UTF8,
                      soft = "\\" + SOFT_UTF8 + "\\" + DATA_UTF8;
    // --info prints each as a line that opens it.
    const RunResult info = run({"--info", img});
    ASSERT_EQ(info.status, 0) << info.err;
    const auto listed = places(info.out);
    EXPECT_EQ(listed, (std::vector<std::vector<std::string>>{
                          {img + "::\\SAVEDATA"}, {img + "::" + game}, {img + "::" + soft}}))
        << info.out;
    each_opens(listed);
    // Typed on the command line: opened where the volume keeps it, titled in UTF-8.
    ImageMounted m;
    std::string error;
    std::vector<std::string> several;
    ASSERT_TRUE(open_image(img, soft, m, error, several)) << error;
    EXPECT_EQ(m.dir, "\\" + SOFT_SJIS + "\\" + DATA_SJIS);
    EXPECT_EQ(place_name(game_dir_place(img + "::" + soft, GameDir::image, m)),
              "kanji.fdi::" + soft);
    // Alone: three places, each listed in UTF-8.
    EXPECT_FALSE(open_image(img, "", m, error, several));
    EXPECT_EQ(several, (std::vector<std::string>{img + "::\\SAVEDATA", img + "::" + game,
                                                 img + "::" + soft}));
    // A name no Shift-JIS can spell: one line, nothing opened.
    const RunResult bad = start(img + "::\\\xF0\x9F\x98\x80");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("no Shift-JIS form"), std::string::npos) << bad.err;
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
}

TEST_F(PlaceChoice, AThreeDiskD88NamesTheDiskHoldingTheSaves) {
    const std::string raw = s.path("fd.hdm"), with = s.path("with.hdm");
    ASSERT_TRUE(df::make_2hd(raw));
    std::filesystem::copy_file(raw, with);
    ASSERT_TRUE(df::mmd(with, "SAVEDATA"));
    ASSERT_TRUE(df::mcopy_in(with, df::host_file(s, "SAVE0.ZRS", df::SAVE0), "SAVEDATA/SAVE0.ZRS"));
    const df::Bytes empty = df::d88_of(df::load(raw)), saves = df::d88_of(df::load(with));
    auto file = [&](const std::string& name, const std::vector<const df::Bytes*>& disks) {
        df::Bytes b;
        for (const df::Bytes* d : disks) b.insert(b.end(), d->begin(), d->end());
        df::save(s.path(name), b);
        return s.path(name);
    };
    const std::string second = file("second.d88", {&empty, &saves, &empty});
    // Alone: the first disk, as --disk says, holds none; the one that does is named.
    ImageMounted m;
    std::string error;
    std::vector<std::string> several;
    EXPECT_FALSE(open_image(second, "", m, error, several));
    EXPECT_NE(error.find("save files only on disk 2 of its 3 disks"), std::string::npos) << error;
    const RunResult alone = start(second);
    EXPECT_NE(alone.status, 0);
    EXPECT_EQ(places(alone.err),
              (std::vector<std::vector<std::string>>{{"--disk", "2", second + "::\\SAVEDATA"}}))
        << alone.err;
    const RunResult info = run({"--info", second});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find(second + ": D88 file holding 3 disks\n"), std::string::npos)
        << info.out;
    for (const char* n : {"1", "2", "3"})
        EXPECT_NE(info.out.find(std::string("\ndisk ") + n + ": D88, 77 cylinders"),
                  std::string::npos)
            << info.out;
    const auto listed = places(info.out);
    EXPECT_EQ(listed,
              (std::vector<std::vector<std::string>>{{"--disk", "2", second + "::\\SAVEDATA"}}))
        << info.out;
    each_opens(listed);
    ImageRequest asked{second, "", false, 2, 0, is_save_file_name};
    ASSERT_TRUE(image_volume_open(asked, m, error, several)) << error;
    EXPECT_EQ(m.disk, 2u);
    EXPECT_EQ(m.disks, 3u);
    EXPECT_TRUE(m.found);
    EXPECT_EQ(m.dir, "\\SAVEDATA");
    // None on any disk: the first disk's root, and the note says every disk was looked at.
    const std::string none = file("none.d88", {&empty, &empty, &empty});
    const RunResult bare = start(none);
    EXPECT_EQ(bare.status, 0);
    EXPECT_NE(bare.err.find(": no save file (SAVE0.ZRS..SAVE9.ZRS) found on any of its 3 disks; "
                            "starting in the root directory of disk 1"),
              std::string::npos)
        << bare.err;
    // Saves on two disks: each listed with its --disk N.
    const std::string two = file("two.d88", {&empty, &saves, &saves});
    const RunResult r = start(two);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("listed by disk: 2, 3"), std::string::npos) << r.err;
    EXPECT_EQ(places(r.err),
              (std::vector<std::vector<std::string>>{{"--disk", "2", two + "::\\SAVEDATA"},
                                                     {"--disk", "3", two + "::\\SAVEDATA"}}))
        << r.err;
}

}  // namespace
