// Container forms beyond the common ones: a D88 file holding several disks (`--disk N`) and
// one with the old 160-track header, an NHD whose sector size lies at the other offset, a
// hard disk with two partitions where the saves lie in the second, VHDs whose footer gives a
// PC geometry or whose end footer is lost, and VHDs made by qemu-img.
#include <gtest/gtest.h>

#include <fstream>

#include "host/place/image_volume.h"
#include "machine/disk/disk.h"
#include "machine/disk/fat_internal.h"
#include "tests/support/disk_fixture.h"
#include "tests/support/vol_files.h"

using namespace disk_fixture;

namespace {

// The bytes of \NAME as the opened volume reads them; empty when it is not there.
Bytes read_from(const ImageMounted& m, const std::string& name) {
    const Volume v = fat_volume(m.fat);
    VolNode n;
    v.ops->resolve(v.state.get(), name, n);
    VolFileId f = 0;
    if (n.type != VOL_FILE || v.ops->open(v.state.get(), n, 0, f) != 0) return {};
    Bytes b(4096);
    size_t got = 0;
    v.ops->read(v.state.get(), f, 0, b.data(), b.size(), got);
    b.resize(got);
    v.ops->close(v.state.get(), f);
    return b;
}

// Opens as the editor does: without a PATH, the directory holding the save files.
bool open_image(ImageRequest req, ImageMounted& m, std::string& error) {
    std::vector<std::string> several;
    if (!req.wanted) req.wanted = save_file;
    return image_volume_open(req, m, error, several);
}

TEST(Containers, D88DisksOneAfterAnother) {
    Scratch s;
    Bytes file;
    for (int k = 1; k <= 2; k++) {
        const std::string raw = s.path("d" + std::to_string(k) + ".hdm");
        ASSERT_TRUE(make_2hd(raw));
        ASSERT_TRUE(
            mcopy_in(raw, host_file(s, "DISK.TXT", Bytes(5, uint8_t('0' + k))), "DISK.TXT"));
        const Bytes d = d88_of(load(raw), k == 2);
        file.insert(file.end(), d.begin(), d.end());
    }
    const std::string path = s.path("two.d88");
    save(path, file);
    ImageMounted m;
    std::string error;
    ASSERT_TRUE(open_image({path, "\\", true, 0, 0}, m, error)) << error;
    EXPECT_EQ(read_from(m, "DISK.TXT"), Bytes(5, '1'));
    EXPECT_FALSE(m.fat->dev.read_only);
    EXPECT_FALSE(m.write_protected);
    ASSERT_TRUE(open_image({path, "\\", true, 2, 0}, m, error)) << error;
    EXPECT_EQ(read_from(m, "DISK.TXT"), Bytes(5, '2'));
    EXPECT_TRUE(m.fat->dev.read_only) << "the second disk is write-protected";
    EXPECT_TRUE(m.write_protected) << "and the host can say so";
    EXPECT_FALSE(open_image({path, "\\", true, 3, 0}, m, error));
    EXPECT_NE(error.find("holds 2 disk(s), not 3"), std::string::npos) << error;
}

TEST(Containers, D88WithTheOld160TrackHeader) {
    Scratch s;
    const std::string raw = s.path("fd.hdm");
    ASSERT_TRUE(make_2hd(raw));
    ASSERT_TRUE(mcopy_in(raw, host_file(s, "SAVE0.ZRS", Bytes(700, 9)), "SAVE0.ZRS"));
    // The same records behind a header of 0x2A0 bytes: 160 track offsets, 16 bytes less each.
    const Bytes d = d88_of(load(raw));
    Bytes old(d.begin(), d.begin() + 0x2A0);
    old.insert(old.end(), d.begin() + 0x2B0, d.end());
    for (size_t t = 0; t < 160; t++) {
        const size_t at = 0x20 + 4 * t;
        uint32_t off = uint32_t(old[at] | old[at + 1] << 8 | old[at + 2] << 16 | old[at + 3] << 24);
        if (off) put32(old, at, off - 16);
    }
    put32(old, 0x1C, uint32_t(old.size()));
    const std::string path = s.path("old.d88");
    save(path, old);
    ImageMounted m;
    std::string error;
    ASSERT_TRUE(open_image({path, "", false, 0, 0, save_file}, m, error)) << error;
    EXPECT_EQ(read_from(m, "SAVE0.ZRS"), Bytes(700, 9));
}

// A raw 2HD file of 160 tracks (1,310,720 bytes) whose boot sector has no BPB: the usual 2HD
// layout, known from the size and the media byte that starts the FAT.
TEST(Containers, Raw160TrackFloppyWithoutABpb) {
    Scratch s;
    const std::string raw = s.path("fd.hdm");
    ASSERT_TRUE(make_2hd(raw));
    ASSERT_TRUE(mcopy_in(raw, host_file(s, "SAVE0.ZRS", Bytes(30, 6)), "SAVE0.ZRS"));
    Bytes b = load(raw);
    std::fill(b.begin() + 3, b.begin() + 0x20, 0);
    b.resize(1310720, 0xE5);
    save(raw, b);
    ImageMounted m;
    std::string error;
    ASSERT_TRUE(open_image({raw, "", false, 0, 0, save_file}, m, error)) << error;
    EXPECT_EQ(read_from(m, "SAVE0.ZRS"), Bytes(30, 6));
}

TEST(Containers, NhdSectorSizeAtEitherOffset) {
    Scratch s;
    uint64_t at = 0;
    const std::string path = s.path("hd.nhd");
    ASSERT_TRUE(make_hd(path, HdKind::nhd, at));
    ASSERT_TRUE(mcopy_in(path + "@@" + std::to_string(at), host_file(s, "SAVE0.ZRS", Bytes(9, 4)),
                         "SAVE0.ZRS"));
    // The other document's layout: a word at 0x11C, the sector size at 0x11E.
    Bytes h(512);
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(h.data()), 512);
    put16(h, 0x11E, get16(h, 0x11C));
    put16(h, 0x11C, 0);
    std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
        .write(reinterpret_cast<const char*>(h.data()), 512);
    ImageMounted m;
    std::string error;
    ASSERT_TRUE(open_image({path, "", false, 0, 0, save_file}, m, error)) << error;
    EXPECT_EQ(read_from(m, "SAVE0.ZRS"), Bytes(9, 4));
}

