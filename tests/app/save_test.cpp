// Save files: the slot labels, reading a file into the two images, and writing the backup and
// the save file, with every failure shown in its message box.
#include "app/save.h"

#include <utime.h>

#include <ctime>

#include "machine/dos/hostfile.h"
#include "tests/app/app_support.h"

namespace {

class SaveTest : public AppTest {
   protected:
    // Sets the file's modification time and returns the label's date text for it.
    std::string set_time(const std::string& file, std::time_t t) {
        utimbuf times{t, t};
        utime(file.c_str(), &times);
        char text[16];
        std::strftime(text, sizeof text, "%b %d %H:%M", std::localtime(&t));
        return text;
    }
    // Runs `op` while recording the picture of any box it shows (dismissed with Return).
    template <typename Op>
    Bytes shown_by(Op op) {
        Bytes shown;
        Pump p;
        p.then([&] { shown = top_window_picture(); }).key(PCKEY_RETURN);
        op();
        return shown;
    }
};

TEST_F(SaveTest, LabelsShowLevelAndLocalDateOrQuestionMarks) {
    const std::string elsewhere = dir + "/elsewhere";
    std::filesystem::create_directory(elsewhere);
    // A Windows host folder takes a drive-rooted entry as relative; there the entry is given
    // relative to the current directory instead.
    cfg.path_env = "/nonexistent-dir" + std::string(1, host_path_separator()) +
                   (posix_host() ? elsewhere : "elsewhere");
    boot();

    write_save(0, demo_image(7));
    write_save(1, demo_image(255));
    write_save(4, demo_image(0));
    // A directory of a save file's name holds no save file.
    std::filesystem::create_directory(path("SAVE6.ZRS"));
    // Found only on PATH, under a lower-case name: DOS names match whatever the case.
    {
        const SaveImage im = demo_image(42);
        std::ofstream(elsewhere + "/save5.zrs", std::ios::binary)
            .write(reinterpret_cast<const char*>(im.bytes.data()), SAVE_SIZE);
    }
    const std::string t0 = set_time(path("SAVE0.ZRS"), 1767618420);  // early January 2026
    const std::string t1 = set_time(path("SAVE1.ZRS"), 1780000000);
    const std::string t4 = set_time(path("SAVE4.ZRS"), 1790000000);
    const std::string t5 = set_time(elsewhere + "/save5.zrs", 1800000000);

    EXPECT_EQ(slot_labels_build(), 0);
    const std::string expected[SLOT_COUNT] = {
        " 1 LEVEL  7 [" + t0 + "]",   " 2 LEVEL 255 [" + t1 + "]",  " 3 LEVEL ?? [??? ?? ??:??]",
        " 4 LEVEL ?? [??? ?? ??:??]", " 5 LEVEL  0 [" + t4 + "]",   " 6 LEVEL 42 [" + t5 + "]",
        " 7 LEVEL ?? [??? ?? ??:??]", " 8 LEVEL ?? [??? ?? ??:??]", " 9 LEVEL ?? [??? ?? ??:??]",
        "10 LEVEL ?? [??? ?? ??:??]",
    };
    for (int i = 0; i < SLOT_COUNT; i++) {
        EXPECT_EQ(slot_label(i), expected[i]) << i;
        EXPECT_EQ(slot_labels()[i], slot_label(i));
    }
}

TEST_F(SaveTest, AnUnreadableHeaderStopsTheLabels) {
    struct Case {
        const char* what;
        int bad_file;
        Bytes content;
        unsigned mode = 0644;
    };
    const Case cases[] = {
        {"fifteen bytes", 3, Bytes(15, 9)},
        {"empty file", 0, Bytes{}},
        // Found, but it cannot be opened for reading (no read permission bit, as root too).
        {"unreadable file", 5, Bytes(SAVE_SIZE, 1), 0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.mode & 0444) == 0 && !posix_host()) continue;  // no such file on this host
        scratch_dir_remove(dir);
        std::filesystem::create_directory(dir);
        for (int f = 0; f < SLOT_COUNT; f++) write_save(f, demo_image(f + 1));
        write_file("SAVE" + std::to_string(c.bad_file) + ".ZRS", c.content);
        chmod(path("SAVE" + std::to_string(c.bad_file) + ".ZRS").c_str(), c.mode);
        // Labels of an earlier build must not survive.
        EXPECT_EQ(slot_labels_build(), 1);
        for (int i = 0; i < SLOT_COUNT; i++) {
            if (i < c.bad_file)
                EXPECT_EQ(std::string(slot_label(i)).substr(0, 11),
                          (i == 9 ? "10" : " " + std::to_string(i + 1)) + " LEVEL " +
                              (i + 1 < 10 ? " " : "") + std::to_string(i + 1));
            else
                EXPECT_STREQ(slot_label(i), "") << i;
        }
    }
}

