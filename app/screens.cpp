// The two screens: the file list of the ten slots, and the weapons editor with its form
// over the three number columns and the catalogue window of its commands.
#include "app/screens.h"

#include <cstdio>
#include <cstring>

#include "app/dialogs.h"
#include "app/fkeybar.h"
#include "ui/input/event.h"
#include "ui/input/menu.h"
#include "ui/input/zones.h"
#include "ui/text/text.h"
#include "ui/window/drag.h"
#include "ui/window/frame.h"

namespace {

// "ﾐｯｼｮﾝ ﾌｧｲﾙ"
constexpr char LIST_TITLE[] = "\xD0\xAF\xBC\xAE\xDD \xCC\xA7\xB2\xD9";
// " 現在の保有武器 (MAX.9) "
constexpr char WEAPONS_TITLE[] = " \x8C\xBB\x8D\xDD\x82\xCC\x95\xDB\x97L\x95\x90\x8A\xED (MAX.9) ";
// " 追加武器 "
constexpr char CATALOGUE_TITLE[] = " \x92\xC7\x89\xC1\x95\x90\x8A\xED ";
// "No.  名   称                    破壊力 残弾 消費量"
constexpr char WEAPON_HEADING[] =
    "No.  \x96\xBC   \x8F\xCC                    \x94j\x89\xF3\x97\xCD \x8E"
    "c\x92"
    "e "
    "\x8F\xC1\x94\xEF\x97\xCA";
// "交換番号？"
constexpr char EXCHANGE_PROMPT[] = "\x8C\xF0\x8A\xB7\x94\xD4\x8D\x86\x81H";
// "追加番号"
constexpr char ADD_PROMPT[] = "\x92\xC7\x89\xC1\x94\xD4\x8D\x86";
// "この番号は選択できません"
constexpr char MSG_NOT_SELECTABLE[] =
    "\x82\xB1\x82\xCC\x94\xD4\x8D\x86\x82\xCD\x91I\x91\xF0\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
// "武器の追加はできません"
constexpr char MSG_CANNOT_ADD[] =
    "\x95\x90\x8A\xED\x82\xCC\x92\xC7\x89\xC1\x82\xCD\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
// "#補給#"
constexpr char SUPPLY_DONE[] = "#\x95\xE2\x8B\x8B#";
// "#ｱｲﾃﾑ#"
constexpr char ITEMS_DONE[] = "#\xB1\xB2\xC3\xD1#";

constexpr int FKEY_SUPPLY = 6;  // f7
constexpr int FKEY_ITEMS = 7;   // f8

constexpr EventCode EV_EXCHANGE = EV_FKEY + 1;  // f2
constexpr EventCode EV_ADD = EV_FKEY + 2;       // f3
constexpr EventCode EV_SUPPLY = EV_FKEY + 6;    // f7
constexpr EventCode EV_ITEMS = EV_FKEY + 7;     // f8
constexpr EventCode EV_QUIT = EV_FKEY + 9;      // f10

constexpr int16_t MENU_NO_ITEM = -1;
constexpr int16_t MENU_CANCEL = -2;

constexpr int FORM_FIELDS = 27;
constexpr int FIRST_NUMBER_ROW = 2;
constexpr int16_t NUMBER_COLUMNS[3] = {33, 40, 46};

int16_t list_x = 80, list_y = 80;
bool list_waiting = false;  // inside the file list's menu, the only window up
bool slot_editing = false;  // a slot is read and its edits not yet saved or dropped
bool save_asking = false;   // ... and its save question is up
FormField form[FORM_FIELDS];
FormField form_pristine[FORM_FIELDS];
bool form_ready = false;
bool pristine_taken = false;

char* field_text(int block, int r) {
    switch (block) {
        case 0: return power_text(r);
        case 1: return ammo_text(r);
        default: return consumption_text(r);
    }
}

// The three columns of nine fields: down and Return wrap within a column, left and right
// move along the row and stop at the outer columns.
void form_init() {
    for (int b = 0; b < 3; b++) {
        for (int r = 0; r < WEAPON_SLOTS; r++) {
            FormField& f = form[b * 9 + r];
            f.text = field_text(b, r);
            f.column = NUMBER_COLUMNS[b];
            f.row = int16_t(r + FIRST_NUMBER_ROW);
            f.width = 3;
            f.decimals = 0;
            f.flags = 0;
            f.next = int16_t(b * 9 + (r + 1) % 9);
            f.up = int16_t(b * 9 + (r + 8) % 9);
            f.down = int16_t(b * 9 + (r + 1) % 9);
            f.left = int16_t(b == 0 ? -1 : (b - 1) * 9 + r);
            f.right = int16_t(b == 2 ? -1 : (b + 1) * 9 + r);
        }
    }
    form_ready = true;
}

void form_ensure() {
    if (!form_ready) form_init();
}

bool slot_filled(SaveImage* image, int k) {
    return weapon_slot(image, k)->name[0] != 0;
}

// One number in three characters; a value too wide shows as "***" (as its editing text does).
void number_cell(const uint8_t* p, char out[4]) {
    const int16_t v = word_get(p);
    if (v < -99 || v > 999) {
        std::memcpy(out, "***", 4);
    } else {
        char text[8];  // the value fits three characters here
        std::snprintf(text, sizeof text, "%3d", int(v));
        std::memcpy(out, text, 4);
    }
}

// Row of entry n (1..9) at text row n + 1: a filled record, or its number and blanks.
void weapon_row_draw(Window* w, int n, const WeaponRecord* rec) {
    const int16_t row = int16_t(n + 1);
    if (rec->name[0] == 0) {
        txt_printf_at(w, 0, row, "%2d", n);
        txt_blank_at(w, 2, row, 48);
        return;
    }
    char power[4], ammo[4], consumption[4];
    number_cell(rec->power, power);
    number_cell(rec->ammo, ammo);
    number_cell(rec->consumption, consumption);
    // Name and code are bounded by their fields, whatever the file holds.
    txt_printf_at(w, 0, row, "%2d  %.22s %.4s  %s    %s   %s", n, rec->name, rec->code, power, ammo,
                  consumption);
}

void editor_labels_reset() {
    editor_fkey_labels()[FKEY_SUPPLY] = FKEY_LABEL_SUPPLY;
    editor_fkey_labels()[FKEY_ITEMS] = FKEY_LABEL_ITEMS;
}

void supply_command() {
    supply_refill();
    editor_fkey_labels()[FKEY_SUPPLY] = SUPPLY_DONE;
    fkey_bar_set(editor_fkey_labels());
}

void items_command() {
    editor_fkey_labels()[FKEY_ITEMS] = ITEMS_DONE;
    items_grant();
    fkey_bar_set(editor_fkey_labels());
}

// A catalogue number the commands hand out. The keypad offers 9 and the catalogue lists
// row 9, so 9 hands out row 9 as well.
bool catalogue_number_ok(int16_t k) {
    return k >= 1 && k <= 9;
}

// Exchange: the slot number filled, or 0 when nothing was copied.
int16_t exchange_command(SaveImage* image) {
    const int16_t slot = keypad_pick(EXCHANGE_PROMPT);
    if (slot < 1 || slot > WEAPON_SLOTS) return 0;
    if (!slot_filled(image, slot)) {
        msg_box(MSG_NOT_SELECTABLE);
        return 0;
    }
    const int16_t k = catalogue_pick(weapon_catalogue);
    if (!catalogue_number_ok(k)) return 0;
    weapon_exchange(slot, k);
    return slot;
}

// Add: the slot number filled, or 0 when nothing was copied.
int16_t add_command(SaveImage* image, int16_t count) {
    if (count >= WEAPON_SLOTS) {
        msg_box(MSG_CANNOT_ADD);
        return 0;
    }
    const int16_t k = catalogue_pick(weapon_catalogue);
    int free_slot = 0;
    for (int s = 1; s <= WEAPON_SLOTS && free_slot == 0; s++) {
        if (!slot_filled(image, s)) free_slot = s;
    }
    if (free_slot == 0) {
        msg_box(MSG_CANNOT_ADD);
        return 0;
    }
    if (!catalogue_number_ok(k)) return 0;
    return weapon_add(k);
}

}  // namespace

