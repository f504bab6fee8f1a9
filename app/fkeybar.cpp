// The function-key bar: labels on the screen's row 23, one hot zone per label, and the
// console key definitions that make each labelled key send FKEY_PREFIX and its digit.
#include "app/fkeybar.h"

#include <array>
#include <cstring>

#include "platform/console.h"
#include "platform/screen.h"
#include "ui/input/event.h"
#include "ui/text/text.h"

namespace {

constexpr int FKEY_ENTRY = 16;
constexpr int EDIT_ENTRY = 6;
constexpr int LABEL_BYTES = 6;
constexpr uint8_t OWN_KEY_STRING = 0xFE;

// Byte sent by each editing key, ROLL UP .. SHIFT + HOME/CLR; 0 sends nothing.
constexpr std::array<uint8_t, 11> edit_key_table = {
    0x00,  // ROLL UP
    0x00,  // ROLL DOWN
    0x11,  // INS
    0x7F,  // DEL
    0x1E,  // cursor up
    0x1D,  // cursor left
    0x1C,  // cursor right
    0x1F,  // cursor down
    0x0C,  // HOME/CLR
    0x01,  // HELP
    0x0B,  // SHIFT + HOME/CLR
};

constexpr std::array<int16_t, FKEY_COUNT> fkey_label_columns = {4,  11, 18, 25, 32,
                                                                42, 49, 56, 63, 70};

constexpr const char* LABEL_QUIT = " \x8FI\x97\xB9";                // " 終了"
constexpr const char* LABEL_EXCHANGE = "\x95\x90\x8C\xF0\x8A\xB7";  // "武交換"
constexpr const char* LABEL_ADD = "\x95\x90\x92\xC7\x89\xC1";       // "武追加"

// What the block, the label sets and the zones hold at start; fkeybar_reset puts them back.
constexpr std::array<uint8_t, KEY_DEFS_SIZE> defs_at_start() {
    std::array<uint8_t, KEY_DEFS_SIZE> d{};
    for (size_t j = 0; j < edit_key_table.size(); ++j)
        d[KEYDEF_EDIT + EDIT_ENTRY * j] = edit_key_table[j];
    return d;
}
constexpr std::array<uint8_t, KEY_DEFS_SIZE> DEFS_AT_START = defs_at_start();
constexpr std::array<const char*, FKEY_COUNT> MAIN_LABELS_AT_START = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, LABEL_QUIT};
constexpr std::array<const char*, FKEY_COUNT> EDITOR_LABELS_AT_START = {
    nullptr, LABEL_EXCHANGE,    LABEL_ADD,        nullptr, nullptr,
    nullptr, FKEY_LABEL_SUPPLY, FKEY_LABEL_ITEMS, nullptr, LABEL_QUIT};

constinit std::array<uint8_t, KEY_DEFS_SIZE> defs = DEFS_AT_START;
constinit std::array<const char*, FKEY_COUNT> main_labels = MAIN_LABELS_AT_START;
constinit std::array<const char*, FKEY_COUNT> editor_labels = EDITOR_LABELS_AT_START;
constinit std::array<HotZone, FKEY_COUNT + 1> zones{};

// Installs the key string of f(i + 1) into its 16-byte entry, terminator included.
void install_key_string(int i, const char* label) {
    uint8_t* entry = defs.data() + KEYDEF_FKEY + FKEY_ENTRY * i;
    std::array<uint8_t, FKEY_ENTRY> s{};
    if (static_cast<uint8_t>(label[0]) == OWN_KEY_STRING) {
        // The label's own string starts at its seventh byte; a label shorter than six bytes
        // has none, and a longer string is cut to what the entry holds.
        if (std::strlen(label) >= LABEL_BYTES)
            std::strncpy(reinterpret_cast<char*>(s.data()), label + LABEL_BYTES, FKEY_ENTRY - 1);
    } else {
        s[0] = FKEY_PREFIX;
        s[1] = static_cast<uint8_t>('0' + i);
    }
    size_t n = std::strlen(reinterpret_cast<const char*>(s.data())) + 1;
    std::memcpy(entry, s.data(), n);
}

}  // namespace

uint8_t* key_defs() {
    return defs.data();
}
const char** main_fkey_labels() {
    return main_labels.data();
}
const char** editor_fkey_labels() {
    return editor_labels.data();
}
const HotZone* fkey_zones() {
    return zones.data();
}

int16_t fkey_bar_set(const char* const* labels) {
    fkey_labels_current_set(labels);
    if (!labels) {
        zones[0].width = 0;
        return 0;
    }
    Window* sw = screen_window();
    zones_remove(zones.data());
    txt_set_colors(sw, 0, 7);

    int k = 0;
    for (int i = 0; i < FKEY_COUNT; ++i) {
        int16_t col = fkey_label_columns[i];
        const char* label = labels[i];
        if (label) {
            // Exactly six bytes are drawn; a shorter label is read only up to its terminator
            // and zero bytes fill the rest (" 終了" thus draws its terminator as code 0).
            std::array<char, LABEL_BYTES> cells{};
            std::memcpy(cells.data(), label, strnlen(label, LABEL_BYTES));
            txt_put_n(sw, col, FKEY_BAR_ROW, cells.data(), LABEL_BYTES);
            install_key_string(i, label);
            // screen_window has no left margin: a zone's column is one less than its text's.
            zones[k] = HotZone{static_cast<int16_t>(col - 1), FKEY_BAR_ROW, LABEL_BYTES,
                               static_cast<EventCode>(EV_FKEY + i)};
            ++k;
        } else {
            txt_blank_at(sw, col, FKEY_BAR_ROW, LABEL_BYTES);
            defs[KEYDEF_FKEY + FKEY_ENTRY * i] = 0;
        }
    }
    zones[k].width = 0;
    zones_add(sw, zones.data(), 6);
    con_write_keys(defs.data());
    fkey_zone_count_set(static_cast<int16_t>(k));
    return 0;
}

void fkeybar_reset() {
    defs = DEFS_AT_START;
    main_labels = MAIN_LABELS_AT_START;
    editor_labels = EDITOR_LABELS_AT_START;
    zones = {};
}
