// Disk faults at every step of a save: the whole editor run in-process, the user saving slot
// 4 after typing over a number, while the stand-in DOS makes one create, open, write or close
// go wrong. Whatever fails, the message is shown, the save file is either as it was or holds
// the whole edited image, and the backup is absent, as it was, or the image as loaded.
#include <algorithm>
#include <map>
#include <vector>

#include "tests/app/app_support.h"

namespace {

enum class SaveAfter { untouched, written };
enum class BackupAfter { absent, as_before, loaded };

struct Case {
    std::string what;
    bool backup_before;  // an older, longer SAVE3.old is there
    DosFault fault;
    const char* message;  // null: the save succeeds (the fault is never reached)
    SaveAfter save;
    BackupAfter backup;
};

// The DOS calls of one save, in order. Without a backup: create, write, close of the backup,
// then open, write, close of the save file. With one, the backup is opened instead of made.
std::vector<Case> fault_cases() {
    struct WriteKind {
        const char* what;
        DosFaultKind kind;
        uint32_t stored;
    };
    const WriteKind writes[] = {
        {"I/O error, nothing stored", DOS_FAULT_WRITE, 0},
        {"I/O error after 1000 bytes", DOS_FAULT_WRITE, 1000},
        {"disk full, nothing stored", DOS_FAULT_DISK_FULL, 0},
        {"disk full one byte short", DOS_FAULT_DISK_FULL, SAVE_SIZE - 1},
    };
    std::vector<Case> cases;
    for (bool before : {false, true}) {
        const std::string b = before ? "backup there: " : "no backup: ";
        const BackupAfter untouched_backup = before ? BackupAfter::as_before : BackupAfter::absent;
        if (before) {
            cases.push_back({b + "backup open",
                             true,
                             {DOS_FAULT_OPEN, 1},
                             CANNOT_CREATE,
                             SaveAfter::untouched,
                             BackupAfter::as_before});
            cases.push_back({b + "save file open",
                             true,
                             {DOS_FAULT_OPEN, 2},
                             NOT_FOUND_WRITE,
                             SaveAfter::untouched,
                             BackupAfter::loaded});
            // An existing backup is never made afresh (which would cut it short).
            cases.push_back({b + "create",
                             true,
                             {DOS_FAULT_CREATE, 1},
                             nullptr,
                             SaveAfter::written,
                             BackupAfter::loaded});
        } else {
            cases.push_back({b + "backup create",
                             false,
                             {DOS_FAULT_CREATE, 1},
                             CANNOT_CREATE,
                             SaveAfter::untouched,
                             BackupAfter::absent});
            cases.push_back({b + "save file open",
                             false,
                             {DOS_FAULT_OPEN, 1},
                             NOT_FOUND_WRITE,
                             SaveAfter::untouched,
                             BackupAfter::loaded});
        }
        for (const WriteKind& w : writes) {
            cases.push_back({b + "backup write, " + w.what,
                             before,
                             {w.kind, 1, w.stored},
                             WRITE_FAILED,
                             SaveAfter::untouched,
                             untouched_backup});
            cases.push_back({b + "save file write, " + w.what,
                             before,
                             {w.kind, 2, w.stored},
                             WRITE_FAILED,
                             SaveAfter::untouched,
                             BackupAfter::loaded});
        }
        // A failed flush: an existing backup holds the new bytes, a new one is removed.
        cases.push_back({b + "backup close",
                         before,
                         {DOS_FAULT_CLOSE, 1},
                         WRITE_FAILED,
                         SaveAfter::untouched,
                         before ? BackupAfter::loaded : BackupAfter::absent});
        cases.push_back({b + "save file close",
                         before,
                         {DOS_FAULT_CLOSE, 2},
                         WRITE_FAILED,
                         SaveAfter::written,
                         BackupAfter::loaded});
        cases.push_back({b + "third write",
                         before,
                         {DOS_FAULT_WRITE, 3},
                         nullptr,
                         SaveAfter::written,
                         BackupAfter::loaded});
    }
    return cases;
}

class SaveFaultsTest : public AppTest {};

TEST_F(SaveFaultsTest, EveryFaultOfASaveKeepsTheFilesWholeAndShowsItsMessage) {
    SaveImage as_read = demo_image(20, 9);
    put_weapon(as_read, 1, 1, 100, 10, 5);
    put_weapon(as_read, 2, 2, 100, 10, 5);
    SaveImage edited = as_read;
    word_put(weapon_slot(&edited, 1)->power, 5);  // the typed 5 over the power 100
    const Bytes old_backup(3000, 0xEE);
    // An older, longer backup keeps its bytes after the image.
    Bytes backup_loaded = old_backup;
    std::copy(as_read.bytes.begin(), as_read.bytes.end(), backup_loaded.begin());

    std::map<const char*, Bytes> pictures;
    start();
    for (const char* m : {CANNOT_CREATE, WRITE_FAILED, NOT_FOUND_WRITE})
        pictures[m] = message_picture(m);

    int injected = 0;
    for (const Case& c : fault_cases()) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        write_save(3, as_read);
        if (c.backup_before) write_file("SAVE3.old", old_backup);
        boot();

        Bytes shown;
        size_t open_after_save = 99;
        bool hit = false;
        {
            Pump p;
            // The fault is armed while the question waits, so it counts the save's calls only.
            p.key(PCKEY_DOWN, 4).key(PCKEY_RETURN).type("5").key(PCKEY_ESC);
            p.then([&] { mach().dos.fault = c.fault; }).type("y");
            if (c.message) p.then([&] { shown = top_window_picture(); }).key(PCKEY_RETURN);
            p.then([&] {
                 open_after_save = mach().dos.files.size();
                 hit = mach().dos.fault.hit;
             }).key(PCKEY_F10);
            p.type("y");
            EXPECT_EQ(run_main(), 0);
        }
        EXPECT_EQ(open_after_save, 0u) << "every file is closed on every path";
        EXPECT_EQ(hit, c.message != nullptr);
        injected += hit;
        if (c.message) {
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown, pictures[c.message]);
        }