FormField* weapon_form() {
    form_ensure();
    return form;
}

void list_pos(int16_t* x, int16_t* y) {
    *x = list_x;
    *y = list_y;
}

bool file_list_waiting() {
    return list_waiting;
}

bool slot_is_open() {
    return slot_editing;
}

bool slot_save_question_up() {
    return save_asking;
}

bool slot_changed() {
    return slot_editing && loaded_image()->bytes != edit_image()->bytes;
}

int16_t slot_menu_run() {
    list_x = 80;
    list_y = 80;
    for (;;) {
        Window* list = win_open(list_x, list_y, 60, 5, 8, 18, 20, 1);
        if (!list) return -1;
        frame_titled(list, LIST_TITLE, 0, 0, 7, 0);
        bool quit = false;
        while (!quit) {
            list_waiting = true;
            const int16_t item = menu_select(list, slot_labels(), 2, 5, -1, -1, 1);
            list_waiting = false;
            if (item >= 0 && item < SLOT_COUNT) {
                win_close(list);
                slot_edit(item);
                slot_labels_build();
                editor_labels_reset();
                fkey_bar_set(main_fkey_labels());
                break;
            }
            if (item == MENU_CANCEL || item == int16_t(EV_QUIT)) {
                quit = confirm_quit() == 1;
            } else if (item == MENU_NO_ITEM) {
                Window* under = win_at_mouse();
                if (under) {
                    win_drag(under);
                    list_x = under->x;
                    list_y = under->y;
                } else {
                    quit = confirm_quit() == 1;
                }
            }
        }
        if (quit) {
            win_close(list);
            return 0;
        }
    }
}

