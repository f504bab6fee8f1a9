// `zrsedit --info`: on every image kind, made by our writer and by mtools, it names the
// container and prints every save directory as a line the command line accepts (checked by
// opening each); on an image that cannot be used it ends with exit 2 and one line.
#include <sstream>

#include "tests/support/disk_fixture.h"
#include "tests/e2e/spawn.h"

namespace {

namespace df = disk_fixture;

// Leaves the editor as soon as it has started, so a run given this script tests start-up and
// nothing more.
const std::string QUIT = "key F10\ntype y\n";

// Runs `--info`, parses its output and feeds the result back to the editor: info() gives the text,
// places() turns its place lines into argument lists, and each_opens() starts the editor with
// those same words. A line that reads well but does not work as a command line therefore fails.
class InfoE2E : public ::testing::Test {
   protected:
    df::Scratch s;
    RunResult info(const std::string& target, std::vector<std::string> extra = {}) {
        // `--info` goes first and the target last, with any further options between them. The
        // fixed time zone matters for the file times a folder listing prints.
        extra.insert(extra.begin(), "--info");
        extra.push_back(target);
        return run_binary(s.dir, extra, "", {"TZ=UTC"});
    }
    // The lines of --info's output that name a save directory, each split into its words.
    static std::vector<std::vector<std::string>> places(const std::string& out) {
        std::vector<std::vector<std::string>> found;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            // The "::" between an image's path and the directory inside it marks a place line.
            // Headings and geometry lines have single colons at most and are skipped.
            if (line.find("::") == std::string::npos) continue;
            std::istringstream words(line);
            std::vector<std::string> args;
            // Splits at white space, so "--partition 2 hd.hdi::\GAME" gives three words. A scratch
            // path containing a space would be cut apart and fail the comparisons.
            for (std::string w; words >> w;) args.push_back(w);
            found.push_back(args);
        }
        return found;
    }
    // Each listed place opened by the editor: it starts there (exit 0, nothing on stderr).
    void each_opens(const std::vector<std::vector<std::string>>& listed) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the script before the editor reads it.
        std::ofstream(s.path("quit.txt")) << QUIT;
        for (std::vector<std::string> args : listed) {
            SCOPED_TRACE(args.back());
            // The options go in front, leaving the listed words in their order with the place
            // last. `args` is a copy, so the caller's list is unchanged.
            args.insert(args.begin(), {"--headless", "--script", s.path("quit.txt")});
            const RunResult r = run_binary(s.dir, args, "", {"TZ=UTC"});
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
        }
    }
};

TEST_F(InfoE2E, EachImageKindListsItsSaveDirectoryAsALineThatOpensIt) {
    for (const char* ext : {".fdi", ".hdm", ".d88", ".hdi", ".nhd", ".thd", ".hdd", ".slh",
                            ".fixed.vhd", ".vhd", ".hdn"}) {
        SCOPED_TRACE(ext);
        const std::string image = s.path(std::string("demo") + ext);
        // The tool is told nothing but the path, so the extension alone tells it which container
        // to write.
        ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", image}, "", "", ""), 0);
        const RunResult r = info(image);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const auto listed = places(r.out);
        // The whole list is compared, so a second place or a needless `--partition` fails too. As
        // an ASSERT it ends the test at the first bad kind, before a wrong list is opened.
        ASSERT_EQ(listed, (std::vector<std::vector<std::string>>{{image + "::\\SAVEDATA"}}))
            << r.out;
        each_opens(listed);
    }
    for (df::Kind k : {df::Kind::raw, df::Kind::fdi, df::Kind::d88, df::Kind::hdi, df::Kind::nhd,
                       df::Kind::thd, df::Kind::v98, df::Kind::slh, df::Kind::vhd_fixed,
                       df::Kind::vhd_dynamic, df::Kind::raw_hd}) {
        SCOPED_TRACE(df::kind_label(k));
        const df::Made m = df::make_image(s, k);
        const RunResult r = info(m.image);
        ASSERT_EQ(r.status, 0) << r.err;
        // rfind() from position 0 can match nowhere but at the start, which makes this a "begins
        // with" test.
        EXPECT_EQ(r.out.rfind(m.image + ": " + df::kind_string(k) + ", ", 0), 0u) << r.out;
        const auto listed = places(r.out);
        ASSERT_EQ(listed, (std::vector<std::vector<std::string>>{{m.image + "::\\SAVEDATA"}}))
            << r.out;
        each_opens(listed);
    }
}

