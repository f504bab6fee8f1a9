// Save files: the ten slot labels, reading one file into the two images, and writing the
// backup and the edited image back.
#include "app/save.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/dialogs.h"
#include "platform/dos.h"

namespace {

constexpr const char* SLOT_FILE_NAMES[SLOT_COUNT] = {
    "SAVE0.ZRS", "SAVE1.ZRS", "SAVE2.ZRS", "SAVE3.ZRS", "SAVE4.ZRS",
    "SAVE5.ZRS", "SAVE6.ZRS", "SAVE7.ZRS", "SAVE8.ZRS", "SAVE9.ZRS"};

constexpr int HEADER_SIZE = 16;

// "ファイルが見つかりません " (the read's message keeps its trailing space)
constexpr const char* MSG_NOT_FOUND_READ =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1 ";
// "ファイルが見つかりません"
constexpr const char* MSG_NOT_FOUND_WRITE =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
// "読み込みに失敗しました"
constexpr const char* MSG_READ_FAILED =
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// "ファイルが作成できません"
constexpr const char* MSG_CANNOT_CREATE =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
// "書き込みに失敗しました"
constexpr const char* MSG_WRITE_FAILED =
    "\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";

char labels[SLOT_COUNT][SLOT_LABEL_SIZE];
const char* label_ptrs[SLOT_COUNT];
SaveImage loaded;
SaveImage edit;

// The first directory (current one, then PATH in order) holding `name`; false when none.
// A directory holds the file when DOS knows a file (not a directory) of that name there;
// whether it can be opened is the caller's question.
bool holds_file(const char* name) {
    uint16_t attributes = 0;
    return dos_get_attributes(name, &attributes) == 0 && !(attributes & DOS_ATTR_DIRECTORY);
}

bool find_save_file(const char* name, std::string& path) {
    if (holds_file(name)) {
        path = name;
        return true;
    }
    std::string list = dos_path_env();
    const char sep = dos_path_separator();
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(sep, start);
        if (end == std::string::npos) end = list.size();
        std::string dir = list.substr(start, end - start);
        start = end + 1;
        if (dir.empty()) continue;
        std::string candidate = dir;
        if (candidate.back() != '/' && candidate.back() != '\\') candidate += '/';
        candidate += name;
        if (holds_file(candidate.c_str())) {
            path = candidate;
            return true;
        }
    }
    return false;
}

// Weekday of a Gregorian date, 0 = Sunday.
int weekday(int year, int month, int day) {
    static constexpr int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + offsets[(month - 1) % 12] + day) % 7;
}

}  // namespace

// The 12 characters "Mmm dd hh:mm" of the 24-character time text of a DOS packed date and
// time. The DOS library's time text writes the day with a leading zero ("Jan 05"), which the
// host C library does not, so the text is made here; out-of-range fields give "???".
void save_date_text(uint16_t date, uint16_t time, char out[13]) {
    static constexpr const char* days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int year = 1980 + (date >> 9);
    const int month = (date >> 5) & 0x0F;
    const int day = date & 0x1F;
    const int hours = time >> 11;
    const int minutes = (time >> 5) & 0x3F;
    const int seconds = (time & 0x1F) * 2;
    const bool month_ok = month >= 1 && month <= 12;
    char text[32];
    std::snprintf(text, sizeof text, "%.3s %.3s %02d %02d:%02d:%02d %4d",
                  month_ok ? days[weekday(year, month, day)] : "???",
                  month_ok ? months[month - 1] : "???", day, hours, minutes, seconds, year);
    std::memcpy(out, text + 4, 12);
    out[12] = 0;
}

const char* slot_file_name(int slot) {
    if (slot < 0 || slot >= SLOT_COUNT) return "";
    return SLOT_FILE_NAMES[slot];
}

void backup_name_build(const char* save_name, char* out) {
    std::snprintf(out, BACKUP_NAME_SIZE, "%.6sold", save_name);
}

const char* slot_label(int i) {
    if (i < 0 || i >= SLOT_COUNT) return "";
    return labels[i];
}

const char* const* slot_labels() {
    for (int i = 0; i < SLOT_COUNT; i++) label_ptrs[i] = labels[i];
    return label_ptrs;
}