TEST_F(SaveTest, ReadTakesTheWholeFileAndZeroFillsAShortOne) {
    start();
    const SaveImage full = demo_image(12, 77);
    write_save(0, full);
    Bytes short_file(100);
    for (size_t i = 0; i < short_file.size(); i++) short_file[i] = uint8_t(200 - i);
    write_file("SAVE1.ZRS", short_file);

    ASSERT_EQ(save_read(0, loaded_image(), edit_image()), 0);
    EXPECT_EQ(image_bytes(*loaded_image()), image_bytes(full));
    EXPECT_EQ(image_bytes(*edit_image()), image_bytes(full));

    // Nothing of the first file is left after the end of the second.
    ASSERT_EQ(save_read(1, loaded_image(), edit_image()), 0);
    Bytes expected = short_file;
    expected.resize(SAVE_SIZE, 0);
    EXPECT_EQ(image_bytes(*loaded_image()), expected);
    EXPECT_EQ(image_bytes(*edit_image()), expected);
    // ... and it is written back whole.
    ASSERT_EQ(save_write("SAVE1.ZRS", "SAVE1.old", loaded_image(), edit_image()), 0);
    EXPECT_EQ(read_file("SAVE1.ZRS"), expected);
    EXPECT_EQ(read_file("SAVE1.old"), expected);
}

TEST_F(SaveTest, ReadFailuresShowTheirMessage) {
    start();
    write_save(2, demo_image(5));
    chmod(path("SAVE2.ZRS").c_str(), 0444);
    write_file("SAVE3.ZRS", Bytes{});
    write_save(4, demo_image(6));
    chmod(path("SAVE4.ZRS").c_str(), 0000);
    struct Case {
        const char* what;
        int16_t slot;
        const char* message;
    };
    const Case cases[] = {
        {"missing", 0, NOT_FOUND_READ},
        {"read-only, as the DOS attribute", 2, NOT_FOUND_READ},
        {"empty", 3, READ_FAILED},
        {"unreadable", 4, NOT_FOUND_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int16_t result = 0;
        const Bytes shown =
            shown_by([&] { result = save_read(c.slot, loaded_image(), edit_image()); });
        EXPECT_EQ(result, -1);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown, message_picture(c.message));
        EXPECT_EQ(win_top(), nullptr);
    }
    // The read-only file still has its label.
    slot_labels_build();
    EXPECT_EQ(std::string(slot_label(2)).substr(0, 11), " 3 LEVEL  5");
}

TEST_F(SaveTest, WriteStoresTheBackupAndThenTheSave) {
    start();
    const SaveImage as_read = demo_image(3, 5);
    SaveImage edited = as_read;
    edited.bytes[SAVE_SUPPLIES] = 80;
    // An existing longer backup keeps its bytes after the image.
    Bytes old_backup(3000, 0xEE);
    write_file("SAVE3.old", old_backup);
    write_save(3, as_read);

    ASSERT_EQ(save_write("SAVE3.ZRS", "SAVE3.old", &as_read, &edited), 0);
    EXPECT_EQ(read_file("SAVE3.ZRS"), image_bytes(edited));
    Bytes expected_backup = image_bytes(as_read);
    for (size_t i = SAVE_SIZE; i < old_backup.size(); i++) expected_backup.push_back(old_backup[i]);
    EXPECT_EQ(read_file("SAVE3.old"), expected_backup);

    char name[BACKUP_NAME_SIZE];
    backup_name_build("SAVE9.ZRS", name);
    EXPECT_STREQ(name, "SAVE9.old");
    EXPECT_STREQ(slot_file_name(9), "SAVE9.ZRS");
}

