// Question and message boxes, the long-message window and the number keypad.
#include "app/dialogs.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ui/input/event.h"
#include "ui/input/menu.h"
#include "ui/input/zones.h"
#include "ui/text/text.h"
#include "ui/window/drag.h"
#include "ui/window/frame.h"
#include "ui/window/window.h"

namespace {

constexpr int16_t KEYPAD_X0 = 8;
constexpr int16_t KEYPAD_Y0 = 240;
constexpr int MSG_PIECE = 70;

int16_t keypad_x = KEYPAD_X0;
int16_t keypad_y = KEYPAD_Y0;
Window* msg_window_handle = nullptr;

// "７", "４", "１", "０", "８", "５", "２", "／", "９", "６", "３", "Ｃ": column by column.
constexpr std::array<const char*, 12> keypad_labels = {"\x82V", "\x82S", "\x82P", "\x82O",
                                                       "\x82W", "\x82T", "\x82Q", "\x81^",
                                                       "\x82X", "\x82U", "\x82R", "\x82\x62"};
constexpr std::array<int16_t, 12> keypad_values = {7, 4, 1, 0, 8, 5, 2, 10, 9, 6, 3, 12};

bool lead_value(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// 1 yes, 0 no, -1 for any other event.
int answer_of(EventCode e) {
    switch (e) {
        case KEY_RETURN:
        case 'Y':
        case 'y':
        case EV_LBUTTON: return 1;
        case KEY_ESC:
        case 'N':
        case 'n':
        case EV_RBUTTON: return 0;
        default: return -1;
    }
}

int16_t wait_answer(Window* w) {
    int a;
    do {
        a = answer_of(evt_wait_key(w));
    } while (a < 0);
    return static_cast<int16_t>(a);
}

int16_t text_cols(const char* text) {
    return static_cast<int16_t>(std::min<size_t>(std::strlen(text), INT16_MAX - 2) + 2);
}

// One row of a long message: up to 70 bytes from pos. The pieces follow the characters: a
// double-byte character whose first byte would be the piece's last byte is moved whole to the
// next row (this piece is one byte shorter, padded), so no half character is drawn and no lead
// byte is left pending for other text; a lone lead byte at the very end of the text is left out.
struct MsgPiece {
    size_t start, count, next;
};

MsgPiece msg_piece(const char* text, size_t len, size_t pos) {
    size_t end = std::min(pos + MSG_PIECE, len);
    size_t j = pos;
    while (j < end) {
        if (lead_value(static_cast<uint8_t>(text[j]))) {
            if (j + 1 >= end) break;
            j += 2;
        } else {
            ++j;
        }
    }
    size_t next = (j < end && end == len) ? len : j;
    return {pos, j - pos, next};
}

// Rows the text needs: 1 for 70 bytes or fewer, else one per piece.
int16_t msg_rows(const char* text, size_t len) {
    int n = 0;
    size_t pos = 0;
    do {
        pos = msg_piece(text, len, pos).next;
        ++n;
    } while (pos < len && n < INT16_MAX);
    return static_cast<int16_t>(n);
}

}  // namespace

int16_t confirm_quit() {
    Window* w = win_open(380, 301, 26, 2, 8, 18, 5, 0);
    if (!w) return 1;
    frame_boxed(w, 7, 1, 1);
    // 処理を終了しますか？
    txt_print_at(w, 2, 0,
                 "\x8F\x88\x97\x9D\x82\xF0\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H");
    txt_print_at(w, 2, 1, "      [y/n]         ");
    int16_t a = wait_answer(w);
    win_close(w);
    return a;
}

int16_t confirm_save() {
    Window* w = win_open(380, 301, 28, 2, 8, 18, 5, 0);
    if (!w) return 1;
    frame_boxed(w, 6, 1, 1);
    // データをセーブしますか？
    txt_print_at(w, 1, 0,
                 "\x83"
                 "f\x81[\x83^\x82\xF0\x83Z\x81[\x83u\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H");
    txt_print_at(w, 1, 1, "        [y/n]");
    int16_t a = wait_answer(w);
    win_close(w);
    return a;
}

int16_t msg_box(const char* text) {
    Window* w = win_open(380, 302, text_cols(text), 1, 8, 18, 5, 0);
    if (!w) return 1;
    frame_boxed(w, 7, 2, 2);
    txt_print_at(w, 0, 0, text);
    wait_answer(w);
    win_close(w);
    return 0;
}

int16_t ask_yes_no(const char* text) {
    Window* w = win_open(380, 302, text_cols(text), 1, 8, 18, 5, 0);
    if (!w) return 1;
    frame_boxed(w, 7, 1, 1);
    txt_print_at(w, 0, 0, text);
    int16_t a = wait_answer(w);
    win_close(w);
    return a;
}

int16_t msg_window(int16_t mode, const char* text) {
    if (!text) text = "";
    size_t len = std::strlen(text);
    if (mode == 0) {
        // One row per piece: (length + 69) / 70 rows, one more only when a character moved
        // whole to the next row needs it.
        msg_window_handle = win_open(34, 334, 72, msg_rows(text, len), 8, 14, 5, 0);
        if (!msg_window_handle) return 1;
        frame_boxed(msg_window_handle, 7, 12, 12);
        mode = 1;
    }
    if (mode == 1) {
        // Without a window held there is nowhere to draw: nothing happens.
        if (!msg_window_handle) return 0;
        // Rows beyond the window's own are not drawn, so nothing lands outside it.
        int16_t rows = std::min(msg_rows(text, len), msg_window_handle->rows);
        size_t pos = 0;
        for (int16_t i = 0; i < rows; ++i) {
            MsgPiece piece = msg_piece(text, len, pos);
            std::array<char, MSG_PIECE + 1> line;
            line.fill(' ');
            std::memcpy(line.data(), text + piece.start, piece.count);
            line[MSG_PIECE] = 0;
            txt_print_at(msg_window_handle, 0, i, line.data());
            pos = piece.next;
        }
    } else if (mode == 2) {
        // Without a window held there is nothing to close.
        if (msg_window_handle) win_close(msg_window_handle);
        msg_window_handle = nullptr;
    }
    return 0;
}

int16_t keypad_pick(const char* title) {
    Window* w = win_open(keypad_x, keypad_y, 14, 4, 8, 18, 20, 1);
    if (!w) return -1;
    frame_titled(w, title, 0, 0, 7, 0);
    int16_t result = 0;
    for (;;) {
        int16_t r = menu_select(w, keypad_labels.data(), 3, 4, -1, -1, 1);
        if (r >= 0 && r < 12) {
            result = keypad_values[r];
            break;
        }
        if (r == -2) {
            result = -1;
            break;
        }
        if (r == -1) {
            Window* under = win_at_mouse();
            if (under) {
                win_drag(under);
                if (under == w) {
                    keypad_x = w->x;
                    keypad_y = w->y;
                }
            }
            continue;
        }
        result = 0;  // a function key
        break;
    }
    win_close(w);
    return result;
}

void keypad_pos(int16_t* x, int16_t* y) {
    if (x) *x = keypad_x;
    if (y) *y = keypad_y;
}

void dialogs_reset() {
    keypad_x = KEYPAD_X0;
    keypad_y = KEYPAD_Y0;
    msg_window_handle = nullptr;
}
