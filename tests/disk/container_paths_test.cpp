// Container paths the ordinary images never take: a dynamic VHD taking several new blocks in
// one mount, an NFD r1 track with a sector read more than once among good ones, a DCP whose
// track map leaves out a track in the middle, a raw hard disk whose boot sector starts with a
// near jump, and a partition whose end lies past the geometry its table counts in.
#include <gtest/gtest.h>

#include <cstring>

#include "machine/disk/disk.h"
#include "machine/disk/partition.h"
#include "tests/support/disk_fixture.h"
#include "tests/support/hd_wrap.h"

using namespace disk_fixture;

namespace {

Bytes read_sectors(const DiskImage& d, uint64_t sector, uint32_t count) {
    Bytes b(size_t(count) * d.device.sector_size);
    if (!device_read(d.device, sector, count, b.data())) return {};
    return b;
}

// Three new blocks in one mount: a write across the end of block 1 into block 2, then one into
// block 3. Each must go past the one before it, the file's end moving with each.
TEST(ContainerPaths, ADynamicVhdTakesSeveralNewBlocksInOneMount) {
    Scratch s;
    const hd_wrap::Shape g = hd_wrap::shape(hd_wrap::Hd::vhd_dynamic);
    const uint64_t cyl = uint64_t(g.sector) * g.spt * g.heads;
    Bytes raw(size_t(cyl) * 120, 0);  // four blocks of 2 MB, the last not whole
    const Bytes ipl = hd_cylinder0(1, 119);
    std::copy(ipl.begin(), ipl.end(), raw.begin());
    const std::string path = s.path("grow.vhd");
    save(path, hd_wrap::wrap(hd_wrap::Hd::vhd_dynamic, raw));
    const std::vector<uint32_t> bat = hd_wrap::vhd_bat(load(path));
    ASSERT_EQ(bat.size(), 4u);
    ASSERT_NE(bat[0], 0xFFFFFFFFu) << "the IPL's block is stored";
    for (size_t i = 1; i < 4; i++) ASSERT_EQ(bat[i], 0xFFFFFFFFu);
    const uint64_t per_block = hd_wrap::VHD_BLOCK / 512;
    const uint64_t across = 2 * per_block - 3, in_third = 3 * per_block + 7;
    const Bytes a = pattern(6 * 512, 1), b = pattern(2 * 512, 2);
    {
        DiskImage d;
        std::string error;
        ASSERT_TRUE(disk_open(path, 0, d, error)) << error;
        ASSERT_EQ(d.kind, "VHD dynamic");
        ASSERT_TRUE(device_begin_write(d.device));
        EXPECT_TRUE(device_write(d.device, across, 6, a.data()));
        EXPECT_TRUE(device_write(d.device, in_third, 2, b.data()));
        device_end_write(d.device);
        EXPECT_EQ(read_sectors(d, across, 6), a);
        EXPECT_EQ(read_sectors(d, in_third, 2), b);
    }
    const Bytes after = load(path);
    EXPECT_EQ(hd_wrap::vhd_fault(after), "");
    for (uint32_t entry : hd_wrap::vhd_bat(after)) EXPECT_NE(entry, 0xFFFFFFFFu);
    std::copy(a.begin(), a.end(), raw.begin() + long(across * 512));
    std::copy(b.begin(), b.end(), raw.begin() + long(in_third * 512));
    EXPECT_EQ(hd_wrap::unwrap(hd_wrap::Hd::vhd_dynamic, after, raw.size()), raw);
    EXPECT_EQ(qemu_disk(s, path), raw);
    DiskImage d;
    std::string error;
    ASSERT_TRUE(disk_open(path, 0, d, error)) << error;
    EXPECT_EQ(read_sectors(d, across, 6), a);
    EXPECT_EQ(read_sectors(d, in_third, 2), b);
}

// Two tracks of eight 1024-byte sectors; in the first, R=3 was read twice (its retry copy
// follows its data), so the sectors after it lie one sector further on.
TEST(ContainerPaths, AnNfdR1TrackWithARetriedSectorReadsItsNeighboursOwnBytes) {
    constexpr size_t HEADER = 0x3C0, RECORD = 16, SECTORS = 8, SIZE = 1024;
    const size_t records = 2 * RECORD * (1 + SECTORS), data = HEADER + records;
    Bytes f(data, 0);
    std::memcpy(f.data(), "T98FDDIMAGE.R1", 15);
    put32(f, 0x110, uint32_t(data));
    for (uint32_t t = 0; t < 2; t++) {
        const size_t at = HEADER + t * RECORD * (1 + SECTORS);
        put32(f, 0x120 + 4 * t, uint32_t(at));
        put16(f, at, SECTORS);
        for (uint32_t r = 1; r <= SECTORS; r++) {
            const size_t rec = at + RECORD * r;
            const bool retried = t == 0 && r == 3;
            f[rec + 1] = uint8_t(t);
            f[rec + 2] = uint8_t(r);
            f[rec + 3] = 3;
            f[rec + 10] = retried ? 1 : 0;
            f.resize(f.size() + SIZE, uint8_t(0x10 * t + r));
            if (retried) f.resize(f.size() + SIZE, 0xEE);  // the retry copy
        }
    }
    Scratch s;
    const std::string path = s.path("retry.nfd");
    save(path, f);
    DiskImage d;
    std::string error;
    ASSERT_TRUE(disk_open(path, 0, d, error)) << error;
    EXPECT_EQ(d.kind, "NFD r1");
    ASSERT_EQ(d.device.sectors, 16u);
    for (uint32_t t = 0; t < 2; t++)
        for (uint32_t r = 1; r <= SECTORS; r++) {
            SCOPED_TRACE("track " + std::to_string(t) + " R=" + std::to_string(r));
            const uint64_t n = t * SECTORS + r - 1;
            if (t == 0 && r == 3) {
                EXPECT_TRUE(read_sectors(d, n, 1).empty()) << "a retried sector is no data";
                EXPECT_TRUE(device_faulty(d.device, n, 1));
                continue;
            }
            EXPECT_EQ(read_sectors(d, n, 1), Bytes(SIZE, uint8_t(0x10 * t + r)));
        }
}

// A 2HD DCP storing tracks 0, 1 and 3: track 3 reads its own bytes, tracks 2 and 4 on read as
// formatted and empty.
TEST(ContainerPaths, ADcpWithATrackLeftOutInTheMiddleReadsTheNextTracksOwnBytes) {
    constexpr size_t HEAD = 162, TRACK = 8 * 1024;
    Bytes f(HEAD, 0);
    f[0] = 0x01;  // 2HD, 154 tracks of 8 x 1024 bytes
    for (uint32_t t : {0u, 1u, 3u}) {
        f[1 + t] = 1;
        f.resize(f.size() + TRACK, uint8_t(0x40 + t));
    }
    Scratch s;
    const std::string path = s.path("gap.dcp");
    save(path, f);
    DiskImage d;
    std::string error;
    ASSERT_TRUE(disk_open(path, 0, d, error)) << error;
    EXPECT_EQ(d.kind, "DCP");
    ASSERT_EQ(d.device.sectors, 154u * 8);
    EXPECT_EQ(read_sectors(d, 0, 8), Bytes(TRACK, 0x40));
    EXPECT_EQ(read_sectors(d, 8, 8), Bytes(TRACK, 0x41));
    EXPECT_EQ(read_sectors(d, 16, 8), Bytes(TRACK, 0xE5));
    EXPECT_EQ(read_sectors(d, 24, 8), Bytes(TRACK, 0x43));
    EXPECT_EQ(read_sectors(d, 32, 8), Bytes(TRACK, 0xE5));
}

// DOS's own boot sectors start with a short jump (0xEB); some formatters write a near one
// (0xE9 and a 16-bit offset). Either marks the partition's boot sector.
TEST(ContainerPaths, ARawHardDiskWhoseBootSectorStartsWithANearJumpIsKnown) {
    Scratch s;
    const std::string path = s.path("near.hdn");
    uint64_t at = 0;
    ASSERT_TRUE(make_raw_hd(path, hd_wrap::shape(hd_wrap::Hd::raw), 40, at));
    Bytes img = load(path);
    ASSERT_EQ(img[at], 0xEB);
    img[at] = 0xE9;
    img[at + 1] = 0x3C;
    img[at + 2] = 0x00;
    save(path, img);
    DiskImage d;
    std::string error;
    ASSERT_TRUE(disk_open(path, 0, d, error)) << error;
    EXPECT_EQ(d.kind, "raw hard disk");
    EXPECT_EQ(d.heads, 8u);
    EXPECT_EQ(d.track_sectors, 25u);
    std::vector<Partition> parts;
    ASSERT_TRUE(partitions_read(d, parts, error)) << error;
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].first * 512, at);
}

