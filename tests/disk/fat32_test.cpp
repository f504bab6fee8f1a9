// FAT32 volumes as Windows 9x leaves them on a PC-9821 hard disk: made by mkfs.fat -F 32 at an
// offset inside an HDI whose partition table says sid 0x61. Read and written through the
// container; fsck.fat finds nothing, both FATs agree, and the FSInfo sector's free count is
// the real one. A FAT that is not mirrored is read and written in its active copy only.
#include <gtest/gtest.h>

#include "host/place/image_volume.h"
#include "machine/disk/fat_info.h"
#include "tests/support/disk_fixture.h"

using namespace disk_fixture;

namespace {

constexpr uint64_t VOL_AT = FAT32_VOL_AT, VOL_BYTES = FAT32_VOL_BYTES;

struct Fat32Disk {
    std::string image;
    std::string at;  // for mtools: image@@offset
};

Fat32Disk make_fat32(const Scratch& s) {
    Fat32Disk d;
    d.image = s.path("w98.hdi");
    d.at = d.image + "@@" + std::to_string(VOL_AT);
    EXPECT_TRUE(make_fat32_hd(d.image));
    return d;
}

uint32_t u32(const Bytes& b, size_t at) {
    return floppy_fixture::r32(b, at);
}

// The volume as fsck.fat and the checks below see it.
Bytes volume_of(const Fat32Disk& d) {
    const Bytes img = load(d.image);
    return Bytes(img.begin() + long(VOL_AT), img.begin() + long(VOL_AT + VOL_BYTES));
}

struct Layout {
    uint32_t reserved, fats, fat_sectors, clusters, fsinfo;
};

Layout layout_of(const Bytes& v) {
    Layout l;
    l.reserved = get16(v, 0x0E);
    l.fats = v[0x10];
    l.fat_sectors = u32(v, 0x24);
    const uint32_t data = l.reserved + l.fats * l.fat_sectors;
    l.clusters = (u32(v, 0x20) - data) / v[0x0D];
    l.fsinfo = get16(v, 0x30);
    return l;
}

// The clusters copy `k` of the FAT marks free.
uint32_t free_in(const Bytes& v, const Layout& l, uint32_t k) {
    const size_t fat = (l.reserved + size_t(k) * l.fat_sectors) * 512;
    uint32_t n = 0;
    for (uint32_t c = 2; c < l.clusters + 2; c++) n += (u32(v, fat + 4 * c) & 0x0FFFFFFF) == 0;
    return n;
}

Bytes fat_copy(const Bytes& v, const Layout& l, uint32_t k) {
    const auto at = v.begin() + long((l.reserved + size_t(k) * l.fat_sectors) * 512);
    return Bytes(at, at + long(l.fat_sectors) * 512);
}

bool open_vol(const std::string& image, ImageMounted& m, std::string& error) {
    std::vector<std::string> several;
    return image_volume_open(ImageRequest{image, "", false, 0, 0, save_file}, m, error, several);
}

Bytes read_file(const Volume& v, const std::string& name) {
    VolNode n;
    v.ops->resolve(v.state.get(), name, n);
    VolFileId f = 0;
    if (n.type != VOL_FILE || v.ops->open(v.state.get(), n, 0, f) != 0) return {};
    Bytes b(1 << 16);
    size_t got = 0;
    v.ops->read(v.state.get(), f, 0, b.data(), b.size(), got);
    b.resize(got);
    v.ops->close(v.state.get(), f);
    return b;
}

bool write_file(const Volume& v, const std::string& name, const Bytes& data, bool fresh) {
    VolNode n;
    v.ops->resolve(v.state.get(), name, n);
    VolFileId f = 0;
    if ((fresh ? v.ops->create(v.state.get(), n, false, f) : v.ops->open(v.state.get(), n, 1, f)) !=
        0)
        return false;
    const bool ok = v.ops->write(v.state.get(), f, 0, data.data(), data.size()) == VolStored::all;
    return v.ops->close(v.state.get(), f) && ok;
}

TEST(Fat32, AVolumeMadeByMkfsIsReadAndWrittenAndStaysSound) {
    Scratch s;
    const Fat32Disk d = make_fat32(s);
    // A root of more than one cluster (16 entries each), the saves in a directory under it.
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(mcopy_in(d.at, host_file(s, "F" + std::to_string(i) + ".TXT", pattern(30, i)),
                             "F" + std::to_string(i) + ".TXT"));
    ASSERT_TRUE(mmd(d.at, "SAVEDATA"));
    ASSERT_TRUE(mcopy_in(d.at, host_file(s, "SAVE0.ZRS", SAVE0), "SAVEDATA/SAVE0.ZRS"));
    const Bytes image_before = load(d.image);
    const Bytes before = volume_of(d);
    const Layout l = layout_of(before);
    ASSERT_GE(l.clusters, 65525u);
    ASSERT_EQ(fsck_findings(s, d.image, VOL_AT, VOL_BYTES), "");
    {
        ImageMounted m;
        std::string error;
        ASSERT_TRUE(open_vol(d.image, m, error)) << error;
        EXPECT_EQ(m.dir, "\\SAVEDATA");
        const Volume v = fat_volume(m.fat);
        EXPECT_EQ(read_file(v, "SAVE0.ZRS"), SAVE0);
        EXPECT_EQ(read_file(v, "\\F19.TXT"), pattern(30, 19));  // in the root's second cluster
        ASSERT_TRUE(write_file(v, "SAVE0.ZRS", pattern(9000, 7), false));
        ASSERT_TRUE(write_file(v, "SAVE0.OLD", SAVE0, true));
        // Enough new names in the root that its chain grows by a cluster.
        for (int i = 0; i < 16; i++)
            ASSERT_TRUE(write_file(v, "\\N" + std::to_string(i) + ".TXT", pattern(600, i), true));
        ASSERT_TRUE(fat_make_dir(*m.fat, "\\NEWDIR", error)) << error;
        ASSERT_TRUE(write_file(v, "\\NEWDIR\\IN.TXT", pattern(70, 1), true));
    }
    EXPECT_EQ(fsck_findings(s, d.image, VOL_AT, VOL_BYTES), "");
    std::string text;
    ASSERT_TRUE(mtype(d.at, "SAVEDATA/SAVE0.ZRS", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), pattern(9000, 7));
    ASSERT_TRUE(mtype(d.at, "SAVEDATA/SAVE0.OLD", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), SAVE0);
    ASSERT_TRUE(mtype(d.at, "N15.TXT", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), pattern(600, 15));
    ASSERT_TRUE(mtype(d.at, "NEWDIR/IN.TXT", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), pattern(70, 1));
    const Bytes after = volume_of(d);
    EXPECT_EQ(fat_copy(after, l, 0), fat_copy(after, l, 1));
    // FSInfo: the free count is the real one, the hint a free cluster.
    const size_t fsinfo = size_t(l.fsinfo) * 512;
    const uint32_t free = free_in(after, l, 0);
    EXPECT_LT(free, free_in(before, l, 0));
    EXPECT_EQ(u32(after, fsinfo + 488), free);
    const uint32_t hint = u32(after, fsinfo + 492);
    ASSERT_TRUE(hint >= 2 && hint < l.clusters + 2) << hint;
    const size_t fat0 = size_t(l.reserved) * 512;
    EXPECT_EQ(u32(after, fat0 + 4 * hint) & 0x0FFFFFFF, 0u);
    // What --info says of it: a FAT32, its free clusters the ones FSInfo now counts.
    {
        ImageMounted m;
        std::string error;
        ASSERT_TRUE(open_vol(d.image, m, error)) << error;
        const FatInfo info = fat_info(*m.fat);
        EXPECT_EQ(info.bits, 32u);
        EXPECT_EQ(info.free_clusters, free);
    }
    // Nothing outside the volume changed.
    const Bytes img = load(d.image);
    ASSERT_EQ(img.size(), image_before.size());
    EXPECT_TRUE(std::equal(img.begin(), img.begin() + long(VOL_AT), image_before.begin()));
}

// ext_flags bit 7: the FAT is not mirrored, and only the active copy (here the second) is the
// FAT. The first copy is left as it was, whatever it holds.
TEST(Fat32, AFatThatIsNotMirroredIsReadAndWrittenInItsActiveCopyOnly) {
    Scratch s;
    const Fat32Disk d = make_fat32(s);
    ASSERT_TRUE(mcopy_in(d.at, host_file(s, "SAVE0.ZRS", SAVE0), "SAVE0.ZRS"));
    Bytes img = load(d.image);
    Bytes vol(img.begin() + long(VOL_AT), img.begin() + long(VOL_AT + VOL_BYTES));
    const Layout l = layout_of(vol);
    put16(img, VOL_AT + 0x28, 0x81);
    // The first copy says nothing of SAVE0.ZRS: were it read, the file's chain would be free.
    const size_t fat0 = VOL_AT + size_t(l.reserved) * 512;
    std::fill(img.begin() + long(fat0) + 12, img.begin() + long(fat0) + 4096, 0);
    save(d.image, img);
    const Bytes first_copy = fat_copy(volume_of(d), l, 0);
    {
        ImageMounted m;
        std::string error;
        ASSERT_TRUE(open_vol(d.image, m, error)) << error;
        const Volume v = fat_volume(m.fat);
        EXPECT_EQ(read_file(v, "SAVE0.ZRS"), SAVE0);
        ASSERT_TRUE(write_file(v, "SAVE1.ZRS", pattern(5000, 3), true));
        EXPECT_EQ(read_file(v, "SAVE1.ZRS"), pattern(5000, 3));
    }
    const Bytes after = volume_of(d);
    EXPECT_EQ(fat_copy(after, l, 0), first_copy);
    EXPECT_EQ(u32(after, size_t(l.fsinfo) * 512 + 488), free_in(after, l, 1));
    ImageMounted m;
    std::string error;
    ASSERT_TRUE(open_vol(d.image, m, error)) << error;
    EXPECT_EQ(read_file(fat_volume(m.fat), "SAVE1.ZRS"), pattern(5000, 3));
}

TEST(Fat32, DamagedFat32FieldsAreRefusedWithOneLine) {
    Scratch s;
    const Fat32Disk d = make_fat32(s);
    const Bytes good = load(d.image);
    const struct {
        const char* name;
        size_t at;
        uint32_t value;
        int bytes;
    } cases[] = {
        {"root cluster past the volume", 0x2C, 0x7FFFFFF0, 4},
        {"root cluster 0", 0x2C, 0, 4},
        {"a FAT32 version not known", 0x2A, 0x0100, 2},
        {"an active FAT past the copies", 0x28, 0x85, 2},
        {"FATs that fill the volume", 0x24, 0x40000000, 4},
        {"a FAT too small for the clusters", 0x24, 8, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        if (c.bytes == 4)
            put32(b, VOL_AT + c.at, c.value);
        else
            put16(b, VOL_AT + c.at, uint16_t(c.value));
        save(d.image, b);
        ImageMounted m;
        std::string error;
        EXPECT_FALSE(open_vol(d.image, m, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(load(d.image), b);
    }
}

// A 20 GB sparse NHD whose FAT32 of 512-byte clusters would need a FAT of 157 MB in memory:
// refused with one line before any of it is read.
TEST(Fat32, AFatTooLargeToHoldIsRefused) {
    Scratch s;
    constexpr uint32_t CYLS = 41000;
    const std::string path = s.path("big.nhd");
    Bytes h(512 + 1024, 0);
    std::copy_n("T98HDDIMAGE.R0", 15, h.begin());
    put32(h, 0x110, 512);
    put32(h, 0x114, CYLS);
    put16(h, 0x118, 16);
    put16(h, 0x11A, 63);
    put16(h, 0x11C, 512);
    h[512 + 510] = 0x55;
    h[512 + 511] = 0xAA;
    h[1024] = 0xA1;
    h[1025] = 0x61;
    h[1024 + 10] = 1;
    put16(h, 1024 + 14, CYLS - 1);
    const uint32_t total = (CYLS - 1) * 16 * 63, fat_sectors = (total / 128) + 1;
    Bytes bpb(512, 0);
    put16(bpb, 0x0B, 512);
    bpb[0x0D] = 1;
    put16(bpb, 0x0E, 32);
    bpb[0x10] = 2;
    bpb[0x15] = 0xF8;
    put32(bpb, 0x20, total);
    put32(bpb, 0x24, fat_sectors);
    put32(bpb, 0x2C, 2);
    save(path, h);
    std::filesystem::resize_file(path, 512 + uint64_t(CYLS) * 16 * 63 * 512);
    std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
        .seekp(512 + 16 * 63 * 512)
        .write(reinterpret_cast<const char*>(bpb.data()), 512);
    ImageMounted m;
    std::string error;
    EXPECT_FALSE(open_vol(path, m, error));
    EXPECT_NE(error.find("MB is more than is read here"), std::string::npos) << error;
}

// The volume's FAT copies and FSInfo, edited in the image as another program would leave them.
struct Fat32Edit {
    Bytes img;
    Layout l;
    size_t cluster_bytes = 512;
    size_t data = 0;  // where cluster 2 lies in the image
    explicit Fat32Edit(const Fat32Disk& d) : img(load(d.image)), l(layout_of(volume_of(d))) {
        cluster_bytes = size_t(img[VOL_AT + 0x0D]) * 512;
        data = VOL_AT + (l.reserved + size_t(l.fats) * l.fat_sectors) * 512;
    }
    size_t fat_at(uint32_t copy, uint32_t c) const {
        return VOL_AT + (l.reserved + size_t(copy) * l.fat_sectors) * 512 + 4 * size_t(c);
    }
    uint32_t fat(uint32_t c, uint32_t copy = 0) const { return u32(img, fat_at(copy, c)); }
    void set_fat(uint32_t c, uint32_t v) {
        for (uint32_t k = 0; k < l.fats; k++) put32(img, fat_at(k, c), v);
    }
    size_t cluster_at(uint32_t c) const { return data + size_t(c - 2) * cluster_bytes; }
    // The root's entry of `name83` (11 bytes, blank-padded), in the root's first cluster.
    size_t entry_at(const char* name83) const {
        const size_t root = cluster_at(u32(img, VOL_AT + 0x2C));
        for (size_t e = root; e < root + cluster_bytes; e += 32)
            if (std::equal(name83, name83 + 11, img.begin() + long(e))) return e;
        return 0;
    }
    uint32_t fsinfo(size_t field) const {
        return u32(img, VOL_AT + size_t(l.fsinfo) * 512 + field);
    }
    void set_fsinfo(size_t field, uint32_t v) {
        put32(img, VOL_AT + size_t(l.fsinfo) * 512 + field, v);
    }
    uint32_t first_free() const {
        for (uint32_t c = 2; c < l.clusters + 2; c++)
            if ((fat(c) & 0x0FFFFFFF) == 0) return c;
        return 0;
    }
};

// A file whose first cluster is above 65535 is found through the entry's high word, and
// rewritten into low clusters clears it; the four reserved top bits of every FAT32 entry the
// change writes are kept as they were.
TEST(Fat32, AFileAboveCluster65535IsReadAndMovedLowAndTheTopBitsAreKept) {
    Scratch s;
    const Fat32Disk d = make_fat32(s);
    const Bytes data = pattern(700, 5);  // two clusters of 512 bytes
    ASSERT_TRUE(mcopy_in(d.at, host_file(s, "F.DAT", data), "F.DAT"));
    Fat32Edit e(d);
    ASSERT_EQ(e.cluster_bytes, 512u);
    ASSERT_GT(e.l.clusters, 70002u);
    const size_t entry = e.entry_at("F       DAT");
    ASSERT_NE(entry, 0u);
    const uint32_t low = uint32_t(get16(e.img, entry + 26)) | uint32_t(get16(e.img, entry + 20))
                                                                  << 16;
    const uint32_t low2 = e.fat(low) & 0x0FFFFFFF;
    // Moved to clusters 70000 and 70001, the old ones freed.
    constexpr uint32_t HIGH = 70000;
    std::copy_n(e.img.begin() + long(e.cluster_at(low)), 512,
                e.img.begin() + long(e.cluster_at(HIGH)));
    std::copy_n(e.img.begin() + long(e.cluster_at(low2)), 512,
                e.img.begin() + long(e.cluster_at(HIGH + 1)));
    e.set_fat(low, 0);
    e.set_fat(low2, 0);
    e.set_fat(HIGH, HIGH + 1);
    e.set_fat(HIGH + 1, 0x0FFFFFFF);
    put16(e.img, entry + 26, uint16_t(HIGH));
    put16(e.img, entry + 20, uint16_t(HIGH >> 16));
    save(d.image, e.img);
    ASSERT_EQ(fsck_findings(s, d.image, VOL_AT, VOL_BYTES), "");
    // The top bits set where the change will write: the file's chain and the clusters it
    // will be moved into.
    const uint32_t to = e.first_free();
    ASSERT_LT(to, 65536u);
    ASSERT_EQ(e.fat(to + 1), 0u) << "the two lowest free clusters lie together";
    for (uint32_t c : {HIGH, HIGH + 1, to, to + 1}) e.set_fat(c, e.fat(c) | 0xA0000000);
    save(d.image, e.img);
    const Bytes fresh = pattern(900, 6);
    {
        ImageMounted m;
        std::string error;
        ASSERT_TRUE(open_vol(d.image, m, error)) << error;
        const Volume v = fat_volume(m.fat);
        EXPECT_EQ(read_file(v, "\\F.DAT"), data);
        ASSERT_TRUE(write_file(v, "\\F.DAT", fresh, false));
    }
    const Fat32Edit after(d);
    EXPECT_EQ(get16(after.img, entry + 20), 0u) << "the high word of a low first cluster";
    EXPECT_EQ(get16(after.img, entry + 26), to);
    for (uint32_t k = 0; k < after.l.fats; k++) {
        SCOPED_TRACE("FAT copy " + std::to_string(k));
        EXPECT_EQ(after.fat(to, k), 0xA0000000 | (to + 1));
        EXPECT_EQ(after.fat(to + 1, k), 0xA0000000 | 0x0FFFFFFF);
        EXPECT_EQ(after.fat(HIGH, k), 0xA0000000u);
        EXPECT_EQ(after.fat(HIGH + 1, k), 0xA0000000u);
    }
    std::string text;
    ASSERT_TRUE(mtype(d.at, "F.DAT", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), fresh);
}

// FSInfo's next-free hint: unknown (0xFFFFFFFF) once the last cluster is taken, never one past
// it; moved to the cluster a change freed; and written when the count it holds is already the
// one the change leaves.
TEST(Fat32, TheFsinfoHintAfterTheLastClusterAndAfterAChangeOfEqualCount) {
    Scratch s;
    const Fat32Disk d = make_fat32(s);
    ASSERT_TRUE(mcopy_in(d.at, host_file(s, "F.DAT", pattern(300, 1)), "F.DAT"));
    ASSERT_TRUE(mcopy_in(d.at, host_file(s, "G.DAT", pattern(300, 2)), "G.DAT"));
    const Bytes made = load(d.image);
    {
        // F.DAT rewritten: its one cluster goes to the first free one after G.DAT's and its
        // old one is freed, the free count unchanged.
        const Fat32Edit e(d);
        const uint32_t was = uint32_t(get16(e.img, e.entry_at("F       DAT") + 26));
        ImageMounted m;
        std::string error;
        ASSERT_TRUE(open_vol(d.image, m, error)) << error;
        ASSERT_TRUE(write_file(fat_volume(m.fat), "\\F.DAT", pattern(300, 3), false));
        const Fat32Edit after(d);
        const uint32_t free = free_in(volume_of(d), after.l, 0);
        EXPECT_EQ(free, free_in(Bytes(made.begin() + long(VOL_AT), made.end()), e.l, 0));
        EXPECT_EQ(after.fsinfo(488), free);
        EXPECT_EQ(after.first_free(), was);
        EXPECT_EQ(after.fsinfo(492), was);
    }
    {
        // FSInfo already holds the count a new file leaves (another system counted ahead) and
        // a hint at a cluster in use: the change writes the hint all the same.
        Fat32Edit e(d);
        const uint32_t free = free_in(
            Bytes(e.img.begin() + long(VOL_AT), e.img.begin() + long(VOL_AT + VOL_BYTES)), e.l, 0);
        e.set_fsinfo(488, free - 1);
        e.set_fsinfo(492, 2);
        save(d.image, e.img);
        ImageMounted m;
        std::string error;
        ASSERT_TRUE(open_vol(d.image, m, error)) << error;
        ASSERT_TRUE(write_file(fat_volume(m.fat), "\\N.DAT", pattern(100, 7), true));
        const Fat32Edit after(d);
        EXPECT_EQ(after.fsinfo(488), free - 1);
        EXPECT_EQ(after.fsinfo(492), after.first_free());
    }
    // Every cluster but the last taken (lost clusters, as a crashed program leaves them); a new
    // file takes the last.
    save(d.image, made);
    Fat32Edit e(d);
    const uint32_t last = e.l.clusters + 1;
    for (uint32_t c = 2; c < last; c++)
        if ((e.fat(c) & 0x0FFFFFFF) == 0) e.set_fat(c, 0x0FFFFFFF);
    e.set_fsinfo(488, 1);
    e.set_fsinfo(492, last);
    save(d.image, e.img);
    {
        ImageMounted m;
        std::string error;
        ASSERT_TRUE(open_vol(d.image, m, error)) << error;
        ASSERT_TRUE(write_file(fat_volume(m.fat), "\\H.DAT", pattern(100, 4), true));
    }
    const Fat32Edit full(d);
    EXPECT_EQ(full.fat(last) & 0x0FFFFFFF, 0x0FFFFFFFu);
    EXPECT_EQ(full.fsinfo(488), 0u);
    EXPECT_EQ(full.fsinfo(492), 0xFFFFFFFFu);
}

}  // namespace
