// Reading and writing inside each container kind, checked by mtools and fsck.fat: the saves
// read back, the FAT copies agree, fsck finds nothing new, no byte outside the volume changes.
#include <gtest/gtest.h>

#include <ctime>

#include "host/place/image_volume.h"
#include "machine/disk/disk.h"
#include "machine/dos/dos.h"
#include "tests/support/disk_fixture.h"

using namespace disk_fixture;

namespace {

// The mount record and the volume made from it, kept together for as long as a test uses the
// image.
struct Opened {
    ImageMounted m;
    Volume vol;
};

// A failed open is only recorded as a failure and leaves vol unset, so callers assert m.fat before
// they call through vol.ops.
Opened open_image(const std::string& image, const std::string& dir = "", bool given = false) {
    Opened o;
    std::string error;
    std::vector<std::string> several;
    ImageRequest req;
    req.image = image;
    req.dir = dir;
    req.dir_given = given;
    req.wanted = save_file;
    EXPECT_TRUE(image_volume_open(req, o.m, error, several)) << error;
    if (o.m.fat) o.vol = fat_volume(o.m.fat);
    return o;
}

// Reads once from byte 0 into 64 KB, so a longer file would come back cut; the files compared here
// must stay below that. A failed open gives an empty result.
Bytes read_all(const Volume& v, const std::string& name) {
    VolNode n;
    v.ops->resolve(v.state.get(), name, n);
    EXPECT_EQ(n.type, VOL_FILE) << name;
    VolFileId f = 0;
    if (v.ops->open(v.state.get(), n, 0, f) != 0) return {};
    Bytes b(1 << 16);
    size_t got = 0;
    EXPECT_TRUE(v.ops->read(v.state.get(), f, 0, b.data(), b.size(), got));
    b.resize(got);
    v.ops->close(v.state.get(), f);
    return b;
}

// Writes `data` into `name` (made when missing, else opened for writing) from byte 0.
void write_file(const Volume& v, const std::string& name, const Bytes& data, bool fresh) {
    VolNode n;
    v.ops->resolve(v.state.get(), name, n);
    VolFileId f = 0;
    // A failed ASSERT returns from this helper only: the calling test is marked failed but carries
    // on with its next line.
    if (fresh)
        ASSERT_EQ(v.ops->create(v.state.get(), n, false, f), 0);
    else
        ASSERT_EQ(v.ops->open(v.state.get(), n, 1, f), 0);
    ASSERT_EQ(v.ops->write(v.state.get(), f, 0, data.data(), data.size()), VolStored::all);
    ASSERT_TRUE(v.ops->close(v.state.get(), f));
}

class ImageRw : public ::testing::TestWithParam<Kind> {
   protected:
    void SetUp() override {
        // DOS times carry no zone. With the process in UTC, the stamps can be compared with fixed
        // values and with gmtime wherever the tests run.
        env_set("TZ", "UTC");
        tzset();
    }
    Scratch s;
};

TEST_P(ImageRw, FindsTheSavesAndReadsThemWithTheirTimes) {
    const Made m = make_image(s, GetParam());
    DiskImage disk;
    std::string error;
    ASSERT_TRUE(disk_open(m.image, 0, disk, error)) << error;
    EXPECT_EQ(disk.kind, kind_string(GetParam()));
    Opened o = open_image(m.image);
    ASSERT_TRUE(o.m.fat);
    // No directory was asked for, so this one was found by the search. It is also where relative
    // names start: the reads below go through it, from the root, and up out of it.
    EXPECT_EQ(o.m.dir, "\\SAVEDATA");
    EXPECT_EQ(read_all(o.vol, "save0.zrs"), SAVE0);  // case folded as DOS folds it
    EXPECT_EQ(read_all(o.vol, "\\SaveData\\SAVE1.ZRS"), SAVE1);
    EXPECT_EQ(read_all(o.vol, "..\\README.TXT"), pattern(40, 3));
    VolNode n;
    o.vol.ops->resolve(o.vol.state.get(), "SAVE0.ZRS", n);
    VolFileId f = 0;
    ASSERT_EQ(o.vol.ops->open(o.vol.state.get(), n, 0, f), 0);
    uint16_t date = 0, time = 0;
    ASSERT_TRUE(o.vol.ops->get_time(o.vol.state.get(), f, date, time));
    // Years since 1980, month and day are packed as 7, 4 and 5 bits: 2 January 2023 is 43 << 9 | 1
    // << 5 | 2 = 22050.
    EXPECT_EQ(date, (2023 - 1980) << 9 | 1 << 5 | 2);
    // Seconds are kept in units of two, so 13:04:06 ends in 3 and the word is 26755.
    EXPECT_EQ(time, 13 << 11 | 4 << 5 | 6 / 2);
    o.vol.ops->close(o.vol.state.get(), f);
    o.vol.ops->resolve(o.vol.state.get(), "SAVE9.ZRS", n);
    EXPECT_EQ(n.type, VOL_NONE);
    // The two failures are told apart: here the directory exists and only the file is missing,
    // below the directory itself is.
    EXPECT_EQ(n.missing, DOS_ERR_FILE_NOT_FOUND);
    o.vol.ops->resolve(o.vol.state.get(), "NODIR\\SAVE9.ZRS", n);
    EXPECT_EQ(n.missing, DOS_ERR_PATH_NOT_FOUND);
}

TEST_P(ImageRw, ASaveWritesOnlyItsFilesAndKeepsTheVolumeSound) {
    const Made m = make_image(s, GetParam());
    const Bytes before = load(m.image);
    // Taken before any write, from a copy of the volume. What fsck already says of a fresh image
    // is thus not blamed on the save, and the later run must match it exactly.
    const std::string fsck_before = fsck_findings(s, volume_copy(s, m), 0, m.vol_bytes);
    const Bytes grown = pattern(5000, 9), same_size = pattern(100, 4);
    {
        // The block lets go of the volume before the image is loaded again below.
        Opened o = open_image(m.image);
        ASSERT_TRUE(o.m.fat);
        const std::time_t t0 = std::time(nullptr);
        write_file(o.vol, "SAVE0.BAK", SAVE0, true);       // a new file: free clusters, an entry
        write_file(o.vol, "SAVE0.ZRS", grown, false);      // grows past its chain
        write_file(o.vol, "SAVE1.ZRS", same_size, false);  // in place
        VolNode n;
        o.vol.ops->resolve(o.vol.state.get(), "SAVE1.ZRS", n);
        VolFileId f = 0;
        ASSERT_EQ(o.vol.ops->open(o.vol.state.get(), n, 0, f), 0);
        uint16_t date = 0, time = 0;
        o.vol.ops->get_time(o.vol.state.get(), f, date, time);
        o.vol.ops->close(o.vol.state.get(), f);
        // tm_year counts from 1900 and tm_mon from 0, while DOS counts from 1980 and 1: for 2023,
        // 123 - 80 = 43.
        const std::tm tm = *std::gmtime(&t0);
        EXPECT_EQ(date, (tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
        // The hour may turn between t0 and the write, so one hour of difference is let through.
        EXPECT_NEAR(time >> 11, tm.tm_hour, 1);
    }
    const Bytes after = load(m.image);
    // Three cases: a Virtual98 floppy must grow, a kind for which grows() is true has its size
    // left unchecked, and the rest must keep their length to the byte.
    if (m.floppy && m.container == floppy_fixture::Floppy::vfd) {
        // Sectors not stored before (one byte repeated) are appended, each ID then saying so.
        EXPECT_GT(after.size(), before.size());
        EXPECT_EQ(floppy_fixture::vfd_unmarked_appended(after, before.size()), 0u);
    } else if (!grows(GetParam())) {
        EXPECT_EQ(after.size(), before.size());
    }
    // Both sides use the layout recorded when the image was made, so a change in the bytes around
    // the volume shows up here.
    EXPECT_EQ(outside_volume(m, after), outside_volume(m, before));
    const std::string vol = volume_copy(s, m);
    EXPECT_TRUE(fat_copies_agree(load(vol)));
    // Equal to the findings from before the save, not empty.
    EXPECT_EQ(fsck_findings(s, vol, 0, m.vol_bytes), fsck_before);
    std::string text;
    ASSERT_TRUE(mtype(vol, "SAVEDATA/SAVE0.ZRS", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), grown);
    ASSERT_TRUE(mtype(vol, "SAVEDATA/SAVE0.BAK", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), SAVE0);
    ASSERT_TRUE(mtype(vol, "SAVEDATA/SAVE1.ZRS", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), same_size);
    std::string attrs;
    sh("mattrib -i " + vol + " ::SAVEDATA/SAVE1.ZRS", &attrs);
    EXPECT_NE(attrs.find('A'), std::string::npos) << attrs;
}

// gtest takes only letters, digits and underscores in these names, and no two alike. The kind
// strings the disk reader reports, such as "NFD r0", have spaces, so a separate label is used.
std::string kind_name(const ::testing::TestParamInfo<Kind>& info) {
    return kind_label(info.param);
}

INSTANTIATE_TEST_SUITE_P(Containers, ImageRw, ALL_KINDS, kind_name);

}  // namespace
