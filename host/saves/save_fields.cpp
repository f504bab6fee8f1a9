/*
 * Decodes the bytes of a save into fields, compares two saves, and prints the fields as text or
 * JSON. save_fields does the decoding; save_field_changes works on its results, and the two
 * printers take such fields from the caller. shown_byte describes the same fields as byte
 * positions, so that save_other_changes can count the differences outside them. A field added to
 * one side must be added to the other, or a change is counted twice or not at all.
 */
#include "host/saves/save_fields.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/catalogue.h"
#include "machine/sjis.h"

namespace {

constexpr int ITEM_COUNT = 16, SUPPLY_COUNT = 4;
// Widths in bytes of Shift-JIS, used both for decoding and by shown_byte.
constexpr int NAME_SHOWN = 22, CODE_SHOWN = 4;

// Offsets inside a weapon record of the fields shown.
constexpr size_t NAME_AT = offsetof(WeaponRecord, name), CODE_AT = offsetof(WeaponRecord, code);
constexpr size_t POWER_AT = offsetof(WeaponRecord, power), AMMO_AT = offsetof(WeaponRecord, ammo),
                 CONSUMPTION_AT = offsetof(WeaponRecord, consumption);

// A text field as the weapons screen bounds it: up to its width or a zero byte.
std::string bounded(const char* p, int width) {
    // A field filled to its full width has no zero byte, so the length must be bounded.
    return std::string(p, strnlen(p, size_t(width)));
}

std::string utf8_name(const char* p, int width) {
    // Trailing spaces are dropped after the conversion, so names that differ only in padding
    // compare equal.
    std::string s = sjis_to_utf8(bounded(p, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Text lines show no control characters a file may hold.
std::string printable(const std::string& s) {
    std::string out;
    // The cast to unsigned matters: bytes of 0x80 and up belong to UTF-8 characters and must pass,
    // while a signed char would make them negative.
    for (char c : s) out += uint8_t(c) < 0x20 || c == 0x7F ? '?' : c;
    return out;
}

bool shown_byte(size_t at) {
    if (at == size_t(SAVE_LEVEL)) return true;
    if (at >= size_t(SAVE_ITEMS) && at < size_t(SAVE_ITEMS + ITEM_COUNT)) return true;
    if (at >= size_t(SAVE_SUPPLIES) && at < size_t(SAVE_SUPPLIES + SUPPLY_COUNT)) return true;
    // Without this the unsigned subtraction below would wrap for positions before the weapons.
    if (at < size_t(SAVE_WEAPONS)) return false;
    const size_t rel = at - size_t(SAVE_WEAPONS);
    if (rel >= sizeof(WeaponRecord) * WEAPON_SLOTS) return false;
    // The position inside one record, so a single set of ranges serves every weapon slot. The
    // numbers are two-byte words, hence the + 2.
    const size_t in = rel % sizeof(WeaponRecord);
    return (in >= NAME_AT && in < NAME_AT + NAME_SHOWN) ||
           (in >= CODE_AT && in < CODE_AT + CODE_SHOWN) || (in >= POWER_AT && in < POWER_AT + 2) ||
           (in >= AMMO_AT && in < AMMO_AT + 2) || (in >= CONSUMPTION_AT && in < CONSUMPTION_AT + 2);
}

std::string weapon_json(const WeaponFields& w) {
    // An empty slot still takes its place in the array, so the position tells the weapon's number.
    if (w.empty) return "null";
    return "{\"name\": " + json_string(w.name) + ", \"code\": " + json_string(w.code) +
           ", \"power\": " + std::to_string(w.power) + ", \"ammo\": " + std::to_string(w.ammo) +
           ", \"consumption\": " + std::to_string(w.consumption) + "}";
}

template <size_t N>
std::string numbers(const int (&v)[N], const char* sep) {
    std::string s;
    for (size_t i = 0; i < N; i++) s += (i ? sep : "") + std::to_string(v[i]);
    return s;
}

}  // namespace

std::string dos_time_iso(uint16_t date, uint16_t time) {
    char b[32];
    // DOS packs the year since 1980, month and day in 7, 4 and 5 bits, and the time in 5, 6 and 5
    // with seconds halved. Date 0x5C25 and time 0x1545 give 2026-01-05T02:42:10. Nothing is
    // validated: a zero date prints as 1980-00-00.
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", 1980 + (date >> 9),
                  (date >> 5) & 0x0F, date & 0x1F, time >> 11, (time >> 5) & 0x3F,
                  (time & 0x1F) * 2);
    return b;
}

std::string dos_time_label(uint16_t date, uint16_t time) {
    char b[13];
    save_date_text(date, time, b);
    return b;
}

SaveImage save_image_of(const std::vector<uint8_t>& bytes) {
    SaveImage image;
    // Bytes past SAVE_SIZE are ignored; a shorter file fills only the front of the image.
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), SAVE_SIZE), image.bytes.begin());
    return image;
}