TEST(Containers, TheSavesPartitionIsTheDefaultAndOthersAreNamedByNumber) {
    Scratch s;
    uint64_t at = 0;
    const std::string path = s.path("hd.hdi");
    ASSERT_TRUE(make_hd(path, HdKind::hdi, at));
    // Two partitions: cylinders 1-300 and 301-601, each formatted apart; saves in the second.
    Bytes table(64, 0);
    auto entry = [&](size_t i, uint16_t first, uint16_t last) {
        table[i * 32] = 0xA0;
        table[i * 32 + 1] = 0xA1;
        put16(table, i * 32 + 10, first);
        put16(table, i * 32 + 14, last);
    };
    entry(0, 1, 300);
    entry(1, 301, 601);
    std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
        .seekp(4096 + 512)
        .write(reinterpret_cast<const char*>(table.data()), 64);
    const uint64_t second = 4096 + 301 * HD_CYL_BYTES;
    const std::string p1 = path + "@@" + std::to_string(at),
                      p2 = path + "@@" + std::to_string(second);
    ASSERT_TRUE(sh("mformat -i " + p1 + " -T " + std::to_string(300 * HD_CYL_BYTES / 1024) +
                   " -h 8 -s 17 -S 3 -c 2 -r 96 -m 0xF8 ::"));
    ASSERT_TRUE(sh("mformat -i " + p2 + " -T " + std::to_string(301 * HD_CYL_BYTES / 1024) +
                   " -h 8 -s 17 -S 3 -c 2 -r 96 -m 0xF8 ::"));
    ASSERT_TRUE(mcopy_in(p1, host_file(s, "README.TXT", Bytes(3, 1)), "README.TXT"));
    ASSERT_TRUE(mmd(p2, "GAME"));
    ASSERT_TRUE(mcopy_in(p2, host_file(s, "SAVE4.ZRS", Bytes(4, 2)), "GAME/SAVE4.ZRS"));
    ImageMounted m;
    std::string error;
    ASSERT_TRUE(open_image({path, "", false, 0, 0, save_file}, m, error)) << error;
    EXPECT_EQ(m.partition, 2u);
    EXPECT_EQ(m.dir, "\\GAME");
    EXPECT_EQ(read_from(m, "SAVE4.ZRS"), Bytes(4, 2));
    ASSERT_TRUE(open_image({path, "", false, 0, 1, save_file}, m, error)) << error;
    EXPECT_EQ(m.partition, 1u);
    EXPECT_EQ(m.dir, "\\");
    EXPECT_EQ(read_from(m, "README.TXT"), Bytes(3, 1));
    // A PATH is looked for in the partitions in order when none is named.
    ASSERT_TRUE(open_image({path, "/game", true, 0, 0}, m, error)) << error;
    EXPECT_EQ(m.partition, 2u);
    EXPECT_FALSE(open_image({path, "", false, 0, 3, save_file}, m, error));
    EXPECT_NE(error.find("no partition 3"), std::string::npos) << error;
    // Saves in both: each place listed as IMAGE::PATH, the partitions named in the message.
    ASSERT_TRUE(mcopy_in(p1, host_file(s, "SAVE9.ZRS", Bytes(4, 3)), "SAVE9.ZRS"));
    std::vector<std::string> several;
    EXPECT_FALSE(image_volume_open({path, "", false, 0, 0, save_file}, m, error, several));
    EXPECT_EQ(several, (std::vector<std::string>{path + "::\\", path + "::\\GAME"}));
    EXPECT_NE(error.find("listed by partition: 1, 2"), std::string::npos) << error;
}

