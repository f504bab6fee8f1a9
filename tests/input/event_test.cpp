// The event source and the mouse services.
#include "ui/input/event.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "input_support.h"
#include "tests/support/scripted_input.h"
#include "tests/support/ui_fixture.h"
#include "ui/input/caret.h"
#include "ui/input/mouse.h"

namespace {

// Drives evt_poll and the mouse services on a simulated machine and checks the returned codes, the
// driver calls and the state left in the driver. Apart from the pointer position test, each test
// loops over cases and reboots before every one, so keys, held buttons and settings start afresh.
// Input enters through feed, mouse_host_move and mouse_host_button, and the next poll or service
// call picks it up. Where function numbers matter, a test sets trace_on after the reboot and reads
// the numbers back with mouse_functions, so calls made while booting stay out of the expected
// list.
class EventTest : public UiTest {};

void feed(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) console_feed(&b, 1);
}

// Driver calls recorded by the trace, as their function numbers.
std::vector<int> mouse_functions() {
    std::vector<int> f;
    for (const std::string& line : mach().trace) {
        unsigned ax = 0, cx = 0;
        // Both hex fields must parse for a line to count, so trace lines of another form are
        // skipped. A line with ax=0010 adds 16, and the result keeps the order in which the calls
        // were made.
        if (std::sscanf(line.c_str(), "int 33 ax=%x cx=%x", &ax, &cx) == 2) f.push_back(int(ax));
    }
    return f;
}

// Each row is a series of polls, and before() changes the input just ahead of its own poll. A
// press counts as an edge against what earlier polls saw, which is why a press and release between
// two polls leaves nothing to report. One poll hands out one event at most: with both buttons
// newly down the first gives EV_LBUTTON and the second EV_RBUTTON.
TEST_F(EventTest, PollsSeeKeysFirstAndOnlyButtonPressEdges) {
    struct Poll {
        std::function<void()> before;
        EventCode expected;
    };
    // The inner lambda copies b, because it is stored in the table and runs long after press has
    // returned.
    auto press = [](int b) { return [b] { mouse_host_button(b, true); }; };
    auto release = [](int b) { return [b] { mouse_host_button(b, false); }; };
    auto none = [] {};
    struct Case {
        const char* name;
        std::vector<Poll> polls;
    } cases[] = {
        {"key and press together: key first",
         {{[] {
               feed({'x'});
               mouse_host_button(0, true);
           },
           'x'},
          {none, EV_LBUTTON},
          {none, 0}}},
        {"both buttons between polls: left, then right",
         {{[] {
               mouse_host_button(0, true);
               mouse_host_button(1, true);
           },
           EV_LBUTTON},
          {none, EV_RBUTTON},
          {none, 0}}},
        {"held button does not repeat, release is silent",
         {{press(1), EV_RBUTTON}, {none, 0}, {release(1), 0}, {press(1), EV_RBUTTON}}},
        {"press and release between polls go unseen",
         {{[] {
               mouse_host_button(0, true);
               mouse_host_button(0, false);
           },
           0}}},
        {"left release and right press together: release is consumed first",
         {{press(0), EV_LBUTTON},
          {[] {
               // The left release uses up this poll and yields 0. The right press is not lost,
               // since the button is still down when the next poll looks.
               mouse_host_button(0, false);
               mouse_host_button(1, true);
           },
           0},
          {none, EV_RBUTTON}}},
    };
    for (const Case& c : cases) {
        reboot();
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.polls.size(); i++) {
            c.polls[i].before();
            EXPECT_EQ(evt_poll(), c.polls[i].expected) << "poll " << i;
        }
    }
}

TEST_F(EventTest, PollStoresThePointerPosition) {
    mouse_host_move(123, 45);
    EXPECT_EQ(evt_poll(), 0);
    EXPECT_EQ(pointer_x(), 123);
    EXPECT_EQ(pointer_y(), 45);
}

// With a label set installed, the second byte is added to 0x600: 'A' is 0x41 and gives 0x641. A
// second byte of 0x06 gives 0x606 and does not start a new pair. Without labels the pair yields 0.
TEST_F(EventTest, PrefixedPairNeedsAnInstalledLabelSet) {
    static const char* const labels[10] = {"a"};
    struct Case {
        bool labels;
        uint8_t second;
        EventCode expected;
    } cases[] = {
        {true, 'A', 0x641}, {true, '2', 0x632}, {true, 0x06, 0x606},
        {false, 'A', 0},    {false, '2', 0},
    };
    for (const Case& c : cases) {
        reboot();
        SCOPED_TRACE(testing::Message() << "labels " << c.labels << " second " << int(c.second));
        fkey_labels_current_set(c.labels ? labels : nullptr);
        // The trailing 'z' shows how far the first poll has read: if the second byte were left
        // behind, the next poll would return that byte instead.
        feed({FKEY_PREFIX, c.second, 'z'});
        EXPECT_EQ(evt_poll(), c.expected);
        // Both bytes of the pair are taken, whether or not they make an event.
        EXPECT_EQ(evt_poll(), 'z');
    }
}

