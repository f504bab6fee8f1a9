// The program's spine: the machine brought into the editor's state, the desktop and title
// line, the file list, and every piece of machine state put back at the end.
#include "app/entry.h"

#include <cstring>

#include "app/catalogue.h"
#include "app/dialogs.h"
#include "app/fkeybar.h"
#include "app/save.h"
#include "app/screens.h"
#include "platform/console.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/ems.h"
#include "platform/lio.h"
#include "platform/palette.h"
#include "platform/screen.h"
#include "ui/input/caret.h"
#include "ui/input/mouse.h"
#include "ui/input/reset.h"
#include "ui/text/glyph.h"
#include "ui/text/text.h"
#include "ui/window/frame.h"
#include "ui/window/window.h"

namespace {

constexpr int TITLE_COLUMNS = 80;

// " ｻﾞｲﾛｽﾃﾞｰﾀｴﾃﾞｨﾀ Ver1.0a "
constexpr char TITLE_TEXT[] = " \xBB\xDE\xB2\xDB\xBD\xC3\xDE\xB0\xC0\xB4\xC3\xDE\xA8\xC0 Ver1.0a ";
constexpr char CREDIT_TEXT[] = "zrsedit (C) 2026 ";
// Both counts leave out the terminator: 24 title bytes and 17 credit bytes make 41 of the 80
// columns. Past 80, the right-aligned credit in title_bar_draw would overwrite the end of the
// title.
static_assert(sizeof TITLE_TEXT - 1 + sizeof CREDIT_TEXT - 1 <= TITLE_COLUMNS);

// "マウスドライバが組み込まれていません。"
constexpr char MSG_NO_MOUSE[] =
    "\x83}\x83"
    "E\x83X\x83h\x83\x89\x83"
    "C\x83o\x82\xAA\x91g\x82\xDD\x8D\x9E\x82\xDC\x82\xEA"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81"
    "B";
// "無効なパラメータが指定されました。"
constexpr char MSG_BAD_PARAMETER[] =
    "\x96\xB3\x8C\xF8\x82\xC8\x83p\x83\x89\x83\x81\x81[\x83^\x82\xAA\x8Ew\x92\xE8\x82\xB3\x82\xEA"
    "\x82\xDC\x82\xB5\x82\xBD\x81"
    "B";

// The console control strings that hide and show its own function-key line.
constexpr char FKEY_LINE_OFF[] = "\x1B[>1h";
constexpr char FKEY_LINE_ON[] = "\x1B[>1l";

// txt_set_attr mode that replaces the attribute bits.
constexpr int16_t ATTR_REPLACE = 3;

// Filled by app_init before the editor's own definitions reach the console, and written back by
// app_shutdown. Until app_init has read them these are zeros, so a shutdown without it would
// install an all-zero block.
uint8_t saved_keys[KEY_DEFS_SIZE];
char title_text_line[TITLE_COLUMNS + 1];

}  // namespace

const uint8_t DESKTOP_TILE[128] = {
    0xFC, 0x3F, 0xFD, 0xFF, 0xFD, 0xFF, 0x03, 0xC0,  // row 0
    0xFC, 0x3F, 0xFD, 0xFF, 0xFD, 0xFF, 0xFF, 0xDF,  // rows 1 to 5
    0xFC, 0x3F, 0xFD, 0xFF, 0xFD, 0xFF, 0xFF, 0xDF,  //
    0xFC, 0x3F, 0xFD, 0xFF, 0xFD, 0xFF, 0xFF, 0xDF,  //
    0xFC, 0x3F, 0xFD, 0xFF, 0xFD, 0xFF, 0xFF, 0xDF,  //
    0xFC, 0x3F, 0xFD, 0xFF, 0xFD, 0xFF, 0xFF, 0xDF,  //
    0x00, 0x20, 0x01, 0xE0, 0x01, 0xE0, 0xFF, 0xDF,  // row 6
    0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // row 7
    0x7F, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x03,  // row 8
    0x7F, 0xF8, 0xFF, 0xFB, 0xFF, 0xFB, 0xBF, 0xFF,  // rows 9 to 13
    0x7F, 0xF8, 0xFF, 0xFB, 0xFF, 0xFB, 0xBF, 0xFF,  //
    0x7F, 0xF8, 0xFF, 0xFB, 0xFF, 0xFB, 0xBF, 0xFF,  //
    0x7F, 0xF8, 0xFF, 0xFB, 0xFF, 0xFB, 0xBF, 0xFF,  //
    0x7F, 0xF8, 0xFF, 0xFB, 0xFF, 0xFB, 0xBF, 0xFF,  //
    0x40, 0x00, 0xC0, 0x03, 0xC0, 0x03, 0xBF, 0xFF,  // row 14
    0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // row 15
};

