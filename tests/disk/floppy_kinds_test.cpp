// Raw floppies of every size the emulators write, each opened by its size (and, where one size
// fits two layouts, by its boot sector), and the BASIC-format floppies, which hold no DOS files,
// refused with one line in whatever container they come.
#include <gtest/gtest.h>

#include "host/place/image_volume.h"
#include "machine/disk/disk.h"
#include "tests/support/disk_fixture.h"

using namespace disk_fixture;

namespace {

// What one attempt to open gave. The refusal tests need the error and the mount record of a failed
// open, so the outcome is kept here instead of being asserted in the helper.
struct Opened {
    bool ok = false;
    std::string error;
    ImageMounted m;
};

// Opens with no directory given, so the folder is searched for with save_file as the filter. It
// asserts nothing, since some callers expect a refusal, and the list of several candidates is
// dropped.
Opened open_image(const std::string& path) {
    Opened o;
    std::vector<std::string> several;
    o.ok = image_volume_open(ImageRequest{path, "", false, 0, 0, save_file}, o.m, o.error, several);
    return o;
}

// True when the file holds exactly these bytes. A missing name, a failed open, a failed read or a
// wrong length all give false.
bool holds(const ImageMounted& m, const std::string& name, const Bytes& data) {
    const Volume v = fat_volume(m.fat);
    VolNode n;
    v.ops->resolve(v.state.get(), name, n);
    VolFileId f = 0;
    if (n.type != VOL_FILE || v.ops->open(v.state.get(), n, 0, f) != 0) return false;
    // One byte more than expected is asked for, so a file that is too long shows itself: for 1500
    // bytes wanted, a longer file gives got = 1501 and the comparison fails.
    Bytes b(data.size() + 1);
    size_t got = 0;
    const bool ok = v.ops->read(v.state.get(), f, 0, b.data(), b.size(), got);
    v.ops->close(v.state.get(), f);
    b.resize(got);
    return ok && b == data;
}

TEST(FloppyKinds, RawFilesOfEachSizeOpenWithTheirGeometry) {
    Scratch s;
    struct Case {
        const char* name;
        const char* format;  // mformat's geometry
        // The size mformat must produce, cylinders x heads x sectors x sector size: 77 x 2 x 8 x
        // 1024 = 1261568 for 2HD. The -S code n means 128 << n bytes, so 3 is 1024 and 2 is 512.
        uint64_t bytes;
        uint32_t header;  // a DIP/FIM file's 256 bytes before the sectors
        uint32_t cylinders, track_sectors;
    } cases[] = {
        {"2HD", "-t 77 -h 2 -s 8 -S 3 -c 1 -r 6", 1261568, 0, 77, 8},
        {"2HD behind a 256-byte header", "-t 77 -h 2 -s 8 -S 3 -c 1 -r 6", 1261568, 256, 77, 8},
        {"2HD of 9 sectors", "-t 77 -h 2 -s 9 -S 3 -c 1 -r 6", 1419264, 0, 77, 9},
        {"2HC", "-t 80 -h 2 -s 15 -S 2", 1228800, 0, 80, 15},
        {"1.44 MB", "-t 80 -h 2 -s 18 -S 2", 1474560, 0, 80, 18},
        {"2DD 720 KB", "-t 80 -h 2 -s 9 -S 2", 737280, 0, 80, 9},
        {"2DD 640 KB", "-t 80 -h 2 -s 8 -S 2", 655360, 0, 80, 8},
    };
    const std::string src = host_file(s, "SAVE0.ZRS", pattern(1500, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string raw = s.path("fd.img");
        // The name is used again by the next case, so the old image goes first and the size
        // checked below is this format's own.
        std::filesystem::remove(raw);
        ASSERT_TRUE(sh(std::string("mformat -C -i ") + raw + " " + c.format + " ::"));
        ASSERT_TRUE(mcopy_in(raw, src, "SAVE0.ZRS"));
        Bytes b = load(raw);
        ASSERT_EQ(b.size(), c.bytes);
        // Put in after the size check, which is for the bare sectors. The header is all zeros, so
        // it describes nothing: the 2HD file merely becomes 1261824 bytes long.
        b.insert(b.begin(), c.header, 0);
        const std::string path = s.path("fd.dup");
        save(path, b);
        const Opened o = open_image(path);
        ASSERT_TRUE(o.ok) << o.error;
        EXPECT_TRUE(holds(o.m, "SAVE0.ZRS", pattern(1500, 5)));
        DiskImage d;
        std::string error;
        ASSERT_TRUE(disk_open(path, 0, d, error)) << error;
        EXPECT_EQ(d.kind, c.header ? "raw floppy with a 256-byte header" : "raw floppy");
        EXPECT_FALSE(d.hard_disk);
        EXPECT_EQ(d.heads, 2u);
        EXPECT_EQ(d.cylinders, c.cylinders);
        EXPECT_EQ(d.track_sectors, c.track_sectors);
    }
}

// What --info says of a container: its kind and its geometry, from the container's own records.
TEST(FloppyKinds, EachContainerGivesItsKindAndGeometry) {
    Scratch s;
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::nfd0, "NFD r0"}, {Kind::nfd1, "NFD r1"},     {Kind::vfd, "Virtual98 FDD"},
        {Kind::dcp, "DCP"},     {Kind::dcp_partial, "DCP"}, {Kind::d98, "D88"}};
    for (auto& [kind, name] : kinds) {
        SCOPED_TRACE(name);
        const Made m = make_image(s, kind);
        DiskImage d;
        std::string error;
        ASSERT_TRUE(disk_open(m.image, 0, d, error)) << error;
        EXPECT_EQ(d.kind, name);
        EXPECT_FALSE(d.hard_disk);
        EXPECT_EQ(d.device.sector_size, 1024u);
        // 77 cylinders x 2 heads x 8 sectors. The partly stored DCP must give the same full count
        // as the complete one.
        EXPECT_EQ(d.device.sectors, 1232u);
        EXPECT_EQ(d.heads, 2u);
        EXPECT_EQ(d.cylinders, 77u);
        EXPECT_EQ(d.track_sectors, 8u);
    }
}