int16_t slot_edit(int16_t slot) {
    if (save_read(slot, loaded_image(), edit_image()) != 0) return -1;
    fkey_bar_set(editor_fkey_labels());
    Window* w = win_open(120, 48, 52, 12, 8, 18, 22, 1);
    if (!w) return -1;
    frame_titled(w, WEAPONS_TITLE, 0, 0, 7, 0);
    txt_set_colors(w, 0, 7);
    slot_editing = true;
    weapons_show(w, edit_image());
    save_asking = true;
    const bool save = confirm_save() == 1;
    save_asking = false;
    slot_editing = false;
    if (save) {
        char backup[BACKUP_NAME_SIZE];
        backup_name_build(slot_file_name(slot), backup);
        save_write(slot_file_name(slot), backup, loaded_image(), edit_image());
    }
    win_close(w);
    return 0;
}

int16_t weapons_show(Window* w, SaveImage* image) {
    txt_print_at(w, 0, 1, WEAPON_HEADING);
    for (;;) {
        int16_t count = 0;
        for (int r = 0; r < WEAPON_SLOTS; r++) {
            const WeaponRecord* rec = weapon_slot(image, r + 1);
            weapon_row_draw(w, r + 1, rec);
            if (rec->name[0] != 0) count++;
        }
        if (weapons_edit(w, image, count) == 0) return 0;
    }
}

int16_t weapons_edit(Window* w, SaveImage* image, int16_t count) {
    form_ensure();
    if (count < 0) count = 0;
    if (count > WEAPON_SLOTS) count = WEAPON_SLOTS;
    if (!pristine_taken) {
        std::memcpy(form_pristine, form, sizeof form);
        pristine_taken = true;
    } else {
        std::memcpy(form, form_pristine, sizeof form);
    }
    // Restrict the columns to the filled rows; with no weapon there is no row to link.
    if (count > 0) {
        for (int b = 0; b < 27; b += 9) {
            const int first = b, last = b + count - 1;
            form[last].next = int16_t(first);
            form[last].down = int16_t(first);
            form[first].up = int16_t(last);
        }
        // An empty row among the filled ones is walked but never stored: it takes no number,
        // so the screen never shows one that would be dropped.
        for (int r = 0; r < count; r++) {
            if (slot_filled(image, r + 1)) continue;
            for (int b = 0; b < 27; b += 9) form[b + r].flags |= EDIT_LOCKED;
        }
    }
    weapon_texts_load(count);
    int16_t result = 0;
    for (bool done = false; !done;) {
        // With no weapon carried there is no field to edit: the commands still work.
        const EventCode ev = count > 0 ? form_run(w, form, 0, nullptr, 4) : evt_wait(w, 0);
        switch (ev) {
            case KEY_ESC:
            case EV_RBUTTON:
            case EV_QUIT: done = true; break;
            case EV_SUPPLY: supply_command(); break;
            case EV_ITEMS: items_command(); break;
            case EV_EXCHANGE:
                result = exchange_command(image);
                done = result != 0;
                break;
            case EV_ADD:
                result = add_command(image, count);
                done = result != 0;
                break;
            default: break;
        }
    }
    weapon_texts_store(count, result);
    return result;
}

int16_t catalogue_pick(const WeaponRecord* catalogue) {
    Window* w = win_open(136, 80, 52, 12, 8, 18, 22, 1);
    if (!w) return -1;
    frame_titled(w, CATALOGUE_TITLE, 0, 0, 7, 0);
    txt_set_colors(w, 0, 7);
    txt_print_at(w, 0, 1, WEAPON_HEADING);
    for (int n = 1; n <= 9; n++) weapon_row_draw(w, n, &catalogue[n - 1]);
    const int16_t k = keypad_pick(ADD_PROMPT);
    win_close(w);
    return k;
}

void screens_reset() {
    list_x = 80;
    list_y = 80;
    list_waiting = false;
    slot_editing = false;
    save_asking = false;
    pristine_taken = false;
    form_ready = false;
    std::memset(form_pristine, 0, sizeof form_pristine);
}