// A VHD whose footer carries a PC geometry (as a converter computes it from the size) over a
// partition table counted in 8 heads of 17 sectors: the geometry that fits the table is taken.
TEST(Containers, AVhdWithAPcGeometryInItsFooterUsesTheOneItsTableFits) {
    Scratch s;
    const hd_wrap::Shape g = hd_wrap::shape(hd_wrap::Hd::vhd_fixed);
    const std::string raw = s.path("disk.raw");
    uint64_t at = 0;
    ASSERT_TRUE(make_raw_hd(raw, g, 120, at));
    ASSERT_TRUE(mcopy_in(raw + "@@" + std::to_string(at), host_file(s, "SAVE0.ZRS", Bytes(9, 4)),
                         "SAVE0.ZRS"));
    Bytes vhd = hd_wrap::wrap(hd_wrap::Hd::vhd_fixed, load(raw));
    const size_t f = vhd.size() - 512;
    hd_wrap::be(vhd, f + 0x38, 1015, 2);  // 1015 x 4 x 17, the size's PC geometry
    vhd[f + 0x3A] = 4;
    vhd[f + 0x3B] = 17;
    hd_wrap::be(vhd, f + 64, hd_wrap::vhd_checksum(vhd, f, 512, 64), 4);
    const std::string path = s.path("pc.vhd");
    save(path, vhd);
    DiskImage disk;
    std::string error;
    ASSERT_TRUE(disk_open(path, 0, disk, error)) << error;
    EXPECT_EQ(disk.heads, 8u);
    EXPECT_EQ(disk.track_sectors, 17u);
    EXPECT_EQ(disk.cylinders, 120u);
    ImageMounted m;
    ASSERT_TRUE(open_image({path, "", false, 0, 0, save_file}, m, error)) << error;
    EXPECT_EQ(read_from(m, "SAVE0.ZRS"), Bytes(9, 4));
}

// A dynamic VHD whose footer at the end was lost or damaged (a copy cut short, a tool stopped
// while moving it): the copy at its start stands in, and the disk is read but never written,
// since where its blocks end is no longer known for sure.
TEST(Containers, ADynamicVhdWithoutItsEndFooterIsReadFromTheCopyAndNotWritten) {
    Scratch s;
    const Made made = make_image(s, Kind::vhd_dynamic);
    const Bytes whole = load(made.image);
    for (int damage = 0; damage < 2; damage++) {
        SCOPED_TRACE(damage ? "damaged" : "lost");
        Bytes b = whole;
        if (damage)
            b[b.size() - 512 + 0x30] ^= 1;
        else
            b.resize(b.size() - 512);
        save(made.image, b);
        ImageMounted m;
        std::string error;
        ASSERT_TRUE(open_image({made.image, "", false, 0, 0, save_file}, m, error)) << error;
        EXPECT_TRUE(m.fat->dev.read_only);
        EXPECT_EQ(read_from(m, "SAVE0.ZRS"), SAVE0);
    }
}