TEST(FloppyKinds, ABasicFloppyIsRefusedWithOneLineInAnyContainer) {
    Scratch s;
    namespace ff = floppy_fixture;
    // BASIC's first sector: code, no BPB; no FAT after it.
    Bytes basic_2dd(655360, 0xFF);
    // The length is that of the 640 KB 2DD which opens in the test above, so the size cannot
    // settle it and the contents have to.
    std::fill_n(basic_2dd.begin(), 256, 0x00);
    // A D88 of BASIC's 2HD: 128-byte sectors in track 0, 256-byte ones after it.
    Bytes d88(0x2B0, 0);
    d88[0x1B] = 0x20;
    for (uint32_t t = 0; t < 4; t++) {
        // The table entry is written before the track's sectors are appended, while the size is
        // still the track's start. Track 0 starts at 0x2B0 = 688 and takes 26 x (16 + 128) = 3744
        // bytes, so track 1 starts at 4432.
        put32(d88, 0x20 + 4 * t, uint32_t(d88.size()));
        const uint8_t n = t == 0 ? 0 : 1;
        for (uint8_t r = 1; r <= 26; r++) {
            Bytes h(16, 0);
            // Cylinder, head, sector number and size code. Track 3 is cylinder 1, head 1; code 0
            // is 128 bytes and code 1 is 256.
            h[0] = uint8_t(t / 2), h[1] = uint8_t(t % 2), h[2] = r, h[3] = n;
            put16(h, 4, 26);
            put16(h, 14, 128u << n);
            d88.insert(d88.end(), h.begin(), h.end());
            d88.insert(d88.end(), 128u << n, 0xE5);
        }
    }
    // The total length is known only once the last track is in.
    put32(d88, 0x1C, uint32_t(d88.size()));
    // A DCP of BASIC's 2HD, every track stored.
    Bytes dcp(162, 0);
    dcp[0] = 0x11;
    dcp[161] = 1;
    // The resize fills only the bytes it adds, so the 162 header bytes set above stay. The data is
    // 154 tracks of 26 x 256, the same 1025024 bytes as the raw case below.
    dcp.resize(162 + 154 * 26 * 256, 0xE5);
    // An NFD r0 whose sectors are 256 bytes.
    Bytes nfd = ff::wrap(ff::Floppy::nfd0, Bytes(ff::TRACKS * ff::TRACK, 0xE5));
    // Sector records are 16 bytes each from 0x120, and those starting with 0xFF are unused and
    // left so. Byte 3 is the size code, and 1 makes it 256 bytes.
    for (uint32_t i = 0; i < 163 * 26; i++)
        if (nfd[0x120 + i * 16] != 0xFF) nfd[0x120 + i * 16 + 3] = 1;
    const struct {
        const char* name;
        Bytes image;
    } cases[] = {
        {"raw 2HD of 26 x 256", Bytes(1025024, 0xE5)},
        {"the same behind a 256-byte header", Bytes(1025280, 0xE5)},
        {"raw 2DD of 16 x 256 (640 KB, no BPB, no FAT)", basic_2dd},
        {"D88", d88},
        {"DCP", dcp},
        {"NFD", nfd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every container is saved under this one name, so the extension gives no hint of what is
        // inside.
        const std::string path = s.path("basic.img");
        save(path, c.image);
        const Opened o = open_image(path);
        EXPECT_FALSE(o.ok);
        EXPECT_FALSE(o.m.no_image);
        EXPECT_NE(o.error.find("BASIC-format floppy"), std::string::npos) << o.error;
        EXPECT_NE(o.error.find("holds no DOS files"), std::string::npos) << o.error;
        EXPECT_EQ(o.error.find('\n'), std::string::npos);
    }
}

}  // namespace