const uint8_t* saved_key_defs() {
    return saved_keys;
}
const char* title_line() {
    return title_text_line;
}
const char* credit_text() {
    return CREDIT_TEXT;
}

// app_init must come first: fkey_bar_set rewrites the console's key definitions, so the user's
// have to be in saved_keys by then. The labels are built before the menu runs.
int zrs_main() {
    app_init(8, 16, 0, "ank.fnt", 4);
    title_bar_draw();
    fkey_bar_set(main_fkey_labels());
    slot_labels_build();
    slot_menu_run();
    // The final console write's value (10, or -1) is not the exit status: a normal run ends
    // with 0, as the stand-in machine's command line promises.
    app_shutdown();
    return 0;
}

// Both refusals come before the key definitions, screen mode or caret hook are touched, so those
// exits need no app_shutdown. A step added here that changes machine state needs its counterpart
// there.
void app_init(int16_t cell_w, int16_t cell_h, int16_t mouse_dialect, const char* font_name,
              int16_t planes) {
    if (mouse_reset() == 0) {
        con_write_line(MSG_NO_MOUSE);
        dos_exit(0);
    }
    if (planes < 3 || planes > 4) {
        con_write_line(MSG_BAD_PARAMETER);
        dos_exit(0);
    }
    plane_count_set(planes);
    ems_available_set(ems_detect());
    // This order matters: reading after the write would save the editor's own definitions, and
    // shutdown would then put those back.
    con_read_keys(saved_keys);
    con_write_keys(key_defs());
    font_load(font_name);
    mouse_bit_dialect_set(mouse_dialect);
    lio_init();
    lio_screen(3, 0, 0, 1);
    // Only 3 or 4 planes get this far, so the else branch is the 3-plane, 8-colour case.
    if (plane_count() == 4) {
        lio_color(0, 0, 7, 2);
        palette_load_16();
    } else {
        lio_color(0, 0, 7, 1);
        palette_load_8();
    }
    lio_cls();
    con_clear_screen();
    bios_cursor_off();
    con_write_line(FKEY_LINE_OFF);
    bios_cg_mode(1);
    caret_hook_install();
    screen_init(cell_w, cell_h);
}

int16_t app_shutdown() {
    // The pointer and the windows go first, while the editor's screen state still stands; the
    // console's own settings follow.
    mouse_hide();
    // Windows still open are released from the top down without being drawn back.
    while (Window* w = win_pop()) win_free(w);
    bios_cg_mode(0);
    caret_hook_remove();
    user_char_restore();
    con_write_keys(saved_keys);
    // The 16-colour palette is loaded whatever the plane count was, so a 3-plane run ends with it
    // too.
    palette_load_16();
    lio_cls();
    con_clear_screen();
    lio_color(0, 0, 7, 0);
    lio_screen(3, 0, 0, 1);
    bios_cursor_on();
    return con_write_line(FKEY_LINE_ON);
}

void title_bar_draw() {
    pattern_fill(0, 0, 639, 399, 64, DESKTOP_TILE);
    // The line starts as 80 spaces, so the gap between the texts is drawn and underlined as well.
    // The title fills columns 0 to 23 and the credit starts at 80 - 17 = 63, its trailing space
    // landing in column 79.
    std::memset(title_text_line, ' ', TITLE_COLUMNS);
    title_text_line[TITLE_COLUMNS] = 0;
    std::memcpy(title_text_line, TITLE_TEXT, sizeof TITLE_TEXT - 1);
    std::memcpy(title_text_line + TITLE_COLUMNS - (sizeof CREDIT_TEXT - 1), CREDIT_TEXT,
                sizeof CREDIT_TEXT - 1);
    txt_set_cur_colors(1, 7);
    txt_set_attr(screen_window(), ATTR_UNDERLINE, ATTR_REPLACE);
    txt_print_at(screen_window(), 0, 0, title_text_line);
    // The attribute is set on the shared screen window, so it is cleared again or later text
    // printed there would be underlined too.
    txt_set_attr(screen_window(), 0, ATTR_REPLACE);
}

// Shutdown runs before the text is written because it clears the console screen, which would wipe
// the message.
void fatal_exit(const char* text) {
    app_shutdown();
    con_write_line(text);
    dos_exit(1);
}

// These statics outlive a run when the editor is started again in the same process, so a module
// that gains state needs its reset called from here.
void editor_reset() {
    ui_reset();
    save_reset();
    catalogue_reset();
    screens_reset();
    dialogs_reset();
    fkeybar_reset();
    std::memset(saved_keys, 0, sizeof saved_keys);
    std::memset(title_text_line, 0, sizeof title_text_line);
}
