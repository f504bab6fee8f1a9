// The file list and the weapons editor driven by keys and the mouse: the commands, the form's
// walk over the number fields, and what reaches the image.
#include "app/screens.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "app/dialogs.h"
#include "app/fkeybar.h"
#include "tests/app/app_support.h"
#include "ui/text/text.h"
#include "ui/window/frame.h"

namespace {

// "この番号は選択できません" / "武器の追加はできません" / " 現在の保有武器 (MAX.9) "
const char* const NOT_SELECTABLE =
    "\x82\xB1\x82\xCC\x94\xD4\x8D\x86\x82\xCD\x91I\x91\xF0\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
const char* const CANNOT_ADD =
    "\x95\x90\x8A\xED\x82\xCC\x92\xC7\x89\xC1\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
const char* const WEAPONS_TITLE = " \x8C\xBB\x8D\xDD\x82\xCC\x95\xDB\x97L\x95\x90\x8A\xED (MAX.9) ";

constexpr int CANCEL = -1;    // ESC on the keypad
constexpr int FUNCTION = -2;  // f10 on the keypad (answers 0)

// Picks a keypad answer with the cursor keys, starting with the pointer away from any item.
void keypad(Pump& p, int value) {
    if (value == CANCEL) {
        p.key(PCKEY_ESC);
        return;
    }
    if (value == FUNCTION) {
        p.key(PCKEY_F10);
        return;
    }
    // Column and row of each value on the keypad (7 8 9 / 4 5 6 / 1 2 3 / 0 / C).
    static const int column[13] = {0, 0, 1, 2, 0, 1, 2, 0, 1, 2, 1, 0, 2};
    static const int row[13] = {3, 2, 2, 2, 1, 1, 1, 0, 0, 0, 3, 0, 3};
    p.move(630, 20).key(PCKEY_DOWN);  // onto "７"
    p.key(PCKEY_RIGHT, column[value]).key(PCKEY_DOWN, row[value]).key(PCKEY_RETURN);
}

Bytes slot_bytes(SaveImage* im, int k) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(weapon_slot(im, k));
    return Bytes(p, p + 61);
}
Bytes catalogue_bytes(int n) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&weapon_catalogue[n - 1]);
    return Bytes(p, p + 61);
}

// An image carrying catalogue weapons in the given slots, numbers 100 + slot, 10 + slot, 1.
SaveImage carrying(std::initializer_list<int> slots, uint32_t seed = 8) {
    SaveImage im = demo_image(20, seed);
    for (int k : slots) put_weapon(im, k, k, int16_t(100 + k), int16_t(10 + k), 1);
    return im;
}

class ScreensTest : public AppTest {
   protected:
    void SetUp() override {
        AppTest::SetUp();
        start();
    }
    // The weapons window as the editor opens it, with the image loaded as the working one.
    Window* weapons_window(const SaveImage& im) {
        *loaded_image() = im;
        *edit_image() = im;
        fkey_bar_set(editor_fkey_labels());
        Window* w = win_open(120, 48, 52, 12, 8, 18, 22, 1);
        frame_titled(w, WEAPONS_TITLE, 0, 0, 7, 0);
        txt_set_colors(w, 0, 7);
        return w;
    }
    // One pass of the form over the image's filled rows; returns its result.
    int16_t one_pass(const SaveImage& im, const std::function<void(Pump&)>& script) {
        Window* w = weapons_window(im);
        int16_t count = 0;
        for (int k = 1; k <= 9; k++) count += weapon_slot(edit_image(), k)->name[0] != 0;
        Pump p;
        script(p);
        const int16_t result = weapons_edit(w, edit_image(), count);
        EXPECT_EQ(p.steps.size(), 0u) << "input left over";
        win_close(w);
        return result;
    }
    // The whole weapons editor on SAVE0.ZRS; the save question answered with `answer`.
    void edit_file(const SaveImage& im, const std::function<void(Pump&)>& script,
                   const char* answer = "n") {
        write_save(0, im);
        Pump p;
        script(p);
        p.key(PCKEY_ESC).type(answer);
        EXPECT_EQ(slot_edit(0), 0);
        EXPECT_EQ(p.steps.size(), 0u) << "input left over";
    }
};

