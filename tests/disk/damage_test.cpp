// Damaged and hostile images, every kind of damage a real image can hold: the image is refused
// with one line, or the damaged file reads as a read error and is never written; nothing
// crashes or hangs, and the image is unchanged after the editor tried to save into it.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "machine/disk/image_volume.h"
#include "tests/disk/disk_fixture.h"

using namespace disk_fixture;

namespace {

// What a damaged image must give.
enum class Outcome {
    refused,        // the image or volume cannot be used: one line
    read_error,     // SAVE0.ZRS reads as an error, and is not written
    write_refused,  // SAVE0.ZRS reads, but is not written
    sound,          // the damage is of no harm to SAVE0.ZRS (it reads and writes)
};

enum class Base { fd_2hd, fd_144, fdi, d88, hdi, nhd };

// ---- patching helpers on an image held in memory

uint32_t fat12_get(const Bytes& b, size_t fat_at, uint32_t c) {
    const uint16_t pair = get16(b, fat_at + c + c / 2);
    return (c & 1) ? pair >> 4 : pair & 0xFFF;
}

// Sets a FAT12 entry in both copies of a 2HD volume at `vol` (so that they still agree).
void fat12_set(Bytes& b, size_t vol, uint32_t c, uint32_t value, bool both = true) {
    for (size_t copy = 0; copy < (both ? 2u : 1u); copy++) {
        const size_t at = vol + 1024 + copy * 2048 + c + c / 2;
        uint16_t pair = get16(b, at);
        pair = (c & 1) ? uint16_t((pair & 0x000F) | (value << 4))
                       : uint16_t((pair & 0xF000) | (value & 0xFFF));
        put16(b, at, pair);
    }
}

// The byte offset of the root entry named `name11` (11 bytes, blank-padded) of a 2HD volume.
size_t root_entry(const Bytes& b, size_t vol, const char* name11) {
    for (size_t at = vol + 5 * 1024; at < vol + 11 * 1024; at += 32)
        if (std::equal(name11, name11 + 11, b.begin() + long(at))) return at;
    ADD_FAILURE() << "no entry " << name11;
    return vol + 5 * 1024;
}

// The chain of SAVE0.ZRS on a 2HD volume: its three clusters.
std::vector<uint32_t> save0_chain(const Bytes& b, size_t vol) {
    std::vector<uint32_t> chain{get16(b, root_entry(b, vol, "SAVE0   ZRS") + 26)};
    while (chain.size() < 3) chain.push_back(fat12_get(b, vol + 1024, chain.back()));
    return chain;
}

// The data offset of cluster c of a 2HD volume.
size_t cluster_at(size_t vol, uint32_t c) {
    return vol + (11 + (c - 2)) * 1024;
}

struct Case {
    const char* name;
    Base base;
    std::function<void(Bytes&)> patch;  // on the image
    Outcome outcome;
    const char* dir = nullptr;  // IMAGE::PATH when given
};

const size_t FDI = 4096;

const Case CASES[] = {
    // cluster chains
    {"chain loops within the size", Base::fd_2hd,
     [](Bytes& b) {
         auto c = save0_chain(b, 0);
         fat12_set(b, 0, c[1], c[0]);
     },
     Outcome::read_error},
    {"chain loops past the size", Base::fd_2hd,
     [](Bytes& b) {
         auto c = save0_chain(b, 0);
         fat12_set(b, 0, c[2], c[0]);
     },
     Outcome::write_refused},
    {"chain runs past the last cluster", Base::fd_2hd,
     [](Bytes& b) { fat12_set(b, 0, save0_chain(b, 0)[1], 0xFF0); }, Outcome::read_error},
    {"chain reaches a free cluster", Base::fd_2hd,
     [](Bytes& b) { fat12_set(b, 0, save0_chain(b, 0)[1], 0); }, Outcome::read_error},
    {"chain reaches a bad cluster", Base::fd_2hd,
     [](Bytes& b) { fat12_set(b, 0, save0_chain(b, 0)[1], 0xFF7); }, Outcome::read_error},
    {"start cluster 0", Base::fd_2hd,
     [](Bytes& b) { put16(b, root_entry(b, 0, "SAVE0   ZRS") + 26, 0); }, Outcome::read_error},
    {"start cluster 1", Base::fd_2hd,
     [](Bytes& b) { put16(b, root_entry(b, 0, "SAVE0   ZRS") + 26, 1); }, Outcome::read_error},
    {"start cluster past the end", Base::fd_2hd,
     [](Bytes& b) { put16(b, root_entry(b, 0, "SAVE0   ZRS") + 26, 4000); }, Outcome::read_error},
    {"size larger than the chain", Base::fd_2hd,
     [](Bytes& b) { put32(b, root_entry(b, 0, "SAVE0   ZRS") + 28, 5000); }, Outcome::read_error},
    {"size smaller than the chain", Base::fd_2hd,
     [](Bytes& b) { put32(b, root_entry(b, 0, "SAVE0   ZRS") + 28, 100); }, Outcome::write_refused},
    {"two files share clusters", Base::fd_2hd,
     [](Bytes& b) {
         const size_t e1 = root_entry(b, 0, "SAVE1   ZRS");
         auto c = save0_chain(b, 0);
         fat12_set(b, 0, get16(b, e1 + 26), 0);
         put16(b, e1 + 26, uint16_t(c[2]));
     },
     Outcome::write_refused},
    // As DOS does, the first copy is read (cluster 900 is then only lost).
    {"FAT copies differ", Base::fd_2hd, [](Bytes& b) { fat12_set(b, 0, 900, 0xFFF, false); },
     Outcome::sound},
    // directories
    {"subdirectory points at itself", Base::fd_2hd,
     [](Bytes& b) {
         const uint16_t sub = get16(b, root_entry(b, 0, "SUB        ") + 26);
         // INNER, the third entry of SUB, leads back to SUB.
         put16(b, cluster_at(0, sub) + 2 * 32 + 26, sub);
     },
     Outcome::sound},
    {"subdirectory points at the root", Base::fd_2hd,
     [](Bytes& b) {
         const uint16_t sub = get16(b, root_entry(b, 0, "SUB        ") + 26);
         put16(b, cluster_at(0, sub) + 2 * 32 + 26, 0);
     },
     Outcome::refused, "SUB\\INNER"},
    {"directory chain loops", Base::fd_2hd,
     [](Bytes& b) {
         const uint16_t sub = get16(b, root_entry(b, 0, "SUB        ") + 26);
         fat12_set(b, 0, sub, sub);
     },
     Outcome::refused, "SUB"},
    // the layout of the volume (a 1.44 MB floppy: no 2HD layout to fall back on)
    {"0 bytes per sector", Base::fd_144, [](Bytes& b) { put16(b, 0x0B, 0); }, Outcome::refused},
    {"0 sectors per cluster", Base::fd_144, [](Bytes& b) { b[0x0D] = 0; }, Outcome::refused},
    {"0 FATs", Base::fd_144, [](Bytes& b) { b[0x10] = 0; }, Outcome::refused},
    {"255 FATs", Base::fd_144, [](Bytes& b) { b[0x10] = 255; }, Outcome::refused},
    {"total sectors beyond the image", Base::fd_144, [](Bytes& b) { put16(b, 0x13, 4000); },
     Outcome::refused},
    {"no BPB on a 2HD disk: the usual layout", Base::fd_2hd,
     [](Bytes& b) { std::fill(b.begin() + 3, b.begin() + 0x20, 0); }, Outcome::sound},
    {"a raw 2HD disk whose first bytes read as an FDI header", Base::fd_2hd,
     [](Bytes& b) {
         std::fill(b.begin(), b.begin() + 0x20, 0);
         put32(b, 16, 1024);
         put32(b, 20, 8);
         put32(b, 24, 2);
         put32(b, 28, 77);
     },
     Outcome::sound},
    // containers
    {"image cut short", Base::fdi, [](Bytes& b) { b.resize(b.size() - 1024); }, Outcome::refused},
    {"container header size 0", Base::fdi, [](Bytes& b) { put32(b, 8, 0); }, Outcome::refused},
    {"container header size past the file", Base::fdi, [](Bytes& b) { put32(b, 8, 0x7FFFFFFF); },
     Outcome::refused},
    {"container size disagrees with its geometry", Base::fdi, [](Bytes& b) { put32(b, 28, 80); },
     Outcome::refused},
    {"HDI geometry disagrees", Base::hdi, [](Bytes& b) { put32(b, 24, 9); }, Outcome::refused},
    {"HDI cut short", Base::hdi, [](Bytes& b) { b.resize(b.size() - 512); }, Outcome::refused},
    {"NHD geometry disagrees", Base::nhd, [](Bytes& b) { put16(b, 0x11A, 18); }, Outcome::refused},
    // 4096 x 2^20 x 2^16 x 2^16 bytes is 2^64: wrapped, a disk size of 0 would add up
    {"HDI geometry product wraps past 64 bits", Base::hdi,
     [](Bytes& b) {
         put32(b, 12, 0);
         put32(b, 16, 4096);
         put32(b, 20, 1u << 20);
         put32(b, 24, 1u << 16);
         put32(b, 28, 1u << 16);
     },
     Outcome::refused},
    {"NHD geometry product wraps past 64 bits", Base::nhd,
     [](Bytes& b) {
         b.resize(512);
         put32(b, 0x114, 1u << 22);
         put16(b, 0x118, 1u << 15);
         put16(b, 0x11A, 1u << 15);
         put16(b, 0x11C, 4096);
     },
     Outcome::refused},
    {"SASI-sized HDI cut short", Base::hdi,
     [](Bytes& b) {
         put32(b, 16, 256);
         put32(b, 20, 33);
         put32(b, 24, 8);
         put32(b, 28, 615);
         put32(b, 12, 256 * 33 * 8 * 615);
         b.resize(4096 + 256 * 33 * 8 * 614);
     },
     Outcome::refused},
    {"partition starts after its end", Base::hdi, [](Bytes& b) { put16(b, FDI + 512 + 10, 700); },
     Outcome::refused},
    {"partition beyond the geometry", Base::hdi, [](Bytes& b) { put16(b, FDI + 512 + 14, 900); },
     Outcome::refused},
    {"partition head beyond the geometry", Base::hdi, [](Bytes& b) { b[FDI + 512 + 9] = 8; },
     Outcome::refused},
    // D88 records (the first track's first sector record is at 0x2B0)
    {"D88 data size disagrees with N", Base::d88, [](Bytes& b) { b[0x2B0 + 3] = 2; },
     Outcome::refused},
    {"D88 sector count 0", Base::d88, [](Bytes& b) { put16(b, 0x2B0 + 4, 0); }, Outcome::refused},
    {"D88 sector count in the hundreds", Base::d88, [](Bytes& b) { put16(b, 0x2B0 + 4, 300); },
     Outcome::refused},
    {"D88 duplicate R", Base::d88, [](Bytes& b) { b[0x2B0 + 1040 + 2] = b[0x2B0 + 2]; },
     Outcome::refused},
    {"D88 R out of range", Base::d88, [](Bytes& b) { b[0x2B0 + 2] = 9; }, Outcome::refused},
    {"D88 track offset inside the header", Base::d88, [](Bytes& b) { put32(b, 0x24, 0x100); },
     Outcome::refused},
    {"D88 track offset past the file", Base::d88, [](Bytes& b) { put32(b, 0x24, 0x7FFFFFF0); },
     Outcome::refused},
    {"D88 disk size past the file", Base::d88,
     [](Bytes& b) { put32(b, 0x1C, uint32_t(b.size() + 1)); }, Outcome::refused},
};

class Damage : public ::testing::Test {
   protected:
    Scratch s;
    std::map<Base, Bytes> bases;

