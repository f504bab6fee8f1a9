// The function-key bar: labels, zones, and the key definitions behind them.
#include "app/fkeybar.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/lio.h"
#include "tests/support/scripted_input.h"
#include "tests/support/ui_fixture.h"
#include "ui/text/text.h"

namespace {

constexpr const char* SUPPLY_MARKED = "#\x95\xE2\x8B\x8B#";  // #補給#

// No label set is put up here, so a test can see the key definitions as fkeybar_reset leaves them.
// The tests then follow a label set through its three effects: the cells drawn, the zones for
// clicks and the strings the console sends.
class FkeyBarTest : public UiTest {
   protected:
    void SetUp() override {
        UiTest::SetUp();
        lio_init();
        screen_init(8, 16);
        fkeybar_reset();
    }
    // Bytes that pressing f(i + 1) puts into the keyboard stream.
    std::vector<uint8_t> sent_by(int i) {
        // The queue is cleared before and after, so the result holds this key's bytes alone and
        // the next evt_poll finds none of them.
        mach().con.queue.clear();
        console_press(static_cast<PcKey>(PCKEY_F1 + i));
        std::vector<uint8_t> out(mach().con.queue.begin(), mach().con.queue.end());
        mach().con.queue.clear();
        return out;
    }
    // The list ends at the first zone of width 0. The zones are copied, so they stay valid when
    // another label set is put up.
    std::vector<HotZone> zones() const {
        std::vector<HotZone> out;
        for (const HotZone* z = fkey_zones(); z->width != 0; ++z) out.push_back(*z);
        return out;
    }
};

// Eleven editing keys take six bytes each from KEYDEF_EDIT: the code first, then zeros. Key 4, at
// offset 24, sends 0x1E; keys 0 and 1 send nothing.
TEST_F(FkeyBarTest, InitialDefinitionsSilenceTheFunctionKeysAndProgramTheEditingKeys) {
    const uint8_t* d = key_defs();
    for (int o = 0; o < KEYDEF_EDIT; ++o) ASSERT_EQ(d[o], 0) << o;
    const uint8_t sent[11] = {0, 0, 0x11, 0x7F, 0x1E, 0x1D, 0x1C, 0x1F, 0x0C, 0x01, 0x0B};
    for (int j = 0; j < 11; ++j) {
        EXPECT_EQ(d[KEYDEF_EDIT + 6 * j], sent[j]) << j;
        for (int b = 1; b < 6; ++b) EXPECT_EQ(d[KEYDEF_EDIT + 6 * j + b], 0) << j;
    }
}

TEST_F(FkeyBarTest, MainLabelsLeaveOnlyF10Sounding) {
    fkey_bar_set(main_fkey_labels());
    EXPECT_EQ(fkey_labels_current(), main_fkey_labels());
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(sent_by(i).empty()) << "f" << i + 1;
        EXPECT_EQ(evt_poll(), 0);
    }
    // The console sends a prefix and the digit '9', which evt_poll turns into one event.
    console_press(PCKEY_F10);
    EXPECT_EQ(evt_poll(), EV_FKEY + 9);
    // The editing keys still send their codes.
    console_press(PCKEY_INS);
    EXPECT_EQ(evt_poll(), KEY_INS);
    EXPECT_EQ(std::memcmp(mach().con.keydefs.data(), key_defs(), KEY_DEFS_SIZE), 0);
    EXPECT_EQ(fkey_zone_count(), 1);
}

// The editor set comes back after the main one, so zones or key strings left over from the set
// before would show.
TEST_F(FkeyBarTest, ZonesFollowTheLabelsInKeyOrder) {
    struct Case {
        const char* what;
        const char** labels;
        std::vector<int> keys;
    } cases[] = {
        {"editor", editor_fkey_labels(), {1, 2, 6, 7, 9}},
        {"main", main_fkey_labels(), {9}},
        {"editor again", editor_fkey_labels(), {1, 2, 6, 7, 9}},
    };
    // Labels start 7 cells apart, except for a wider gap of 10 between f5 and f6.
    const int columns[10] = {4, 11, 18, 25, 32, 42, 49, 56, 63, 70};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fkey_bar_set(c.labels);
        std::vector<HotZone> z = zones();
        ASSERT_EQ(z.size(), c.keys.size());
        EXPECT_EQ(fkey_zone_count(), static_cast<int16_t>(c.keys.size()));
        for (size_t k = 0; k < z.size(); ++k) {
            int i = c.keys[k];
            // A zone stores the column before its label: f7 is drawn from column 49 and its zone
            // holds 48. The click test below shows that cell 48 itself is not part of it.
            EXPECT_EQ(z[k].column, columns[i] - 1);
            EXPECT_EQ(z[k].row, FKEY_BAR_ROW);
            EXPECT_EQ(z[k].width, 6);
            EXPECT_EQ(z[k].code, EV_FKEY + i);
        }
        for (int i = 0; i < 10; ++i) {
            bool labelled = c.labels[i] != nullptr;
            std::vector<uint8_t> expected;
            // For f7, i is 6 and the pair is the prefix and '6'.
            if (labelled) expected = {FKEY_PREFIX, static_cast<uint8_t>('0' + i)};
            EXPECT_EQ(sent_by(i), expected) << "f" << i + 1;
        }
        // What the console holds is the block; SHIFT + function keys and editing keys stay.
        EXPECT_EQ(std::memcmp(mach().con.keydefs.data(), key_defs(), KEY_DEFS_SIZE), 0);
        for (int o = KEYDEF_SHIFT_FKEY; o < KEYDEF_EDIT; ++o) ASSERT_EQ(key_defs()[o], 0) << o;
        EXPECT_EQ(key_defs()[KEYDEF_EDIT + 6 * 4], KEY_UP);
        // One registration of the bar at a time, on the whole screen.
        int bar_sets = 0;
        // Putting up a new set must replace the bar's registration; if it added another, the
        // second case would already count two.
        for (const ZoneSet* s = zone_list(); s; s = s->next)
            if (s->zones == fkey_zones()) ++bar_sets;
        EXPECT_EQ(bar_sets, 1);
    }
}

