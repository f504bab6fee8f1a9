// A medium that fails at the n-th sector write, for every n a change makes: the change is
// reported failed and the image is as it was, byte for byte.
#include <gtest/gtest.h>

#include <functional>

#include "machine/disk/disk.h"
#include "machine/disk/fat.h"
#include "machine/dos/dos.h"
#include "tests/support/cut_device.h"
#include "tests/support/disk_fixture.h"
#include "tests/support/failing_device.h"

using namespace disk_fixture;

namespace {

struct Op {
    const char* name;
    // The change under test; true when the volume reported it done.
    std::function<bool(const Volume&)> run;
};

VolFileId open_file(const Volume& v, const std::string& name, int mode) {
    VolNode n;
    v.ops->resolve(v.state.get(), name, n);
    VolFileId f = 0;
    return v.ops->open(v.state.get(), n, mode, f) == 0 ? f : 0;
}

const Bytes BIG = [] {
    Bytes b(9000);
    for (size_t i = 0; i < b.size(); i++) b[i] = uint8_t(i * 13);
    return b;
}();

const Op OPS[] = {
    {"grow a file past its chain",
     [](const Volume& v) {
         VolFileId f = open_file(v, "SAVE0.ZRS", 2);
         return f && v.ops->write(v.state.get(), f, 100, BIG.data(), BIG.size()) == VolStored::all;
     }},
    {"overwrite in place",
     [](const Volume& v) {
         VolFileId f = open_file(v, "SAVE0.ZRS", 1);
         return f && v.ops->write(v.state.get(), f, 0, BIG.data(), 2000) == VolStored::all;
     }},
    {"make a file in a full directory",
     [](const Volume& v) {
         VolNode n;
         v.ops->resolve(v.state.get(), "NEW.BAK", n);
         VolFileId f = 0;
         return v.ops->create(v.state.get(), n, false, f) == 0;
     }},
    {"empty a file",
     [](const Volume& v) {
         VolFileId f = open_file(v, "SAVE0.ZRS", 1);
         return f && v.ops->set_size(v.state.get(), f, 0) == VolStored::all;
     }},
    {"delete a file",
     [](const Volume& v) {
         VolNode n;
         v.ops->resolve(v.state.get(), "SAVE0.ZRS", n);
         return v.ops->remove(v.state.get(), n) == 0;
     }},
};

// A 2HD floppy whose \SAVES directory fills its one cluster (32 entries), SAVE0.ZRS in it.
std::string make_floppy(const Scratch& s) {
    const std::string img = s.path("fd.hdm");
    EXPECT_TRUE(make_2hd(img));
    EXPECT_TRUE(mmd(img, "SAVES"));
    const std::string src = host_file(s, "SAVE0.ZRS", Bytes(2500, 0x5A));
    EXPECT_TRUE(mcopy_in(img, src, "SAVES/SAVE0.ZRS"));
    for (int i = 0; i < 29; i++)
        EXPECT_TRUE(mcopy_in(img, src, "SAVES/F" + std::to_string(i) + ".DAT"));
    return img;
}

TEST(FatFaults, EveryFailedSectorWriteLeavesTheImageAsItWas) {
    Scratch s;
    const std::string img = make_floppy(s);
    const Bytes pristine = load(img);
    for (const Op& op : OPS) {
        SCOPED_TRACE(op.name);
        int n = 1;
        for (; n < 64; n++) {
            save(img, pristine);
            DiskImage disk;
            std::string error;
            ASSERT_TRUE(disk_open(img, 0, disk, error)) << error;
            std::shared_ptr<FailingDevice> failing;
            auto fat = fat_mount(failing_device(disk.device, failing, n), error);
            ASSERT_TRUE(fat) << error;
            ASSERT_TRUE(fat_change_dir(*fat, "\\SAVES", error)) << error;
            const bool done = op.run(fat_volume(fat));
            if (failing->writes < n) {
                EXPECT_TRUE(done);  // the change needed fewer writes: it went through
                EXPECT_NE(load(img), pristine);
                break;
            }
            EXPECT_FALSE(done) << "write " << n;
            EXPECT_EQ(load(img), pristine) << "write " << n;
            // The same mount goes on from the FAT as it was: a later change leaves the volume
            // sound, and the file the failed change worked on can still be written.
            const Volume v = fat_volume(fat);
            for (const char* name : {"SAVE0.ZRS", "F0.DAT"}) {
                const VolFileId f = open_file(v, name, 2);
                ASSERT_NE(f, 0u) << name;
                EXPECT_EQ(v.ops->write(v.state.get(), f, 0, BIG.data(), BIG.size()), VolStored::all)
                    << name;
                v.ops->close(v.state.get(), f);
            }
            std::string text;
            EXPECT_TRUE(sh("fsck.fat -n " + img, &text)) << "write " << n << "\n" << text;
        }
        EXPECT_GT(n, 2) << "a change writes data or an entry and the FAT copies";
    }
}

// The writes and syncs of `op` on the floppy, in order.
std::shared_ptr<FailingDevice> logged(const Op& op) {
    Scratch s;
    const std::string img = make_floppy(s);
    DiskImage disk;
    std::string error;
    std::shared_ptr<FailingDevice> log;
    EXPECT_TRUE(disk_open(img, 0, disk, error)) << error;
    auto fat = fat_mount(failing_device(disk.device, log, 0), error);
    EXPECT_TRUE(fat && fat_change_dir(*fat, "\\SAVES", error)) << error;
    EXPECT_TRUE(fat && op.run(fat_volume(fat))) << op.name;
    return log;
}

// A file that grows is written anew: its data into free clusters, then the FAT (first copy,
// then second), then its entry switched to the new chain in one write, then the old chain
// freed in both copies; each kind synced before the next that relies on it.
TEST(FatFaults, AChangeWritesDataThenBothFatsThenTheEntryThenFreesTheOldChain) {
    std::shared_ptr<FailingDevice> log;
    ASSERT_NO_FATAL_FAILURE(log = logged(OPS[0]));
    // On this 2HD floppy (512-byte device sectors, 1024-byte logical ones): the FATs at
    // logical sectors 1-2 and 3-4, the root at 5-10, data from 11 (\SAVES among it).
    auto part = [](uint64_t dev_sector) {
        const uint64_t logical = dev_sector / 2;
        return logical < 3 ? 1 : logical < 5 ? 2 : logical < 11 ? 3 : 0;
    };
    std::vector<int> parts;
    std::vector<size_t> boundaries;
    for (size_t i = 0; i < log->written.size(); i++) {
        const int p = part(log->written[i]);
        if (!parts.empty() && parts.back() != p && !(parts.back() == 1 && p == 2))
            boundaries.push_back(i);
        if (parts.empty() || parts.back() != p) parts.push_back(p);
    }
    // Data, FAT 1, FAT 2, the entry (in \SAVES, a data cluster again), FAT 1, FAT 2.
    EXPECT_EQ(parts, (std::vector<int>{0, 1, 2, 0, 1, 2}));
    const size_t entry_at = boundaries.at(1);
    EXPECT_EQ(part(log->written[entry_at + 1]), 1) << "the entry is one write";
    // A sync before the entry (it reaches the data and the FAT) and before the old chain is
    // freed (the entry no longer reaches it); none between the data and the FAT, which nothing
    // reaches yet, and none after the freeing, on which nothing relies.
    auto synced = [&](size_t b) {
        return std::find(log->synced.begin(), log->synced.end(), b) != log->synced.end();
    };
    EXPECT_FALSE(synced(boundaries.at(0)));
    EXPECT_TRUE(synced(boundaries.at(1)));
    EXPECT_TRUE(synced(boundaries.at(2)));
    EXPECT_EQ(log->synced.back(), boundaries.at(2));
}

// A file cut to nothing lets go of its chain in its entry first, then in the FAT: a stop
// between loses clusters, never leaves an entry reaching free ones.
TEST(FatFaults, ATruncationWritesTheEntryBeforeTheFat) {
    std::shared_ptr<FailingDevice> log;
    ASSERT_NO_FATAL_FAILURE(log = logged(OPS[3]));
    ASSERT_EQ(log->written.size(), 3u) << "the entry, then one sector of each FAT copy";
    EXPECT_GE(log->written[0] / 2, 11u) << "the entry, in \\SAVES";
    EXPECT_EQ(log->written[1] / 2, 1u);
    EXPECT_EQ(log->written[2] / 2, 3u);
}

// A change whose undo cannot be written either leaves the volume read-only for the rest of the
// run, even once the medium takes writes again: what the image holds is no longer known.
TEST(FatFaults, AnUndoThatFailsLeavesTheVolumeReadOnly) {
    Scratch s;
    const std::string img = make_floppy(s);
    DiskImage disk;
    std::string error;
    ASSERT_TRUE(disk_open(img, 0, disk, error)) << error;
    std::shared_ptr<CutDevice> cut;
    auto fat = fat_mount(cut_device(disk.device, cut, 2, false, true), error);
    ASSERT_TRUE(fat) << error;
    ASSERT_TRUE(fat_change_dir(*fat, "\\SAVES", error)) << error;
    const Volume v = fat_volume(fat);
    EXPECT_FALSE(OPS[0].run(v));
    cut->off = false;
    const Bytes after = load(img);
    for (const Op& op : OPS) EXPECT_FALSE(op.run(v)) << op.name;
    EXPECT_EQ(load(img), after);
    const VolFileId f = open_file(v, "SAVE0.ZRS", 0);
    EXPECT_NE(f, 0u) << "still read";
    v.ops->close(v.state.get(), f);
}

}  // namespace
