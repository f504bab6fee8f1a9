// Reading and writing inside each container kind, checked by mtools and fsck.fat: the saves
// read back, the FAT copies agree, fsck finds nothing new, no byte outside the volume changes.
#include <gtest/gtest.h>

#include <ctime>

#include "machine/disk/image_volume.h"
#include "machine/dos.h"
#include "tests/disk/disk_fixture.h"

using namespace disk_fixture;

namespace {

enum class Kind { raw, fdi, d88, hdi, nhd };

struct Made {
    std::string image;
    uint64_t vol_at = 0, vol_bytes = 0;
    bool d88 = false;
};

Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = uint8_t(seed + i * 7 + i / 251);
    return b;
}

const Bytes SAVE0 = pattern(2500, 1), SAVE1 = pattern(100, 2);

// An image of `kind` holding \README.TXT and \SAVEDATA\SAVE0.ZRS, SAVE1.ZRS.
Made make_image(const Scratch& s, Kind kind) {
    Made m;
    const std::string f0 = host_file(s, "SAVE0.ZRS", SAVE0), f1 = host_file(s, "SAVE1.ZRS", SAVE1),
                      rd = host_file(s, "README.TXT", pattern(40, 3));
    std::string spec;
    if (kind == Kind::hdi || kind == Kind::nhd) {
        m.image = s.path(kind == Kind::hdi ? "game.hdi" : "game.nhd");
        EXPECT_TRUE(make_hd(m.image, kind == Kind::hdi ? HdKind::hdi : HdKind::nhd, m.vol_at));
        m.vol_bytes = HD_BYTES - HD_CYL_BYTES;
        spec = m.image + "@@" + std::to_string(m.vol_at);
    } else {
        spec = s.path("flat.hdm");
        EXPECT_TRUE(make_2hd(spec));
        m.vol_bytes = 1232 * 1024;
    }
    EXPECT_TRUE(mmd(spec, "SAVEDATA"));
    EXPECT_TRUE(mcopy_in(spec, f0, "SAVEDATA/SAVE0.ZRS"));
    EXPECT_TRUE(mcopy_in(spec, f1, "SAVEDATA/SAVE1.ZRS"));
    EXPECT_TRUE(mcopy_in(spec, rd, "README.TXT"));
    switch (kind) {
        case Kind::raw: m.image = spec; break;
        case Kind::fdi:
            m.image = s.path("game.fdi");
            save(m.image, fdi_of(load(spec)));
            m.vol_at = FDI_HEADER;
            break;
        case Kind::d88:
            m.image = s.path("game.d88");
            save(m.image, d88_of(load(spec)));
            m.d88 = true;
            break;
        default: break;
    }
    return m;
}

// What mtools and fsck.fat look at: the volume as a file of its own.
std::string volume_copy(const Scratch& s, const Made& m) {
    const std::string p = s.path("volume.img");
    const Bytes img = load(m.image);
    if (m.d88) {
        save(p, flatten_d88(img));
    } else {
        save(p, Bytes(img.begin() + long(m.vol_at), img.begin() + long(m.vol_at + m.vol_bytes)));
    }
    return p;
}

// The bytes of an image the volume does not own: everything outside it, and for a D88 every
// disk and sector header.
Bytes outside_volume(const Made& m, const Bytes& img) {
    if (!m.d88) {
        Bytes b(img.begin(), img.begin() + long(m.vol_at));
        b.insert(b.end(), img.begin() + long(m.vol_at + m.vol_bytes), img.end());
        return b;
    }
    Bytes b(img.begin(), img.begin() + 0x2B0);
    for (size_t p = 0x2B0; p + 16 <= img.size(); p += 16 + 1024)
        b.insert(b.end(), img.begin() + long(p), img.begin() + long(p + 16));
    return b;
}

bool fat_copies_agree(const Bytes& vol) {
    const uint32_t bps = get16(vol, 0x0B), reserved = get16(vol, 0x0E), spf = get16(vol, 0x16);
    const auto a = vol.begin() + long(reserved) * bps, b = a + long(spf) * bps;
    return std::equal(a, b, b);
}

struct Opened {
    ImageMounted m;
    Volume vol;
};

Opened open_image(const std::string& image, const std::string& dir = "", bool given = false) {
    Opened o;
    std::string error;
    std::vector<std::string> several;
    ImageRequest req;
    req.image = image;
    req.dir = dir;
    req.dir_given = given;
    EXPECT_TRUE(image_volume_open(req, o.m, error, several)) << error;
    if (o.m.fat) o.vol = fat_volume(o.m.fat);
    return o;
}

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
    if (fresh)
        ASSERT_EQ(v.ops->create(v.state.get(), n, false, f), 0);
    else
        ASSERT_EQ(v.ops->open(v.state.get(), n, 1, f), 0);
    ASSERT_EQ(v.ops->write(v.state.get(), f, 0, data.data(), data.size(), nullptr), VolStored::all);
    ASSERT_TRUE(v.ops->close(v.state.get(), f));
}

class ImageRw : public ::testing::TestWithParam<Kind> {
   protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    Scratch s;
};

TEST_P(ImageRw, FindsTheSavesAndReadsThemWithTheirTimes) {
    const Made m = make_image(s, GetParam());
    Opened o = open_image(m.image);
    ASSERT_TRUE(o.m.fat);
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
    EXPECT_EQ(date, (2023 - 1980) << 9 | 1 << 5 | 2);
    EXPECT_EQ(time, 13 << 11 | 4 << 5 | 6 / 2);
    o.vol.ops->close(o.vol.state.get(), f);
    o.vol.ops->resolve(o.vol.state.get(), "SAVE9.ZRS", n);
    EXPECT_EQ(n.type, VOL_NONE);
    EXPECT_EQ(n.missing, DOS_ERR_FILE_NOT_FOUND);
    o.vol.ops->resolve(o.vol.state.get(), "NODIR\\SAVE9.ZRS", n);
    EXPECT_EQ(n.missing, DOS_ERR_PATH_NOT_FOUND);
}

TEST_P(ImageRw, ASaveWritesOnlyItsFilesAndKeepsTheVolumeSound) {
    const Made m = make_image(s, GetParam());
    const Bytes before = load(m.image);
    const std::string fsck_before = fsck_findings(s, volume_copy(s, m), 0, m.vol_bytes);
    const Bytes grown = pattern(5000, 9), same_size = pattern(100, 4);
    {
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
        std::tm tm{};
        gmtime_r(&t0, &tm);
        EXPECT_EQ(date, (tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
        EXPECT_NEAR(time >> 11, tm.tm_hour, 1);
    }
    const Bytes after = load(m.image);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(outside_volume(m, after), outside_volume(m, before));
    const std::string vol = volume_copy(s, m);
    EXPECT_TRUE(fat_copies_agree(load(vol)));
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

std::string kind_name(const ::testing::TestParamInfo<Kind>& info) {
    static const char* const NAMES[] = {"raw", "fdi", "d88", "hdi", "nhd"};
    return NAMES[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Containers, ImageRw,
                         ::testing::Values(Kind::raw, Kind::fdi, Kind::d88, Kind::hdi, Kind::nhd),
                         kind_name);

}  // namespace
