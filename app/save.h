// Save files: the image of one file, the ten slot labels, reading and writing with backup.
#pragma once
#include <array>
#include <cstdint>

constexpr int SAVE_SIZE = 2326;
constexpr int SAVE_LEVEL = 8;
constexpr int SAVE_WEAPONS = 128;
constexpr int SAVE_ITEMS = 694;
constexpr int SAVE_SUPPLIES = 710;
constexpr int SLOT_COUNT = 10;
constexpr int SLOT_LABEL_SIZE = 30;

struct SaveImage {
    std::array<uint8_t, SAVE_SIZE> bytes{};
};

// "SAVE0.ZRS" .. "SAVE9.ZRS" for slots 0..9.
const char* slot_file_name(int slot);
// The backup name: the first six characters of the save name and "old" (10 bytes buffer).
void backup_name_build(const char* save_name, char* out);
// Label i (zero-terminated, 30-byte buffer).
const char* slot_label(int i);
const char* const* slot_labels();

int16_t slot_labels_build();
int16_t save_read(int16_t slot, SaveImage* loaded, SaveImage* edit);
int16_t save_write(const char* save_name, const char* backup_name, const SaveImage* loaded,
                   const SaveImage* edit);

SaveImage* loaded_image();
SaveImage* edit_image();

void save_reset();
