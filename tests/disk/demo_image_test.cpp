// The images make_demo_saves writes, one of each container kind: each opens with IMAGE alone
// in \SAVEDATA, its volume cut out of the container (by the tests' own code) is one fsck.fat
// finds nothing wrong with, and an edit saved into it reads back through the container and
// through mtools (a VHD's disk also as qemu-img reads it), touching nothing the volume does
// not own.
#include <gtest/gtest.h>

#include "host/place/image_volume.h"
#include "machine/disk/disk.h"
#include "machine/disk/fat_internal.h"
#include "tests/support/disk_fixture.h"
#include "tests/support/vol_files.h"

using namespace disk_fixture;

namespace {

// One row for each container kind the writer can make. A cylinders value of 0 marks a floppy, and
// made_by_writer chooses its layout by that.
struct Written {
    const char* ext;
    Kind kind;
    uint32_t header, cylinders;  // the writer's 40 MB disks
};

const Written WRITTEN[] = {
    {".fdi", Kind::fdi, 4096, 0},
    {".hdm", Kind::raw, 0, 0},
    {".d88", Kind::d88, 0, 0},
    {".hdi", Kind::hdi, 4096, 602},
    {".nhd", Kind::nhd, 512, 600},
    {".thd", Kind::thd, 0, 600},
    {".hdd", Kind::v98, 0, 640},
    {".slh", Kind::slh, 0, 600},
    {".fixed.vhd", Kind::vhd_fixed, 0, 600},
    {".vhd", Kind::vhd_dynamic, 0, 600},
    {".hdn", Kind::raw_hd, 0, 409},
};

// Where the volume lies in what the writer made.
Made made_by_writer(const Scratch& s, const Written& w) {
    Made m;
    m.image = s.path(std::string("demo") + w.ext);
    hd_wrap::Hd hd;
    // This test must come before the one on cylinders: the wrapped kinds also have a cylinder
    // count and would otherwise be laid out like an HDI or NHD, with offsets counted in the file.
    if (wrapped(w.kind, hd)) {
        const hd_wrap::Shape g = hd_wrap::shape(hd);
        m.hd = true;
        m.hd_kind = hd;
        // The offset is counted within the unwrapped disk, not the file. The volume starts one
        // whole cylinder in, so with 600 cylinders it spans 599.
        m.vol_at = uint64_t(g.sector) * g.spt * g.heads;
        m.disk_bytes = m.vol_at * w.cylinders;
        m.vol_bytes = m.disk_bytes - m.vol_at;
    } else if (w.cylinders) {
        // Here the offset is counted from the start of the file, so the header is added. An HDI
        // has its volume at 4096 plus one cylinder, 601 cylinders long.
        m.vol_at = w.header + HD_CYL_BYTES;
        m.vol_bytes = HD_CYL_BYTES * (w.cylinders - 1);
    } else {
        m.vol_at = w.header;
        // A 2HD floppy is all volume: 77 cylinders x 2 heads x 8 sectors of 1024 bytes.
        m.vol_bytes = 1232 * 1024;
        m.d88 = w.kind == Kind::d88;
    }
    return m;
}

Bytes read_file(const ImageMounted& m, const std::string& name) {
    return vol_files::read(fat_volume(m.fat), name);
}

bool write_file(const ImageMounted& m, const std::string& name, const Bytes& data, bool fresh) {
    return vol_files::write(fat_volume(m.fat), name, data, fresh);
}

// googletest builds a new fixture for each row, so each image has a Scratch of its own.
class DemoImage : public ::testing::TestWithParam<Written> {
   protected:
    Scratch s;
};

TEST_P(DemoImage, OpensCleanAndTakesAnEdit) {
    const Written& w = GetParam();
    const Made m = made_by_writer(s, w);
    ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", m.image}, "", "", ""), 0);
    DiskImage disk;
    std::string error;
    ASSERT_TRUE(disk_open(m.image, 0, disk, error)) << error;
    EXPECT_EQ(disk.kind, kind_string(w.kind));
    // Cut out before the edit, this copy also gives the original SAVE0.ZRS to compare with below.
    const std::string vol = volume_copy(s, m);
    EXPECT_EQ(fsck_findings(s, vol, 0, m.vol_bytes), "");
    std::string listing;
    ASSERT_TRUE(sh("mdir -b -i " + vol + " ::SAVEDATA", &listing));
    EXPECT_NE(listing.find("SAVE0.ZRS"), std::string::npos) << listing;

    const Bytes before = load(m.image);
    const Bytes grown = pattern(7000, 5), fresh = pattern(300, 6);
    {
        // The inner scope ends this mount before the image is opened again, so the later reads
        // cannot be answered from what it held in memory.
        ImageMounted im;
        std::vector<std::string> several;
        ASSERT_TRUE(image_volume_open({m.image, "", false, 0, 0, save_file}, im, error, several))
            << error;
        // No directory was asked for, so this one was found by the search for save files.
        EXPECT_EQ(im.dir, "\\SAVEDATA");
        std::string saved;
        ASSERT_TRUE(mtype(vol, "SAVEDATA/SAVE0.ZRS", saved));
        EXPECT_EQ(read_file(im, "SAVE0.ZRS"), Bytes(saved.begin(), saved.end()));
        ASSERT_TRUE(write_file(im, "SAVE1.ZRS", grown, false));
        ASSERT_TRUE(write_file(im, "SAVE3.ZRS", fresh, true));
    }
    ImageMounted again;
    std::vector<std::string> several;
    ASSERT_TRUE(image_volume_open({m.image, "", false, 0, 0, save_file}, again, error, several))
        << error;
    EXPECT_EQ(read_file(again, "SAVE1.ZRS"), grown);
    EXPECT_EQ(read_file(again, "SAVE3.ZRS"), fresh);
    const Bytes after = load(m.image);
    // Whatever the container keeps around the volume must be the same before and after the two
    // writes.
    EXPECT_EQ(outside_volume(m, after), outside_volume(m, before));
    // The volume has to be cut out again, since the first copy predates the edit.
    const std::string vol_after = volume_copy(s, m);
    EXPECT_EQ(fsck_findings(s, vol_after, 0, m.vol_bytes), "");
    std::string text;
    ASSERT_TRUE(mtype(vol_after, "SAVEDATA/SAVE1.ZRS", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), grown);
    ASSERT_TRUE(mtype(vol_after, "SAVEDATA/SAVE3.ZRS", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), fresh);
    if (w.kind == Kind::vhd_fixed || w.kind == Kind::vhd_dynamic) {
        EXPECT_EQ(qemu_disk(s, m.image), hd_wrap::unwrap(m.hd_kind, after, m.disk_bytes));
    }
    if (w.kind == Kind::vhd_dynamic) {
        EXPECT_EQ(hd_wrap::vhd_fault(after), "");
        const auto old_bat = hd_wrap::vhd_bat(before), new_bat = hd_wrap::vhd_bat(after);
        for (size_t b = 0; b < old_bat.size(); b++) {
            // 0xFFFFFFFF marks a block with no place in the file. The edit may give such a block
            // one, but a block that already had a place must keep it.
            if (old_bat[b] == 0xFFFFFFFF) continue;
            EXPECT_EQ(new_bat[b], old_bat[b]) << "block " << b;
        }
    }
}

// googletest allows only letters, digits and underscores in these names and wants them unique. An
// extension such as .fixed.vhd would not do, while each kind occurs once in WRITTEN.
std::string written_name(const ::testing::TestParamInfo<Written>& info) {
    return kind_label(info.param.kind);
}

INSTANTIATE_TEST_SUITE_P(Writer, DemoImage, ::testing::ValuesIn(WRITTEN), written_name);

// A 1 GB dynamic VHD: a FAT16 volume of 16 KB clusters, the blocks it has not written left
// unallocated, so the file stays small.
TEST(DemoImageSizes, ALargeDynamicVhdAllocatesOnlyWhatWasWritten) {
    Scratch s;
    const std::string image = s.path("big.vhd");
    ASSERT_EQ(process_run({ZRS_DEMO_TOOL, "--image", image, "--mb", "1024"}, "", "", ""), 0);
    const Bytes b = load(image);
    EXPECT_EQ(hd_wrap::vhd_fault(b), "");
    EXPECT_LT(b.size(), 8u << 20);
    DiskImage disk;
    std::string error;
    ASSERT_TRUE(disk_open(image, 0, disk, error)) << error;
    // The writer makes 15 cylinders for each megabyte asked for, as with the 600 of the 40 MB VHDs
    // above.
    EXPECT_EQ(disk.cylinders, 1024u * 15);
    ImageMounted m;
    std::vector<std::string> several;
    ASSERT_TRUE(image_volume_open({image, "", false, 0, 0, save_file}, m, error, several)) << error;
    EXPECT_EQ(m.dir, "\\SAVEDATA");
    EXPECT_TRUE(m.fat->fat16);
    // FAT16 holds at most 65524 clusters, and 1 GB in 8 KB clusters would need about 131000.
    EXPECT_EQ(m.fat->spc * m.fat->bps, 16384u);
}

}  // namespace