// The pointer is either shown or hidden, with no count kept, so one hide undoes two shows. The
// driver is called on a change of state only: "SSH" gives function 1 once and then 2, and the
// leading hide in "HS" gives no call.
TEST_F(EventTest, ShowAndHideDoNotNest) {
    struct Case {
        const char* ops;
        int16_t visible;
        std::vector<int> driver_calls;
    } cases[] = {
        {"SSH", 0, {1, 2}},
        {"SHH", 0, {1, 2}},
        {"HS", 1, {1}},
        {"SHS", 1, {1, 2, 1}},
    };
    for (const Case& c : cases) {
        reboot();
        SCOPED_TRACE(c.ops);
        mach().trace_on = true;
        for (const char* p = c.ops; *p; p++) *p == 'S' ? mouse_show() : mouse_hide();
        EXPECT_EQ(mouse_visible(), c.visible);
        EXPECT_EQ(mach().mouse.shown, c.visible != 0);
        EXPECT_EQ(mouse_functions(), c.driver_calls);
    }
}

TEST_F(EventTest, ResetAnswersWhetherADriverIsInstalled) {
    for (bool present : {true, false}) {
        // Set ahead of reboot, so that the machine comes up with or without the driver.
        cfg.mouse = present;
        reboot();
        EXPECT_EQ(mouse_reset() != 0, present);
    }
}

// The machine's numbering and the services' dialect flag are set as a pair in every row. Pointer
// position, button state and range come out the same in both; what differs is the function numbers
// for the range and the state that mouse_press_right reports, -1 in one and 1 in the other.
TEST_F(EventTest, BothNumberingsReachTheSameDriverEffects) {
    struct Case {
        int numbering;
        int16_t flag;
        std::vector<int> range_calls;
        int16_t right_press_state;
    } cases[] = {
        {MOUSE_NUMBERING_WORDS, 0, {0x10, 0x11}, -1},
        {MOUSE_NUMBERING_BITS, 1, {7, 8}, 1},
    };
    for (const Case& c : cases) {
        cfg.mouse_numbering = c.numbering;
        reboot();
        SCOPED_TRACE(c.numbering);
        mouse_bit_dialect_set(c.flag);

        mouse_host_move(100, 50);
        mouse_host_button(0, true);
        mouse_host_button(1, true);
        int16_t x = 0, y = 0, l = 0, r = 0;
        mouse_get_state(&x, &y, &l, &r);
        EXPECT_EQ(x, 100);
        EXPECT_EQ(y, 50);
        EXPECT_EQ(l, -1);
        EXPECT_EQ(r, -1);
        // Reading the state just above does not use up the presses, so the polls still report
        // both, left first.
        EXPECT_EQ(evt_poll(), EV_LBUTTON);
        EXPECT_EQ(evt_poll(), EV_RBUTTON);

        int16_t state = 0, count = 0, px = 0, py = 0;
        mouse_press_right(&state, &count, &px, &py);
        EXPECT_EQ(state, c.right_press_state);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(px, 100);
        EXPECT_EQ(py, 50);

        // Tracing starts here, so the state and press queries above stay out of the list and only
        // the two range calls remain.
        mach().trace_on = true;
        mouse_set_range(10, 20, 300, 200);
        EXPECT_EQ(mouse_functions(), c.range_calls);
        const MouseDriver& d = mach().mouse;
        EXPECT_EQ(d.min_x, 10);
        EXPECT_EQ(d.min_y, 20);
        EXPECT_EQ(d.max_x, 300);
        EXPECT_EQ(d.max_y, 200);
    }
}