TEST_F(FkeyBarTest, AClickOnALabelGivesItsKey) {
    fkey_bar_set(main_fkey_labels());
    ScriptedInput in;
    in.click_at(70 * 8 + 12, 23 * 16 + 8, 0);
    EXPECT_EQ(evt_wait(screen_window(), 0), EV_FKEY + 9);

    fkey_bar_set(editor_fkey_labels());
    in.click_at(49 * 8 + 2, 23 * 16 + 15, 1);  // f7, right button
    EXPECT_EQ(evt_wait(screen_window(), 0), EV_FKEY + 6);
    in.click_at(48 * 8 + 4, 23 * 16 + 8, 0);  // just left of the f7 label
    EXPECT_EQ(evt_wait(screen_window(), 0), EV_LBUTTON);
}

// Every pixel of the cells is colour 7 (the bar's background).
bool blank_cells(int column, int count) {
    // Colour 7 means planes 0 to 2 set and plane 3 clear. The bytes come plane after plane, so i /
    // per_plane is the plane: with 96 bytes each, byte 287 is still in plane 2 and byte 288 in
    // plane 3.
    std::vector<uint8_t> cells = cell_bytes(screen_window(), column, FKEY_BAR_ROW, count);
    size_t per_plane = cells.size() / 4;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] != (i / per_plane < 3 ? 0xFF : 0x00)) return false;
    return true;
}

TEST_F(FkeyBarTest, LabelPositionsWithoutALabelShowSixBlankCells) {
    fkey_bar_set(editor_fkey_labels());
    EXPECT_FALSE(blank_cells(11, 6));  // 武交換 drawn
    EXPECT_TRUE(blank_cells(4, 6));
    fkey_bar_set(main_fkey_labels());
    // Column 11 held a label a moment ago, so this also shows that a new set wipes the old labels.
    for (int column : {4, 11, 18, 25, 32, 42, 49, 56, 63}) EXPECT_TRUE(blank_cells(column, 6));
    EXPECT_FALSE(blank_cells(70, 5));
    EXPECT_TRUE(blank_cells(75, 1));  // " 終了" is five bytes; its terminator draws blank
    EXPECT_EQ(pending_lead(), 0);
}

TEST_F(FkeyBarTest, MarkedLabelsKeepTheirKey) {
    const char** labels = editor_fkey_labels();
    // Writes into the array the bar itself hands out, so the change lasts until fkeybar_reset puts
    // the plain label back.
    labels[6] = SUPPLY_MARKED;
    fkey_bar_set(labels);
    console_press(PCKEY_F7);
    EXPECT_EQ(evt_poll(), EV_FKEY + 6);
    console_press(PCKEY_F8);
    EXPECT_EQ(evt_poll(), EV_FKEY + 7);
    fkeybar_reset();
    EXPECT_NE(std::strcmp(editor_fkey_labels()[6], SUPPLY_MARKED), 0);
}

// After a leading 0xFE come five label bytes, and what follows them is sent in place of the prefix
// pair: here "xyz". Both labels still get a zone with the usual event code.
TEST_F(FkeyBarTest, ALabelCanCarryItsOwnKeyString) {
    std::array<const char*, 10> labels{};
    // The literal is split because A to E are hex digits and would otherwise be read as part of
    // the \xFE escape.
    labels[3] =
        "\xFE"
        "ABCDExyz";
    labels[4] =
        "\xFE"
        "AB";  // shorter than a label: no string of its own
    fkey_bar_set(labels.data());
    EXPECT_EQ(sent_by(3), (std::vector<uint8_t>{'x', 'y', 'z'}));
    // Such a label sends nothing at all, not even the prefix pair.
    EXPECT_TRUE(sent_by(4).empty());
    std::vector<HotZone> z = zones();
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0].code, EV_FKEY + 3);
    EXPECT_EQ(z[1].code, EV_FKEY + 4);
}

// Only the zone list is cut off, by a width of 0 in its first entry. The count stays at the editor
// set's 5, so it is the end mark, not the count, that tells which zones are live.
TEST_F(FkeyBarTest, NoLabelSetEmptiesTheZonesAndLeavesTheRest) {
    fkey_bar_set(editor_fkey_labels());
    std::vector<uint8_t> screen = planes_copy();
    auto defs = mach().con.keydefs;
    fkey_bar_set(nullptr);
    EXPECT_EQ(fkey_labels_current(), nullptr);
    EXPECT_EQ(fkey_zones()[0].width, 0);
    EXPECT_EQ(fkey_zone_count(), 5);
    EXPECT_EQ(mach().con.keydefs, defs);
    EXPECT_EQ(planes_copy(), screen);
    // Without a label set the console's prefix pairs are dropped.
    console_press(PCKEY_F2);
    EXPECT_EQ(evt_poll(), 0);
}

}  // namespace
