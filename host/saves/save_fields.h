// What the save commands print of a save: the fields the editor knows, read from its own
// image and weapon record, as text or as JSON. Every other byte is carried, never shown.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/save.h"

// "2027-01-05T02:41:06": the ISO form of a DOS date and time.
std::string dos_time_iso(uint16_t date, uint16_t time);
// "Jan 05 02:41": as the file list's label shows it.
std::string dos_time_label(uint16_t date, uint16_t time);

// A file's bytes as the editor loads them: the first SAVE_SIZE bytes, zeros after a short file.
SaveImage save_image_of(const std::vector<uint8_t>& bytes);

struct WeaponFields {
    bool empty = true;
    std::string name;  // UTF-8, the blanks after it left out
    std::string code;
    int power = 0, ammo = 0, consumption = 0;
};

struct SaveFields {
    int level = 0;
    WeaponFields weapons[9];
    int items[16] = {};
    int supplies[4] = {};
};
SaveFields save_fields(const SaveImage& image);

// One field that differs between two saves ("level", "weapon 3 power", "item 5", "supply 2"),
// its values as JSON values.
struct FieldChange {
    std::string field, old_value, new_value;
};
std::vector<FieldChange> save_field_changes(const SaveImage& a, const SaveImage& b);
// The bytes that differ outside the fields shown.
int save_other_changes(const SaveImage& a, const SaveImage& b);

// JSON text of a string (quoted, escaped).
std::string json_string(const std::string& s);

// `--show`: the fields as lines, or as one JSON object with slot (1..10), file and time.
std::string save_show_text(int slot, const std::string& file, uint16_t date, uint16_t time,
                           const SaveFields& f);
std::string save_show_json(int slot, const std::string& file, uint16_t date, uint16_t time,
                           const SaveFields& f);
