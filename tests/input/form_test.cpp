// The numeric field editor, number formatting and the walk through a form.
#include "ui/input/form.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/scripted_input.h"
#include "tests/support/ui_fixture.h"
#include "ui/text/glyph.h"
#include "ui/text/text.h"

namespace {

// Checks the numeric field editor, the number formatter and the form walk by feeding scripted keys
// and clicks and comparing stored text, shown cells, end code and bell count. Input has to be
// queued in a ScriptedInput before the editor or form is entered, because the call returns only on
// a key that ends it. Text buffers are filled with a marker character beforehand, so a write past
// the field shows up. The form tests build on the same window and add three linked fields.
constexpr int16_t COL = 2, ROW = 1;

class FormTest : public UiTest {
   protected:
    Window* w = nullptr;
    std::array<const char*, 10> labels{};  // an empty bar, so the console's 0x06 pairs count
    // The base fixture comes first, as the window is opened on the machine it sets up. The label
    // set is installed last, and without it the function key rows would get no event from their
    // byte pairs.
    void SetUp() override {
        UiTest::SetUp();
        w = win_open(64, 80, 20, 4, 8, 16, 16, 0);
        ASSERT_NE(w, nullptr);
        txt_set_colors(w, 7, 0);
        fkey_labels_current_set(labels.data());
    }
    uint32_t bells() const { return mach().con.bells; }
    // A fresh machine and window for the next case of a table.
    void restart() {
        machine_halt();
        // SetUp is virtual, so in a FormRunTest this call also refills the texts, links and zones
        // that the previous case has changed.
        SetUp();
    }
};

// Both old and stored describe exactly three cells, without a terminator. The bell count is
// absolute, which works because every case starts on a fresh machine.
struct NumberCase {
    const char* what;
    const char* old;
    uint16_t decimals;
    uint16_t flags;
    // The 0x06 byte and the digit after it are written as two adjacent literals, because a hex
    // escape takes in every hex digit that follows.
    std::vector<std::string> input;  // one step each
    const char* stored;
    EventCode end;
    uint32_t bells;
};

// Moving and erasing decide what is applied. "12" then HOME then "3" leaves "32" and is stored as
// " 32", while "12" followed by two cursor lefts goes back to the first cell and leaves the old
// "100" alone. With two decimals "123" would need six cells, so the three that fit are kept. In
// the locked row four keys before Return ring three bells.
TEST_F(FormTest, NumericFieldStoresTheTypedNumberOnAcceptingKeys) {
    const NumberCase cases[] = {
        {"typed over the old value", "100", 0, 0, {"5", "\r"}, "  5", KEY_RETURN, 0},
        {"rounded", "100", 0, 0, {"1.5", "\r"}, "  2", KEY_RETURN, 0},
        {"negative", "100", 0, 0, {"-7", "\r"}, " -7", KEY_RETURN, 0},
        {"sign alone is zero", "100", 0, 0, {"+", "\r"}, "  0", KEY_RETURN, 0},
        {"point alone is zero", "100", 0, 0, {".", "\r"}, "  0", KEY_RETURN, 0},
        {"ESC applies", "100", 0, 0, {"12", "\x1b"}, " 12", KEY_ESC, 0},
        {"cursor down applies", "100", 0, 0, {"9", "\x1f"}, "  9", KEY_DOWN, 0},
        {"function key applies",
         "100",
         0,
         0,
         {"4",
          "\x06"
          "2"},
         "  4",
         EV_FKEY + 2,
         0},
        {"left twice stores nothing", "100", 0, 0, {"12", "\x1d\x1d", "\r"}, "100", KEY_RETURN, 0},
        {"right at the last cell ends unapplied", "100", 0, 0, {"12", "\x1c"}, "100", KEY_RIGHT, 0},
        {"right at the last cell stays",
         "100",
         0,
         EDIT_STAY,
         {"12", "\x1c", "\r"},
         " 12",
         KEY_RETURN,
         0},
        {"left at the first cell ends", "100", 0, 0, {"\x1d"}, "100", KEY_LEFT, 0},
        {"left at the first cell stays",
         "100",
         0,
         EDIT_STAY,
         {"\x1d", "3", "\r"},
         "  3",
         KEY_RETURN,
         0},
        {"BS takes back one", "100", 0, 0, {"12", "\x08", "\r"}, "  1", KEY_RETURN, 0},
        {"BS at the first cell", "100", 0, 0, {"\x08", "5", "\r"}, "  5", KEY_RETURN, 0},
        {"CLR blanks the value", "100", 0, 0, {"\x0c", "\r"}, "   ", KEY_RETURN, 0},
        {"CLR then a digit", "100", 0, 0, {"12", "\x0c", "3", "\r"}, "  3", KEY_RETURN, 0},
        {"HOME types over the start", "100", 0, 0, {"12", "\x0b", "3", "\r"}, " 32", KEY_RETURN, 0},
        {"decimals cut to the width", "  0", 2, 0, {"123", "\r"}, "123", KEY_RETURN, 0},
        {"refused keys beep", "100", 0, 0, {"a", "\x11", "\x7f", "\r"}, "100", KEY_RETURN, 3},
        {"no room beeps", "100", 0, 0, {"1234", "\r"}, "123", KEY_RETURN, 1},
        {"EDIT_CLEAR blanks first", "100", 0, EDIT_CLEAR, {"\r"}, "   ", KEY_RETURN, 0},
        {"a half rounds away from zero", "100", 0, 0, {"2.5", "\r"}, "  3", KEY_RETURN, 0},
        {"EDIT_LOCKED refuses typing and clearing",
         "100",
         0,
         EDIT_LOCKED,
         {"5", "\x1c", "\x08", "\x0c", "\r"},
         "100",
         KEY_RETURN,
         3},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // Replacing only the first three bytes leaves an X right behind the field, where a stray
        // terminator would be noticed.
        char text[8] = "XXXXXXX";
        std::memcpy(text, c.old, 3);
        ScriptedInput in;
        for (const std::string& s : c.input) in.type(s);
        EventCode e = field_edit_number(w, text, COL, ROW, 3, c.decimals, c.flags);
        EXPECT_EQ(e, c.end);
        EXPECT_EQ(std::string(text, 3), c.stored);
        EXPECT_EQ(text[3], 'X');  // no terminator without EDIT_TERMINATE
        EXPECT_EQ(bells(), c.bells);
        // Every key must have been read; a leftover would mean that the edit ended too early.
        EXPECT_EQ(in.remaining(), 0u);
    }
}

// The screen shows "500" during the edit, the typed 5 over the first digit of "100", while the
// buffer ends up as "  5". Both pictures are compared with the same text drawn by txt_put_n.
TEST_F(FormTest, TypingShowsOverTheOldValueAndTheStoredValueComesBack) {
    char text[8] = "100";
    w->attr = ATTR_WIDE;  // switched off for the edit, so each byte takes one cell
    std::vector<uint8_t> shown;
    ScriptedInput in;
    // The callback sits between the two keys, so it captures the cells after the 5 is shown and
    // before Return applies it.
    in.type("5").then([&] { shown = cell_bytes(w, COL, ROW, 3); }).type("\r");
    field_edit_number(w, text, COL, ROW, 3, 0, EDIT_TERMINATE);
    EXPECT_EQ(w->attr, ATTR_WIDE);
    EXPECT_STREQ(text, "  5");
    // Taken before the reference texts are drawn, since those go over the same cells.
    std::vector<uint8_t> after = cell_bytes(w, COL, ROW, 3);

    // The edit has put ATTR_WIDE back, and it must be off for the reference text to take one cell
    // per byte as well.
    w->attr = 0;
    txt_put_n(w, COL, ROW, "500", 3);
    EXPECT_EQ(shown, cell_bytes(w, COL, ROW, 3));
    txt_put_n(w, COL, ROW, "  5", 3);
    EXPECT_EQ(after, cell_bytes(w, COL, ROW, 3));
}

// A scratch line as typed (the rest of it blank) and the field text number_reformat makes of
// it; nothing is written past the field.
struct ReformatCase {
    const char* scratch;
    int16_t width;
    uint16_t decimals;
    const char* text;
};

void expect_reformats(std::initializer_list<ReformatCase> cases) {
    for (const ReformatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scratch << " at " << c.decimals);
        // The number is copied without its terminator into a line of 40 blanks, so it ends at a
        // blank or at the field width. A case may therefore be at most 40 characters long.
        std::array<char, 40> scratch;
        scratch.fill(' ');
        std::memcpy(scratch.data(), c.scratch, std::strlen(c.scratch));
        std::array<char, 48> text;
        // The marker lets the check of text[c.width] catch one character too many. It needs a
        // width below 48.
        text.fill('#');
        number_reformat(scratch.data(), text.data(), c.width, c.decimals);
        EXPECT_EQ(std::string(text.data(), c.width), c.text);
        EXPECT_EQ(text[c.width], '#');
    }
}