// The expected numbers follow the order of the calls below, and mouse_set_range accounts for two
// of them. With the bit numbering the right-button queries share 5 and 6 with the left ones, and 7
// and 8 set the range instead.
TEST_F(EventTest, EveryServiceUsesItsNumberInBothNumberings) {
    struct Case {
        int numbering;
        int16_t flag;
        std::vector<int> functions;
    } cases[] = {
        {MOUSE_NUMBERING_WORDS, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x0B, 0x0F, 0x10, 0x11, 0x12}},
        {MOUSE_NUMBERING_BITS, 1, {0, 1, 2, 3, 4, 5, 6, 5, 6, 9, 0x0B, 0x0F, 7, 8, 0xFF}},
    };
    static const uint8_t shape[64] = {};
    for (const Case& c : cases) {
        cfg.mouse_numbering = c.numbering;
        reboot();
        SCOPED_TRACE(c.numbering);
        mouse_bit_dialect_set(c.flag);
        mach().trace_on = true;
        mouse_reset();  // clears the driver's press and release logs
        // Two left presses and one right press, logged by the driver.
        for (int i = 0; i < 2; i++) {
            mouse_host_button(0, true);
            mouse_host_button(0, false);
        }
        mouse_host_button(1, true);
        mouse_host_button(1, false);
        int16_t a = 0, b = 0, x = 0, y = 0;
        // Unequal press counts, two left and one right, tell the buttons apart even where both
        // queries use the same function number. The other outputs may be overwritten from call to
        // call, as only these four are checked.
        int16_t left_presses = 0, right_presses = 0, left_releases = 0, right_releases = 0;
        mouse_show();
        mouse_hide();
        mouse_get_state(&a, &b, &x, &y);
        mouse_set_pos(100, 100);
        mouse_press_left(&a, &left_presses, &x, &y);
        mouse_release_left(&a, &left_releases, &x, &y);
        mouse_press_right(&a, &right_presses, &x, &y);
        mouse_release_right(&a, &right_releases, &x, &y);
        mouse_set_shape(3, 4, shape);
        mouse_get_motion(&a, &b);
        mouse_set_ratio(5, 6);
        mouse_set_range(0, 0, 639, 399);
        mouse_set_option(2);
        EXPECT_EQ(mouse_functions(), c.functions);
        // The right-button queries ask for button 1, the left ones for button 0.
        EXPECT_EQ(left_presses, 2);
        EXPECT_EQ(left_releases, 2);
        EXPECT_EQ(right_presses, 1);
        EXPECT_EQ(right_releases, 1);
        const MouseDriver& d = mach().mouse;
        EXPECT_EQ(d.hot_x, 3);
        EXPECT_EQ(d.hot_y, 4);
        EXPECT_EQ(d.ratio_h, 5);
        EXPECT_EQ(d.ratio_v, 6);
        EXPECT_EQ(d.option, 2);
    }
}

TEST_F(EventTest, LeftPressOnTheTitleOfADraggableWindowDrags) {
    struct Case {
        const char* name;
        uint16_t flags;
        int press_dy;  // pointer below the window's top edge
        EventCode expected;
        bool drags;
    } cases[] = {
        {"title of a draggable window", WF_DRAG, 5, 0, true},
        {"body of a draggable window", WF_DRAG, 30, EV_LBUTTON, false},
        {"title of an ordinary window", 0, 5, EV_LBUTTON, false},
    };
    for (const Case& c : cases) {
        reboot();
        SCOPED_TRACE(c.name);
        Window* w = win_open(80, 96, 12, 4, 8, 16, 24, 0);
        ASSERT_NE(w, nullptr);
        w->flags = c.flags;
        Window tw = make_window(0, 0, 80, 25, 0);
        text_window_set(&tw);
        caret_show();

        const int x0 = w->x, y0 = w->y;
        mouse_host_move(x0 + 20, y0 + c.press_dy);
        mouse_host_button(0, true);
        // Set only by the callback, which runs if evt_poll stays in a drag. In the other rows it
        // keeps its false.
        bool caret_down_while_dragging = false;
        ScriptedInput pump;
        // These two steps are used up while evt_poll is dragging: the pointer moves by (80, 32),
        // then the button goes up and ends the drag. Without a drag the poll returns at once and
        // both steps are left.
        pump.move(x0 + 20 + 80, y0 + c.press_dy + 32).then([&] {
            caret_down_while_dragging = caret_state().wanted == 0;
            mouse_host_button(0, false);
        });
        EXPECT_EQ(evt_poll(), c.expected);
        EXPECT_EQ(w->x, c.drags ? x0 + 80 : x0);
        EXPECT_EQ(w->y, c.drags ? y0 + 32 : y0);
        EXPECT_EQ(pump.left(), c.drags ? 0u : 2u);
        EXPECT_EQ(caret_down_while_dragging, c.drags);
        EXPECT_EQ(caret_state().wanted, 1);
    }
}

}  // namespace
