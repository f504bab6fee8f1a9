// Hard disks and floppies laid out as the PC-98 emulators and DOS make them, each opened by
// the editor with the image's name alone: the file list is the one a host folder with the same
// saves gives, and an edit saved into it leaves the same files as in that folder, checked with
// mtools, with fsck.fat's findings on the volume unchanged and nothing outside it touched.
#include <functional>

#include "tests/support/disk_fixture.h"
#include "tests/e2e/editor_e2e.h"
#include "tests/e2e/spawn.h"

namespace {

namespace df = disk_fixture;

const std::string QUIT = "key F10\ntype y\n";
// Slot 2 (SAVE1.ZRS) opened, its supplies changed with f7, saved with its backup.
const std::string EDIT = "key DOWN 2\nkey RETURN\nkey F7\nkey ESC\ntype Y\n";
const std::string STAMP = "202301021304.06";

const df::Bytes SAVE0 = df::pattern(2500, 1), SAVE1 = df::pattern(SAVE_SIZE, 2);

// Where a layout keeps its saves: the volume (mtools' form, the byte span for fsck.fat) and
// the directory.
struct Built {
    std::string where;
    uint64_t at = 0, bytes = 0;
    std::string dir;  // "" for the root, else "NAME/"
};

bool fill(const df::Scratch& s, const std::string& where, const std::string& dir) {
    if (!dir.empty() && !df::mmd(where, dir.substr(0, dir.size() - 1))) return false;
    return df::mcopy_in(where, df::host_file(s, "SAVE0.ZRS", SAVE0, STAMP), dir + "SAVE0.ZRS") &&
           df::mcopy_in(where, df::host_file(s, "SAVE1.ZRS", SAVE1, STAMP), dir + "SAVE1.ZRS");
}

// A hard disk of `l` whose partition `saves` (from 0) holds \GAME; every partition gets a
// volume of `bps`-byte sectors (`bps_saves` for the saves' one), the others a README.
bool hard_disk(const df::Scratch& s, const std::string& path, const df::HdLayout& l, size_t saves,
               uint32_t bps, uint32_t bps_saves, uint32_t cluster, Built& b) {
    df::make_hd_layout(path, l);
    for (size_t i = 0; i < l.parts.size(); i++) {
        const std::string where =
            df::mformat_part(path, l, l.parts[i], i == saves ? bps_saves : bps, cluster);
        if (where.empty()) return false;
        if (i != saves) {
            if (!df::mcopy_in(where, df::host_file(s, "README.TXT", df::Bytes(40, 3)),
                              "README.TXT"))
                return false;
            continue;
        }
        b = {where, df::hd_part_at(l, l.parts[i]), df::hd_part_bytes(l, l.parts[i]), "GAME/"};
    }
    return fill(s, b.where, b.dir);
}

// Bytes of an image file at `at`, patched in place.
void patch(const std::string& path, uint64_t at, const df::Bytes& bytes) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(std::streamoff(at));
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
df::Bytes peek(const std::string& path, uint64_t at, size_t n) {
    df::Bytes b(n);
    std::ifstream f(path, std::ios::binary);
    f.seekg(std::streamoff(at));
    f.read(reinterpret_cast<char*>(b.data()), std::streamsize(n));
    return b;
}

uint32_t fat12_next(const df::Bytes& vol, uint32_t c) {
    const size_t at = 1024 + c + c / 2;
    const uint16_t pair = df::get16(vol, at);
    return (c & 1) ? pair >> 4 : pair & 0xFFF;
}

struct Layout {
    const char* name;
    std::function<bool(const df::Scratch&, const std::string& path, Built&)> build;
};

const Layout LAYOUTS[] = {
    {"SASI HDI, 256-byte sectors, 33 x 8 x 615, table at byte 256, mid 0xA1",
     [](const df::Scratch& s, const std::string& p, Built& b) {
         return hard_disk(s, p, {df::HdKind::hdi, df::SASI_40MB, {{0xA1, 0xA1, 1, 614}}}, 0, 1024,
                          1024, 2, b);
     }},
    {"NHD, the saves in a sleeping partition after a bootable one",
     [](const df::Scratch& s, const std::string& p, Built& b) {
         return hard_disk(
             s, p, {df::HdKind::nhd, df::IDE_40MB, {{0xA1, 0xA1, 1, 300}, {0x21, 0x21, 301, 601}}},
             1, 1024, 1024, 2, b);
     }},
    {"HDI, 2048-byte logical sectors on the second partition",
     [](const df::Scratch& s, const std::string& p, Built& b) {
         return hard_disk(
             s, p, {df::HdKind::hdi, df::IDE_40MB, {{0xA1, 0xA1, 1, 200}, {0xA1, 0xA1, 201, 601}}},
             1, 1024, 2048, 1, b);
     }},
    {"HDI, a DOS 3.3 boot sector without extended BPB",
     [](const df::Scratch& s, const std::string& p, Built& b) {
         if (!hard_disk(s, p, {df::HdKind::hdi, df::IDE_40MB, {{0xA1, 0xA1, 1, 601}}}, 0, 1024,
                        1024, 2, b))
             return false;
         // No drive number, signature, serial, label or type from 0x24 on; the partition's
         // start (in disk sectors) in the dword at 0x18, where IBM disks keep the geometry.
         patch(p, b.at + 0x24, df::Bytes(0x3E - 0x24, 0));
         df::Bytes start(4, 0);
         df::put32(start, 0, df::HD_SPT * df::HD_HEADS);
         patch(p, b.at + 0x18, start);
         return true;
     }},
    {"HDI, 512-byte logical sectors with only the 32-bit total",
     [](const df::Scratch& s, const std::string& p, Built& b) {
         if (!hard_disk(s, p, {df::HdKind::hdi, df::IDE_40MB, {{0xA1, 0xA1, 1, 601}}}, 0, 512, 512,
                        4, b))
             return false;
         const df::Bytes bpb = peek(p, b.at, 0x24);
         EXPECT_EQ(df::get16(bpb, 0x13), 0) << "the 16-bit total";
         EXPECT_GT(df::get16(bpb, 0x20) | df::get16(bpb, 0x22) << 16, 0xFFFF);
         return true;
     }},
    {"FDI, a root with a volume label, long names, a deleted entry before the saves and a "
     "fragmented save",
     [](const df::Scratch& s, const std::string& p, Built& b) {
         const std::string raw = s.path("fd.hdm");
         const df::Bytes one(1000, 4);
         const bool made =
             df::make_2hd(raw) && df::sh("mlabel -i " + raw + " ::GAMEDISK") &&
             df::mcopy_in(raw, df::host_file(s, "GAP1.TXT", one), "GAP1.TXT") &&
             df::sh("env -u MTOOLS_NO_VFAT mcopy -m -i " + raw + " " +
                    df::host_file(s, "NOTES.TXT", one) + " \"::Long Save Notes.txt\"") &&
             df::mcopy_in(raw, df::host_file(s, "GAP2.TXT", one), "GAP2.TXT") &&
             df::mcopy_in(raw, df::host_file(s, "KEEP.TXT", one), "KEEP.TXT") &&
             df::mcopy_in(raw, df::host_file(s, "SAVE0.ZRS", SAVE0, STAMP), "SAVE0.ZRS") &&
             df::sh("mdel -i " + raw + " ::GAP2.TXT") &&
             df::mcopy_in(raw, df::host_file(s, "SAVE1.ZRS", SAVE1, STAMP), "SAVE1.ZRS") &&
             df::sh("mdel -i " + raw + " ::GAP1.TXT");
         if (!made) return false;
         const df::Bytes vol = df::load(raw);
         // The layout as meant: SAVE1.ZRS in the hole GAP2.TXT left, then past SAVE0.ZRS.
         uint32_t c = 0;
         bool deleted_first = false;
         for (size_t e = 5 * 1024; e < 11 * 1024; e += 32) {
             if (vol[e] == 0xE5 && c == 0) deleted_first = true;
             if (std::equal(vol.begin() + long(e), vol.begin() + long(e) + 11, "SAVE1   ZRS"))
                 c = df::get16(vol, e + 26);
         }
         EXPECT_TRUE(deleted_first);
         EXPECT_NE(fat12_next(vol, c), c + 1) << "SAVE1.ZRS is fragmented";
         df::save(p, df::fdi_of(vol));
         b = {p + "@@4096", df::FDI_HEADER, 1232 * 1024, ""};
         return true;
     }},
};

class ImageLayouts : public ::testing::Test {
   protected:
    df::Scratch s;
    RunResult run(const std::string& target, const std::string& script) {
        std::ofstream(s.path("script.txt")) << script;
        return run_binary(s.dir, {"--headless", "--script", s.path("script.txt"), target}, "",
                          {"TZ=UTC"});
    }
    Shot shot(const std::string& name) {
        Shot sh;
        EXPECT_TRUE(shot_read(s.path(name), sh)) << name;
        return sh;
    }
};

TEST_F(ImageLayouts, EachOpensAloneListsAsAFolderAndTakesAnEditAsTheFolderDoes) {
    // The folder: the same saves with the same times, the same edit.
    const std::string folder = s.path("folder");
    std::filesystem::create_directory(folder);
    df::save(folder + "/SAVE0.ZRS", SAVE0);
    df::save(folder + "/SAVE1.ZRS", SAVE1);
    ASSERT_TRUE(df::sh("touch -t " + STAMP + " " + folder + "/SAVE0.ZRS " + folder + "/SAVE1.ZRS"));
    const std::string script = "shot " + s.path("list.png") + "\n" + EDIT + QUIT;
    ASSERT_EQ(run(folder, script).status, 0);
    const Shot list = shot("list.png");
    const df::Bytes saved = df::load(folder + "/SAVE1.ZRS"),
                    backup = df::load(folder + "/SAVE1.old");
    ASSERT_NE(saved, SAVE1);
    ASSERT_EQ(backup, SAVE1);

    for (const Layout& l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        const std::string image = s.path("image.img");
        std::filesystem::remove(image);
        Built b;
        ASSERT_TRUE(l.build(s, image, b));
        const df::Bytes before = df::load(image);
        const std::string fsck_before = df::fsck_findings(s, image, b.at, b.bytes);
        const RunResult r = run(image, script);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(shot("list.png").pixels, list.pixels);
        const df::Bytes after = df::load(image);
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + long(b.at), before.begin()));
        EXPECT_TRUE(std::equal(after.begin() + long(b.at + b.bytes), after.end(),
                               before.begin() + long(b.at + b.bytes)));
        EXPECT_EQ(df::fsck_findings(s, image, b.at, b.bytes), fsck_before);
        std::string text;
        ASSERT_TRUE(df::mtype(b.where, b.dir + "SAVE1.ZRS", text));
        EXPECT_EQ(df::Bytes(text.begin(), text.end()), saved);
        ASSERT_TRUE(df::mtype(b.where, b.dir + "SAVE1.old", text));
        EXPECT_EQ(df::Bytes(text.begin(), text.end()), backup);
        ASSERT_TRUE(df::mtype(b.where, b.dir + "SAVE0.ZRS", text));
        EXPECT_EQ(df::Bytes(text.begin(), text.end()), SAVE0);
    }
}

}  // namespace
