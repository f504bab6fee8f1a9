// Partition tables as DOS and the emulators write them: the table in the second physical
// sector (byte 256 of a SASI disk), bootable and sleeping DOS partitions, a start inside a
// cylinder, an HDI with a type word of its own, and a FAT32 partition listed but never read.
#include "machine/disk/partition.h"

#include <gtest/gtest.h>

#include "host/place/image_volume.h"
#include "tests/support/disk_fixture.h"

using namespace disk_fixture;

namespace {

struct Case {
    const char* name;
    HdLayout layout;
    size_t saves_in;  // the partition (from 0) formatted and holding GAME\SAVE3.ZRS
};

const Case CASES[] = {
    {"SASI disk, table at byte 256", {HdKind::hdi, SASI_40MB, {{0xA1, 0xA1, 1, 614}}}, 0},
    {"SASI disk, hddtype not 0", {HdKind::hdi, SASI_40MB, {{0xA1, 0xA1, 1, 614}}, 0x0F}, 0},
    {"SASI disk, table where 512-byte tools put it",
     {HdKind::hdi, SASI_40MB, {{0xA0, 0xA1, 1, 614}}, 0, 512},
     0},
    {"SASI NHD", {HdKind::nhd, SASI_40MB, {{0xA1, 0xA1, 1, 614}}}, 0},
    {"bootable partition, mid 0xA1", {HdKind::hdi, IDE_40MB, {{0xA1, 0xA1, 1, 601}}}, 0},
    {"sleeping partition after a bootable one",
     {HdKind::nhd, IDE_40MB, {{0xA1, 0xA1, 1, 300}, {0x21, 0x21, 301, 601}}},
     1},
    {"FAT12 sid, not bootable", {HdKind::hdi, IDE_40MB, {{0x20, 0x81, 1, 601}}}, 0},
    {"start on head 1 of cylinder 1", {HdKind::hdi, IDE_40MB, {{0xA1, 0xA1, 1, 601, 1}}}, 0},
    {"a non-DOS partition before",
     {HdKind::hdi, IDE_40MB, {{0x14, 0x44, 1, 100}, {0xA1, 0xA1, 101, 601}}},
     1},
};

TEST(Partitions, EachLayoutOpensInThePartitionHoldingTheSaves) {
    Scratch s;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const std::string path = s.path("hd.img");
        std::filesystem::remove(path);
        make_hd_layout(path, c.layout);
        const HdPart& p = c.layout.parts[c.saves_in];
        const std::string where = mformat_part(path, c.layout, p, 1024);
        ASSERT_FALSE(where.empty());
        ASSERT_TRUE(mmd(where, "GAME"));
        ASSERT_TRUE(mcopy_in(where, host_file(s, "SAVE3.ZRS", Bytes(77, 5)), "GAME/SAVE3.ZRS"));
        ImageMounted m;
        std::string error;
        std::vector<std::string> several;
        ASSERT_TRUE(image_volume_open({path, "", false, 0, 0, save_file}, m, error, several))
            << error;
        EXPECT_EQ(m.partition, c.saves_in + 1);
        EXPECT_EQ(m.dir, "\\GAME");
        DiskImage disk;
        ASSERT_TRUE(disk_open(path, 0, disk, error)) << error;
        EXPECT_TRUE(disk.hard_disk);
        std::vector<Partition> parts;
        ASSERT_TRUE(partitions_read(disk, parts, error)) << error;
        ASSERT_EQ(parts.size(), c.layout.parts.size());
        EXPECT_EQ(parts[c.saves_in].first * disk.device.sector_size + hd_header(c.layout.kind),
                  hd_part_at(c.layout, p));
        EXPECT_EQ(parts[c.saves_in].name, "MS-DOS");
        EXPECT_EQ(parts[c.saves_in].bootable, (p.mid & 0x80) != 0);
        EXPECT_EQ(parts[c.saves_in].active, (p.sid & 0x80) != 0);
    }
}

// A FAT32 partition (sid 0x61) is listed as one and read as one: alone it opens (mtools'
// FAT32 here; mkfs.fat's in fat32_test.cpp); beside a FAT16 partition the saves are found in
// whichever holds them.
TEST(Partitions, AFat32PartitionIsListedAndRead) {
    Scratch s;
    const std::string path = s.path("hd.hdi");
    HdLayout l{HdKind::hdi, IDE_40MB, {{0xA1, 0xE1, 1, 601}}};
    make_hd_layout(path, l);
    const std::string only = mformat_part(path, l, l.parts[0], 512, 1, "-F");
    ASSERT_FALSE(only.empty());
    ASSERT_TRUE(mcopy_in(only, host_file(s, "SAVE1.ZRS", Bytes(7, 2)), "SAVE1.ZRS"));
    ImageMounted m;
    std::string error;
    std::vector<std::string> several;
    ASSERT_TRUE(image_volume_open({path, "", false, 0, 0, save_file}, m, error, several)) << error;
    EXPECT_EQ(m.partition, 1u);
    DiskImage disk;
    ASSERT_TRUE(disk_open(path, 0, disk, error)) << error;
    std::vector<Partition> parts;
    ASSERT_TRUE(partitions_read(disk, parts, error)) << error;
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].type, PartitionType::fat32);
    EXPECT_TRUE(parts[0].fat);

    HdLayout two{HdKind::hdi, IDE_40MB, {{0xA1, 0xE1, 1, 500}, {0xA1, 0x21, 501, 601}}};
    make_hd_layout(path, two);
    ASSERT_FALSE(mformat_part(path, two, two.parts[0], 512, 1, "-F").empty());
    const std::string second = mformat_part(path, two, two.parts[1], 1024);
    ASSERT_FALSE(second.empty());
    ASSERT_TRUE(mcopy_in(second, host_file(s, "SAVE0.ZRS", Bytes(9, 1)), "SAVE0.ZRS"));
    ASSERT_TRUE(image_volume_open({path, "", false, 0, 0, save_file}, m, error, several)) << error;
    EXPECT_EQ(m.partition, 2u);
}

}  // namespace