TEST_F(SaveTest, WriteFailuresFollowTheTable) {
    const SaveImage as_read = demo_image(3, 5);
    SaveImage edited = as_read;
    edited.bytes[SAVE_ITEMS] = 1;
    const Bytes short_save(100, 0x11);
    const Bytes old_backup(SAVE_SIZE, 0x22);
    struct Case {
        const char* what;
        bool save_present;  // SAVE3.ZRS in the current directory (100 bytes)
        bool backup_present;
        bool backup_read_only;
        uint64_t disk_free;
        const char* message;
        Bytes backup_after;  // empty: no backup file
    };
    const Bytes backup_written = image_bytes(as_read);
    const Case cases[] = {
        {"backup read-only", true, true, true, UINT64_MAX, CANNOT_CREATE, old_backup},
        {"backup write stores nothing", true, false, false, 0, WRITE_FAILED, Bytes{}},
        // A write stores all or nothing, and a backup made for nothing is removed again.
        {"backup write stores part", true, false, false, 1000, WRITE_FAILED, Bytes{}},
        {"save file missing", false, false, false, UINT64_MAX, NOT_FOUND_WRITE, backup_written},
        {"save write stores part", true, true, false, 500, WRITE_FAILED, backup_written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        scratch_dir_remove(dir);
        std::filesystem::create_directory(dir);
        start();
        if (c.save_present) write_file("SAVE3.ZRS", short_save);
        if (c.backup_present) write_file("SAVE3.old", old_backup);
        if (c.backup_read_only) chmod(path("SAVE3.old").c_str(), 0444);
        mach().dos.disk_free = c.disk_free;

        int16_t result = 0;
        const Bytes shown =
            shown_by([&] { result = save_write("SAVE3.ZRS", "SAVE3.old", &as_read, &edited); });
        EXPECT_EQ(result, -1);
        mach().dos.disk_free = UINT64_MAX;
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown, message_picture(c.message));

        if (c.backup_after.empty())
            EXPECT_FALSE(exists("SAVE3.old"));
        else
            EXPECT_EQ(read_file("SAVE3.old"), c.backup_after);
        // A failed save leaves the save file exactly as it was, never half written.
        if (c.save_present)
            EXPECT_EQ(read_file("SAVE3.ZRS"), short_save);
        else
            EXPECT_FALSE(exists("SAVE3.ZRS"));
    }
}

TEST_F(SaveTest, AFileFoundOnlyOnPathOpensButDoesNotSave) {
    const std::string elsewhere = dir + "/elsewhere";
    std::filesystem::create_directory(elsewhere);
    cfg.path_env = elsewhere;
    boot();
    start();
    const SaveImage im = demo_image(9, 3);
    std::ofstream(elsewhere + "/SAVE6.ZRS", std::ios::binary)
        .write(reinterpret_cast<const char*>(im.bytes.data()), SAVE_SIZE);
    ASSERT_EQ(save_read(6, loaded_image(), edit_image()), 0);
    EXPECT_EQ(image_bytes(*loaded_image()), image_bytes(im));
    edit_image()->bytes[SAVE_SUPPLIES] = 80;
    int16_t result = 0;
    const Bytes shown = shown_by(
        [&] { result = save_write("SAVE6.ZRS", "SAVE6.old", loaded_image(), edit_image()); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(shown, message_picture(NOT_FOUND_WRITE));
    EXPECT_EQ(read_file("SAVE6.old"), image_bytes(im));
    EXPECT_FALSE(exists("SAVE6.ZRS"));
    std::ifstream in(elsewhere + "/SAVE6.ZRS", std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), image_bytes(im));
}

}  // namespace
