// Clusters the container holds no data in (a D88 or NFD sector recorded with an error): a save
// that meets such a free cluster marks it bad in the FAT and goes on into the next one, a file
// replaced or deleted leaves its own such clusters bad rather than free, and fsck.fat and
// mtools find the volume sound.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/place/image_volume.h"
#include "tests/support/disk_fixture.h"
#include "tests/support/vol_files.h"

using namespace disk_fixture;
namespace ff = floppy_fixture;

namespace {

// A FAT volume's layout from its boot sector, and its FAT entries.
struct Fat {
    Bytes vol;
    uint32_t bps = 0, spc = 0, reserved = 0, fats = 0, spf = 0, data = 0, clusters = 0, bits = 0;

    explicit Fat(Bytes b) : vol(std::move(b)) {
        bps = get16(vol, 0x0B);
        spc = vol[0x0D];
        reserved = get16(vol, 0x0E);
        fats = vol[0x10];
        const uint32_t root = get16(vol, 0x11);
        spf = get16(vol, 0x16) ? get16(vol, 0x16) : ff::r32(vol, 0x24);
        const uint32_t total = get16(vol, 0x13) ? get16(vol, 0x13) : ff::r32(vol, 0x20);
        data = reserved + fats * spf + (root * 32 + bps - 1) / bps;
        clusters = (total - data) / spc;
        bits = get16(vol, 0x16) == 0 ? 32 : clusters >= 4085 ? 16 : 12;
    }
    uint32_t get(uint32_t c, uint32_t copy = 0) const {
        const size_t at = size_t(reserved + copy * spf) * bps;
        if (bits == 32) return ff::r32(vol, at + 4 * c) & 0x0FFFFFFF;
        if (bits == 16) return get16(vol, at + 2 * c);
        const uint16_t pair = get16(vol, at + c + c / 2);
        return (c & 1) ? pair >> 4 : pair & 0xFFF;
    }
    uint32_t bad() const { return bits == 32 ? 0x0FFFFFF7 : bits == 16 ? 0xFFF7 : 0xFF7; }
    uint32_t lowest_free() const {
        uint32_t c = 2;
        while (get(c) != 0) c++;
        return c;
    }
    // The logical sector cluster c starts at.
    uint32_t sector(uint32_t c) const { return data + (c - 2) * spc; }
    // Whether every copy marks cluster c bad.
    bool marked_bad(uint32_t c) const {
        for (uint32_t k = 0; k < fats; k++)
            if (get(c, k) != bad()) return false;
        return true;
    }
};

// The chain of the file whose entry lies at byte `entry` of the volume.
std::vector<uint32_t> chain_at(const Fat& f, size_t entry) {
    std::vector<uint32_t> chain;
    for (uint32_t c = get16(f.vol, entry + 26); c >= 2 && c < f.clusters + 2 && chain.size() < 64;
         c = f.get(c))
        chain.push_back(c);
    return chain;
}

// The byte of the entry named `name11` in the directory at cluster `dir` of a 2HD volume.
size_t entry_in(const Fat& f, uint32_t dir, const char* name11) {
    const size_t from = size_t(f.sector(dir)) * f.bps;
    for (size_t at = from; at < from + size_t(f.spc) * f.bps; at += 32)
        if (std::equal(name11, name11 + 11, f.vol.begin() + long(at))) return at;
    ADD_FAILURE() << "no entry " << name11;
    return from;
}

// \SAVEDATA's cluster on a volume made by make_image (its first entry in the root).
uint32_t savedata(const Fat& f) {
    const size_t root = size_t(f.reserved + f.fats * f.spf) * f.bps;
    EXPECT_TRUE(
        std::equal(f.vol.begin() + long(root), f.vol.begin() + long(root + 11), "SAVEDATA   "));
    return get16(f.vol, root + 26);
}

// Records logical sector `n` of a floppy made by make_image (8 sectors a track, stored in
// ff::ORDER) with a data CRC error, in its D88 or NFD r0 record.
void flag_error(Kind k, Bytes& img, uint32_t n) {
    const uint32_t t = n / ff::SPT, r = n % ff::SPT + 1;
    const uint32_t s = uint32_t(std::find(ff::ORDER, ff::ORDER + ff::SPT, r) - ff::ORDER);
    if (k == Kind::d88)
        img[0x2B0 + size_t(t * ff::SPT + s) * (16 + ff::SIZE) + 8] = 0xB0;
    else
        img[0x120 + size_t(t * 26 + s) * 16 + 6] = 0xB0;
}

// A disk whose sectors in `bad` hold no data: reads and writes of them fail, and it says so.
struct BadSectors {
    SectorDevice inner;
    std::vector<uint64_t> bad;
    bool hits(uint64_t s, uint32_t n) const {
        return std::any_of(bad.begin(), bad.end(), [&](uint64_t b) { return b >= s && b - s < n; });
    }
};

namespace bad_sectors_ops {
BadSectors& of(void* self) {
    return *static_cast<BadSectors*>(self);
}
bool read(void* self, uint64_t s, uint32_t n, uint8_t* b) {
    return !of(self).hits(s, n) && device_read(of(self).inner, s, n, b);
}
bool write(void* self, uint64_t s, uint32_t n, const uint8_t* b) {
    return !of(self).hits(s, n) && device_write(of(self).inner, s, n, b);
}
bool begin(void* self) {
    return device_begin_write(of(self).inner);
}
void end(void* self) {
    device_end_write(of(self).inner);
}
bool sync(void* self) {
    return device_sync(of(self).inner);
}
bool faulty(void* self, uint64_t s, uint32_t n) {
    return of(self).hits(s, n);
}
constexpr SectorDeviceOps OPS = {read, write, begin, end, sync, faulty};
}  // namespace bad_sectors_ops

// The volume's \SAVEDATA, on a disk whose device sectors `bad` hold no data.
Volume mount(const std::string& image, const std::vector<uint64_t>& bad = {}) {
    ImageRequest req;
    req.image = image;
    req.dir = "\\SAVEDATA";
    req.dir_given = true;
    if (!bad.empty())
        req.wrap_device = [bad](const SectorDevice& whole) {
            SectorDevice d = whole;
            d.ops = &bad_sectors_ops::OPS;
            d.state = std::make_shared<BadSectors>(BadSectors{whole, bad});
            return d;
        };
    ImageMounted m;
    std::string error;
    std::vector<std::string> several;
    EXPECT_TRUE(image_volume_open(req, m, error, several)) << error;
    return m.fat ? fat_volume(m.fat) : Volume{};
}

// What mtools reads of \SAVEDATA\NAME on the volume copy `where`.
Bytes mtools_file(const std::string& where, const std::string& name) {
    std::string text;
    EXPECT_TRUE(mtype(where, "SAVEDATA/" + name, text)) << name;
    return Bytes(text.begin(), text.end());
}

const Kind FLOPPIES[] = {Kind::d88, Kind::nfd0};

TEST(BadClusters, ASaveMovesPastAFreeClusterThatCannotBeWrittenAndMarksItBad) {
    for (Kind k : FLOPPIES) {
        SCOPED_TRACE(kind_label(k));
        Scratch s;
        const Made m = make_image(s, k);
        Bytes img = load(m.image);
        const Fat made(load(volume_copy(s, m)));
        const uint32_t bad = made.lowest_free();
        flag_error(k, img, made.sector(bad));
        save(m.image, img);
        const Bytes first = pattern(3000, 11), second = pattern(5000, 12);
        {
            const Volume v = mount(m.image);
            ASSERT_TRUE(v.ops);
            EXPECT_TRUE(vol_files::write(v, "SAVE0.ZRS", first, false));
        }
        const std::string where = volume_copy(s, m);
        Fat f(load(where));
        EXPECT_TRUE(f.marked_bad(bad));
        const auto chain = chain_at(f, entry_in(f, savedata(f), "SAVE0   ZRS"));
        EXPECT_EQ(chain.size(), 3u);
        EXPECT_EQ(std::count(chain.begin(), chain.end(), bad), 0);
        EXPECT_EQ(mtools_file(where, "SAVE0.ZRS"), first);
        EXPECT_EQ(fsck_findings(s, where, 0, 1232 * 1024), "");
        // Another mount: the next save never meets the cluster again.
        {
            const Volume v = mount(m.image);
            ASSERT_TRUE(v.ops);
            EXPECT_TRUE(vol_files::write(v, "SAVE1.ZRS", second, false));
            EXPECT_EQ(vol_files::read(v, "SAVE1.ZRS"), second);
        }
        f = Fat(load(volume_copy(s, m)));
        EXPECT_TRUE(f.marked_bad(bad));
        EXPECT_EQ(mtools_file(volume_copy(s, m), "SAVE1.ZRS"), second);
        EXPECT_EQ(fsck_findings(s, volume_copy(s, m), 0, 1232 * 1024), "");
    }
}

TEST(BadClusters, AFileReplacedOrDeletedLeavesItsDamagedClusterBadNotFree) {
    struct Case {
        const char* what;
        bool remove;
    };
    for (Kind k : FLOPPIES) {
        for (const Case c : {Case{"replaced by a save", false}, Case{"deleted", true}}) {
            SCOPED_TRACE(std::string(kind_label(k)) + ", " + c.what);
            Scratch s;
            const Made m = make_image(s, k);
            Bytes img = load(m.image);
            Fat f(load(volume_copy(s, m)));
            const auto old = chain_at(f, entry_in(f, savedata(f), "SAVE0   ZRS"));
            ASSERT_EQ(old.size(), 3u);
            flag_error(k, img, f.sector(old[1]));
            save(m.image, img);
            const Bytes edit = pattern(3000, 13);
            {
                const Volume v = mount(m.image);
                ASSERT_TRUE(v.ops);
                if (c.remove) {
                    VolNode n;
                    v.ops->resolve(v.state.get(), "SAVE0.ZRS", n);
                    EXPECT_EQ(v.ops->remove(v.state.get(), n), 0);
                } else {
                    EXPECT_TRUE(vol_files::write(v, "SAVE0.ZRS", edit, false));
                }
            }
            const std::string where = volume_copy(s, m);
            f = Fat(load(where));
            EXPECT_TRUE(f.marked_bad(old[1]));
            EXPECT_EQ(f.get(old[0]), 0u);
            EXPECT_EQ(f.get(old[2]), 0u);
            if (!c.remove) {
                EXPECT_EQ(mtools_file(where, "SAVE0.ZRS"), edit);
            }
            EXPECT_EQ(fsck_findings(s, where, 0, 1232 * 1024), "");
        }
    }
}

// The hard disks: FAT16 and FAT32 take their own width of mark, and FAT32's FSInfo counts the
// bad cluster out of the free ones (fsck.fat checks its count).
TEST(BadClusters, FatSixteenAndThirtyTwoMarkTheClusterInTheirOwnWidth) {
    for (Kind k : {Kind::hdi, Kind::fat32}) {
        SCOPED_TRACE(kind_label(k));
        Scratch s;
        const Made m = make_image(s, k);
        const Fat made(load(volume_copy(s, m)));
        ASSERT_EQ(made.bits, k == Kind::fat32 ? 32u : 16u);
        const uint32_t bad = made.lowest_free();
        // Both are HDIs of 512-byte sectors behind a 4096-byte header.
        const uint64_t sector =
            (m.vol_at - 4096) / 512 + uint64_t(made.sector(bad)) * made.bps / 512;
        const Bytes edit = pattern(3000, 14);
        {
            const Volume v = mount(m.image, {sector});
            ASSERT_TRUE(v.ops);
            EXPECT_TRUE(vol_files::write(v, "SAVE0.ZRS", edit, false));
        }
        const std::string where = volume_copy(s, m);
        const Fat f(load(where));
        EXPECT_TRUE(f.marked_bad(bad));
        EXPECT_EQ(mtools_file(where, "SAVE0.ZRS"), edit);
        EXPECT_EQ(fsck_findings(s, where, 0, m.vol_bytes), "");
    }
}

}  // namespace
