// The editor end to end: what a scripted session leaves in the game directory.
#include "tests/e2e/editor_e2e.h"

namespace {

// Drives the editor with key scripts against a prepared game directory and compares the files left
// there byte for byte. The editor tests write SAVE images, run a script that opens a slot, answers
// the save question and quits, then read back the .ZRS and .old files; the last test runs the demo
// tool twice instead. Slot k of the list is SAVE(k-1).ZRS, so DOWN 4 opens SAVE3. POWER is the
// offset of a little-endian word in a 61-byte weapon record.
constexpr int POWER = 28;

TEST_F(EditorE2E, LeavingSlotFourWithoutSavingWritesNothing) {
    for (int f : {0, 3, 5}) write_file("SAVE" + std::to_string(f) + ".ZRS", save_with(f, {1, 2}));
    const auto before = files();
    ASSERT_EQ(run("key DOWN 4\nkey RETURN\nkey ESC\ntype N\nkey F10\ntype y\n"), 0)
        << output("err.txt");
    EXPECT_EQ(files(), before);
}

TEST_F(EditorE2E, SavingSlotFourWritesTheBackupAndTheImage) {
    const Bytes as_read = save_with(30, {1, 2, 3});
    write_file("SAVE3.ZRS", as_read);
    ASSERT_EQ(run("key DOWN 4\nkey RETURN\nkey ESC\ntype Y\nkey F10\ntype y\n"), 0)
        << output("err.txt");
    // Nothing was edited, so the backup and the rewritten save both equal the bytes that were
    // loaded.
    EXPECT_EQ(read_file("SAVE3.old"), as_read);
    EXPECT_EQ(read_file("SAVE3.ZRS"), as_read);
    // A leftover temporary file would show up here as a third entry.
    EXPECT_EQ(files().size(), 2u);
}

TEST_F(EditorE2E, TypedNumbersReachTheFile) {
    const Bytes as_read = save_with(30, {1, 2, 3});
    write_file("SAVE3.ZRS", as_read);
    // 5 over the power 100 of slot 1, minus five into slot 2, then f7 and f8.
    ASSERT_EQ(run("key DOWN 4\nkey RETURN\ntype 5\nkey DOWN\ntype -5\nkey F7\nkey F8\n"
                  "key ESC\ntype y\nkey F10\ntype y\n"),
              0)
        << output("err.txt");
    const Bytes saved = read_file("SAVE3.ZRS");
    ASSERT_EQ(saved.size(), size_t(SAVE_SIZE));
    EXPECT_EQ(weapon_word(saved, 1, POWER), 5);
    EXPECT_EQ(weapon_word(saved, 2, POWER), 0xFFFB);
    Bytes want = as_read;
    want[size_t(SAVE_WEAPONS + POWER)] = 5;
    want[size_t(SAVE_WEAPONS + POWER + 1)] = 0;
    // -5 is stored as the word 0xFFFB, low byte first: 0xFB at offset 28 of the second record,
    // 0xFF at 29.
    want[size_t(SAVE_WEAPONS + 61 + POWER)] = 0xFB;
    want[size_t(SAVE_WEAPONS + 61 + POWER + 1)] = 0xFF;
    // What F7 and F8 leave together: 8 at byte 703, 80 in 710 to 713, and 1 in the rest of 694 to
    // 709.
    for (int i = 694; i <= 713; i++) want[size_t(i)] = i >= 710 ? 80 : i == 703 ? 8 : 1;
    EXPECT_EQ(saved, want);
    EXPECT_EQ(read_file("SAVE3.old"), as_read);
}

TEST_F(EditorE2E, NumbersTooWideForTheirFieldsSurviveUnlessRetyped) {
    Bytes as_read = save_with(30, {1, 2});
    auto put = [&](int k, int offset, uint16_t v) {
        as_read[size_t(SAVE_WEAPONS + 61 * (k - 1) + offset)] = uint8_t(v & 0xFF);
        as_read[size_t(SAVE_WEAPONS + 61 * (k - 1) + offset + 1)] = uint8_t(v >> 8);
    };
    put(1, POWER, 1000);
    put(1, POWER + 2, uint16_t(-100));
    put(2, POWER + 4, 0x8000);
    write_file("SAVE0.ZRS", as_read);
    // Slot 1: its power left alone, 7 typed over its ammunition ("***").
    ASSERT_EQ(run("key DOWN\nkey RETURN\nkey RIGHT 3\ntype 7\nkey ESC\ntype y\nkey F10\ntype y\n"),
              0)
        << output("err.txt");
    Bytes want = as_read;
    // Only the ammunition word changes, from 0xFF9C (-100) to 7; the 1000 and the 0x8000 must come
    // through the save untouched.
    want[size_t(SAVE_WEAPONS + POWER + 2)] = 7;
    want[size_t(SAVE_WEAPONS + POWER + 3)] = 0;
    EXPECT_EQ(read_file("SAVE0.ZRS"), want);
}

TEST_F(EditorE2E, SavingTwiceBacksUpTheFirstSave) {
    write_file("SAVE0.ZRS", save_with(1, {1}));
    // The pointer stays on slot 1 when the list comes back, so Return opens it again.
    ASSERT_EQ(run("key DOWN\nkey RETURN\ntype 7\nkey ESC\ntype y\n"
                  "key RETURN\ntype 8\nkey ESC\ntype y\nkey F10\ntype y\n"),
              0)
        << output("err.txt");
    // The backup is one save behind: it holds the 7 of the first save, no longer the original.
    EXPECT_EQ(weapon_word(read_file("SAVE0.old"), 1, POWER), 7);
    EXPECT_EQ(weapon_word(read_file("SAVE0.ZRS"), 1, POWER), 8);
}

TEST_F(EditorE2E, DemoSavesAreTheSameEveryTime) {
    ASSERT_EQ(process_run({ZRS_DEMO_TOOL, dir}, "", "", ""), 0);
    const auto first = files();
    // Emptied so that leftovers of the first run cannot make the second look equal.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    ASSERT_EQ(process_run({ZRS_DEMO_TOOL, dir}, "", "", ""), 0);
    EXPECT_EQ(files(), first);
    // Some slots are missing, the others are whole images carrying at least one weapon.
    EXPECT_GE(first.size(), 8u);
    EXPECT_LT(first.size(), 10u);
    for (const auto& [name, bytes] : first) {
        SCOPED_TRACE(name);
        ASSERT_EQ(bytes.size(), size_t(SAVE_SIZE));
        EXPECT_NE(bytes[SAVE_WEAPONS], 0);
    }
}

}  // namespace