// VHDs made by qemu-img (a writer of its own: its blocks, its PC geometry in the footer) from a
// disk mtools filled: each opens with IMAGE alone, takes an edit, and qemu-img reads it back.
TEST(Containers, VhdsMadeByQemuImgOpenAndTakeAnEdit) {
    Scratch s;
    const hd_wrap::Shape g = hd_wrap::shape(hd_wrap::Hd::vhd_dynamic);
    const std::string raw = s.path("disk.raw");
    uint64_t at = 0;
    ASSERT_TRUE(make_raw_hd(raw, g, 300, at));
    const std::string vol = raw + "@@" + std::to_string(at);
    ASSERT_TRUE(mmd(vol, "GAME"));
    ASSERT_TRUE(mcopy_in(vol, host_file(s, "SAVE2.ZRS", SAVE0), "GAME/SAVE2.ZRS"));
    for (const char* sub : {"dynamic", "fixed"}) {
        SCOPED_TRACE(sub);
        const std::string vhd = s.path(std::string(sub) + ".vhd");
        ASSERT_TRUE(sh("qemu-img convert -f raw -O vpc -o subformat=" + std::string(sub) + " " +
                       raw + " " + vhd));
        ImageMounted m;
        std::string error;
        ASSERT_TRUE(open_image({vhd, "", false, 0, 0, save_file}, m, error)) << error;
        EXPECT_EQ(m.dir, "\\GAME");
        EXPECT_EQ(read_from(m, "SAVE2.ZRS"), SAVE0);
        const Bytes edit = pattern(6000, 3);
        ASSERT_TRUE(vol_files::write(fat_volume(m.fat), "SAVE2.ZRS", edit, false));
        ASSERT_TRUE(vol_files::write(fat_volume(m.fat), "SAVE7.ZRS", SAVE1, true));
        m = ImageMounted{};
        const Bytes disk = qemu_disk(s, vhd);
        ASSERT_FALSE(disk.empty());
        const std::string back = s.path("back.raw");
        save(back, disk);
        std::string text;
        ASSERT_TRUE(mtype(back + "@@" + std::to_string(at), "GAME/SAVE2.ZRS", text));
        EXPECT_EQ(Bytes(text.begin(), text.end()), edit);
        ASSERT_TRUE(mtype(back + "@@" + std::to_string(at), "GAME/SAVE7.ZRS", text));
        EXPECT_EQ(Bytes(text.begin(), text.end()), SAVE1);
    }
}

TEST(Containers, APartitionStartingPastACylinderBoundaryCountsItsHeadAndSector) {
    Scratch s;
    uint64_t at = 0;
    const std::string path = s.path("hd.hdi");
    ASSERT_TRUE(make_hd(path, HdKind::hdi, at));
    // The partition from cylinder 1, head 1, sector 3 to the end: a volume at that byte.
    Bytes table(32, 0);
    table[0] = 0xA1;
    table[1] = 0x91;
    table[8] = 3;
    table[9] = 1;
    put16(table, 10, 1);
    table[12] = HD_SPT - 1;
    table[13] = HD_HEADS - 1;
    put16(table, 14, HD_CYLS - 1);
    std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
        .seekp(4096 + 512)
        .write(reinterpret_cast<const char*>(table.data()), 32);
    const uint64_t start = 4096 + HD_CYL_BYTES + (uint64_t(HD_SPT) + 3) * HD_SECTOR;
    const std::string p = path + "@@" + std::to_string(start);
    ASSERT_TRUE(sh("mformat -i " + p + " -T 20000 -h 8 -s 17 -S 3 -c 2 -r 96 -m 0xF8 ::"));
    ASSERT_TRUE(mcopy_in(p, host_file(s, "SAVE0.ZRS", Bytes(5, 6)), "SAVE0.ZRS"));
    ImageMounted m;
    std::string error;
    ASSERT_TRUE(open_image({path, "", false, 0, 0, save_file}, m, error)) << error;
    EXPECT_EQ(read_from(m, "SAVE0.ZRS"), Bytes(5, 6));
}

}  // namespace
