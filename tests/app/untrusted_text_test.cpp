// Shift-JIS the editor did not write itself (typed bytes, names in a crafted save, messages)
// drawn and edited: every malformed sequence stays inside its buffer and its window. Each text
// sits in a heap block of exactly its size, so that the sanitizer build catches a read or
// write past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/dialogs.h"
#include "app/screens.h"
#include "tests/app/app_support.h"
#include "ui/input/form.h"
#include "ui/input/textfield.h"
#include "ui/text/text.h"

namespace {

// Malformed and unusual sequences, each as it may end a field or a text.
struct Sequence {
    const char* what;
    std::string bytes;
};

const std::vector<Sequence>& sequences() {
    static const std::vector<Sequence> all = {
        {"lead byte at the end", "ab\x82"},
        {"last lead of the table at the end", "ab\xFC"},
        {"lead then a blank", "\x82 a"},
        {"lead then a control byte",
         "\x81\x0D"
         "a"},
        {"lead then 0x7F",
         "\x81\x7F"
         "a"},
        {"lead then 0xFD",
         "\x9F\xFD"
         "a"},
        {"lead then 0xFF",
         "\xE0\xFF"
         "a"},
        {"leads 0xF0 to 0xFC", "\xF0\x40\xF5\x9F\xFC\xFC"},
        {"lone trail bytes", "\x80\xA0\xFD\xFE\xFF"},
        {"two leads in a row at the end", "a\x81\x81"},
        {"lead lead trail", "\x81\x81\x40"},
        {"half-width katakana", "\xA1\xDF\xB1"},
        {"valid pair, then a lead", "\x8A\xBF\x82"},
    };
    return all;
}

// A text in a heap block of exactly `size` bytes: the sequence, repeated or cut to fit, and
// a terminator only when `terminated`.
std::unique_ptr<char[]> exact(const std::string& seq, size_t size, bool terminated) {
    std::unique_ptr<char[]> p(new char[size]);
    const size_t body = terminated ? size - 1 : size;
    std::string fill;
    while (fill.size() < body) fill = " " + seq + fill;  // the sequence ends the text
    std::memcpy(p.get(), fill.data() + fill.size() - body, body);
    if (terminated) p[size - 1] = 0;
    return p;
}

// The planes, outside the pixel rectangle [x0, x1) x [y0, y1) and above line `below`, equal.
::testing::AssertionResult same_outside(const Bytes& a, const Bytes& b, int x0, int y0, int x1,
                                        int y1, int below = 400) {
    uint8_t inside[80] = {};  // the bits of each byte column within [x0, x1)
    for (int x = std::max(x0, 0); x < std::min(x1, 640); x++)
        inside[x / 8] |= uint8_t(0x80 >> (x % 8));
    for (int k = 0; k < 4; k++)
        for (int y = 0; y < below; y++)
            for (int xb = 0; xb < 80; xb++) {
                const uint8_t mask = y >= y0 && y < y1 ? uint8_t(~inside[xb]) : 0xFF;
                const size_t i = size_t(k * 32000 + y * 80 + xb);
                if ((a[i] ^ b[i]) & mask)
                    return ::testing::AssertionFailure()
                           << "byte at (" << xb * 8 << "," << y << ") plane " << k << " changed";
            }
    return ::testing::AssertionSuccess();
}

// All planes as the editor drew them, the pointer's save-under put back.
Bytes drawn() {
    Bytes p = planes_copy();
    const MouseDriver& d = mach().mouse;
    if (!d.shown) return p;
    for (int k = 0; k < 4; k++)
        for (int r = 0; r < MOUSE_PTR_H; r++)
            for (int j = 0; j < 3; j++) {
                const int y = d.saved_y + r, xb = d.saved_x / 8 + j;
                if (y < 0 || y > 399 || xb < 0 || xb > 79) continue;
                p[size_t(k * 32000 + y * 80 + xb)] = d.saved[size_t((k * 16 + r) * 3 + j)];
            }
    return p;
}

struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
Rect top_rect() {
    const Window* w = win_top();
    if (!w) return {};
    return {w->x, w->y, w->x + w->width, w->y + w->height};
}

class UntrustedText : public AppTest {
   protected:
    void SetUp() override {
        AppTest::SetUp();
        start();
    }
};

// Keys as the console sends them.
const std::string RIGHT = "\x1C", LEFT = "\x1D", DEL = "\x7F", BS = "\x08", INS = "\x11",
                  HOME = "\x0B", RET = "\r";

TEST_F(UntrustedText, TextFieldEditsMalformedBytesWithinTheField) {
    constexpr int16_t COL = 2, ROW = 1, WIDTH = 7;
    struct Edit {
        const char* what;
        std::vector<std::string> steps;
    };
    const std::vector<Edit> edits = {
        {"walk right and back",
         {RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, LEFT, LEFT, LEFT, LEFT, LEFT,
          LEFT, LEFT, LEFT, RET}},
        {"delete at the end and the start",
         {RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, DEL, BS, BS, HOME, DEL, DEL, RET}},
        {"overwrite the last cell", {RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, "x", "y", RET}},
        {"insert pushes the sequence out", {INS, "p", "q", RIGHT, RIGHT, "\x8A\xBF", RET}},
        {"malformed pairs typed", {RIGHT, "\xF0", "\x40", "\x81", "\x7F", "\xFC", "\xFC", RET}},
        {"double byte into the last cell",
         {RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, "\x8E\x9A", BS, RET}},
    };
    for (uint16_t flags : {uint16_t(EDIT_STAY), uint16_t(EDIT_STAY | EDIT_DBCS)}) {
        for (const Sequence& s : sequences()) {
            for (const Edit& e : edits) {
                SCOPED_TRACE(std::string(s.what) + ", " + e.what +
                             (flags & EDIT_DBCS ? ", dbcs" : ""));
                Window* w = win_open(64, 80, 20, 3, 8, 16, 16, 0);
                ASSERT_NE(w, nullptr);
                txt_set_colors(w, 7, 0);
                auto text = exact(s.bytes, WIDTH + 1, true);
                txt_put_n(w, COL, ROW, text.get(), WIDTH);
                const Bytes before = drawn();
                Pump p;
                for (const std::string& step : e.steps) p.type(step);
                const EventCode end = field_edit_text(w, text.get(), COL, ROW, WIDTH,
                                                      uint16_t(flags | EDIT_TERMINATE));
                EXPECT_EQ(end, KEY_RETURN);
                EXPECT_EQ(p.remaining(), 0u);
                // The field still holds its width of bytes and its terminator.
                EXPECT_EQ(std::strlen(text.get()), size_t(WIDTH));
                EXPECT_EQ(pending_lead(), 0) << "a lead byte left waiting for other text";
                const int x0 = w->x + (COL + 1) * 8, y0 = w->y + w->title_h + ROW * w->cell_h;
                EXPECT_TRUE(same_outside(before, drawn(), x0, y0, x0 + WIDTH * 8, y0 + 16));
                win_close(w);
            }
        }
    }
}

TEST_F(UntrustedText, WeaponNamesAndCodesFromACraftedSaveStayInTheirRows) {
    for (const Sequence& s : sequences()) {
        SCOPED_TRACE(s.what);
        boot();
        start();
        SaveImage im = demo_image(5, 7);
        for (int k = 1; k <= 3; k++) {
            put_weapon(im, k, k, 10, 20, 30);
            WeaponRecord* r = weapon_slot(&im, k);
            // Every byte of the fields set, no terminator: the sequence ends each field.
            auto name = exact(s.bytes, sizeof r->name, false);
            auto code = exact(s.bytes, sizeof r->code, false);
            std::memcpy(r->name, name.get(), sizeof r->name);
            std::memcpy(r->code, code.get(), sizeof r->code);
        }
        write_save(0, im);
        const Bytes file = read_file("SAVE0.ZRS");
        const Bytes before = drawn();
        Bytes shown;
        Rect r;
        bool none_waiting = false;
        Pump p;
        p.then([&] {
             shown = drawn();
             r = top_rect();
             none_waiting = pending_lead() == 0;
         })
            .key(PCKEY_ESC)
            .type("n");
        EXPECT_EQ(slot_edit(0), 0);
        EXPECT_TRUE(none_waiting) << "a row left a lead byte waiting";
        // Nothing outside the weapons window; the key bar below changes with the screen.
        EXPECT_TRUE(same_outside(before, shown, r.x0, r.y0, r.x1, r.y1, FKEY_BAR_ROW * 16));
        EXPECT_EQ(read_file("SAVE0.ZRS"), file);
    }
}

TEST_F(UntrustedText, MessagesWithMalformedBytesStayInTheirWindows) {
    for (const Sequence& s : sequences()) {
        for (size_t size : {s.bytes.size() + 1, size_t(71), size_t(141)}) {
            SCOPED_TRACE(std::string(s.what) + ", " + std::to_string(size - 1) + " bytes");
            auto text = exact(s.bytes, size, true);
            const Bytes before = drawn();
            if (size < 60) {
                Bytes shown;
                Rect r;
                Pump p;
                p.then([&] {
                     shown = drawn();
                     r = top_rect();
                 }).key(PCKEY_RETURN);
                EXPECT_EQ(msg_box(text.get()), 0);
                EXPECT_TRUE(same_outside(before, shown, r.x0, r.y0, r.x1, r.y1));
            }
            ASSERT_EQ(msg_window(0, text.get()), 0);
            const Rect r = top_rect();
            EXPECT_TRUE(same_outside(before, drawn(), r.x0, r.y0, r.x1, r.y1));
            EXPECT_EQ(msg_window(2, ""), 0);
            EXPECT_EQ(drawn(), before);
        }
    }
}

TEST_F(UntrustedText, SlotLabelsOfCraftedSavesHoldOnlyTheirOwnCharacters) {
    // The label takes the level byte and the file's time; nothing else of the file reaches it.
    for (const Sequence& s : sequences()) {
        SCOPED_TRACE(s.what);
        Bytes b(SAVE_SIZE);
        auto fill = exact(s.bytes, b.size(), false);
        std::memcpy(b.data(), fill.get(), b.size());
        write_file("SAVE0.ZRS", b);
        ASSERT_EQ(slot_labels_build(), 0);
        const char* label = slot_label(0);
        const size_t n = strnlen(label, SLOT_LABEL_SIZE);
        ASSERT_LT(n, size_t(SLOT_LABEL_SIZE));
        for (size_t i = 0; i < n; i++) EXPECT_TRUE(label[i] >= 0x20 && label[i] < 0x7F) << label;
        EXPECT_NE(std::string(label).find("LEVEL " + std::to_string(b[SAVE_LEVEL]) + " ["),
                  std::string::npos)
            << label;
    }
}

}  // namespace