        EXPECT_EQ(read_file("SAVE3.ZRS"),
                  image_bytes(c.save == SaveAfter::written ? edited : as_read));
        switch (c.backup) {
            case BackupAfter::absent: EXPECT_FALSE(exists("SAVE3.old")); break;
            case BackupAfter::as_before: EXPECT_EQ(read_file("SAVE3.old"), old_backup); break;
            case BackupAfter::loaded:
                EXPECT_EQ(read_file("SAVE3.old"),
                          c.backup_before ? backup_loaded : image_bytes(as_read));
                break;
        }
        // No stray file appears beside them.
        size_t entries = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) entries++;
        EXPECT_EQ(entries, exists("SAVE3.old") ? 2u : 1u);
    }
    EXPECT_GE(injected, 20);
}

// A disk that fills up for real (the stand-in's free space), over a short save file that must
// grow: nothing of the edited image may land in it, and the new backup goes again.
TEST_F(SaveFaultsTest, AFullDiskLeavesAShortSaveFileAsItWas) {
    const Bytes short_save(100, 0x11);
    struct Case {
        const char* what;
        uint64_t free;
        bool backup_stays;
    };
    const Case cases[] = {
        {"no room for the backup", 1000, false},
        {"room for the backup only", SAVE_SIZE + 500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        write_file("SAVE3.ZRS", short_save);
        cfg.disk_free = c.free;
        boot();
        start();
        ASSERT_EQ(save_read(3, loaded_image(), edit_image()), 0);
        edit_image()->bytes[SAVE_SUPPLIES] = 80;
        Bytes shown;
        int16_t result = 0;
        {
            Pump p;
            p.then([&] { shown = top_window_picture(); }).key(PCKEY_RETURN);
            result = save_write("SAVE3.ZRS", "SAVE3.old", loaded_image(), edit_image());
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(shown, message_picture(WRITE_FAILED));
        EXPECT_EQ(read_file("SAVE3.ZRS"), short_save);
        EXPECT_EQ(exists("SAVE3.old"), c.backup_stays);
        if (c.backup_stays) {
            EXPECT_EQ(read_file("SAVE3.old"), image_bytes(*loaded_image()));
        }
    }
    cfg.disk_free = UINT64_MAX;
}

}  // namespace
