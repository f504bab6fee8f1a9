// The editor on disk images, end to end: the file list drawn from an image is the one drawn
// from a host folder with the same files and times; a save lands in the image's volume and
// nowhere else; images that cannot be used end with exit 2 and one line.
#include <sstream>

#include "tests/support/disk_fixture.h"
#include "tests/e2e/editor_e2e.h"
#include "tests/e2e/spawn.h"

namespace {

namespace df = disk_fixture;

// Quitting from the file list.
const std::string QUIT = "key F10\ntype y\n";

class ImageE2E : public ::testing::Test {
   protected:
    df::Scratch s;
    // The editor headless on `target` with `script` (TZ fixed).
    RunResult run(const std::string& target, const std::string& script,
                  std::vector<std::string> extra = {}) {
        std::ofstream(s.path("script.txt")) << script;
        std::vector<std::string> args{"--headless", "--script", s.path("script.txt")};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(target);
        return run_binary(s.dir, args, "", {"TZ=UTC"});
    }
    Shot shot(const std::string& name) {
        Shot sh;
        EXPECT_TRUE(shot_read(s.path(name), sh)) << name;
        return sh;
    }
    std::string shot_step(const std::string& name) { return "shot " + s.path(name) + "\n"; }
};

TEST_F(ImageE2E, TheFileListFromAnImageIsTheListFromAHostFolder) {
    const std::string folder = s.path("folder");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(process_run({ZRS_DEMO_TOOL, folder}, "", "", ""), 0);
    ASSERT_EQ(run(folder, shot_step("folder.png") + QUIT).status, 0);
    const Shot host = shot("folder.png");
    // Every container kind our writer makes, each opened with IMAGE alone.
    for (const char* ext :
         {".fdi", ".hdm", ".d88", ".hdi", ".nhd", ".thd", ".hdd", ".slh", ".fixed.vhd", ".vhd",
          ".hdn", ".xdf", ".dup", ".nfd", ".vfd", ".fdd", ".dcp", ".dcu"}) {
        SCOPED_TRACE(ext);
        const std::string image = s.path(std::string("demo") + ext);
        ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", image}, "", "", ""), 0);
        const RunResult r = run(image, shot_step("image.png") + QUIT);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(shot("image.png").pixels, host.pixels);
    }
    // Inside an image PATH is empty: the saves missing from it are not looked for on the host.
    const std::string elsewhere = s.path("elsewhere");
    std::filesystem::create_directory(elsewhere);
    for (const char* name : {"SAVE2.ZRS", "SAVE7.ZRS"})
        std::filesystem::copy_file(folder + "/SAVE1.ZRS", elsewhere + "/" + name);
    std::ofstream(s.path("script.txt")) << shot_step("path.png") + QUIT;
    const RunResult r =
        run_binary(s.dir, {"--headless", "--script", s.path("script.txt"), s.path("demo.fdi")}, "",
                   {"TZ=UTC", "PATH=" + elsewhere});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(shot("path.png").pixels, host.pixels);
}

class ImageSaveE2E : public ImageE2E, public ::testing::WithParamInterface<df::Kind> {};

// Slot 2 (SAVEDATA\SAVE1.ZRS) opened, its supplies changed with f7, saved with its backup.
TEST_P(ImageSaveE2E, ASaveLandsInTheVolumeAndNothingElseChanges) {
    const df::Made m = df::make_image(s, GetParam());
    const df::Bytes before = df::load(m.image);
    const std::string fsck_before = df::fsck_findings(s, df::volume_copy(s, m), 0, m.vol_bytes);
    // The list first: the one a host folder with the same two saves and times shows.
    const std::string folder = s.path("folder");
    std::filesystem::create_directory(folder);
    df::save(folder + "/SAVE0.ZRS", df::SAVE0);
    df::save(folder + "/SAVE1.ZRS", df::SAVE1);
    ASSERT_TRUE(
        df::sh("touch -t 202301021304.06 " + folder + "/SAVE0.ZRS " + folder + "/SAVE1.ZRS"));
    ASSERT_EQ(run(folder, shot_step("host.png") + QUIT).status, 0);
    const RunResult r =
        run(m.image,
            shot_step("list.png") + "key DOWN 2\nkey RETURN\nkey F7\nkey ESC\ntype Y\n" + QUIT);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(shot("list.png").pixels, shot("host.png").pixels);
    const df::Bytes after = df::load(m.image);
    ASSERT_NE(after, before);
    EXPECT_EQ(df::outside_volume(m, after), df::outside_volume(m, before));
    const std::string vol = df::volume_copy(s, m);
    EXPECT_TRUE(df::fat_copies_agree(df::load(vol)));
    EXPECT_EQ(df::fsck_findings(s, vol, 0, m.vol_bytes), fsck_before);
    std::string text;
    ASSERT_TRUE(df::mtype(vol, "SAVEDATA/SAVE1.old", text));
    df::Bytes loaded = df::SAVE1;
    loaded.resize(SAVE_SIZE, 0);  // the image as the editor loaded it
    EXPECT_EQ(df::Bytes(text.begin(), text.end()), loaded);
    ASSERT_TRUE(df::mtype(vol, "SAVEDATA/SAVE1.ZRS", text));
    ASSERT_EQ(text.size(), size_t(SAVE_SIZE));
    EXPECT_EQ(df::Bytes(text.begin(), text.begin() + 100),
              df::Bytes(df::SAVE1.begin(), df::SAVE1.end()));
    EXPECT_TRUE(df::mtype(vol, "SAVEDATA/SAVE0.ZRS", text));
    EXPECT_EQ(df::Bytes(text.begin(), text.end()), df::SAVE0);
}

std::string kind_name(const ::testing::TestParamInfo<df::Kind>& info) {
    return df::kind_label(info.param);
}

INSTANTIATE_TEST_SUITE_P(Containers, ImageSaveE2E, df::ALL_KINDS, kind_name);

// The same saves made by mtools and put in each container by the tests' own header code: the
// list is the one a host folder with those files and times gives.
TEST_F(ImageE2E, TheListFromEachContainerKindIsTheHostFoldersList) {
    const std::string folder = s.path("folder");
    std::filesystem::create_directory(folder);
    for (auto& [name, data] :
         {std::pair{"SAVE0.ZRS", df::SAVE0}, std::pair{"SAVE1.ZRS", df::SAVE1}}) {
        df::save(folder + "/" + name, data);
        ASSERT_TRUE(df::sh("touch -t 202301021304.06 " + folder + "/" + name));
    }
    ASSERT_EQ(run(folder, shot_step("folder.png") + QUIT).status, 0);
    const Shot host = shot("folder.png");
    for (int k = 0; k <= int(df::Kind::fat32); k++) {
        const df::Kind kind = df::Kind(k);
        SCOPED_TRACE(df::kind_label(kind));
        const df::Made m = df::make_image(s, kind);
        const RunResult r = run(m.image, shot_step("image.png") + QUIT);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(shot("image.png").pixels, host.pixels);
    }
}

// Our writer's floppies in the other emulators' containers: an edit saved by the editor lands
// in the volume (mtools reads it from the flattened sectors), fsck.fat finds nothing new, and
// the container's own bytes stay as they were but for what the format makes a write change.
class WriterFloppyE2E : public ImageE2E, public ::testing::WithParamInterface<const char*> {};

TEST_P(WriterFloppyE2E, AnEditLandsInTheVolume) {
    namespace ff = floppy_fixture;
    const std::string ext = GetParam();
    df::Made m;
    m.image = s.path("demo." + ext);
    m.vol_bytes = 1232 * 1024;
    static const std::pair<const char*, ff::Floppy> KINDS[] = {
        {"nfd", ff::Floppy::nfd0}, {"vfd", ff::Floppy::vfd}, {"dcp", ff::Floppy::dcp}};
    for (auto& [e, k] : KINDS)
        if (ext == e) m.floppy = true, m.container = k;
    ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", m.image}, "", "", ""), 0);
    const df::Bytes before = df::load(m.image);
    m.first_size = before.size();
    const std::string vol_before = df::volume_copy(s, m);
    std::string saved;
    ASSERT_TRUE(df::mtype(vol_before, "SAVEDATA/SAVE1.ZRS", saved));
    const std::string fsck_before = df::fsck_findings(s, vol_before, 0, m.vol_bytes);
    const RunResult r = run(m.image, "key DOWN 2\nkey RETURN\nkey F7\nkey ESC\ntype Y\n" + QUIT);
    ASSERT_EQ(r.status, 0) << r.err;
    const df::Bytes after = df::load(m.image);
    ASSERT_NE(after, before);
    EXPECT_EQ(df::outside_volume(m, after), df::outside_volume(m, before));
    if (m.floppy && m.container == ff::Floppy::vfd)
        EXPECT_EQ(ff::vfd_unmarked_appended(after, before.size()), 0u);
    else
        EXPECT_EQ(after.size(), before.size());
    const std::string vol = df::volume_copy(s, m);
    EXPECT_TRUE(df::fat_copies_agree(df::load(vol)));
    EXPECT_EQ(df::fsck_findings(s, vol, 0, m.vol_bytes), fsck_before);
    std::string text;
    ASSERT_TRUE(df::mtype(vol, "SAVEDATA/SAVE1.old", text));
    EXPECT_EQ(text, saved);
    ASSERT_TRUE(df::mtype(vol, "SAVEDATA/SAVE1.ZRS", text));
    EXPECT_EQ(text.size(), saved.size());
    EXPECT_NE(text, saved);
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterFloppyE2E, ::testing::Values("xdf", "nfd", "vfd", "dcp"));

// The forms of the command line that cannot be used: exit 2 and the reason, in one line
// unless the saves lie in several directories (then one `IMAGE::PATH` a line after it).
TEST_F(ImageE2E, ImagesThatCannotBeUsedExitTwoWithTheReason) {
    const std::string fd = s.path("fd.hdm"), two = s.path("two.hdm");
    ASSERT_TRUE(df::make_2hd(fd));
    ASSERT_TRUE(df::mcopy_in(fd, df::host_file(s, "SAVE0.ZRS", df::Bytes(10, 1)), "SAVE0.ZRS"));
    std::filesystem::copy_file(fd, two);
    ASSERT_TRUE(df::mmd(two, "B"));
    ASSERT_TRUE(df::mcopy_in(two, df::host_file(s, "SAVE5.ZRS", df::Bytes(10, 1)), "B/SAVE5.ZRS"));
    const df::Bytes fd_before = df::load(fd);
    const std::string d88 = s.path("one.d88");
    df::save(d88, df::d88_of(fd_before));
    struct Case {
        std::vector<std::string> args;
        std::string reason;
        std::vector<std::string> listed;
    } cases[] = {
        {{two}, "save files in 2 directories", {two + "::\\", two + "::\\B"}},
        {{fd + "::\\NOWHERE"}, "no directory \\NOWHERE in the image", {}},
        {{"--partition", "1", fd}, "--partition is for a hard-disk image", {}},
        {{"--partition", "1", s.dir}, "--partition is for a disk image", {}},
        {{"--disk", "2", d88}, "the D88 holds 1 disk(s), not 2", {}},
        {{"--disk", "2", fd}, "--disk is for a D88 file", {}},
        {{s.path("script.txt")}, "is not a directory or a disk image", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> extra(c.args.begin(), c.args.end() - 1);
        const RunResult r = run(c.args.back(), QUIT, extra);
        EXPECT_EQ(r.status, 2);
        std::vector<std::string> lines;
        std::istringstream in(r.err);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_EQ(lines.size(), 1 + c.listed.size()) << r.err;
        EXPECT_EQ(lines[0].rfind("zrsedit: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        for (size_t i = 0; i < c.listed.size(); i++) EXPECT_EQ(lines[1 + i], c.listed[i]);
        EXPECT_TRUE(r.out.empty());
    }
    // A listed line opens that directory.
    const RunResult r = run(two + "::\\b", shot_step("b.png") + QUIT);
    EXPECT_EQ(r.status, 0) << r.err;
    // And nothing was written into any of them.
    EXPECT_EQ(df::load(fd), fd_before);
}

// An image named alone that holds no save file: the editor starts in the root as usual, and one
// line on standard error names the image and where the saves were looked for.
TEST_F(ImageE2E, AnImageWithoutSavesSaysSoInOneLine) {
    const std::string fd = s.path("empty.hdm"), hd = s.path("empty.hdi");
    ASSERT_TRUE(df::make_2hd(fd));
    df::HdLayout l{df::HdKind::hdi, df::SASI_40MB, {{0xA1, 0xA1, 1, 300}, {0x21, 0x21, 301, 614}}};
    df::make_hd_layout(hd, l);
    for (const df::HdPart& p : l.parts) {
        const std::string where = df::mformat_part(hd, l, p, 1024);
        ASSERT_FALSE(where.empty());
        ASSERT_TRUE(
            df::mcopy_in(where, df::host_file(s, "README.TXT", df::Bytes(5, 1)), "README.TXT"));
    }
    struct Case {
        std::string image, where;
    } cases[] = {{fd, "on the disk"}, {hd, "in any of its 2 FAT partitions"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const RunResult r = run(c.image, QUIT);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "zrsedit: " + c.image + ": no save file (SAVE0.ZRS..SAVE9.ZRS) found " +
                             c.where +
                             (c.image == hd ? "; starting in the root directory of "
                                              "partition 1\n"
                                            : "; starting in its root directory\n"));
        // Named with a PATH, the image is taken as it is asked for: no line.
        EXPECT_EQ(run(c.image + "::\\", QUIT).err, "");
    }
}

// A save whose chain is damaged where the editor reads it: the editor's read message, the
// same picture as for a host file that cannot be read whole, and the image as it was.
TEST_F(ImageE2E, DamageMetWhileReadingIsTheEditorsReadMessage) {
    const std::string host = s.path("host");
    std::filesystem::create_directory(host);
    df::save(host + "/SAVE0.ZRS", {});
    ASSERT_TRUE(df::sh("touch -t 202301021304.06 " + host + "/SAVE0.ZRS"));
    const std::string open_slot_one = "key DOWN\nkey RETURN\n";
    ASSERT_EQ(run(host, open_slot_one + shot_step("host.png") + "key RETURN\n" + QUIT).status, 0);
    const Shot expected = shot("host.png");
    const std::string fd = s.path("fd.hdm");
    ASSERT_TRUE(df::make_2hd(fd));
    ASSERT_TRUE(
        df::mcopy_in(fd, df::host_file(s, "SAVE0.ZRS", df::Bytes(SAVE_SIZE, 7)), "SAVE0.ZRS"));
    const df::Bytes good = df::load(fd);
    // SAVE0.ZRS holds clusters 2, 3, 4; the FAT entry of cluster 2 (bytes 3-4 of each copy)
    // is made to lead elsewhere.
    struct Case {
        const char* what;
        uint16_t link;  // the FAT12 entry of cluster 2
    } cases[] = {{"a free cluster", 0x000},
                 {"a loop", 0x002},
                 {"a bad cluster", 0xFF7},
                 {"past the last cluster", 0xFF0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        df::Bytes b = good;
        for (size_t fat : {size_t(1024), size_t(3072)}) {
            b[fat + 3] = uint8_t(c.link);
            b[fat + 4] = uint8_t((b[fat + 4] & 0xF0) | (c.link >> 8));
        }
        df::save(fd, b);
        const RunResult r = run(fd, open_slot_one + shot_step("image.png") + "key RETURN\n" + QUIT);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(shot("image.png").pixels, expected.pixels);
        EXPECT_EQ(df::load(fd), b);
    }
}

// A read-only image (no write permission, or a write-protected D88) is as a folder whose save
// files are read-only: the labels are shown, and opening a slot, which the editor does for
// reading and writing, gives its not-found message. Nothing changes.
TEST_F(ImageE2E, AReadOnlyImageIsAFolderOfReadOnlySaves) {
    const std::string host = s.path("host");
    std::filesystem::create_directory(host);
    for (const char* name : {"SAVE0.ZRS", "SAVE1.ZRS"}) {
        const std::string p = host + "/" + name;
        df::save(p, std::string(name) == "SAVE0.ZRS" ? df::SAVE0 : df::SAVE1);
        ASSERT_TRUE(df::sh("touch -t 202301021304.06 " + p));
        ASSERT_TRUE(df::make_read_only(p));
    }
    const std::string open_slot_two = shot_step("list.png") + "key DOWN 2\nkey RETURN\n" +
                                      shot_step("msg.png") + "key RETURN\n" + QUIT;
    ASSERT_EQ(run(host, open_slot_two).status, 0);
    const Shot list = shot("list.png"), msg = shot("msg.png");
    ASSERT_NE(list.pixels, msg.pixels);
    const df::Made m = df::make_image(s, df::Kind::raw);
    const std::string d88 = s.path("wp.d88");
    df::save(d88, df::d88_of(df::load(m.image), true));
    ASSERT_TRUE(df::make_read_only(m.image));
    for (const std::string& image : {m.image, d88}) {
        SCOPED_TRACE(image);
        const df::Bytes before = df::load(image);
        const RunResult r = run(image, open_slot_two);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(shot("list.png").pixels, list.pixels);
        EXPECT_EQ(shot("msg.png").pixels, msg.pixels);
        EXPECT_EQ(df::load(image), before);
    }
}

}  // namespace