// Text without a number counts as zero, so "abc" becomes "  0". Decimals are added before the
// result is cut to the width: "99999" with two decimals would be "99999.00", and its first five
// characters are kept.
TEST_F(FormTest, NumberFormattingRightAlignsRoundsAndCuts) {
    expect_reformats({
        {"1.5  ", 5, 0, "    2"},
        {"12.5  ", 6, 2, " 12.50"},
        {"-3   ", 5, 1, " -3.0"},
        {"abc", 3, 0, "  0"},
        {" 42", 3, 0, " 42"},
        {"99999", 5, 2, "99999"},
    });
}

// Rounding works on the digits as text. The double nearest to 1.005 lies slightly below it and
// would give 1.00, but the typed 5 must round up to 1.01. Only the first dropped digit decides, so
// 1.0049 stays 1.00. In 9.995 the carry passes both nines and adds a digit, giving 10.00.
TEST_F(FormTest, HalvesRoundAwayFromZeroOnTheTypedDigits) {
    // Each scratch at most width characters long, as the editor types it.
    expect_reformats({
        {"2.5", 3, 0, "  3"},
        {"0.5", 3, 0, "  1"},
        {"1.5", 3, 0, "  2"},
        {"-2.5", 4, 0, "  -3"},
        {"-0.5", 4, 0, "  -1"},
        {"0.125", 5, 2, " 0.13"},
        {"-0.125", 6, 2, " -0.13"},
        {"0.25", 4, 1, " 0.3"},
        {"2.49", 3, 0, "  2"},
        // Decimal text no double holds exactly: rounded as typed, not as its binary neighbour.
        {"1.005", 5, 2, " 1.01"},
        {"2.675", 5, 2, " 2.68"},
        {"1.0049", 6, 2, "  1.00"},
        // The carry runs through the nines; digits beyond a double's precision stay as typed.
        {"9.995", 6, 2, " 10.00"},
        {"99.95", 5, 1, "100.0"},
        {"-.5", 3, 0, " -1"},
        {"123456789012345678901.5", 23, 0, "  123456789012345678902"},
    });
}

