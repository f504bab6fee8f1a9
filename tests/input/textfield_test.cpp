// The text field editor: Shift-JIS kept whole, insert and overwrite, refusals, the caret shape.
#include "ui/input/textfield.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lio.h"
#include "tests/support/scripted_input.h"
#include "tests/support/ui_fixture.h"
#include "ui/input/caret.h"
#include "ui/input/form.h"
#include "ui/text/text.h"

namespace {

// Drives field_edit_text over a six-byte field and checks the stored bytes, the event that ended
// the edit, the bells, the caret and the screen. A test queues input as steps in a ScriptedInput,
// and callbacks placed between the steps look at the cursor, caret or planes while the editor is
// still waiting, since much of that state is undone on return. The fixture opens a fresh window on
// a started machine, and the big table restarts both for each case so that the bell count and key
// queue begin empty.
constexpr int16_t COL = 3, ROW = 1, WIDTH = 6;

// Kept as separate literals because a hex escape takes in every hex digit that follows: "\xBFabcd"
// would be read as one oversized escape, while KAN "abcd" gives the six bytes intended.
#define KAN "\x8A\xBF"  // 漢
#define JI "\x8E\x9A"   // 字

class TextFieldTest : public UiTest {
   protected:
    Window* w = nullptr;
    // Ten null labels. As a member the array outlives the edits that run while its pointer is set.
    std::array<const char*, 10> labels{};
    void SetUp() override {
        UiTest::SetUp();
        lio_init();
        // The screen window's cell size is set by hand here, as this fixture does not call
        // screen_init itself.
        screen_window()->cell_w = 8;
        screen_window()->cell_h = 16;
        w = win_open(64, 80, 20, 3, 8, 16, 16, 0);
        ASSERT_NE(w, nullptr);
        txt_set_colors(w, 7, 0);
        fkey_labels_current_set(labels.data());
    }
    // Halts the machine before SetUp starts it again. The window pointer w is replaced, so one
    // saved from before the call must not be used.
    void restart() {
        machine_halt();
        SetUp();
    }
    // The editing position, read from the text cursor while the editor waits.
    int position() const { return (text_window()->cur_x - w->x) / 8 - 1 - COL; }
};

struct EditCase {
    const char* what;
    const char* old;  // WIDTH bytes
    uint16_t flags;
    std::vector<std::string> input;  // one step each
    // Compared over exactly WIDTH bytes, so a shorter text has to be padded with spaces; a shorter
    // literal would be read past its end.
    const char* stored;
    EventCode end;
    // One bell for each refused character or command, not for each byte: a refused KAN rings once,
    // while the three bytes 01, 80 and FF ring three times.
    uint32_t bells;
};

TEST_F(TextFieldTest, EditsKeepDoubleByteCharactersWhole) {
    // In the input, \x1c to \x1e are right, left and up, \x11 switches between insert and
    // overwrite, \x0b is HOME and \x0c CLR. Overwriting half of a character blanks its other half:
    // JI typed over "a" KAN "bcd" takes cells 0 and 1, and the orphaned trail byte in cell 2
    // becomes a space, giving JI " bcd". In the locked case the five bells are for x, BS, DEL, CLR
    // and JI; the cursor move between them is allowed and silent.
    const EditCase cases[] = {
        {"overwrite", "abcdef", 0, {"xy", "\r"}, "xycdef", KEY_RETURN, 0},
        {"DEL on a double-byte character", KAN "abcd", 0, {"\x7f", "\r"}, "abcd  ", KEY_RETURN, 0},
        {"DEL on a single byte", "abcdef", 0, {"\x1c", "\x7f", "\r"}, "acdef ", KEY_RETURN, 0},
        {"BS after a double-byte character",
         KAN "abcd",
         0,
         {"\x1c", "\x08", "\r"},
         "abcd  ",
         KEY_RETURN,
         0},
        {"BS at the first cell", "abcdef", 0, {"\x08", "\r"}, "abcdef", KEY_RETURN, 0},
        {"single byte over half a character", KAN "abcd", 0, {"x", "\r"}, "x abcd", KEY_RETURN, 0},
        {"double byte over a byte before a character",
         "a" KAN "bcd",
         EDIT_DBCS,
         {JI, "\r"},
         JI " bcd",
         KEY_RETURN,
         0},
        {"double byte in the last cell has no room",
         "abcdef",
         EDIT_DBCS,
         {"\x1c\x1c\x1c\x1c\x1c", JI, "\r"},
         "abcdef",
         KEY_RETURN,
         1},
        {"insert shifts right", "abc   ", 0, {"\x11", "x", "\r"}, "xabc  ", KEY_RETURN, 0},
        {"insert a double byte",
         "abc   ",
         EDIT_DBCS,
         {"\x11", KAN, "\r"},
         KAN "abc ",
         KEY_RETURN,
         0},
        {"insert with a full field beeps",
         "abcdef",
         0,
         {"\x11", "x", "\r"},
         "abcdef",
         KEY_RETURN,
         1},
        {"double byte refused without EDIT_DBCS",
         "      ",
         0,
         {KAN, "y", "\r"},
         "y     ",
         KEY_RETURN,
         1},
        {"half-width katakana accepted", "      ", 0, {"\xB1", "\r"}, "\xB1     ", KEY_RETURN, 0},
        {"control bytes refused", "      ", 0, {"\x01\x80\xFF", "\r"}, "      ", KEY_RETURN, 3},
        {"digits only", "      ", EDIT_DIGITS, {"a5", "\r"}, "5     ", KEY_RETURN, 1},
        {"CLR blanks", "abcdef", 0, {"\x1c\x1c\x0c", "x", "\r"}, "x     ", KEY_RETURN, 0},
        {"HOME to the first cell",
         "abcdef",
         0,
         {"\x1c\x1c\x0b", "x", "\r"},
         "xbcdef",
         KEY_RETURN,
         0},
        {"ESC keeps what was typed", "abcdef", 0, {"z", "\x1b"}, "zbcdef", KEY_ESC, 0},
        {"left at the first cell ends", "abcdef", 0, {"\x1d"}, "abcdef", KEY_LEFT, 0},
        {"left at the first cell stays",
         "abcdef",
         EDIT_STAY,
         {"\x1d", "q", "\r"},
         "qbcdef",
         KEY_RETURN,
         0},
        {"right past a character in the last cells, then out",
         "abcd" KAN,
         0,
         {"\x1c\x1c\x1c\x1c\x1c", "x", "\x1c"},
         "abcd" KAN,
         KEY_RIGHT,
         1},
        {"right at the end stays",
         "abcdef",
         EDIT_STAY,
         {"\x1c\x1c\x1c\x1c\x1c\x1c", "\r"},
         "abcdef",
         KEY_RETURN,
         0},
        {"cursor up ends", "abcdef", 0, {"\x1e"}, "abcdef", KEY_UP, 0},
        {"function key ends",
         "abcdef",
         0,
         {"\x06"
          "4"},
         "abcdef",
         EV_FKEY + 4,
         0},
        {"EDIT_CLEAR blanks first", "abcdef", EDIT_CLEAR, {"\r"}, "      ", KEY_RETURN, 0},
        {"EDIT_LOCKED refuses every change",
         KAN "abcd",
         EDIT_LOCKED | EDIT_DBCS,
         {"x", "\x1c", "\x08", "\x7f", "\x0c", JI, "\r"},
         KAN "abcd",
         KEY_RETURN,
         5},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        char text[WIDTH + 2];
        std::memcpy(text, c.old, WIDTH);
        // The field is not a C string. The two marks follow it directly, so a terminator or a
        // shift that ran one byte too far would overwrite the first.
        text[WIDTH] = text[WIDTH + 1] = '#';
        ScriptedInput in;
        // A step's bytes are typed together, so the editor also has to cope with several keys
        // already waiting.
        for (const std::string& s : c.input) in.type(s);
        EventCode e = field_edit_text(w, text, COL, ROW, WIDTH, c.flags);
        EXPECT_EQ(e, c.end);
        EXPECT_EQ(std::string(text, WIDTH), std::string(c.stored, WIDTH));
        EXPECT_EQ(text[WIDTH], '#');
        EXPECT_EQ(mach().con.bells, c.bells);
        EXPECT_EQ(in.remaining(), 0u);
        EXPECT_EQ(mach().con.queue.size(), 0u);  // trail bytes were taken with their lead
    }
}

TEST_F(TextFieldTest, CursorMovesOverWholeCharacters) {
    // 漢 in cells 0-1 and 字 in cells 4-5.
    char text[WIDTH + 1] = KAN "ab" JI;
    // The cells hold 漢 in 0-1, a in 2, b in 3 and 字 in 4-5, so the cursor may stop at 0, 2, 3, 4
    // and 6 but never at 1 or 5. Position 6 is one past the last cell and still inside the edit.
    struct Step {
        const char* key;
        int position;
    } steps[] = {{"\x1c", 2}, {"\x1d", 0}, {"\x1c", 2}, {"\x1c", 3},
                 {"\x1c", 4}, {"\x1c", 6}, {"\x1d", 4}, {"\x1d", 3}};
    std::vector<int> seen;
    ScriptedInput in;
    // Each look is queued after its key, so it sees the cursor once the editor has dealt with that
    // key.
    for (const Step& s : steps) in.type(s.key).then([&] { seen.push_back(position()); });
    in.type("\r");
    field_edit_text(w, text, COL, ROW, WIDTH, EDIT_TERMINATE);
    // The sizes must match before the loop uses an index into seen for steps as well.
    ASSERT_EQ(seen.size(), std::size(steps));
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], steps[i].position) << i;
    EXPECT_EQ(text[WIDTH], 0);
}