TEST_F(InfoE2E, WhatItSaysOfAHardDisk) {
    const std::string image = s.path("demo.thd");
    ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", image}, "", "", ""), 0);
    const RunResult r = info(image);
    ASSERT_EQ(r.status, 0) << r.err;
    // The figures agree with each other: 600 x 8 x 33 = 158400 sectors, times 256 is 40550400
    // bytes. Cylinder 1 starts at sector 8 x 33 = 264, leaving 158400 - 264 = 158136 for the
    // partition. The space in use, 40384512 - 40349696 = 34816 bytes, is 17 clusters of 2048.
    EXPECT_EQ(r.out, image +
                         ": THD, 600 cylinders x 8 heads x 33 sectors, 256-byte sectors "
                         "(40550400 bytes)\n"
                         "partition 1 \"ZRSEDIT DEMO\": mid 0xA0, sid 0xA1 FAT16 (32 MB or more), "
                         "start sector 264 (cylinder 1), 158136 sectors, bootable, active\n"
                         "  FAT16, 1024 bytes per sector, 2048 bytes per cluster, 40349696 bytes "
                         "free of 40384512\n"
                         "save directories (1), each as the command line opens it:\n" +
                         image + "::\\SAVEDATA\n");
}

// Saves in both partitions of a hard disk: each line names its partition.
TEST_F(InfoE2E, SavesInTwoPartitionsAreListedWithTheirPartition) {
    uint64_t at = 0;
    const std::string path = s.path("hd.hdi");
    ASSERT_TRUE(df::make_hd(path, df::HdKind::hdi, at));
    df::Bytes b = df::load(path);
    for (size_t i = 0; i < 2; i++) {
        // The table lies 512 bytes into the disk, which itself begins after the 4096-byte HDI
        // header; entries are 32 bytes apart.
        uint8_t* e = &b[4096 + 512 + i * 32];
        e[0] = 0xA0;
        e[1] = i == 0 ? 0xA1 : 0x21;  // the second sleeping, not bootable: still read
        // First and last cylinder, both inclusive: 1 to 300 is 300 cylinders and 301 to 601 is
        // 301. The `-T` sizes given to mformat below must match these counts.
        df::put16(b, 4096 + 512 + i * 32 + 10, i == 0 ? 1 : 301);
        df::put16(b, 4096 + 512 + i * 32 + 14, i == 0 ? 300 : 601);
    }
    // Clears the top bit of the second entry's first byte (0xA0 becomes 0x20), which `--info`
    // reports as "not bootable".
    b[4096 + 512 + 32] = 0x20;
    // Written out before mtools runs, since it works on the file; `b` is out of date from then on
    // and must not be saved again.
    df::save(path, b);
    // "@@" gives mtools the byte offset of a volume inside a file. make_hd() filled in `at` for
    // the first; the second is the header plus 301 whole cylinders.
    const std::string p1 = path + "@@" + std::to_string(at),
                      p2 = path + "@@" + std::to_string(4096 + 301 * df::HD_CYL_BYTES);
    // `-S 3` means sectors of 1024 bytes, and `-T` counts sectors, hence the division by 1024.
    ASSERT_TRUE(df::sh("mformat -i " + p1 + " -T " + std::to_string(300 * df::HD_CYL_BYTES / 1024) +
                       " -h 8 -s 17 -S 3 -c 2 -r 96 -m 0xF8 ::"));
    ASSERT_TRUE(df::sh("mformat -i " + p2 + " -T " + std::to_string(301 * df::HD_CYL_BYTES / 1024) +
                       " -h 8 -s 17 -S 3 -c 2 -r 96 -m 0xF8 ::"));
    // One save goes in the first partition's root and the other in a folder of the second, so the
    // two lines differ in directory as well as in partition.
    ASSERT_TRUE(df::mcopy_in(p1, df::host_file(s, "SAVE9.ZRS", df::Bytes(4, 3)), "SAVE9.ZRS"));
    ASSERT_TRUE(df::mmd(p2, "GAME"));
    ASSERT_TRUE(df::mcopy_in(p2, df::host_file(s, "SAVE4.ZRS", df::Bytes(4, 2)), "GAME/SAVE4.ZRS"));
    const RunResult r = info(path);
    ASSERT_EQ(r.status, 0) << r.err;
    // With 8 x 17 = 136 sectors to a cylinder, cylinder 301 starts at sector 40936. The length is
    // the same number because the partition is also 301 cylinders long.
    EXPECT_NE(r.out.find("partition 2 \"\": mid 0x20, sid 0x21 FAT16 (32 MB or more), "
                         "start sector 40936 (cylinder 301), 40936 sectors, not bootable, "
                         "sleeping\n"),
              std::string::npos)
        << r.out;
    const auto listed = places(r.out);
    ASSERT_EQ(listed,
              (std::vector<std::vector<std::string>>{{"--partition", "1", path + "::\\"},
                                                     {"--partition", "2", path + "::\\GAME"}}))
        << r.out;
    each_opens(listed);
}