TEST_F(ScreensTest, ExchangeKeepsNumbersTypedInOtherRows) {
    const SaveImage im = carrying({1, 2, 3, 4, 5});
    Bytes row_in_catalogue, row_after;
    // Text cells 4..31 (name and code) of a text row of a window at (x, y), title band 22.
    auto cells = [](int x, int y, int row) {
        return screen_rect(x + 8 * 5, y + 22 + 18 * row, 8 * 28, 18);
    };
    edit_file(im, [&](Pump& p) {
        p.type("5").key(PCKEY_DOWN, 3).type("9").key(PCKEY_F2);
        keypad(p, 2);
        p.then([&] { row_in_catalogue = cells(136, 80, 4); });  // entry 3 in the catalogue
        keypad(p, 3);
        p.then([&] { row_after = cells(120, 48, 3); });  // slot 2, drawn again
    });
    EXPECT_EQ(slot_bytes(edit_image(), 2), catalogue_bytes(3));
    EXPECT_EQ(word_get(weapon_slot(edit_image(), 1)->power), 5);
    EXPECT_STREQ(power_text(0), "  5");
    EXPECT_EQ(word_get(weapon_slot(edit_image(), 4)->power), 9);
    SaveImage want = im;
    *weapon_slot(&want, 2) = weapon_catalogue[2];
    word_put(weapon_slot(&want, 1)->power, 5);
    word_put(weapon_slot(&want, 4)->power, 9);
    EXPECT_EQ(image_bytes(*edit_image()), image_bytes(want));
    EXPECT_EQ(image_bytes(*loaded_image()), image_bytes(im));
    ASSERT_FALSE(row_after.empty());
    EXPECT_EQ(row_after, row_in_catalogue);
}