    // The good images: SAVE0.ZRS (2500 bytes, three clusters) and SAVE1.ZRS in the root,
    // \SUB\INNER below.
    const Bytes& base(Base b) {
        auto it = bases.find(b);
        if (it != bases.end()) return it->second;
        Bytes img;
        const std::string s0 = host_file(s, "SAVE0.ZRS", Bytes(2500, 0x30)),
                          s1 = host_file(s, "SAVE1.ZRS", Bytes(100, 0x31));
        auto fill = [&](const std::string& where) {
            EXPECT_TRUE(mcopy_in(where, s0, "SAVE0.ZRS"));
            EXPECT_TRUE(mcopy_in(where, s1, "SAVE1.ZRS"));
            EXPECT_TRUE(mmd(where, "SUB"));
            EXPECT_TRUE(mmd(where, "SUB/INNER"));
        };
        if (b == Base::hdi || b == Base::nhd) {
            const std::string p = s.path("hd");
            uint64_t at = 0;
            EXPECT_TRUE(make_hd(p, b == Base::hdi ? HdKind::hdi : HdKind::nhd, at));
            fill(p + "@@" + std::to_string(at));
            img = load(p);
        } else if (b == Base::fd_144) {
            const std::string p = s.path("fd144.img");
            EXPECT_TRUE(sh("mformat -C -i " + p + " -f 1440 ::"));
            fill(p);
            img = load(p);
        } else {
            const std::string p = s.path("fd.hdm");
            EXPECT_TRUE(make_2hd(p));
            fill(p);
            img = load(p);
            if (b == Base::fdi) img = fdi_of(img);
            if (b == Base::d88) img = d88_of(img);
        }
        return bases[b] = img;
    }
};

TEST_F(Damage, EveryCaseIsRefusedOrReadAsAnErrorAndTheImageStaysAsItWas) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Bytes img = base(c.base);
        c.patch(img);
        const std::string path = s.path("damaged.img");
        save(path, img);
        ImageRequest req;
        req.image = path;
        if (c.dir) {
            req.dir = c.dir;
            req.dir_given = true;
        }
        ImageMounted m;
        std::string error;
        std::vector<std::string> several;
        const bool opened = image_volume_open(req, m, error, several);
        if (c.outcome == Outcome::refused) {
            EXPECT_FALSE(opened);
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            EXPECT_EQ(load(path), img);
            continue;
        }
        ASSERT_TRUE(opened) << error;
        EXPECT_TRUE(several.empty());
        Volume v = fat_volume(m.fat);
        void* self = v.state.get();
        VolNode n;
        v.ops->resolve(self, "\\SAVE0.ZRS", n);
        ASSERT_EQ(n.type, VOL_FILE);
        VolFileId f = 0;
        ASSERT_EQ(v.ops->open(self, n, 2, f), 0);
        Bytes buf(8192);
        size_t got = 0;
        const bool read = v.ops->read(self, f, 0, buf.data(), buf.size(), got);
        EXPECT_EQ(read, c.outcome != Outcome::read_error);
        const Bytes edit(3000, 0x77);
        const VolStored stored = v.ops->write(self, f, 0, edit.data(), edit.size(), nullptr);
        v.ops->close(self, f);
        if (c.outcome == Outcome::sound) {
            EXPECT_EQ(stored, VolStored::all);
            continue;
        }
        EXPECT_EQ(stored, VolStored::failed);
        VolNode nn;
        v.ops->resolve(self, "\\SAVE0.ZRS", nn);
        EXPECT_NE(v.ops->create(self, nn, false, f), 0);  // nor emptied
        EXPECT_NE(v.ops->remove(self, nn), 0);            // nor deleted, freeing what others hold
        EXPECT_EQ(load(path), img);
    }
}

TEST_F(Damage, TheSaveSearchSurvivesADirectoryLeadingBackToItsParent) {
    Bytes img = base(Base::fd_2hd);
    const uint16_t sub = get16(img, root_entry(img, 0, "SUB        ") + 26);
    put16(img, cluster_at(0, sub) + 2 * 32 + 26, sub);
    const std::string path = s.path("loop.hdm");
    save(path, img);
    ImageMounted m;
    std::string error;
    std::vector<std::string> several;
    ASSERT_TRUE(image_volume_open(ImageRequest{path, "", false, 0, 0}, m, error, several));
    EXPECT_EQ(m.dir, "\\");
    VolNode n;
    Volume v = fat_volume(m.fat);
    v.ops->resolve(v.state.get(), "SUB\\INNER\\INNER\\INNER\\SAVE0.ZRS", n);
    EXPECT_EQ(n.type, VOL_NONE);
}

}  // namespace