// A fixed VHD of 21 cylinders whose partition ends at cylinder 20: inside the disk when its
// footer's geometry says 21 cylinders, past it when the footer says 20, though the file holds
// the sectors.
TEST(ContainerPaths, APartitionEndingPastTheGeometryIsRefusedEvenWhereTheFileGoesOn) {
    Scratch s;
    Bytes raw(size_t(HD_CYL_BYTES) * 21, 0);
    const Bytes c0 = hd_cylinder0(1, 20);
    std::copy(c0.begin(), c0.end(), raw.begin());
    for (uint32_t cyls : {21u, 20u}) {
        SCOPED_TRACE(std::to_string(cyls) + " cylinders in the footer");
        Bytes f = raw;
        const Bytes footer = hd_wrap::vhd_footer(raw.size(), 2, cyls, HD_HEADS, HD_SPT);
        f.insert(f.end(), footer.begin(), footer.end());
        const std::string path = s.path("geometry.vhd");
        save(path, f);
        DiskImage d;
        std::string error;
        ASSERT_TRUE(disk_open(path, 0, d, error)) << error;
        ASSERT_EQ(d.cylinders, cyls);
        ASSERT_EQ(d.device.sectors, 21u * HD_HEADS * HD_SPT);
        std::vector<Partition> parts;
        const bool read = partitions_read(d, parts, error);
        EXPECT_EQ(read, cyls == 21);
        if (!read) {
            EXPECT_NE(error.find("partition 1 runs beyond the disk"), std::string::npos) << error;
        }
    }
}

}  // namespace
