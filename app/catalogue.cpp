// The weapon record, the built-in catalogue of nine weapons and the editing commands that
// change the working image.
#include "app/catalogue.h"

#include <cstdio>
#include <cstring>

namespace {

// A catalogue record: name already padded to 22 bytes, graphics file name padded here to 12.
constexpr WeaponRecord weapon(const char (&name)[23], const char (&code)[5], int power, int ammo,
                              int consumption, const uint8_t (&bytes)[4], const char* graphic,
                              const uint16_t (&words)[5]) {
    WeaponRecord r{};
    for (int i = 0; i < 23; i++) r.name[i] = name[i];
    for (int i = 0; i < 5; i++) r.code[i] = code[i];
    const int values[3] = {power, ammo, consumption};
    uint8_t* fields[3] = {r.power, r.ammo, r.consumption};
    for (int f = 0; f < 3; f++) {
        fields[f][0] = uint8_t(values[f] & 0xFF);
        fields[f][1] = uint8_t((values[f] >> 8) & 0xFF);
    }
    for (int i = 0; i < 4; i++) r.record_bytes[i] = bytes[i];
    bool ended = false;
    for (int i = 0; i < 12; i++) {
        if (!ended && graphic[i] == 0) ended = true;
        r.graphic_file[i] = ended ? ' ' : graphic[i];
    }
    r.graphic_file[12] = 0;
    for (int i = 0; i < 5; i++) {
        r.record_words[2 * i] = uint8_t(words[i] & 0xFF);
        r.record_words[2 * i + 1] = uint8_t(words[i] >> 8);
    }
    return r;
}

// Power, ammunition and consumption texts of slots 1..9.
char texts[3][WEAPON_SLOTS][WEAPON_TEXT_SIZE];

// What each text was loaded from: a value too wide for three characters is shown as "***"
// and written back unchanged unless the user typed a new number into its field.
struct LoadNote {
    bool too_wide = false;
    int16_t value = 0;
};
LoadNote notes[3][WEAPON_SLOTS];

constexpr int FIELD_OFFSET[3] = {28, 30, 32};
constexpr char TOO_WIDE_TEXT[] = "***";

// The C library's decimal conversion of a text: leading blanks, an optional sign, digits.
int16_t text_to_number(const char* text) {
    int i = 0;
    while (i < WEAPON_TEXT_SIZE && (text[i] == ' ' || text[i] == '\t')) i++;
    bool negative = false;
    if (i < WEAPON_TEXT_SIZE && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long v = 0;
    while (i < WEAPON_TEXT_SIZE && text[i] >= '0' && text[i] <= '9') v = v * 10 + (text[i++] - '0');
    return int16_t(uint16_t(negative ? -v : v));
}

bool slot_empty(int k) {
    return weapon_slot(edit_image(), k)->name[0] == 0;
}

}  // namespace

const WeaponRecord weapon_catalogue[9] = {
    // 大型ビーム砲
    weapon("\x91\xE5\x8C^\x83r\x81[\x83\x80\x96"
           "C          ",
           "L-BM", 80, -1, 20, {0x00, 0x02, 0x00, 0x00}, "BEAL.GP",
           {0x15D9, 0x15D9, 0x000B, 0x0003, 0x0013}),
    // 大型ロケットランチャー
    weapon("\x91\xE5\x8C^\x83\x8D\x83P\x83"
           "b\x83g\x83\x89\x83\x93\x83`\x83\x83\x81[",
           "L-RL", 140, 255, -1, {0x01, 0x00, 0x00, 0x00}, "ROCM.GP",
           {0x14F5, 0x1511, 0x003C, 0x0007, 0x000D}),
    // 大型バルカン砲
    weapon("\x91\xE5\x8C^\x83o\x83\x8B\x83J\x83\x93\x96"
           "C        ",
           "L-VU", 50, 100, -1, {0x00, 0x04, 0x00, 0x00}, "VULM.GP",
           {0x1415, 0x1431, 0x0028, 0x0004, 0x0009}),
    // 大型ガンランチャー
    weapon("\x91\xE5\x8C^\x83K\x83\x93\x83\x89\x83\x93\x83`\x83\x83\x81[    ", "L-GL", 200, 255, -1,
           {0x00, 0x03, 0x00, 0x00}, "GUNL.GP", {0x12E1, 0x12FD, 0x003C, 0x0006, 0x0002}),
    // スーパーリニアキャノン
    weapon("\x83X\x81[\x83p\x81[\x83\x8A\x83j\x83"
           "A\x83L\x83\x83\x83m\x83\x93",
           "SPLC", 210, 255, 20, {0x00, 0x01, 0x00, 0x00}, "LINL.GP",
           {0x1389, 0x13A5, 0x0028, 0x0005, 0x0007}),
    // 光子力ビーム砲
    weapon("\x8C\xF5\x8Eq\x97\xCD\x83r\x81[\x83\x80\x96"
           "C        ",
           "L-BM", 250, -1, 20, {0x00, 0x02, 0x00, 0x00}, "BEAL.GP",
           {0x15D9, 0x15D9, 0x000B, 0x0003, 0x0013}),
    // ホーミングミサイル
    weapon("\x83z\x81[\x83~\x83\x93\x83O\x83~\x83T\x83"
           "C\x83\x8B    ",
           "L-RL", 250, 255, -1, {0x01, 0x00, 0x00, 0x00}, "ROCM.GP",
           {0x14F5, 0x1511, 0x003C, 0x0007, 0x000D}),
    // 速射破壊銃
    weapon("\x91\xAC\x8E\xCB\x94j\x89\xF3\x8F"
           "e            ",
           "L-VU", 250, 255, -1, {0x00, 0x04, 0x00, 0x00}, "VULM.GP",
           {0x1415, 0x1431, 0x0028, 0x0004, 0x0009}),
    // バスターリニアキャノン
    weapon("\x83o\x83X\x83^\x81[\x83\x8A\x83j\x83"
           "A\x83L\x83\x83\x83m\x83\x93",
           "SPLC", 250, 255, 20, {0x00, 0x01, 0x00, 0x00}, "LINL.GP",
           {0x1389, 0x13A5, 0x0028, 0x0005, 0x0007}),
};

int16_t word_get(const uint8_t* p) {
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}

void word_put(uint8_t* p, int16_t v) {
    p[0] = uint8_t(uint16_t(v) & 0xFF);
    p[1] = uint8_t(uint16_t(v) >> 8);
}

WeaponRecord* weapon_slot(SaveImage* image, int k) {
    if (k < 1 || k > WEAPON_SLOTS) return nullptr;
    return reinterpret_cast<WeaponRecord*>(image->bytes.data() + SAVE_WEAPONS +
                                           sizeof(WeaponRecord) * (k - 1));
}

void weapon_exchange(int16_t slot, int16_t k) {
    if (slot < 1 || slot > WEAPON_SLOTS || k < 1 || k > 9) return;
    std::memcpy(weapon_slot(edit_image(), slot), &weapon_catalogue[k - 1], sizeof(WeaponRecord));
}

int16_t weapon_add(int16_t k) {
    if (k < 1 || k > 9) return 0;
    for (int slot = 1; slot <= WEAPON_SLOTS; slot++) {
        if (slot_empty(slot)) {
            std::memcpy(weapon_slot(edit_image(), slot), &weapon_catalogue[k - 1],
                        sizeof(WeaponRecord));
            return int16_t(slot);
        }
    }
    return 0;
}

void supply_refill() {
    for (int i = 0; i < 4; i++) edit_image()->bytes[SAVE_SUPPLIES + i] = 80;
}

void items_grant() {
    for (int i = 0; i < 16; i++) edit_image()->bytes[SAVE_ITEMS + i] = 1;
    edit_image()->bytes[703] = 8;
}

void weapon_texts_load(int16_t count) {
    for (int r = 0; r < count && r < WEAPON_SLOTS; r++) {
        if (slot_empty(r + 1)) {
            // An empty row among the filled ones is walked by the form: blank its texts so it
            // never shows a number left from another file (they are never stored back).
            for (int f = 0; f < 3; f++) {
                std::memcpy(texts[f][r], "   ", WEAPON_TEXT_SIZE);
                notes[f][r] = {};
            }
            continue;
        }
        const uint8_t* record = reinterpret_cast<const uint8_t*>(weapon_slot(edit_image(), r + 1));
        for (int f = 0; f < 3; f++) {
            const int16_t v = word_get(record + FIELD_OFFSET[f]);
            notes[f][r].value = v;
            notes[f][r].too_wide = v < -99 || v > 999;
            if (notes[f][r].too_wide) {
                std::memcpy(texts[f][r], TOO_WIDE_TEXT, sizeof TOO_WIDE_TEXT);
            } else {
                char text[8];  // the value fits three characters here
                std::snprintf(text, sizeof text, "%3d", int(v));
                std::memcpy(texts[f][r], text, WEAPON_TEXT_SIZE);
            }
        }
    }
}

void weapon_texts_store(int16_t count, int16_t replaced) {
    for (int r = 0; r < count && r < WEAPON_SLOTS; r++) {
        if (r + 1 == replaced) continue;
        // An empty slot's texts may be left from another file: its record is carried as it is.
        if (slot_empty(r + 1)) continue;
        uint8_t* record = reinterpret_cast<uint8_t*>(weapon_slot(edit_image(), r + 1));
        for (int f = 0; f < 3; f++) {
            const bool untouched =
                notes[f][r].too_wide && std::strcmp(texts[f][r], TOO_WIDE_TEXT) == 0;
            word_put(record + FIELD_OFFSET[f],
                     untouched ? notes[f][r].value : text_to_number(texts[f][r]));
        }
    }
}

char* power_text(int r) {
    return texts[0][r < 0 || r >= WEAPON_SLOTS ? 0 : r];
}
char* ammo_text(int r) {
    return texts[1][r < 0 || r >= WEAPON_SLOTS ? 0 : r];
}
char* consumption_text(int r) {
    return texts[2][r < 0 || r >= WEAPON_SLOTS ? 0 : r];
}

void catalogue_reset() {
    std::memset(texts, 0, sizeof texts);
    for (auto& field : notes)
        for (auto& n : field) n = LoadNote{};
}
