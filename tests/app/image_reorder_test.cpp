// The editor's save into a disk image, cut off under the reordering model (tests/support/reorder.h:
// any subset of the writes since the last completed sync on the disk): the copy-on-write save
// on an FDI and an HDI, a save whose backup grows a full save directory by a cluster (FAT12
// with the directory's last FAT entry across two FAT sectors, and FAT16), and a save into a
// dynamic VHD that allocates a block, each with no backup yet and over one. After every state
// the image opens writable, SAVE0.ZRS is the old save or the new one in full, the backup is
// empty or whole, fsck.fat finds nothing but lost clusters, and a VHD keeps its format's rules
// and reads in qemu-img.
#include <cstdio>
#include <regex>

#include "app/save.h"
#include "machine/disk/disk.h"
#include "machine/disk/fat_internal.h"
#include "machine/disk/image_file.h"
#include "machine/disk/partition.h"
#include "machine/machine.h"
#include "tests/support/disk_fixture.h"
#include "tests/support/reorder.h"
#include "tests/support/vol_files.h"

namespace {

using namespace disk_fixture;

enum class Setup { plain, full_dir, straddle_dir, allocating };

struct Layout {
    const char* name;
    Kind kind;
    Setup setup;
    bool backup_before;  // SAVE0.OLD is there from an earlier save
};

// gtest names a case by this (in ctest's list too), not by the record's bytes.
void PrintTo(const Layout& l, std::ostream* os) {
    *os << l.name;
}

// fsck.fat's findings without the ones a cut may leave: lost clusters, and FAT copies that
// differ where DOS reads the first.
std::string unexpected(const std::string& all) {
    static const std::regex reclaimed("Reclaimed ([0-9]+) unused clusters? \\([0-9]+ bytes\\)\\.");
    std::string rest;
    size_t from = 0;
    while (from < all.size()) {
        const size_t nl = all.find('\n', from);
        const std::string line = all.substr(from, nl - from);
        from = nl + 1;
        if (std::regex_match(line, reclaimed) || line.empty() ||
            line == "Leaving filesystem unchanged." ||
            line == "FATs differ but appear to be intact." || line == "  Using first FAT." ||
            line.find("unused clusters") != std::string::npos)
            continue;
        rest += line + "\n";
    }
    return rest;
}

// fsck.fat's findings on the volume; a VHD's as qemu-img, a reader of its own, converts it
// (qemu-img has no check for VHD files).
std::string findings(const Scratch& s, const Made& m) {
    if (!m.hd) return fsck_findings(s, m.image, m.vol_at, m.vol_bytes);
    const Bytes raw = qemu_disk(s, m.image);
    if (raw.size() != m.disk_bytes) return "qemu-img cannot read the VHD\n";
    const std::string vol = s.path("qemu-volume.img");
    save(vol, Bytes(raw.begin() + long(m.vol_at), raw.begin() + long(m.vol_at + m.vol_bytes)));
    return fsck_findings(s, vol, 0, m.vol_bytes);
}

// `count` empty files F000.DAT.. put into \SAVEDATA by mtools.
bool empty_files(const Scratch& s, const std::string& where, int from, int count) {
    const std::string dir = s.path("empties" + std::to_string(from));
    std::filesystem::create_directories(dir);
    std::string names;
    for (int i = from; i < from + count; i++) {
        std::string name = std::to_string(i);
        name = "/F" + std::string(name.size() < 3 ? 3 - name.size() : 0, '0') + name + ".DAT";
        save(dir + name, {});
        names += " " + dir + name;
    }
    return sh("mcopy -o -i " + where + names + " ::SAVEDATA/");
}

class ImageReorder : public ::testing::TestWithParam<Layout> {};

TEST_P(ImageReorder, EveryStateACutMayLeaveHoldsTheOldSaveOrTheNew) {
    const Layout& l = GetParam();
    Scratch s;
    Made m = make_image(s, l.kind);
    const std::string hd_where = m.image + "@@" + std::to_string(m.vol_at);
    const Bytes older = pattern(SAVE_SIZE, 9);
    if (l.backup_before && !m.hd) {
        ASSERT_TRUE(mcopy_in(hd_where, host_file(s, "SAVE0.OLD", older), "SAVEDATA/SAVE0.OLD"));
    }
    if (l.setup == Setup::full_dir) {
        // FAT16 clusters of 2 KB: 64 entries, four of them ".", "..", SAVE0 and SAVE1. A filler
        // first, so that the cluster the directory grows into is mapped by another FAT sector
        // than its last one.
        ASSERT_TRUE(
            mcopy_in(hd_where, host_file(s, "FILLER.DAT", Bytes(600 * 2048, 7)), "FILLER.DAT"));
        ASSERT_TRUE(empty_files(s, hd_where, 0, 60 - (l.backup_before ? 1 : 0)));
    }
    if (l.setup == Setup::straddle_dir) {
        // The directory's second cluster is 682, whose 12-bit FAT entry has its low byte at
        // the end of the first FAT sector and its high half at the start of the second: the
        // directory, full, grows from there.
        ASSERT_TRUE(empty_files(s, hd_where, 0, 28 - (l.backup_before ? 1 : 0)));
        vol_files::Mounted im;
        std::string error;
        ASSERT_TRUE(vol_files::mounted(m.image, im, error)) << error;
        const uint32_t next = free_cluster(*im.fat, 2);
        im = {};
        ASSERT_LT(next, 682u);
        ASSERT_TRUE(mcopy_in(hd_where, host_file(s, "FILLER.DAT", Bytes((682 - next) * 1024, 7)),
                             "FILLER.DAT"));
        ASSERT_TRUE(empty_files(s, hd_where, 100, 32));
        ASSERT_TRUE(vol_files::mounted(m.image, im, error)) << error;
        std::vector<uint32_t> sectors;
        ASSERT_TRUE(dir_sectors(*im.fat, im.fat->cwd, sectors));
        ASSERT_EQ(sector_cluster(*im.fat, sectors.back()), 682u);
        int entries = 0;
        dir_walk(*im.fat, im.fat->cwd, true, [&](const DirItem&) { return ++entries, false; });
        ASSERT_EQ(entries, 64) << "both clusters full";
    }
    if (l.setup == Setup::allocating) {
        // A filler up to the end of the first block, so that the next free clusters lie in the
        // second, which is not allocated; a backup from an earlier save before it.
        vol_files::Mounted im;
        std::string error;
        ASSERT_TRUE(vol_files::mounted(m.image, im, error)) << error;
        const Volume v = fat_volume(im.fat);
        if (l.backup_before) {
            ASSERT_TRUE(vol_files::write(v, "\\SAVEDATA\\SAVE0.OLD", older, true));
        }
        const FatVolume& fv = *im.fat;
        const uint32_t free_c = free_cluster(fv, 2);
        const uint64_t at = m.vol_at + (fv.data_start + uint64_t(free_c - 2) * fv.spc) * fv.bps;
        const uint64_t filler = (hd_wrap::VHD_BLOCK - at) / cluster_bytes(fv) * cluster_bytes(fv);
        ASSERT_TRUE(vol_files::write(v, "\\FILLER.DAT", Bytes(filler, 0x11), true));
        ASSERT_EQ(hd_wrap::vhd_bat(load(m.image))[1], 0xFFFFFFFFu);
    }
    const Bytes pristine = load(m.image);
    const std::string fsck_before = unexpected(findings(s, m));
    ASSERT_EQ(fsck_before, "");

    // The save, once, with every write and sync of the image file recorded.
    SaveImage loaded, edit;
    std::copy_n(SAVE0.begin(), SAVE_SIZE, loaded.bytes.begin());
    edit = loaded;
    edit.bytes[100] ^= 0x5A;
    edit.bytes[2000] ^= 0xA5;
    Bytes new_save(edit.bytes.begin(), edit.bytes.end());
    new_save.insert(new_save.end(), SAVE0.begin() + SAVE_SIZE, SAVE0.end());
    const Bytes backup_new(loaded.bytes.begin(), loaded.bytes.end());
    std::vector<ImageFileEvent> log;
    {
        vol_files::Mounted im;
        std::string error;
        ASSERT_TRUE(vol_files::mounted(m.image, im, error)) << error;
        MachineConfig cfg;
        cfg.volume = fat_volume(im.fat);
        ASSERT_TRUE(machine_boot(cfg, &error)) << error;
        image_file_record(*im.file, &log);
        EXPECT_EQ(save_write("SAVE0.ZRS", "SAVE0.OLD", &loaded, &edit), 0);
        image_file_record(*im.file, nullptr);
        machine_halt();
    }
    const Bytes saved = load(m.image);
    if (l.setup == Setup::allocating) {
        EXPECT_NE(hd_wrap::vhd_bat(saved)[1], 0xFFFFFFFFu);
    }

    int syncs = 0;
    for (const ImageFileEvent& e : log) syncs += e.sync;
    save(m.image, pristine);
    const size_t states =
        reorder::for_each_state(pristine, log, [&](const Bytes& state, const std::string& label) {
            SCOPED_TRACE(label);
            reorder::put_state(m.image, state, log);
            vol_files::Mounted im;
            std::string error;
            ASSERT_TRUE(vol_files::mounted(m.image, im, error)) << "the image opens: " << error;
            ASSERT_FALSE(im.fat->dev.read_only) << "the image can still be written";
            const Volume v = fat_volume(im.fat);
            const Bytes now = vol_files::read(v, "SAVE0.ZRS");
            EXPECT_TRUE(now == SAVE0 || now == new_save) << now.size();
            const Bytes backup = vol_files::read(v, "SAVE0.OLD");
            if (l.backup_before) {
                EXPECT_TRUE(backup == older || backup == backup_new) << backup.size();
            } else {
                EXPECT_TRUE(backup.empty() || backup == backup_new) << backup.size();
            }
            im = {};
            EXPECT_EQ(unexpected(findings(s, m)), fsck_before);
            if (m.hd) {
                EXPECT_EQ(hd_wrap::vhd_fault(state), "");
            }
        });
    std::printf("reordered cuts, %s: %zu states over %d syncs and %zu writes\n", l.name, states,
                syncs, log.size() - size_t(syncs));
    RecordProperty("reordered_states", int(states));
}

std::string layout_name(const ::testing::TestParamInfo<Layout>& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(uint8_t(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(
    Saves, ImageReorder,
    ::testing::Values(
        Layout{"FDI first save", Kind::fdi, Setup::plain, false},
        Layout{"FDI over a backup", Kind::fdi, Setup::plain, true},
        Layout{"HDI first save", Kind::hdi, Setup::plain, false},
        Layout{"HDI over a backup", Kind::hdi, Setup::plain, true},
        Layout{"FDI full directory across FAT sectors", Kind::fdi, Setup::straddle_dir, false},
        Layout{"HDI full directory", Kind::hdi, Setup::full_dir, false},
        Layout{"VHD allocating first save", Kind::vhd_dynamic, Setup::allocating, false},
        Layout{"VHD allocating over a backup", Kind::vhd_dynamic, Setup::allocating, true}),
    layout_name);

}  // namespace