TEST_F(FormTest, FieldsWiderThanTheScratchLineAreClearedShownAndEndedInFull) {
    // 45 cells: typing stops at the 39-cell scratch line, but the number is laid out, the
    // field cleared and redrawn, and the terminator stored over all 45.
    const std::string digits(39, '1');
    struct Case {
        const char* what;
        std::string input;
        std::string stored;
        uint32_t bells;
    } cases[] = {
        {"a number over the whole field", "7\r", std::string(44, ' ') + "7", 0},
        {"CLR blanks the whole field", "\x0c\r", std::string(45, ' '), 0},
        {"typing ends at the scratch line", digits + "1\r", std::string(6, ' ') + digits, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        Window* wide = win_open(0, 80, 60, 2, 8, 16, 16, 0);
        ASSERT_NE(wide, nullptr);
        txt_set_colors(wide, 7, 0);
        std::array<char, 64> text;
        text.fill('#');
        std::memset(text.data(), '0', 45);
        txt_put_n(wide, 0, 0, text.data(), 45);
        ScriptedInput in;
        // The third case types 40 digits: the last one finds no room and rings the single bell,
        // and the 39 before it are stored behind six blanks.
        in.type(c.input);
        field_edit_number(wide, text.data(), 0, 0, 45, 0, EDIT_TERMINATE);
        EXPECT_EQ(std::string(text.data(), 45), c.stored);
        // EDIT_TERMINATE puts the zero behind the full 45 cells, not behind the 39 that can be
        // typed, and the byte after it stays untouched.
        EXPECT_EQ(text[45], 0);
        EXPECT_EQ(text[46], '#');
        EXPECT_EQ(bells(), c.bells);
        // Saved first, because drawing the expected text replaces what the editor left on the
        // screen.
        const std::vector<uint8_t> shown = cell_bytes(wide, 0, 0, 45);
        txt_put_n(wide, 0, 0, c.stored.data(), 45);
        EXPECT_EQ(shown, cell_bytes(wide, 0, 0, 45));
    }

    // A 39-digit number with decimals asked for fills the field exactly and stops there.
    std::array<char, 64> scratch;
    scratch.fill('9');
    std::array<char, 64> text;
    text.fill('#');
    // The scratch holds 64 nines and no blank, so the width alone ends the number. No cell is left
    // for a point or for the 30 decimals.
    number_reformat(scratch.data(), text.data(), 39, 30);
    EXPECT_EQ(std::string(text.data(), 39), std::string(39, '9'));
    EXPECT_EQ(text[39], '#');
}

TEST_F(FormTest, BeepRingsTheBell) {
    uint32_t before = bells();
    beep();
    EXPECT_EQ(bells(), before + 1);
}

// Three fields in a row, the last a text field: 0 <-> 1 <-> 2 by the cursor keys, Return
// 0 -> 1 -> 2 -> end.
class FormRunTest : public FormTest {
   protected:
    // Four bytes per field hold three digits and a terminator. The table keeps pointers into this
    // array, so it has to live as long as the table.
    std::array<std::array<char, 4>, 3> texts{};
    std::array<FormField, 3> table{};
    std::array<HotZone, 4> zones{};
    void SetUp() override {
        FormTest::SetUp();
        // A link of -1 means that there is no field that way. For field 0 the expression i - 1
        // gives this value by itself, and the last field needs the explicit test.
        for (int i = 0; i < 3; ++i) {
            std::memcpy(texts[i].data(), "000", 4);
            table[i] = FormField{texts[i].data(),
                                 static_cast<int16_t>(5 * i),
                                 0,
                                 3,
                                 0,
                                 0,
                                 static_cast<int16_t>(i < 2 ? i + 1 : -1),
                                 -1,
                                 -1,
                                 static_cast<int16_t>(i - 1),
                                 static_cast<int16_t>(i < 2 ? i + 1 : -1)};
            zones[i] = HotZone{static_cast<int16_t>(5 * i), 0, 3, 0};
        }
        table[2].decimals = FIELD_TEXT;  // edited in place: typing over 000 keeps the rest
        // The entry after the three field zones is zero throughout and closes the list, as
        // form_run is given a pointer to the zones and not their number.
        zones[3] = HotZone{0, 0, 0, 0};
    }
    // Pixel inside the middle cell of field i.
    int field_x(int i) const { return w->x + (5 * i + 2) * 8 + 4; }
    // Below the title comes half of a 16-pixel row, which puts the click inside row 0, where all
    // three fields lie.
    int field_y() const { return w->y + w->title_h + 8; }
    std::string text(int i) const { return std::string(texts[i].data(), 3); }
};

// A missing link acts differently by key: Return on the last field ends the form, while a cursor
// key without a link beeps and stays. Three cursor rights from field 0 pass its cells and enter
// field 1, so the 5 is stored there and field 0 keeps "000". Field 2 is a text field, so a 3 typed
// there gives "300" and not "  3".
TEST_F(FormRunTest, LinksChooseTheNextField) {
    struct Case {
        const char* what;
        bool with_zones;
        std::vector<std::string> input;  // "@i" clicks field i, "@-" clicks the desktop
        std::array<const char*, 3> stored;
        EventCode end;
        uint32_t bells;
    } cases[] = {
        {"Return walks to the end",
         false,
         {"1\r", "2\r", "3\r"},
         {"  1", "  2", "300"},
         KEY_RETURN,
         0},
        {"no link up beeps and stays",
         false,
         {"\x1e", "4\r", "\x1b"},
         {"  4", "000", "000"},
         KEY_ESC,
         1},
        {"right from the last cell",
         false,
         {"\x1c\x1c\x1c", "5\x1b"},
         {"000", "  5", "000"},
         KEY_ESC,
         0},
        {"left at the first field beeps",
         false,
         {"\x1d", "6\x1b"},
         {"  6", "000", "000"},
         KEY_ESC,
         1},
        {"function key ends",
         false,
         {"\x06"
          "9"},
         {"000", "000", "000"},
         EV_FKEY + 9,
         0},
        {"click without zones keeps the field",
         false,
         {"@2", "7\x1b"},
         {"  7", "000", "000"},
         KEY_ESC,
         0},
        {"click on a zone picks its field",
         true,
         {"@2", "7\x1b"},
         {"000", "000", "700"},
         KEY_ESC,
         0},
        {"click on no zone keeps the field",
         true,
         {"@-", "8\x1b"},
         {"  8", "000", "000"},
         KEY_ESC,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        ScriptedInput in;
        // All steps are queued in order before form_run starts. The digit after "@" picks the
        // field, and "@-" clicks at (600, 20), above the window, whose top edge is at 80.
        for (const std::string& s : c.input) {
            if (s == "@-")
                in.click_at(600, 20, 0);
            else if (s[0] == '@')
                in.click_at(field_x(s[1] - '0'), field_y(), 0);
            else
                in.type(s);
        }
        // The walk starts at field 0. With a null zone list the click on field 2 changes nothing
        // and the 7 goes into field 0; with the zones it goes into field 2.
        EventCode e = form_run(w, table.data(), 0, c.with_zones ? zones.data() : nullptr, 6);
        EXPECT_EQ(e, c.end);
        // All three fields are compared in each case, so a value stored in the wrong field is
        // caught as well.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(text(i), c.stored[i]) << "field " << i;
        EXPECT_EQ(mach().con.bells, c.bells);
        EXPECT_EQ(zone_list(), nullptr);  // the form's zones are gone again
    }
}

}  // namespace