SaveImage* loaded_image() {
    return &loaded;
}
SaveImage* edit_image() {
    return &edit;
}

int16_t slot_labels_build() {
    std::memset(labels, 0, sizeof labels);
    for (int i = 0; i < SLOT_COUNT; i++) {
        std::string path;
        if (!find_save_file(SLOT_FILE_NAMES[i], path)) {
            std::snprintf(labels[i], SLOT_LABEL_SIZE, "%2d LEVEL ?? [??? ?? ??:??]", i + 1);
            continue;
        }
        const int h = dos_open(path.c_str(), DOS_READ);
        if (h < 0) return 1;
        uint16_t date = 0, time = 0;
        dos_file_time(h, &date, &time);
        uint8_t header[HEADER_SIZE];
        if (dos_read(h, header, HEADER_SIZE) < HEADER_SIZE) {
            dos_close(h);
            return 1;
        }
        char when[13];
        save_date_text(date, time, when);
        std::snprintf(labels[i], SLOT_LABEL_SIZE, "%2d LEVEL %2d [%s]", i + 1,
                      unsigned(header[SAVE_LEVEL]), when);
        dos_close(h);
    }
    return 0;
}

int16_t save_read(int16_t slot, SaveImage* loaded_out, SaveImage* edit_out) {
    // Opened for reading and writing: a file without any write permission bit is read-only
    // as the DOS attribute is and counts as not found, also for root, though it is labelled.
    std::string path;
    const int h = (slot >= 0 && slot < SLOT_COUNT && find_save_file(SLOT_FILE_NAMES[slot], path))
                      ? dos_open(path.c_str(), DOS_READ_WRITE)
                      : -1;
    if (h < 0) {
        msg_box(MSG_NOT_FOUND_READ);
        return -1;
    }
    // A file shorter than an image leaves zeros after its end, never bytes of an earlier
    // file, so what is written back later is this file and zeros.
    loaded_out->bytes.fill(0);
    const int64_t n = dos_read(h, loaded_out->bytes.data(), SAVE_SIZE);
    if (n <= 0) {
        dos_close(h);
        msg_box(MSG_READ_FAILED);
        return -1;
    }
    *edit_out = *loaded_out;
    dos_close(h);
    return 0;
}

int16_t save_write(const char* save_name, const char* backup_name, const SaveImage* loaded_in,
                   const SaveImage* edit_in) {
    // An existing backup is opened without truncation (its bytes beyond the image stay); only
    // a missing one is created, so a backup that cannot be opened is never cut short instead.
    uint16_t attributes = 0;
    const bool backup_existed = dos_get_attributes(backup_name, &attributes) == 0;
    int h = backup_existed ? dos_open(backup_name, DOS_WRITE) : dos_create(backup_name);
    if (h < 0) {
        msg_box(MSG_CANNOT_CREATE);
        return -1;
    }
    // A write that stores only part of the image (a full disk) is a failure, and so is a close
    // that cannot flush the file to the disk. The DOS stores a write whole or not at all, so a
    // failed write leaves a file as it was; a backup made here and not written is removed.
    bool written = dos_write(h, loaded_in->bytes.data(), SAVE_SIZE) == SAVE_SIZE;
    written = dos_close(h) == 0 && written;
    if (!written) {
        if (!backup_existed) dos_delete(backup_name);
        msg_box(MSG_WRITE_FAILED);
        return -1;
    }

    // The save file by the name given, not searched: one found only on PATH fails here.
    h = dos_open(save_name, DOS_READ_WRITE);
    if (h < 0) {
        msg_box(MSG_NOT_FOUND_WRITE);
        return -1;
    }
    written = dos_write(h, edit_in->bytes.data(), SAVE_SIZE) == SAVE_SIZE;
    written = dos_close(h) == 0 && written;
    if (!written) {
        msg_box(MSG_WRITE_FAILED);
        return -1;
    }
    return 0;
}

void save_reset() {
    std::memset(labels, 0, sizeof labels);
    loaded.bytes.fill(0);
    edit.bytes.fill(0);
}
