// The edges of the FAT code where a fault costs a save without showing anywhere else: the
// last cluster of a full volume, a chain running into the sectors past the last cluster, the
// FAT12/FAT16 boundary, every end mark, a deleted entry reused, a whole chain freed, a
// directory's clusters shared with a file, the in-memory FAT after a failed change, the order
// of a roll-back over free clusters that hold old bytes, the order of a truncation, and the
// marks of D88 sectors that hold no good data.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "host/place/image_volume.h"
#include "machine/disk/disk.h"
#include "machine/disk/fat.h"
#include "machine/dos/dos.h"
#include "tests/support/disk_fixture.h"
#include "tests/support/failing_device.h"

using namespace disk_fixture;

namespace {

// ---- the volume's layout, read from its boot sector, and patches through it

struct Layout {
    size_t vol = 0;  // byte of the image where the volume starts
    uint32_t bps = 0, spc = 0, reserved = 0, fats = 0, root_entries = 0, spf = 0;
    uint64_t total = 0;
    uint32_t clusters = 0;  // data clusters: numbers 2 .. clusters + 1
    bool fat16 = false;

    size_t fat_at(uint32_t copy) const { return vol + size_t(reserved + copy * spf) * bps; }
    size_t root_at() const { return fat_at(fats); }
    size_t data_at() const { return root_at() + size_t(root_entries) * 32; }
    size_t cluster_at(uint32_t c) const { return data_at() + size_t(c - 2) * spc * bps; }
    uint32_t cluster_bytes() const { return spc * bps; }
};

Layout layout_of(const Bytes& b, size_t vol) {
    Layout l;
    l.vol = vol;
    l.bps = get16(b, vol + 0x0B);
    l.spc = b[vol + 0x0D];
    l.reserved = get16(b, vol + 0x0E);
    l.fats = b[vol + 0x10];
    l.root_entries = get16(b, vol + 0x11);
    l.total = get16(b, vol + 0x13);
    if (l.total == 0)
        l.total = uint32_t(b[vol + 0x20] | b[vol + 0x21] << 8 | b[vol + 0x22] << 16 |
                           uint32_t(b[vol + 0x23]) << 24);
    l.spf = get16(b, vol + 0x16);
    const uint64_t data_sectors =
        l.total - l.reserved - uint64_t(l.fats) * l.spf - (l.root_entries * 32 + l.bps - 1) / l.bps;
    l.clusters = uint32_t(data_sectors / l.spc);
    l.fat16 = l.clusters >= 4085;
    return l;
}

uint32_t fat_get(const Bytes& b, const Layout& l, uint32_t c) {
    const size_t at = l.fat_at(0);
    if (l.fat16) return get16(b, at + 2 * c);
    const uint16_t pair = get16(b, at + c + c / 2);
    return (c & 1) ? pair >> 4 : pair & 0xFFF;
}

// Sets entry c in every FAT copy, so that the copies still agree.
void fat_set(Bytes& b, const Layout& l, uint32_t c, uint32_t v) {
    for (uint32_t copy = 0; copy < l.fats; copy++) {
        const size_t at = l.fat_at(copy);
        if (l.fat16) {
            put16(b, at + 2 * c, uint16_t(v));
            continue;
        }
        uint16_t pair = get16(b, at + c + c / 2);
        pair = (c & 1) ? uint16_t((pair & 0x000F) | (v << 4))
                       : uint16_t((pair & 0xF000) | (v & 0xFFF));
        put16(b, at + c + c / 2, pair);
    }
}

bool end_mark(const Layout& l, uint32_t v) {
    return v >= (l.fat16 ? 0xFFF8u : 0xFF8u);
}

std::vector<uint32_t> chain_of(const Bytes& b, const Layout& l, uint32_t first) {
    std::vector<uint32_t> chain;
    for (uint32_t c = first; c >= 2 && c < l.clusters + 2 && chain.size() <= l.clusters;
         c = fat_get(b, l, c))
        chain.push_back(c);
    return chain;
}

// The byte of the entry named `name11` (blank-padded 8+3) in the root, or in the directory
// whose first cluster is `dir`.
size_t entry_at(const Bytes& b, const Layout& l, const char* name11, uint32_t dir = 0) {
    std::vector<std::pair<size_t, size_t>> spans;
    if (dir == 0)
        spans.push_back({l.root_at(), l.root_at() + size_t(l.root_entries) * 32});
    else
        for (uint32_t c : chain_of(b, l, dir))
            spans.push_back({l.cluster_at(c), l.cluster_at(c) + l.cluster_bytes()});
    for (auto [from, to] : spans)
        for (size_t at = from; at < to; at += 32)
            if (std::equal(name11, name11 + 11, b.begin() + long(at))) return at;
    ADD_FAILURE() << "no entry " << name11;
    return l.root_at();
}

uint32_t first_cluster(const Bytes& b, size_t entry) {
    return get16(b, entry + 26);
}

// ---- the volume through the DOS file functions

struct Mounted {
    ImageMounted m;
    Volume vol;
};

Mounted mount(const std::string& image, const std::string& dir = "\\") {
    Mounted o;
    std::string error;
    std::vector<std::string> several;
    ImageRequest req{image, dir, true, 0, 0};
    EXPECT_TRUE(image_volume_open(req, o.m, error, several)) << error;
    if (o.m.fat) o.vol = fat_volume(o.m.fat);
    return o;
}

VolFileId open_file(const Volume& v, const std::string& name, int mode) {
    VolNode n;
    v.ops->resolve(v.state.get(), name, n);
    VolFileId f = 0;
    return v.ops->open(v.state.get(), n, mode, f) == 0 ? f : 0;
}

VolStored write_at(const Volume& v, VolFileId f, uint64_t at, const Bytes& data) {
    return v.ops->write(v.state.get(), f, at, data.data(), data.size());
}

// The whole file, or nothing with `ok` false on a read error.
Bytes read_file(const Volume& v, const std::string& name, bool& ok) {
    ok = false;
    VolFileId f = open_file(v, name, 0);
    if (!f) return {};
    Bytes b(1 << 16);
    size_t got = 0;
    ok = v.ops->read(v.state.get(), f, 0, b.data(), b.size(), got);
    v.ops->close(v.state.get(), f);
    b.resize(got);
    return b;
}

// Writes `data` over `name` from its start (made when missing), then closes it.
bool save_file(const Volume& v, const std::string& name, const Bytes& data) {
    VolNode n;
    v.ops->resolve(v.state.get(), name, n);
    VolFileId f = 0;
    const uint16_t e = n.type == VOL_FILE ? v.ops->open(v.state.get(), n, 1, f)
                                          : v.ops->create(v.state.get(), n, false, f);
    if (e != 0) return false;
    const bool stored = write_at(v, f, 0, data) == VolStored::all;
    return v.ops->close(v.state.get(), f) && stored;
}

std::string volume_findings(const Scratch& s, const Made& m) {
    return fsck_findings(s, m.image, m.vol_at, m.vol_bytes);
}

// The free bytes mtools counts on the volume at `where`.
uint64_t free_bytes(const std::string& where) {
    std::string out;
    EXPECT_TRUE(sh("mdir -i " + where + " ::", &out)) << out;
    const size_t at = out.rfind(" bytes free");
    size_t from = out.rfind('\n', at);
    from = from == std::string::npos ? 0 : from + 1;
    std::string digits;
    for (size_t i = from; i < at; i++)
        if (out[i] >= '0' && out[i] <= '9') digits += out[i];
    return digits.empty() ? 0 : std::stoull(digits);
}

// ---- the last cluster and the sectors after it

// The hard-disk image with every cluster in use, \SAVEDATA's one cluster (64 entries) full.
Made full_disk(const Scratch& s) {
    Made m = make_image(s, Kind::hdi);
    const std::string where = m.image + "@@" + std::to_string(m.vol_at);
    std::string many;
    for (int i = 0; i < 60; i++) many += " " + host_file(s, "D" + std::to_string(i), Bytes(1, 1));
    EXPECT_TRUE(sh("mcopy -i " + where + many + " ::SAVEDATA"));
    const uint64_t left = free_bytes(where);
    EXPECT_GT(left, 0u);
    EXPECT_TRUE(mcopy_in(where, host_file(s, "FILL.DAT", Bytes(size_t(left), 0x3C)), "FILL.DAT"));
    EXPECT_EQ(free_bytes(where), 0u);
    return m;
}

TEST(FatEdges, AFullHardDiskTakesASaveOfTheSameSizeAndRefusesMore) {
    Scratch s;
    const Made m = full_disk(s);
    const Bytes before = load(m.image);
    {
        Mounted o = mount(m.image, "\\SAVEDATA");
        VolFileId f = open_file(o.vol, "SAVE0.ZRS", 2);
        ASSERT_NE(f, 0u);
        // 2500 bytes fill two 2048-byte clusters but 4100 need a third.
        EXPECT_EQ(write_at(o.vol, f, SAVE0.size(), Bytes(1600, 0x77)), VolStored::disk_full);
        o.vol.ops->close(o.vol.state.get(), f);
        // The directory's cluster is full and there is none to grow it by.
        VolNode n;
        o.vol.ops->resolve(o.vol.state.get(), "NEW.BAK", n);
        EXPECT_NE(o.vol.ops->create(o.vol.state.get(), n, false, f), 0);
    }
    EXPECT_EQ(load(m.image), before);
    {
        // With no room for a copy, a save of the same size goes over the file's own clusters.
        Mounted o = mount(m.image, "\\SAVEDATA");
        EXPECT_TRUE(save_file(o.vol, "SAVE0.ZRS", pattern(SAVE0.size(), 8)));
    }
    std::string text;
    ASSERT_TRUE(mtype(m.image + "@@" + std::to_string(m.vol_at), "SAVEDATA/SAVE0.ZRS", text));
    EXPECT_EQ(Bytes(text.begin(), text.end()), pattern(SAVE0.size(), 8));
    EXPECT_EQ(volume_findings(s, m), "");
}

TEST(FatEdges, AChainIntoTheSectorsPastTheLastClusterReadsAsAnError) {
    Scratch s;
    const Made m = make_image(s, Kind::hdi);
    Bytes img = load(m.image);
    const Layout l = layout_of(img, m.vol_at);
    // The fixture's data area ends in a part of a cluster: sectors no cluster number reaches.
    ASSERT_NE((l.total - (l.data_at() - l.vol) / l.bps) % l.spc, 0u);
    const uint32_t dir = first_cluster(img, entry_at(img, l, "SAVEDATA   "));
    const uint32_t first = first_cluster(img, entry_at(img, l, "SAVE0   ZRS", dir));
    fat_set(img, l, first, l.clusters + 2);  // one past the last cluster
    save(m.image, img);
    Mounted o = mount(m.image, "\\SAVEDATA");
    bool ok = true;
    read_file(o.vol, "SAVE0.ZRS", ok);
    EXPECT_FALSE(ok);
}

// ---- FAT12 and FAT16 at 4085 clusters

// A hard disk holding one volume of `clusters` clusters of one 512-byte sector, built by
// hand (mformat never makes one of exactly 4085), empty but for its boot sector and FATs.
Made boundary_disk(const Scratch& s, uint32_t clusters, bool fat16) {
    constexpr uint32_t BPS = 512, ROOT = 512, SPC = 1;
    const uint32_t entries = clusters + 2;
    const uint32_t spf = fat16 ? (entries * 2 + BPS - 1) / BPS : (entries * 3 / 2 + BPS) / BPS;
    const uint32_t total = 1 + 2 * spf + ROOT * 32 / BPS + clusters * SPC;
    Bytes vol(size_t(total) * BPS, 0);
    const uint8_t jump[3] = {0xEB, 0x3C, 0x90};
    std::copy_n(jump, 3, vol.begin());
    std::copy_n("ZRSTEST ", 8, vol.begin() + 3);
    put16(vol, 0x0B, BPS);
    vol[0x0D] = SPC;
    put16(vol, 0x0E, 1);
    vol[0x10] = 2;
    put16(vol, 0x11, ROOT);
    put16(vol, 0x13, uint16_t(total));
    vol[0x15] = 0xF8;
    put16(vol, 0x16, uint16_t(spf));
    put16(vol, 0x18, HD_SPT);
    put16(vol, 0x1A, HD_HEADS);
    vol[0x26] = 0x29;
    put32(vol, 0x27, 0x12345678);
    std::copy_n("NO NAME    ", 11, vol.begin() + 0x2B);
    std::copy_n(fat16 ? "FAT16   " : "FAT12   ", 8, vol.begin() + 0x36);
    vol[510] = 0x55;
    vol[511] = 0xAA;
    for (uint32_t copy = 0; copy < 2; copy++) {
        const size_t at = size_t(1 + copy * spf) * BPS;
        vol[at] = 0xF8;
        vol[at + 1] = 0xFF;
        vol[at + 2] = 0xFF;
        if (fat16) vol[at + 3] = 0xFF;
    }
    // The disk: the IPL cylinder, then the volume from cylinder 1.
    const uint32_t cyls = 1 + uint32_t((vol.size() + HD_CYL_BYTES - 1) / HD_CYL_BYTES);
    Bytes h(4096, 0);
    put32(h, 8, 4096);
    put32(h, 12, uint32_t(HD_CYL_BYTES * cyls));
    put32(h, 16, HD_SECTOR);
    put32(h, 20, HD_SPT);
    put32(h, 24, HD_HEADS);
    put32(h, 28, cyls);
    const Bytes c0 = hd_cylinder0(1, uint16_t(cyls - 1));
    h.insert(h.end(), c0.begin(), c0.end());
    h.resize(4096 + HD_CYL_BYTES, 0);
    h[4096 + 512 + 1] = fat16 ? 0x91 : 0x81;
    h.insert(h.end(), vol.begin(), vol.end());
    h.resize(size_t(4096 + HD_CYL_BYTES * cyls), 0);
    Made m;
    m.image = s.path(fat16 ? "b16.hdi" : "b12.hdi");
    m.vol_at = 4096 + HD_CYL_BYTES;
    m.vol_bytes = vol.size();
    save(m.image, h);
    return m;
}

TEST(FatEdges, FourThousandEightyFiveClustersAreSixteenBitAndOneFewerTwelve) {
    for (const auto& [clusters, fat16] : {std::pair{4085u, true}, std::pair{4084u, false}}) {
        SCOPED_TRACE(clusters);
        Scratch s;
        const Made m = boundary_disk(s, clusters, fat16);
        {
            Mounted o = mount(m.image);
            ASSERT_TRUE(o.m.fat);
            ASSERT_TRUE(save_file(o.vol, "SAVE0.ZRS", SAVE0));
            ASSERT_TRUE(save_file(o.vol, "SAVE0.ZRS", pattern(9000, 5)));  // grown
            bool ok = false;
            EXPECT_EQ(read_file(o.vol, "SAVE0.ZRS", ok), pattern(9000, 5));
            EXPECT_TRUE(ok);
        }
        EXPECT_EQ(volume_findings(s, m), "");
        std::string text;
        ASSERT_TRUE(mtype(m.image + "@@" + std::to_string(m.vol_at), "SAVE0.ZRS", text));
        EXPECT_EQ(Bytes(text.begin(), text.end()), pattern(9000, 5));
    }
}

// ---- end marks, deleted entries, whole chains

TEST(FatEdges, EveryEndMarkEndsAChainThatIsWrittenOver) {
    struct Case {
        Kind kind;
        uint32_t mark;
    };
    for (const Case c :
         {Case{Kind::raw, 0xFF8}, Case{Kind::raw, 0xFFC}, Case{Kind::raw, 0xFFF},
          Case{Kind::hdi, 0xFFF8}, Case{Kind::hdi, 0xFFFB}, Case{Kind::hdi, 0xFFFF}}) {
        SCOPED_TRACE(c.mark);
        Scratch s;
        const Made m = make_image(s, c.kind);
        Bytes img = load(m.image);
        const Layout l = layout_of(img, m.vol_at);
        const uint32_t dir = first_cluster(img, entry_at(img, l, "SAVEDATA   "));
        const auto chain =
            chain_of(img, l, first_cluster(img, entry_at(img, l, "SAVE0   ZRS", dir)));
        ASSERT_FALSE(chain.empty());
        fat_set(img, l, chain.back(), c.mark);
        save(m.image, img);
        {
            Mounted o = mount(m.image, "\\SAVEDATA");
            ASSERT_TRUE(save_file(o.vol, "SAVE0.ZRS", pattern(SAVE0.size(), 9)));
        }
        std::string text;
        ASSERT_TRUE(mtype(volume_copy(s, m), "SAVEDATA/SAVE0.ZRS", text));
        EXPECT_EQ(Bytes(text.begin(), text.end()), pattern(SAVE0.size(), 9));
    }
}

TEST(FatEdges, AFullRootTakesANewFileIntoADeletedEntry) {
    Scratch s;
    const std::string img = s.path("fd.hdm");
    ASSERT_TRUE(make_2hd(img));
    std::string many;
    for (int i = 0; i < 192; i++) many += " " + host_file(s, "R" + std::to_string(i), Bytes(1, 1));
    ASSERT_TRUE(sh("mcopy -i " + img + many + " ::"));
    ASSERT_TRUE(sh("mdel -i " + img + " ::SRC-R100"));
    {
        Mounted o = mount(img);
        ASSERT_TRUE(save_file(o.vol, "NEW.BAK", Bytes(10, 'n')));
    }
    std::string text;
    ASSERT_TRUE(mtype(img, "NEW.BAK", text));
    EXPECT_EQ(text, std::string(10, 'n'));
    EXPECT_EQ(fsck_findings(s, img, 0, 1232 * 1024), "");
}

TEST(FatEdges, ADeleteFreesTheWholeChain) {
    Scratch s;
    const Made m = make_image(s, Kind::raw);
    {
        Mounted o = mount(m.image, "\\SAVEDATA");
        VolNode n;
        o.vol.ops->resolve(o.vol.state.get(), "SAVE0.ZRS", n);  // 2500 bytes: three clusters
        ASSERT_EQ(o.vol.ops->remove(o.vol.state.get(), n), 0);
    }
    const Bytes img = load(m.image);
    const Layout l = layout_of(img, 0);
    uint32_t used = 0;
    for (uint32_t c = 2; c < l.clusters + 2; c++) used += fat_get(img, l, c) != 0;
    // SAVEDATA, SAVE1.ZRS and README.TXT are left: one cluster each.
    EXPECT_EQ(used, 3u);
    EXPECT_EQ(volume_findings(s, m), "");
}

// ---- damage: a directory sharing a file's cluster

TEST(FatEdges, AFileWhoseClusterADirectoryAlsoHoldsIsNotWritten) {
    Scratch s;
    const Made m = make_image(s, Kind::raw);
    Bytes img = load(m.image);
    const Layout l = layout_of(img, 0);
    const uint32_t dir = first_cluster(img, entry_at(img, l, "SAVEDATA   "));
    const auto chain = chain_of(img, l, first_cluster(img, entry_at(img, l, "SAVE0   ZRS", dir)));
    ASSERT_EQ(chain.size(), 3u);
    // The directory runs on into SAVE0.ZRS's last cluster.
    ASSERT_TRUE(end_mark(l, fat_get(img, l, dir)));
    fat_set(img, l, dir, chain.back());
    save(m.image, img);
    const Bytes before = load(m.image);
    {
        Mounted o = mount(m.image, "\\SAVEDATA");
        VolFileId f = open_file(o.vol, "SAVE0.ZRS", 1);
        if (f) {
            EXPECT_NE(write_at(o.vol, f, 0, pattern(2500, 4)), VolStored::all);
            o.vol.ops->close(o.vol.state.get(), f);
        }
    }
    EXPECT_EQ(load(m.image), before);
}

// ---- after a failed change, on the same mount

// A 2HD floppy whose \SAVES directory fills its one cluster (32 entries), SAVE0.ZRS and
// SAVE1.ZRS in it, and every free cluster holding the bytes of a file deleted long ago.
std::string full_dir_floppy(const Scratch& s) {
    const std::string img = s.path("fd.hdm");
    EXPECT_TRUE(make_2hd(img));
    EXPECT_TRUE(mmd(img, "SAVES"));
    EXPECT_TRUE(mcopy_in(img, host_file(s, "SAVE0.ZRS", SAVE0), "SAVES/SAVE0.ZRS"));
    EXPECT_TRUE(mcopy_in(img, host_file(s, "SAVE1.ZRS", SAVE1), "SAVES/SAVE1.ZRS"));
    const std::string other = host_file(s, "F.DAT", Bytes(100, 0x5A));
    for (int i = 0; i < 28; i++)
        EXPECT_TRUE(mcopy_in(img, other, "SAVES/F" + std::to_string(i) + ".DAT"));
    Bytes b = load(img);
    const Layout l = layout_of(b, 0);
    for (uint32_t c = 2; c < l.clusters + 2; c++)
        if (fat_get(b, l, c) == 0)
            for (uint32_t i = 0; i < l.cluster_bytes(); i++)
                b[l.cluster_at(c) + i] = uint8_t(0xA5 ^ (c + i));
    save(img, b);
    return img;
}

std::shared_ptr<FatVolume> mount_failing(const std::string& img, int fail_at,
                                         std::shared_ptr<FailingDevice>& failing) {
    DiskImage disk;
    std::string error;
    EXPECT_TRUE(disk_open(img, 0, disk, error)) << error;
    auto fat = fat_mount(failing_device(disk.device, failing, fail_at), error);
    EXPECT_TRUE(fat) << error;
    if (fat) {
        EXPECT_TRUE(fat_change_dir(*fat, "\\SAVES", error)) << error;
    }
    return fat;
}

// Runs `change` on a fresh mount of `img`, put back to `pristine` first, whose n-th sector
// write fails, for n = 1, 2, ... until the change needs fewer writes than n; `after` looks at
// each mount on which the change failed. The n the runs ended at.
int each_failing_write(const std::string& img, const Bytes& pristine,
                       const std::function<bool(const Volume&)>& change,
                       const std::function<void(const Volume&, FailingDevice&)>& after) {
    int n = 1;
    for (; n < 64; n++) {
        SCOPED_TRACE(n);
        save(img, pristine);
        std::shared_ptr<FailingDevice> failing;
        auto fat = mount_failing(img, n, failing);
        if (!fat) break;
        const Volume v = fat_volume(fat);
        const bool done = change(v);
        if (failing->writes < n) {
            EXPECT_TRUE(done);
            break;
        }
        EXPECT_FALSE(done);
        after(v, *failing);
    }
    return n;
}

TEST(FatEdges, AFailedGrowthLeavesTheMountSoundForTheNextSave) {
    Scratch s;
    const std::string img = full_dir_floppy(s);
    const Bytes pristine = load(img);
    const Bytes grown = pattern(9000, 6);
    const int n = each_failing_write(
        img, pristine, [&](const Volume& v) { return save_file(v, "SAVE0.ZRS", grown); },
        [&](const Volume& v, FailingDevice& failing) {
            failing.armed = false;
            // What the disk holds is what the volume reads, before any other change.
            bool ok = false;
            EXPECT_EQ(read_file(v, "SAVE0.ZRS", ok), SAVE0);
            EXPECT_TRUE(ok);
            // The player saves again: another slot, then the one that failed.
            EXPECT_TRUE(save_file(v, "SAVE1.ZRS", pattern(2326, 7)));
            EXPECT_TRUE(save_file(v, "SAVE0.ZRS", grown));
            EXPECT_EQ(fsck_findings(s, img, 0, pristine.size()), "");
            std::string out;
            ASSERT_TRUE(mtype(img, "SAVES/SAVE0.ZRS", out));
            EXPECT_EQ(Bytes(out.begin(), out.end()), grown);
            ASSERT_TRUE(mtype(img, "SAVES/SAVE1.ZRS", out));
            EXPECT_EQ(Bytes(out.begin(), out.end()), pattern(2326, 7));
        });
    EXPECT_GT(n, 2);
}

TEST(FatEdges, AFailedChangeInAFullDirectoryPutsBackTheOldBytesOfFreeClusters) {
    Scratch s;
    const std::string img = full_dir_floppy(s);
    const Bytes pristine = load(img);
    const int n = each_failing_write(
        img, pristine,
        [](const Volume& v) {
            // The 33rd entry: the directory takes a free cluster, cleared, then the entry in it.
            VolNode node;
            v.ops->resolve(v.state.get(), "NEW.BAK", node);
            VolFileId f = 0;
            return v.ops->create(v.state.get(), node, false, f) == 0;
        },
        [&](const Volume&, FailingDevice&) {
            const Bytes after = load(img);
            const auto diff = std::mismatch(after.begin(), after.end(), pristine.begin());
            EXPECT_EQ(diff.first, after.end()) << "byte " << (diff.first - after.begin());
        });
    EXPECT_GT(n, 2);
}

TEST(FatEdges, AFileCutToNothingLosesItsEntryBeforeItsClusters) {
    Scratch s;
    const std::string img = full_dir_floppy(s);
    std::shared_ptr<FailingDevice> log;
    auto fat = mount_failing(img, 0, log);
    ASSERT_TRUE(fat);
    const Volume v = fat_volume(fat);
    VolFileId f = open_file(v, "SAVE0.ZRS", 1);
    ASSERT_NE(f, 0u);
    ASSERT_EQ(v.ops->set_size(v.state.get(), f, 0), VolStored::all);
    ASSERT_TRUE(v.ops->close(v.state.get(), f));
    ASSERT_FALSE(log->written.empty());
    // 512-byte device sectors of 1024-byte logical ones: the FATs are logical sectors 1 to 4.
    const uint64_t first = log->written.front() / 2;
    EXPECT_GE(first, 11u) << "the entry (in \\SAVES) is written first, not the FAT";
    bool fat_after = false;
    for (uint64_t sector : log->written) fat_after |= sector / 2 >= 1 && sector / 2 < 5;
    EXPECT_TRUE(fat_after) << "the clusters are freed";
}

TEST(FatEdges, AMediumThatFailsItsUndoLeavesTheVolumeReadOnly) {
    Scratch s;
    const std::string img = full_dir_floppy(s);
    std::shared_ptr<FailingDevice> failing;
    auto fat = mount_failing(img, 2, failing);
    ASSERT_TRUE(fat);
    failing->from_then_on = true;
    const Volume v = fat_volume(fat);
    EXPECT_FALSE(save_file(v, "SAVE0.ZRS", pattern(9000, 6)));
    // The medium works again, but what it holds after the failed undo is not known: nothing
    // more is written on this mount.
    failing->armed = false;
    const Bytes after = load(img);
    EXPECT_FALSE(save_file(v, "SAVE1.ZRS", pattern(2326, 7)));
    EXPECT_EQ(load(img), after);
}

// ---- what a save leaves of the entry, and of the entries beside it

TEST(FatEdges, ASaveSetsTheArchiveBitAndKeepsTheNameAndOtherAttributes) {
    Scratch s;
    const Made m = make_image(s, Kind::raw);
    ASSERT_TRUE(sh("mattrib -i " + m.image + " -a +s +h ::SAVEDATA/SAVE0.ZRS"));
    {
        Mounted o = mount(m.image, "\\SAVEDATA");
        ASSERT_TRUE(save_file(o.vol, "SAVE0.ZRS", pattern(SAVE0.size(), 3)));
    }
    const Bytes img = load(m.image);
    const Layout l = layout_of(img, 0);
    const uint32_t dir = first_cluster(img, entry_at(img, l, "SAVEDATA   "));
    const size_t e = entry_at(img, l, "SAVE0   ZRS", dir);
    EXPECT_EQ(img[e + 11], 0x20 | 0x04 | 0x02);  // archive, system, hidden
}

TEST(FatEdges, ADeleteLeavesLongNameEntriesThatBelongToAnotherName) {
    Scratch s;
    const Made m = make_image(s, Kind::raw);
    Bytes img = load(m.image);
    const Layout l = layout_of(img, 0);
    // README.TXT's entry moves two places on; an orphaned long name of another short name
    // (its checksum does not match) takes its place.
    const size_t at = entry_at(img, l, "README  TXT");
    ASSERT_EQ(img[at + 64], 0);
    std::copy_n(img.begin() + long(at), 32, img.begin() + long(at + 64));
    for (size_t k = 0; k < 2; k++) {
        uint8_t* p = &img[at + 32 * k];
        std::fill(p, p + 32, 0);
        p[0] = uint8_t(k == 0 ? 0x42 : 0x01);
        p[1] = 'x';
        p[11] = 0x0F;
        p[13] = 0x5A;  // no short name of this volume sums to it
    }
    save(m.image, img);
    {
        Mounted o = mount(m.image);
        VolNode n;
        o.vol.ops->resolve(o.vol.state.get(), "README.TXT", n);
        ASSERT_EQ(o.vol.ops->remove(o.vol.state.get(), n), 0);
    }
    const Bytes after = load(m.image);
    EXPECT_EQ(after[at], 0x42);
    EXPECT_EQ(after[at + 32], 0x01);
    EXPECT_EQ(after[at + 64], 0xE5);
}

TEST(FatEdges, ASaveFileRewrittenInPlaceByAnotherProgramIsNotWrittenOver) {
    Scratch s;
    const Made m = make_image(s, Kind::raw);
    Mounted o = mount(m.image, "\\SAVEDATA");
    const VolFileId f = open_file(o.vol, "SAVE0.ZRS", 1);
    ASSERT_NE(f, 0u);
    // The game, in an emulator that keeps the image open, saves over the same clusters: new
    // bytes and a new time in the entry, the image file's size and time as they were.
    const auto stamp = std::filesystem::last_write_time(m.image);
    Bytes img = load(m.image);
    const Layout l = layout_of(img, 0);
    const uint32_t dir = first_cluster(img, entry_at(img, l, "SAVEDATA   "));
    const size_t e = entry_at(img, l, "SAVE0   ZRS", dir);
    const Bytes theirs = pattern(SAVE0.size(), 0x33);
    size_t done = 0;
    for (uint32_t c : chain_of(img, l, first_cluster(img, e))) {
        const size_t take = std::min<size_t>(l.cluster_bytes(), theirs.size() - done);
        std::copy_n(theirs.begin() + long(done), take, img.begin() + long(l.cluster_at(c)));
        done += take;
    }
    put16(img, e + 22, uint16_t(get16(img, e + 22) + 1));
    save(m.image, img);
    std::filesystem::last_write_time(m.image, stamp);
    EXPECT_NE(write_at(o.vol, f, 0, pattern(SAVE0.size(), 9)), VolStored::all);
    o.vol.ops->close(o.vol.state.get(), f);
    EXPECT_EQ(load(m.image), img);
}

// ---- D88 sectors that hold no good data

TEST(FatEdges, D88SectorsMarkedDeletedOrInErrorReadAsErrors) {
    struct Case {
        const char* what;
        size_t at;  // in the sector's 16-byte header
        uint8_t value;
    };
    const Case cases[] = {{"deleted mark", 7, 0x10},    {"deleted data status", 8, 0x10},
                          {"ID CRC error", 8, 0xA0},    {"data CRC error", 8, 0xB0},
                          {"no address mark", 8, 0xE0}, {"no data mark", 8, 0xF0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        const Made m = make_image(s, Kind::d88);
        Bytes img = load(m.image);
        // The sector record holding SAVE0.ZRS's first 1024 bytes.
        size_t rec = 0;
        for (size_t p = 0x2B0; p + 16 + 1024 <= img.size(); p += 16 + 1024)
            if (std::equal(SAVE0.begin(), SAVE0.begin() + 1024, img.begin() + long(p + 16)))
                rec = p;
        ASSERT_NE(rec, 0u);
        img[rec + c.at] = c.value;
        save(m.image, img);
        Mounted o = mount(m.image, "\\SAVEDATA");
        bool ok = true;
        read_file(o.vol, "SAVE0.ZRS", ok);
        EXPECT_FALSE(ok);
        read_file(o.vol, "SAVE1.ZRS", ok);
        EXPECT_TRUE(ok) << "the other sectors still read";
    }
}

}  // namespace