TEST_F(InfoE2E, AFolderListsItsSaveFiles) {
    const std::string folder = s.path("folder");
    std::filesystem::create_directory(folder);
    df::save(folder + "/SAVE2.ZRS", df::Bytes(20, 1));
    ASSERT_TRUE(df::sh("touch -t 202301021304.06 " + folder + "/SAVE2.ZRS"));
    // Not a save file's name: the exact comparison below fails if it is listed or counted.
    df::save(folder + "/OTHER.TXT", df::Bytes(2, 1));
    const RunResult r = info(folder);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, folder +
                         ": a folder\n  SAVE2.ZRS  20 bytes  2023-01-02 13:04\n"
                         "1 save file(s)\n");
}

// What cannot be used ends with exit 2, one line on stderr and nothing on stdout.
TEST_F(InfoE2E, AnImageThatCannotBeUsedIsOneLine) {
    const std::string bad = s.path("bad.hdm"), text = s.path("text.txt"), vhd = s.path("diff.vhd");
    ASSERT_TRUE(df::sh("mformat -C -i " + bad + " -f 1440 ::"));
    df::Bytes b = df::load(bad);
    // Offset 0x10 of the boot sector holds the number of FATs. The rest of the volume stays as
    // mformat made it, so the refusal comes from this byte.
    b[0x10] = 0;  // no FAT
    df::save(bad, b);
    df::save(text, df::Bytes(100, 'x'));
    df::Bytes d = hd_wrap::wrap(hd_wrap::Hd::vhd_dynamic, df::Bytes(1 << 20, 0));
    hd_wrap::be(d, 60, 4, 4);  // a differencing disk, its checksum made right again
    // Must follow the change of type, which the checksum covers; otherwise the image could be
    // refused for a bad checksum instead.
    hd_wrap::be(d, 64, hd_wrap::vhd_checksum(d, 0, 512, 64), 4);
    // A dynamic VHD keeps its 512-byte footer at the end and a copy at the start. Both must tell
    // the same story, whichever is read.
    std::copy_n(d.begin(), 512, d.end() - 512);
    df::save(vhd, d);
    struct Case {
        std::string target, reason;
    } cases[] = {
        {bad, "0 FATs"},
        {text, "is not a directory or a disk image known here"},
        {s.path("missing"), "is not a directory or a disk image"},
        {vhd, "a differencing VHD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const RunResult r = info(c.target);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

#if !defined(_WIN32)
// "read-only" for an image this user cannot write: by its mode, and by its owner's permission
// alone (run as another user), not only for one whose header says so; never for one they can.
TEST_F(InfoE2E, AnImageTheUserCannotWriteIsReadOnly) {
    namespace fs = std::filesystem;
    const std::string image = s.path("demo.fdi");
    ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", image}, "", "", ""), 0);
    // The run as another user further down has to reach the image through this directory.
    fs::permissions(s.dir, fs::perms::all, fs::perm_options::replace);
    const auto mode = [&](fs::perms p) { fs::permissions(image, p, fs::perm_options::replace); };
    const fs::perms rw_r_r = fs::perms::owner_read | fs::perms::owner_write |
                             fs::perms::group_read | fs::perms::others_read;
    mode(rw_r_r);
    // The control case: an image its owner can write must not be called read-only, or the checks
    // after it would prove nothing.
    RunResult r = info(image);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("read-only"), std::string::npos) << r.out;
    // When the tests run as root, who may write whatever the mode says, "read-only" must still be
    // reported from the mode bits.
    mode(fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    r = info(image);
    EXPECT_NE(r.out.find("bytes, read-only)"), std::string::npos) << r.out;
    // The owner's write permission is back, so in the run below it is the change of user that
    // makes the image read-only.
    mode(rw_r_r);
    // Changing user needs privileges, so it is tried on `true` first. The checks by mode have
    // already run by the time the test is skipped.
    if (shell_run("setpriv --reuid=65534 true 2>/dev/null") != 0) GTEST_SKIP() << "no setpriv here";
    std::ofstream(s.path("stdin")) << "";
    // setpriv has to start the program itself, so info() cannot be used here. User and group are
    // both changed and the extra groups dropped, leaving the "others" bits, which allow reading
    // alone.
    const int status = process_run({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                    "--clear-groups", ZRS_BINARY, "--info", image},
                                   s.path("stdin"), s.path("out"), s.path("err"), {"TZ=UTC"});
    EXPECT_EQ(status, 0) << file_text(s.path("err"));
    EXPECT_NE(file_text(s.path("out")).find("bytes, read-only)"), std::string::npos)
        << file_text(s.path("out"));
}
#endif

}  // namespace
