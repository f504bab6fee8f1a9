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
// A backup name's buffer: six characters of the save name, "old" and the terminator.
constexpr int BACKUP_NAME_SIZE = 10;

struct SaveImage {
    std::array<uint8_t, SAVE_SIZE> bytes{};
};

// slot_edit, to read and write a slot: "SAVE0.ZRS" .. "SAVE9.ZRS" for slots 0..9.
const char* slot_file_name(int slot);
// slot_edit, before it writes: the backup name, the first six characters of the save name and "old"
// (a buffer of BACKUP_NAME_SIZE bytes).
void backup_name_build(const char* save_name, char* out);
// slot_labels_build, and the host's save commands that print dates as the labels show them:
// "Mmm dd hh:mm" of a DOS packed date and time.
void save_date_text(uint16_t date, uint16_t time, char out[13]);
// Not called by the editor; tests read label i (zero-terminated, 30-byte buffer).
const char* slot_label(int i);
// The file list, as its menu items: all ten labels.
const char* const* slot_labels();

// zrs_main before the file list, and the file list after each edit: the ten labels from the
// save files found.
int16_t slot_labels_build();
// slot_edit, first: the slot's file into both images; non-zero when it cannot be read.
int16_t save_read(int16_t slot, SaveImage* loaded, SaveImage* edit);
// slot_edit, when the save is confirmed: the backup from loaded, then the file from edit.
int16_t save_write(const char* save_name, const char* backup_name, const SaveImage* loaded,
                   const SaveImage* edit);

// slot_edit: the image as read from the file.
SaveImage* loaded_image();
// slot_edit, the weapons screen and the commands: the working image being edited.
SaveImage* edit_image();

// editor_reset, before each run: labels and both images cleared.
void save_reset();