TEST_F(TextFieldTest, CaretFollowsTheModeAndTheCharacterWidth) {
    char text[WIDTH + 1] = KAN "abcd";
    struct Seen {
        uint16_t top, wide;
    };
    std::vector<Seen> seen;
    // Records the caret's first line and whether it is two cells wide. Top 0 goes with overwrite
    // and top 8 with insert.
    auto look = [&] { seen.push_back({caret_state().top, caret_state().wide}); };
    ScriptedInput in;
    in.then(look).type("\x1c").then(look).type("\x11").then(look).type("\x1d").then(look);
    in.type("\x11").then(look).type("\r");
    // A value set beforehand, so that the last check can tell whether the edit leaves the window's
    // attribute as it was.
    w->attr = ATTR_WIDE;
    field_edit_text(w, text, COL, ROW, WIDTH, 0);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].top, 0);  // overwrite, on 漢
    EXPECT_EQ(seen[0].wide, 1);
    EXPECT_EQ(seen[1].wide, 0);  // on a
    EXPECT_EQ(seen[2].top, 8);   // insert
    EXPECT_EQ(seen[3].top, 8);
    EXPECT_EQ(seen[3].wide, 1);
    EXPECT_EQ(seen[4].top, 0);  // overwrite again
    // The last look saw a wide caret on 漢, so a narrow one here shows that the editor resets it on
    // the way out.
    EXPECT_EQ(caret_state().top, 0);
    EXPECT_EQ(caret_state().wide, 0);
    EXPECT_EQ(w->attr, ATTR_WIDE);
}

