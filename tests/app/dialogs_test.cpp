// Question and message boxes, the long-message window and the number keypad.
#include "app/dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/fkeybar.h"
#include "platform/lio.h"
#include "tests/support/scripted_input.h"
#include "tests/support/ui_fixture.h"
#include "ui/text/text.h"

namespace {

// Puts up what the dialogs draw on and answer to: the whole screen as 80 x 25 cells of 8x16, and
// the bar with the main labels, where f10 is labelled and f1 is not. Tests that loop over cases
// call restart() for each one, so no window, keypad place or unread input carries over.
class DialogTest : public UiTest {
   protected:
    // The order matters: fkey_bar_set draws into screen_window(), so the graphics BIOS and the
    // screen context must be set up before it.
    void SetUp() override {
        UiTest::SetUp();
        lio_init();
        screen_init(8, 16);
        dialogs_reset();
        fkeybar_reset();
        fkey_bar_set(main_fkey_labels());
    }
    // cfg is left as the test has set it, so a changed memory limit takes effect with this call.
    void restart() {
        machine_halt();
        SetUp();
    }
};

// One way of answering, as a script step.
struct Answer {
    const char* what;
    std::function<void(ScriptedInput&)> give;
    // The value a question must return, 1 or 0. The message box test leaves it unread, since
    // msg_box returns 0 for each of these answers.
    int16_t yes;
};

// Four ways to say yes and four to say no, each added as the last step of a script.
std::vector<Answer> answers() {
    // The inner lambdas copy b and button, because they run after keyed and clicked have returned.
    auto keyed = [](uint8_t b) { return [b](ScriptedInput& in) { in.key(b); }; };
    auto clicked = [](int button) {
        // The press answers; its release would be left over.
        return [button](ScriptedInput& in) { in.move(100, 100).button(button, true); };
    };
    return {{"Return", keyed('\r'), 1},     {"Y", keyed('Y'), 1},           {"y", keyed('y'), 1},
            {"left button", clicked(0), 1}, {"ESC", keyed(0x1B), 0},        {"N", keyed('N'), 0},
            {"n", keyed('n'), 0},           {"right button", clicked(1), 0}};
}

// The box is two columns wider than its text: 22 bytes give 24 columns.
TEST_F(DialogTest, MessageBoxFitsItsTextAndAnyAnswerClosesIt) {
    const char* text = "abcdefghijklmnopqrstuv";  // 22 bytes
    for (const Answer& a : answers()) {
        SCOPED_TRACE(a.what);
        restart();
        std::vector<uint8_t> before = planes_copy();
        int16_t cols = 0, rows = 0;
        ScriptedInput in;
        // The size can only be read from inside the script, while msg_box waits; by the time it
        // returns, the window is gone.
        in.then([&] {
            ASSERT_NE(win_top(), nullptr);
            cols = win_top()->cols;
            rows = win_top()->rows;
        });
        a.give(in);
        EXPECT_EQ(msg_box(text), 0);
        EXPECT_EQ(cols, 24);
        EXPECT_EQ(rows, 1);
        EXPECT_EQ(win_top(), nullptr);
        // The picture was taken after restart(), so equality means the box has put back every
        // pixel it covered.
        EXPECT_EQ(planes_copy(), before);
    }
}

// Runs each of the three questions with each of the eight answers. As with the message box, the
// width is the text plus two, so "abc" gives 5 columns.
TEST_F(DialogTest, QuestionsAnswerYesOrNoAndIgnoreEverythingElse) {
    using Ask = std::function<int16_t()>;
    struct Question {
        const char* what;
        Ask ask;
        int16_t cols;
    } questions[] = {
        {"confirm_quit", [] { return confirm_quit(); }, 26},
        {"confirm_save", [] { return confirm_save(); }, 28},
        {"ask_yes_no", [] { return ask_yes_no("abc"); }, 5},
    };
    for (const Question& q : questions) {
        for (const Answer& a : answers()) {
            SCOPED_TRACE(std::string(q.what) + " " + a.what);
            restart();
            int16_t cols = 0;
            ScriptedInput in;
            // With no window the width stays 0 and fails the comparison below, instead of reading
            // through a null pointer.
            in.then([&] { cols = win_top() ? win_top()->cols : 0; });
            // Function keys (f10 is labelled, f1 is not), its label, other keys: all ignored.
            in.press(PCKEY_F10).press(PCKEY_F1).type("x").key(0x1C).click_at(572, 376, 0);
            // The real answer comes last. Had one of the ignored inputs closed the box, steps
            // would be left over and remaining() would not be 0.
            a.give(in);
            EXPECT_EQ(q.ask(), a.yes);
            EXPECT_EQ(cols, q.cols);
            EXPECT_EQ(win_top(), nullptr);
            EXPECT_EQ(in.remaining(), 0u);
        }
    }
}

// Pixel at the pointer home of keypad item i (three columns of four rows).
void keypad_point(int item, int* x, int* y) {
    // Needs the keypad open and on top, as its place and size are read from that window.
    Window* w = win_top();
    // Width of one keypad column in cells; the shadow is held in pixels, hence the division by 8.
    int width = (w->cols - 2 - w->shadow / 8) / 3;
    // Items run down the columns: item 7 is column 1, row 3, and item 10 is column 2, row 2.
    int c = item / 4, r = item % 4;
    *x = (c * width + width * 3 / 4) * w->cell_w + w->x;
    *y = w->y + w->title_h + r * w->cell_h + w->cell_h / 2;
}

// The value is not the item number: item 0, at the top left, gives 7, and item 3, below it in the
// last row, gives 0.
TEST_F(DialogTest, KeypadReturnsTheValueOfTheItemUnderThePointer) {
    struct Case {
        int item;
        int16_t value;
    } cases[] = {{5, 5}, {7, 10}, {11, 12}, {3, 0}, {0, 7}, {10, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        restart();
        ScriptedInput in;
        // The point is worked out in a step because the keypad window exists only while
        // keypad_pick runs. Return then picks what lies under the pointer.
        in.then([&] {
              int x, y;
              keypad_point(c.item, &x, &y);
              mouse_host_move(x, y);
          }).key('\r');
        EXPECT_EQ(keypad_pick("T"), c.value);
        EXPECT_EQ(win_top(), nullptr);
    }
}

// Cancelling gives -1, and f10 gives 0 by key or by label. Item 3 also gives 0, so the result
// alone does not tell f10 from that item.
TEST_F(DialogTest, KeypadEndings) {
    struct Case {
        const char* what;
        std::function<void(ScriptedInput&)> input;
        int16_t result;
    } cases[] = {
        {"ESC", [](ScriptedInput& in) { in.key(0x1B); }, -1},
        {"right button", [](ScriptedInput& in) { in.move(300, 100).button(1, true); }, -1},
        {"f10", [](ScriptedInput& in) { in.press(PCKEY_F10); }, 0},
        {"press on the f10 label", [](ScriptedInput& in) { in.move(572, 376).button(0, true); }, 0},
        {"Return on no item stays open",
         [](ScriptedInput& in) {
             // The step between the two keys runs only if Return has left the keypad waiting; ESC
             // then ends it with -1.
             in.move(400, 30).key('\r').then([] { ASSERT_NE(win_top(), nullptr); }).key(0x1B);
         },
         -1},
        {"desktop press stays open",
         [](ScriptedInput& in) {
             in.click_at(400, 30, 0).then([] { ASSERT_NE(win_top(), nullptr); }).key(0x1B);
         },
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        ScriptedInput in;
        c.input(in);
        EXPECT_EQ(keypad_pick("T"), c.result);
        EXPECT_EQ(win_top(), nullptr);
        EXPECT_EQ(in.remaining(), 0u);
        // None of these endings moves the keypad, so its remembered place is still the starting
        // one.
        int16_t x, y;
        keypad_pos(&x, &y);
        EXPECT_EQ(x, 8);
        EXPECT_EQ(y, 240);
    }
}

TEST_F(DialogTest, DraggedKeypadReopensWhereItWasLeft) {
    ScriptedInput in;
    // Grab the title band 20 pixels right of the corner and pull it by (+100, -40).
    in.drag(28, 245, 128, 205).key(0x1B);
    EXPECT_EQ(keypad_pick("T"), -1);
    int16_t x, y;
    keypad_pos(&x, &y);
    EXPECT_EQ(x, 104);  // 108 rounded down to a byte column
    EXPECT_EQ(y, 200);

    // The second call must open at the remembered place, which outlives the window that was
    // dragged.
    int16_t opened_x = 0, opened_y = 0;
    in.then([&] {
          opened_x = win_top()->x;
          opened_y = win_top()->y;
      }).key(0x1B);
    EXPECT_EQ(keypad_pick("T"), -1);
    EXPECT_EQ(opened_x, 104);
    EXPECT_EQ(opened_y, 200);
}

// The other window can be dragged while the keypad waits. It moves by (+40, +40), from (320, 80)
// to (360, 120), and only a drag of the keypad itself may change the remembered place.
TEST_F(DialogTest, DraggingAnotherWindowLeavesTheKeypadPlace) {
    Window* other = win_open(320, 80, 10, 3, 8, 16, 16, 0);
    ASSERT_NE(other, nullptr);
    ScriptedInput in;
    in.drag(340, 90, 380, 130).key(0x1B);
    EXPECT_EQ(keypad_pick("T"), -1);
    EXPECT_EQ(other->x, 360);
    EXPECT_EQ(other->y, 120);
    int16_t x, y;
    keypad_pos(&x, &y);
    EXPECT_EQ(x, 8);
    EXPECT_EQ(y, 240);
    EXPECT_EQ(win_top(), other);
}

// A text of n bytes that differ from row to row.
std::string letters(size_t n) {
    // 70 is no multiple of 26, so rows start on different letters: row 0 with A, row 1 with S (70
    // % 26 = 18), row 2 with K (140 % 26 = 10). A repeated or swapped row therefore shows.
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
    return s;
}

// What the rows of the message window show, compared with the same rows drawn anew in order
// (a 16-line glyph reaches into the next 14-line row, so they are redrawn as a whole).
void expect_rows(const std::vector<std::string>& rows) {
    // Draws over the window, so it leaves the expected rows on the screen. A failed ASSERT leaves
    // only this function; the calling test goes on.
    Window* w = win_top();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->rows, static_cast<int16_t>(rows.size()));
    auto cells = [&] {
        std::vector<uint8_t> all;
        for (size_t i = 0; i < rows.size(); ++i) {
            std::vector<uint8_t> row = cell_bytes(w, 0, static_cast<int>(i), 70);
            all.insert(all.end(), row.begin(), row.end());
        }
        return all;
    };
    // Must be taken before the loop below draws over the same cells.
    std::vector<uint8_t> shown = cells();
    for (size_t i = 0; i < rows.size(); ++i) {
        // A shorter row would leave old pixels in its last cells, and these would compare equal to
        // themselves.
        ASSERT_EQ(rows[i].size(), 70u) << i;
        txt_print_at(w, 0, static_cast<int16_t>(i), rows[i].c_str());
    }
    EXPECT_EQ(shown, cells());
}

// 150 bytes make rows of 70, 70 and 10, the last filled up with 60 blanks. Mode 0 returns with the
// window still open, and mode 2 closes it, whatever text it is given.
TEST_F(DialogTest, LongMessageWrapsInSeventyBytePieces) {
    std::vector<uint8_t> before = planes_copy();
    std::string text = letters(150);
    EXPECT_EQ(msg_window(0, text.c_str()), 0);
    EXPECT_EQ(win_top()->cols, 72);
    expect_rows({text.substr(0, 70), text.substr(70, 70), text.substr(140) + std::string(60, ' ')});
    EXPECT_EQ(msg_window(2, ""), 0);
    EXPECT_EQ(win_top(), nullptr);
    EXPECT_EQ(planes_copy(), before);

    EXPECT_EQ(msg_window(0, "short"), 0);
    expect_rows({"short" + std::string(65, ' ')});
    msg_window(2, nullptr);
}

TEST_F(DialogTest, LongMessageNeverSplitsADoubleByteCharacter) {
    const std::string kan = "\x8A\xBF";  // 漢
    // Leaves exactly one byte free in a 70-byte row, too little for a two-byte character.
    std::string a69(69, 'a');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> rows;
    } cases[] = {
        {"character at bytes 69-70 moves to the next row",
         a69 + kan + "b",
         {a69 + " ", kan + "b" + std::string(67, ' ')}},
        {"lone lead byte at the end is left out", a69 + "\x8A", {a69 + " "}},
        {"character ending at byte 69 stays",
         std::string(68, 'a') + kan + "c",
         {std::string(68, 'a') + kan, std::string("c").append(69, ' ')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        EXPECT_EQ(msg_window(0, c.text.c_str()), 0);
        // A lead byte still held here would pair with the first byte that expect_rows prints.
        EXPECT_EQ(pending_lead(), 0);
        expect_rows(c.rows);
        msg_window(2, "");
    }
}

TEST_F(DialogTest, LongMessageWithoutItsWindowOrBeyondItsRows) {
    std::vector<uint8_t> before = planes_copy();
    std::string text = letters(150);
    // Modes 1 and 2 with no window held, and an unknown mode, draw nothing.
    EXPECT_EQ(msg_window(1, text.c_str()), 0);
    EXPECT_EQ(msg_window(2, text.c_str()), 0);
    EXPECT_EQ(msg_window(3, text.c_str()), 0);
    EXPECT_EQ(planes_copy(), before);

    // A one-row window given a three-row text shows its first piece and nothing below it.
    ASSERT_EQ(msg_window(0, "x"), 0);
    // The window was opened for "x", so it has one row and keeps that size when mode 1 brings a
    // longer text.
    Window* w = win_top();
    std::vector<uint8_t> opened = planes_copy();
    EXPECT_EQ(msg_window(1, text.c_str()), 0);
    std::vector<uint8_t> drawn = planes_copy();
    int last_line = w->y + w->height;
    // Compares each plane from the first line below the window to the end of the screen;
    // planes_copy keeps the planes PLANE_BYTES apart, though only 32000 bytes of each are shown.
    for (int k = 0; k < 4; ++k)
        for (int o = last_line * 80; o < 32000; ++o)
            ASSERT_EQ(drawn[k * PLANE_BYTES + o], opened[k * PLANE_BYTES + o]) << k << " " << o;
    expect_rows({text.substr(0, 70)});
    msg_window(2, "");
    EXPECT_EQ(planes_copy(), before);
    // After the close, mode 2 again does nothing.
    EXPECT_EQ(msg_window(2, ""), 0);
}

// With no window to be had, both questions count as answered yes, msg_box returns 1 instead of its
// usual 0, and the keypad returns -1 as if cancelled.
TEST_F(DialogTest, DialogsWithoutMemoryAnswerAtOnce) {
    // Set before restart(), because the machine takes its memory limits when it is set up again.
    cfg.heap_limit = 0;
    cfg.ems = false;
    restart();
    ScriptedInput in;  // no steps: any wait would throw
    EXPECT_EQ(confirm_quit(), 1);
    EXPECT_EQ(confirm_save(), 1);
    EXPECT_EQ(msg_box("abc"), 1);
    EXPECT_EQ(ask_yes_no("abc"), 1);
    EXPECT_EQ(msg_window(0, "abc"), 1);
    // Mode 0 has just failed, so no window is held and mode 1 does nothing.
    EXPECT_EQ(msg_window(1, "abc"), 0);
    EXPECT_EQ(keypad_pick("T"), -1);
}

}  // namespace