TEST_F(ScreensTest, AddFillsTheFirstFreeSlot) {
    struct Case {
        const char* what;
        SaveImage image;
        int weapon;
        int16_t slot;
    };
    const Case cases[] = {
        {"seven carried", carrying({1, 2, 3, 4, 5, 6, 7}), 4, 8},
        {"a gap in slot 3", carrying({1, 2, 4, 5, 6, 7}), 6, 3},
        {"catalogue row 9", carrying({1}), 9, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int16_t result = one_pass(c.image, [&](Pump& p) {
            p.key(PCKEY_F3);
            keypad(p, c.weapon);
        });
        EXPECT_EQ(result, c.slot);
        SaveImage want = c.image;
        *weapon_slot(&want, c.slot) = weapon_catalogue[c.weapon - 1];
        EXPECT_EQ(image_bytes(*edit_image()), image_bytes(want));
    }
}

TEST_F(ScreensTest, MessagesOverTheWeaponsWindow) {
    struct Case {
        const char* what;
        SaveImage image;
        PcKey command;
        int answer;  // keypad answer before the message, or none
        const char* message;
    };
    const Case cases[] = {
        {"add with nine carried", carrying({1, 2, 3, 4, 5, 6, 7, 8, 9}), PCKEY_F3, -99, CANNOT_ADD},
        {"exchange of an empty slot", carrying({1, 2, 3}), PCKEY_F2, 4, NOT_SELECTABLE},
        {"exchange with nothing carried", carrying({}), PCKEY_F2, 1, NOT_SELECTABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes shown;
        int16_t under_x = 0;
        bool under_is_last = false;
        const int16_t result = one_pass(c.image, [&](Pump& p) {
            p.key(c.command);
            if (c.answer != -99) keypad(p, c.answer);
            p.then([&] {
                shown = top_window_picture();
                const Window* under = win_top() ? win_top()->next : nullptr;
                if (under) {
                    under_x = under->x;
                    under_is_last = under->next == nullptr;
                }
            });
            p.key(PCKEY_RETURN).key(PCKEY_ESC);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(image_bytes(*edit_image()), image_bytes(c.image));
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown, message_picture(c.message));
        // Directly over the weapons window: no catalogue was opened.
        EXPECT_EQ(under_x, 120);
        EXPECT_TRUE(under_is_last);
    }
}

TEST_F(ScreensTest, KeypadAnswersOutOfRangeChangeNothing) {
    const SaveImage im = carrying({1, 2, 3});
    struct Case {
        PcKey command;
        int first;   // the slot (exchange) or the weapon (add)
        int second;  // the weapon of an exchange, or none
    };
    std::vector<Case> cases;
    for (int a : {0, 10, 12, CANCEL, FUNCTION}) {
        cases.push_back({PCKEY_F2, a, -99});
        cases.push_back({PCKEY_F2, 2, a});
        cases.push_back({PCKEY_F3, a, -99});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.command == PCKEY_F2 ? "exchange " : "add ") << c.first
                                        << " " << c.second);
        const int16_t result = one_pass(im, [&](Pump& p) {
            p.key(c.command);
            keypad(p, c.first);
            if (c.second != -99) keypad(p, c.second);
            p.key(PCKEY_ESC);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(image_bytes(*edit_image()), image_bytes(im));
        EXPECT_EQ(win_top(), nullptr);
    }
}

TEST_F(ScreensTest, NothingCarriedStillTakesTheCommands) {
    const SaveImage im = carrying({});
    // Digits typed go nowhere; supply works; add fills slot 1 and ends the pass.
    const int16_t result = one_pass(im, [&](Pump& p) {
        p.type("5").key(PCKEY_F7).key(PCKEY_F3);
        keypad(p, 4);
    });
    EXPECT_EQ(result, 1);
    SaveImage want = im;
    for (int i = 710; i <= 713; i++) want.bytes[i] = 80;
    *weapon_slot(&want, 1) = weapon_catalogue[3];
    EXPECT_EQ(image_bytes(*edit_image()), image_bytes(want));
    // ESC, the right button and f10 leave.
    for (auto leave : {std::function<void(Pump&)>([](Pump& p) { p.key(PCKEY_ESC); }),
                       std::function<void(Pump&)>([](Pump& p) { p.key(PCKEY_F10); }),
                       std::function<void(Pump&)>(
                           [](Pump& p) { p.then([] { mouse_host_button(1, true); }); })}) {
        EXPECT_EQ(one_pass(im, leave), 0);
        EXPECT_EQ(image_bytes(*edit_image()), image_bytes(im));
    }
}

TEST_F(ScreensTest, SupplyAndItemsMarkTheirLabelsUntilTheEditorCloses) {
    write_save(0, carrying({1, 2}));
    std::string during[2], after[2];
    Pump p;
    p.key(PCKEY_DOWN).key(PCKEY_RETURN);  // slot 1
    p.key(PCKEY_F7).key(PCKEY_F8).key(PCKEY_F7);
    p.then([&] {
        during[0] = editor_fkey_labels()[6];
        during[1] = editor_fkey_labels()[7];
    });
    p.key(PCKEY_ESC).type("n");
    p.then([&] {
        after[0] = editor_fkey_labels()[6];
        after[1] = editor_fkey_labels()[7];
    });
    p.key(PCKEY_F10).type("y");
    EXPECT_EQ(slot_menu_run(), 0);
    EXPECT_EQ(during[0], "#\x95\xE2\x8B\x8B#");  // #補給#
    EXPECT_EQ(during[1], "#\xB1\xB2\xC3\xD1#");  // #ｱｲﾃﾑ#
    EXPECT_EQ(after[0], " \x95\xE2\x8B\x8B ");   //  補給
    EXPECT_EQ(after[1], " \xB1\xB2\xC3\xD1 ");   //  ｱｲﾃﾑ
    for (int i = 694; i <= 713; i++)
        EXPECT_EQ(edit_image()->bytes[i], i >= 710 ? 80 : i == 703 ? 8 : 1) << i;
}

TEST_F(ScreensTest, FormWalksTheFiveFilledRows) {
    // Keys before typing 7, then the field that must take it (slot, column) and the bells.
    struct Case {
        const char* what;
        std::vector<PcKey> keys;
        int slot, column;  // column 0 power, 1 ammunition, 2 consumption
        uint32_t bells;
    };
    const PcKey U = PCKEY_UP, D = PCKEY_DOWN, R = PCKEY_RIGHT, L = PCKEY_LEFT, RET = PCKEY_RETURN;
    const Case cases[] = {
        {"up from slot 1 wraps to slot 5", {U}, 5, 0, 0},
        {"down from slot 5 wraps to slot 1", {D, D, D, D, D}, 1, 0, 0},
        {"return goes down", {RET, RET, RET, RET}, 5, 0, 0},
        {"return wraps too", {RET, RET, RET, RET, RET, RET}, 2, 0, 0},
        {"right to the ammunition", {D, D, R, R, R}, 3, 1, 0},
        {"right to the consumption", {D, D, R, R, R, R, R, R}, 3, 2, 0},
        {"right of the consumption refused", {D, D, R, R, R, R, R, R, R, R, R}, 3, 2, 1},
        {"left of the power refused", {L}, 1, 0, 1},
        {"ammunition column wraps", {R, R, R, U}, 5, 1, 0},
    };
    const SaveImage im = carrying({1, 2, 3, 4, 5});
    static const int offset[3] = {28, 30, 32};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t bells = mach().con.bells;
        edit_file(im, [&](Pump& p) {
            for (PcKey k : c.keys) p.key(k);
            p.type("7");
        });
        EXPECT_EQ(mach().con.bells - bells, c.bells);
        SaveImage want = im;
        word_put(reinterpret_cast<uint8_t*>(weapon_slot(&want, c.slot)) + offset[c.column], 7);
        EXPECT_EQ(image_bytes(*edit_image()), image_bytes(want));
        EXPECT_FALSE(exists("SAVE0.old"));
    }
    // The table of links after the last pass: the power column closes after row 5.
    const FormField* f = weapon_form();
    EXPECT_EQ(f[4].down, 0);
    EXPECT_EQ(f[4].next, 0);
    EXPECT_EQ(f[0].up, 4);
    EXPECT_EQ(f[17].left, 8);
    EXPECT_EQ(f[17].right, 26);
}

TEST_F(ScreensTest, AnEmptyRowWithinTheCountTakesNoNumber) {
    // Slot 2 empty within a count of four: the form walks its row, but each typed character and
    // HOME/CLR is refused with the bell, the row stays blank, and the walk goes on as before.
    struct Case {
        const char* what;
        std::vector<PcKey> to_row;  // from slot 1's power field to a field of slot 2
        const char* typed;
        PcKey leave;       // on to slot 3's field in the same column
        const char* then;  // typed there
        int column;        // 0 power, 1 ammunition, 2 consumption
    };
    const Case cases[] = {
        {"power, left with Return", {PCKEY_DOWN}, "77", PCKEY_RETURN, "", 0},
        {"ammunition, then a number in the next row",
         {PCKEY_RIGHT, PCKEY_RIGHT, PCKEY_RIGHT, PCKEY_DOWN},
         "-1.",
         PCKEY_DOWN,
         "5",
         1},
    };
    const SaveImage im = carrying({1, 3, 4, 5});
    // Text cells 33..48 (the number columns) of a row of the weapons window.
    auto numbers = [](int row) {
        return screen_rect(120 + 8 * 34, 48 + 22 + 18 * row, 8 * 16, 18);
    };
    static const int offset[3] = {28, 30, 32};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes row_before, row_after, empty_row;
        uint32_t bells_after = 0;
        const uint32_t bells = mach().con.bells;
        edit_file(
            im,
            [&](Pump& p) {
                for (PcKey k : c.to_row) p.key(k);
                p.then([&] { row_before = numbers(3); }).key(PCKEY_HOME).type(c.typed);
                p.key(c.leave).then([&] {
                    row_after = numbers(3);
                    empty_row = numbers(11);
                    bells_after = mach().con.bells - bells;
                });
                p.type(c.then);
            },
            "y");
        EXPECT_EQ(bells_after, std::strlen(c.typed) + 1);
        ASSERT_FALSE(empty_row.empty());
        EXPECT_EQ(row_before, empty_row);
        EXPECT_EQ(row_after, empty_row);
        // The file as it was read, but for a number typed in slot 3.
        SaveImage want = im;
        if (*c.then)
            word_put(reinterpret_cast<uint8_t*>(weapon_slot(&want, 3)) + offset[c.column],
                     int16_t(std::atoi(c.then)));
        EXPECT_EQ(read_file("SAVE0.ZRS"), image_bytes(want));
    }
}

TEST_F(ScreensTest, LinksStartAfreshEachPass) {
    // Nine rows after five: the links of the earlier pass are gone.
    one_pass(carrying({1, 2, 3, 4, 5}), [](Pump& p) { p.key(PCKEY_ESC); });
    one_pass(carrying({1, 2, 3, 4, 5, 6, 7, 8, 9}), [](Pump& p) { p.key(PCKEY_ESC); });
    const FormField* f = weapon_form();
    for (int b = 0; b < 3; b++)
        for (int r = 0; r < 9; r++) {
            const FormField& x = f[b * 9 + r];
            EXPECT_EQ(x.next, b * 9 + (r + 1) % 9);
            EXPECT_EQ(x.up, b * 9 + (r + 8) % 9);
            EXPECT_EQ(x.down, b * 9 + (r + 1) % 9);
            EXPECT_EQ(x.left, b == 0 ? -1 : (b - 1) * 9 + r);
            EXPECT_EQ(x.right, b == 2 ? -1 : (b + 1) * 9 + r);
            static const int columns[3] = {33, 40, 46};
            EXPECT_EQ(x.column, columns[b]);
            EXPECT_EQ(x.row, r + 2);
            EXPECT_EQ(x.width, 3);
        }
}

// f3 opens the catalogue and the keypad over the weapons window. Dragging either window beneath
// and letting go over the keypad brings the keypad back on top with what it showed when it
// opened: nothing of the dragged window is left where the pointer stood.
TEST_F(ScreensTest, KeypadComesBackWholeAfterADragEndingOverIt) {
    struct Case {
        const char* what;
        int from_x, from_y;  // a place on the window that the keypad leaves free
        int16_t want_x, want_y;
    };
    // The keypad's body spans (8, 240) to (128, 332); both drags end at (60, 290) inside it.
    const Case cases[] = {{"the weapons window", 125, 230, 48, 108},
                          {"the catalogue", 140, 300, 56, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        start();
        Bytes opened, after;
        int16_t moved_x = -1, moved_y = -1;
        auto keypad_body = [] {
            const Window* k = win_top();
            return screen_rect(k->x, k->y, k->width - k->shadow, k->height - k->shadow);
        };
        edit_file(carrying({1}), [&](Pump& p) {
            p.key(PCKEY_F3).move(600, 20).then([&] { opened = keypad_body(); });
            p.drag(c.from_x, c.from_y, 60, 290).move(600, 20);
            p.then([&] {
                const Window* w = win_top();
                ASSERT_EQ(w->rows, 4) << "the keypad is on top again";
                w = w->next;  // the dragged window, raised by its move
                moved_x = w->x;
                moved_y = w->y;
                after = keypad_body();
            });
            p.key(PCKEY_ESC);
        });
        EXPECT_EQ(moved_x, c.want_x);
        EXPECT_EQ(moved_y, c.want_y);
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(after, opened);
        EXPECT_EQ(mach().mouse.foreign.count, 0u);
    }
}

TEST_F(ScreensTest, ListDragsAndQuitsFromTheDesktop) {
    write_save(0, carrying({1}));
    int16_t x_open = 0, y_open = 0;
    Bytes quit_shown;
    Pump p;
    // Drag by the title band, open slot 1 and leave it, then click the desktop.
    p.move(150, 86).then([] { mouse_host_button(0, true); });
    for (int i = 1; i <= 8; i++) p.move(150 + 8 * i, 86 + 4 * i);
    p.then([] { mouse_host_button(0, false); });
    p.key(PCKEY_DOWN).key(PCKEY_RETURN).key(PCKEY_ESC).type("n");
    p.then([&] {
        x_open = win_top()->x;
        y_open = win_top()->y;
    });
    p.move(20, 330).click(0);
    p.then([&] { quit_shown = top_window_picture(); });
    p.type("y");
    EXPECT_EQ(slot_menu_run(), 0);
    int16_t lx, ly;
    list_pos(&lx, &ly);
    EXPECT_EQ(lx, 80 + 64);
    EXPECT_EQ(ly, 80 + 32);
    EXPECT_EQ(x_open, lx);
    EXPECT_EQ(y_open, ly);
    Bytes quit_expected;
    Pump q;
    q.then([&] { quit_expected = top_window_picture(); }).type("n");
    EXPECT_EQ(confirm_quit(), 0);
    ASSERT_FALSE(quit_shown.empty());
    EXPECT_EQ(quit_shown, quit_expected);
}

}  // namespace

namespace {

TEST_F(ScreensTest, NoMemoryForTheCatalogueWindowPicksNothing) {
    const Bytes before = screen_rect(0, 0, 640, 400);
    mach().heap.fail_after = 0;
    Pump p;  // no input: the catalogue must not wait for any
    EXPECT_EQ(catalogue_pick(weapon_catalogue), -1);
    mach().heap.fail_after = -1;
    EXPECT_EQ(win_top(), nullptr);
    EXPECT_EQ(screen_rect(0, 0, 640, 400), before);
}

TEST_F(ScreensTest, NoMemoryForTheWeaponsWindowEditsNothing) {
    write_save(0, carrying({1}));
    const Bytes before = read_file("SAVE0.ZRS");
    mach().heap.fail_after = 0;
    Pump p;  // no input: the editor must not wait for any
    EXPECT_EQ(slot_edit(0), -1);
    mach().heap.fail_after = -1;
    EXPECT_EQ(win_top(), nullptr);
    EXPECT_FALSE(exists("SAVE0.old"));
    EXPECT_EQ(read_file("SAVE0.ZRS"), before);
}

}  // namespace

namespace {

TEST_F(ScreensTest, RowsStayWithinTheirFieldsWhateverTheFileHolds) {
    // The same row drawn from a record with its terminators and from one without any.
    auto row_picture = [&](const SaveImage& im) {
        Bytes shown;
        Window* w = weapons_window(im);
        Pump p;
        p.then([&] { shown = screen_rect(128, 48 + 22 + 18 * 2, 8 * 50, 18); }).key(PCKEY_ESC);
        EXPECT_EQ(weapons_show(w, edit_image()), 0);
        win_close(w);
        return shown;
    };
    SaveImage tidy = carrying({1});
    WeaponRecord* r = weapon_slot(&tidy, 1);
    std::memset(r->name, 'A', 22);
    r->name[22] = 0;
    std::memcpy(r->code, "BBBB", 5);
    SaveImage wild = tidy;
    r = weapon_slot(&wild, 1);
    r->name[22] = 'A';
    r->code[4] = 'B';
    const Bytes expected = row_picture(tidy);
    ASSERT_FALSE(expected.empty());
    // Plane 0 of the row is not all white: the row was drawn.
    EXPECT_TRUE(std::any_of(expected.begin(), expected.begin() + long(expected.size() / 4),
                            [](uint8_t b) { return b != 0xFF; }));
    EXPECT_EQ(row_picture(wild), expected);
}

}  // namespace