TEST_F(TextFieldTest, InputStripCoversTheBottomRowWhileDoubleByteInputIsAllowed) {
    char text[WIDTH + 1] = "abcdef";
    std::vector<uint8_t> before = planes_copy();
    std::array<uint8_t, 4> bottom{}, top_of_strip{}, above{};
    Window* strip = nullptr;
    int16_t strip_y = 0, strip_width = 0;
    ScriptedInput in;
    in.then([&] {
          strip = win_top();
          // The position and width are copied during the wait, because the strip is no longer the
          // top window after the edit and its record should not be read then.
          strip_y = strip->y;
          strip_width = strip->width;
          for (int k = 0; k < 4; ++k) {
              bottom[k] = plane(k)[399 * 80 + 79];
              top_of_strip[k] = plane(k)[384 * 80];
              above[k] = plane(k)[383 * 80];
          }
      }).type("\r");
    field_edit_text(w, text, COL, ROW, WIDTH, EDIT_DBCS);
    ASSERT_NE(strip, nullptr);
    EXPECT_NE(strip, w);
    EXPECT_EQ(strip_y, 384);
    EXPECT_EQ(strip_width, 640);
    EXPECT_EQ(bottom, (std::array<uint8_t, 4>{0xFF, 0, 0, 0}));
    EXPECT_EQ(top_of_strip, (std::array<uint8_t, 4>{0xFF, 0, 0, 0}));
    EXPECT_EQ(above, (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(win_top(), w);
    // The screen beneath the strip is back (the field shows the same text as before).
    std::vector<uint8_t> after = planes_copy();
    for (int k = 0; k < 4; ++k)
        for (int o = 384 * 80; o < 32000; ++o)
            ASSERT_EQ(after[k * PLANE_BYTES + o], before[k * PLANE_BYTES + o]) << k << " " << o;
}

TEST_F(TextFieldTest, TypedCharactersAppearInTheirCells) {
    char text[WIDTH + 1] = KAN "abcd";
    txt_put_n(w, COL, ROW, text, WIDTH);
    std::vector<uint8_t> shown;
    ScriptedInput in;
    // The cells are copied before Return is typed, so they show what the editor drew at once and
    // not a final redraw.
    in.type("x").then([&] { shown = cell_bytes(w, COL, ROW, WIDTH); }).type("\r");
    field_edit_text(w, text, COL, ROW, WIDTH, 0);
    // The expected text is drawn in the same cells by txt_put_n, which spares the test any glyph
    // bytes of its own. The space stands where the trail byte of 漢 was.
    txt_put_n(w, COL, ROW, "x abcd", WIDTH);
    EXPECT_EQ(shown, cell_bytes(w, COL, ROW, WIDTH));
    EXPECT_EQ(pending_lead(), 0);
}

}  // namespace