SaveFields save_fields(const SaveImage& image) {
    SaveFields f;
    SaveImage copy = image;  // the record view is of a working image
    f.level = image.bytes[SAVE_LEVEL];
    // weapon_slot counts from 1, the weapons array from 0.
    for (int k = 1; k <= WEAPON_SLOTS; k++) {
        const WeaponRecord* r = weapon_slot(&copy, k);
        WeaponFields& w = f.weapons[k - 1];
        // A zero first byte of the name alone marks a slot as empty. Its other bytes are then not
        // decoded, and the fields keep their initial values.
        w.empty = r->name[0] == 0;
        if (w.empty) continue;
        w.name = utf8_name(r->name, NAME_SHOWN);
        w.code = utf8_name(r->code, CODE_SHOWN);
        w.power = word_get(r->power);
        w.ammo = word_get(r->ammo);
        w.consumption = word_get(r->consumption);
    }
    for (int i = 0; i < ITEM_COUNT; i++) f.items[i] = image.bytes[SAVE_ITEMS + i];
    for (int i = 0; i < SUPPLY_COUNT; i++) f.supplies[i] = image.bytes[SAVE_SUPPLIES + i];
    return f;
}

std::vector<FieldChange> save_field_changes(const SaveImage& a, const SaveImage& b) {
    const SaveFields x = save_fields(a), y = save_fields(b);
    std::vector<FieldChange> out;
    auto number = [&](const std::string& field, int o, int n) {
        if (o != n) out.push_back({field, std::to_string(o), std::to_string(n)});
    };
    number("level", x.level, y.level);
    for (int k = 0; k < WEAPON_SLOTS; k++) {
        const WeaponFields &o = x.weapons[k], &n = y.weapons[k];
        const std::string w = "weapon " + std::to_string(k + 1);
        // The empty flags are compared too, because a name of nothing but spaces also decodes to
        // an empty string; the two then show as null and "".
        if (o.empty != n.empty || o.name != n.name)
            out.push_back({w + " name", o.empty ? "null" : json_string(o.name),
                           n.empty ? "null" : json_string(n.name)});
        if (o.code != n.code)
            out.push_back({w + " code", json_string(o.code), json_string(n.code)});
        number(w + " power", o.power, n.power);
        number(w + " ammo", o.ammo, n.ammo);
        number(w + " consumption", o.consumption, n.consumption);
    }
    for (int i = 0; i < ITEM_COUNT; i++)
        number("item " + std::to_string(i + 1), x.items[i], y.items[i]);
    for (int i = 0; i < SUPPLY_COUNT; i++)
        number("supply " + std::to_string(i + 1), x.supplies[i], y.supplies[i]);
    return out;
}

int save_other_changes(const SaveImage& a, const SaveImage& b) {
    int n = 0;
    // Counts bytes, not fields, and leaves out those that save_fields decodes.
    for (size_t i = 0; i < size_t(SAVE_SIZE); i++)
        if (a.bytes[i] != b.bytes[i] && !shown_byte(i)) n++;
    return n;
}

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (uint8_t(c) < 0x20 || c == 0x7F) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\u%04x", unsigned(uint8_t(c)));
                    out += b;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string save_show_text(int slot, const std::string& file, uint16_t date, uint16_t time,
                           const SaveFields& f) {
    std::string s = "slot " + std::to_string(slot) + "  " + file + "\n";
    s += "level     " + std::to_string(f.level) + "\n";
    s += "date      " + dos_time_label(date, time) + "  (" + dos_time_iso(date, time) + ")\n";
    s += "weapons   name                    code  power  ammo  consumption\n";
    for (int k = 0; k < WEAPON_SLOTS; k++) {
        const WeaponFields& w = f.weapons[k];
        char line[160];
        if (w.empty) {
            std::snprintf(line, sizeof line, "  %d       (empty)\n", k + 1);
        } else {
            // Names are Shift-JIS two columns a character: padded by their width on screen.
            const std::string raw = printable(w.name);
            std::string sjis;
            // The Shift-JIS length equals the columns taken: three kanji are 9 bytes in UTF-8 but
            // 6 here, so 16 spaces follow. printf would pad by UTF-8 bytes and break the table. A
            // name that cannot be converted falls back to its byte count.
            int columns = utf8_to_sjis(raw, sjis) ? int(sjis.size()) : int(raw.size());
            // The limit at 0 keeps a wide name from turning into a huge unsigned count.
            const std::string pad(size_t(std::max(0, 22 - columns)), ' ');
            std::snprintf(line, sizeof line, "  %d       %s%s  %-4s  %5d  %4d  %11d\n", k + 1,
                          raw.c_str(), pad.c_str(), printable(w.code).c_str(), w.power, w.ammo,
                          w.consumption);
        }
        s += line;
    }
    s += "items     " + numbers(f.items, " ") + "\n";
    s += "supplies  " + numbers(f.supplies, " ") + "\n";
    return s;
}

std::string save_show_json(int slot, const std::string& file, uint16_t date, uint16_t time,
                           const SaveFields& f) {
    std::string s = "{\"slot\": " + std::to_string(slot) + ", \"file\": " + json_string(file) +
                    ", \"level\": " + std::to_string(f.level) +
                    ", \"time\": " + json_string(dos_time_iso(date, time)) + ", \"weapons\": [";
    // Strings go through json_string and numbers are written bare; the object ends with a line
    // break, so the output is one line.
    for (int k = 0; k < WEAPON_SLOTS; k++) s += (k ? ", " : "") + weapon_json(f.weapons[k]);
    s += "], \"items\": [" + numbers(f.items, ", ") + "], \"supplies\": [" +
         numbers(f.supplies, ", ") + "]}\n";
    return s;
}
