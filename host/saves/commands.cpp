/*
 * Carries out one save command given on the command line: list, show, compare, export, import,
 * list the history or restore from it. saves_command_run checks the words, opens the place into a
 * SavePlace and hands it to the function for that command; import opens its place itself, after
 * reading its sources. Results go to standard output and refusals through refuse, and the returned
 * number is the exit status. Export and import make their checks before the first write, which is
 * what lets those refusals say that nothing was written.
 */
#include "host/saves/commands.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "app/save.h"
#include "host/os/os.h"
#include "host/place/report.h"
#include "host/saves/save_fields.h"
#include "host/saves/save_place.h"
#include "machine/dos/dos_time.h"
#include "machine/dos/hostfile.h"

namespace {

// With EXIT_OK as 0 and EXIT_USAGE as 2, --diff answers 0 for equal, 1 for different and 2 for a
// refusal, as the diff tool does, so a script can tell them apart.
constexpr int EXIT_DIFFERENT = 1;

// Returns the status so that a caller can report and leave in one statement. Failed reads and
// writes end with EXIT_USAGE too, not just wrong words.
int refuse(const std::string& line) {
    report_failure(line);
    return EXIT_USAGE;
}

// The number must fill the whole word: from_chars takes no leading space or plus sign, and p must
// reach the end. For 1 to 10, "7" and "07" pass, while "7x", "", "11" and a number too big for int
// do not. out is set only on success.
bool whole_number(const std::string& s, int lo, int hi, int& out) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// SLOT as the file list numbers it (1..10): the slot index 0..9.
bool slot_arg(const std::string& s, int& slot, std::string& error) {
    int n = 0;
    if (!whole_number(s, 1, SLOT_COUNT, n)) {
        error =
            "the slot is a number from 1 to " + std::to_string(SLOT_COUNT) + ", not '" + s + "'";
        return false;
    }
    slot = n - 1;
    return true;
}

// Written by length and not as a format, so a percent sign in a file name or path stays plain
// text.
void out(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
}

// The characters are copied into the returned string before the local buffer goes away.
std::string backup_of(int slot) {
    char b[BACKUP_NAME_SIZE];
    backup_name_build(slot_file_name(slot), b);
    return b;
}

// A time the host cannot convert gives "?", so callers can print the result without a check of
// their own.
std::string local_iso(int64_t seconds, bool seconds_shown = true) {
    std::tm t{};
    if (!host_local_time(seconds, t)) return "?";
    char b[32];
    std::strftime(b, sizeof b, seconds_shown ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d %H:%M", &t);
    return b;
}

// The words a command takes: `need` of them, one more when `optional`.
bool word_count(const Options& o, size_t need, bool optional, const char* usage,
                std::string& error) {
    // For --history, with need 1 and optional set, one or two words pass, none is too few and
    // three are too many. Callers rely on this check before they index o.words.
    const size_t n = o.words.size();
    if (n == need || (optional && n == need + 1)) return true;
    error = std::string(n < need ? "too few" : "too many") + " words for " + usage;
    return false;
}

// ---- --saves

int saves_list(const Options& o, SavePlace& p) {
    // Both forms are built side by side and one is printed at the end. Absent or unreadable slots
    // are part of the answer, so the status is still EXIT_OK.
    std::string text, json = "[";
    for (int slot = 0; slot < SLOT_COUNT; slot++) {
        const std::string file = slot_file_name(slot);
        DosReplaced f;
        bool exists = false;
        const bool read = save_place_read(p, file, f, exists);
        char line[96];
        std::string obj = "{\"slot\": " + std::to_string(slot + 1) +
                          ", \"file\": " + json_string(file) +
                          ", \"present\": " + (exists ? "true" : "false");
        // Three outcomes: absent, present but unreadable, and readable. A file too short to hold
        // the byte at SAVE_LEVEL counts as unreadable, which keeps the index below in range. In
        // JSON such a slot has present true but no level or time.
        if (!exists) {
            std::snprintf(line, sizeof line, "%2d  %s  absent\n", slot + 1, file.c_str());
        } else if (!read || f.bytes.size() <= size_t(SAVE_LEVEL)) {
            std::snprintf(line, sizeof line, "%2d  %s  cannot be read\n", slot + 1, file.c_str());
        } else {
            const int level = f.bytes[SAVE_LEVEL];
            std::snprintf(line, sizeof line, "%2d  %s  LEVEL %2d [%s]\n", slot + 1, file.c_str(),
                          level, dos_time_label(f.date, f.time).c_str());
            obj += ", \"level\": " + std::to_string(level) +
                   ", \"time\": " + json_string(dos_time_iso(f.date, f.time));
        }
        text += line;
        // Each slot adds an object, even an absent one, so the slot number alone decides whether a
        // comma is due.
        json += (slot ? ", " : "") + obj + "}";
    }
    out(o.json ? json + "]\n" : text);
    return EXIT_OK;
}

// The save of `slot` read whole; false with the line.
bool read_slot(const SavePlace& p, const std::string& file, DosReplaced& f, std::string& error) {
    // exists is what separates a missing file from one that is there but cannot be read, and so
    // picks the message.
    bool exists = false;
    if (save_place_read(p, file, f, exists)) return true;
    error =
        exists ? file + " in " + p.arg + " cannot be read" : "there is no " + file + " in " + p.arg;
    return false;
}

int show(const Options& o, SavePlace& p, int slot) {
    DosReplaced f;
    std::string error;
    const std::string file = slot_file_name(slot);
    if (!read_slot(p, file, f, error)) return refuse(error);
    const SaveFields fields = save_fields(save_image_of(f.bytes));
    out(o.json ? save_show_json(slot + 1, file, f.date, f.time, fields)
               : save_show_text(slot + 1, file, f.date, f.time, fields));
    return EXIT_OK;
}

// Compares a slot's save with its backup, the backup being the old side. Both must be readable: a
// slot without a backup is refused, not reported as different.
int diff(const Options& o, SavePlace& p, int slot) {
    DosReplaced now, old;
    std::string error;
    if (!read_slot(p, slot_file_name(slot), now, error) ||
        !read_slot(p, backup_of(slot), old, error))
        return refuse(error);
    const SaveImage a = save_image_of(old.bytes), b = save_image_of(now.bytes);
    const std::vector<FieldChange> changes = save_field_changes(a, b);
    const int others = save_other_changes(a, b);
    if (o.json) {
        // old_value and new_value go into the JSON without quotes, so they must already be valid
        // JSON values, as numbers are.
        std::string s = "[";
        for (size_t i = 0; i < changes.size(); i++)
            s += (i ? ", " : "") + std::string("{\"field\": ") + json_string(changes[i].field) +
                 ", \"old\": " + changes[i].old_value + ", \"new\": " + changes[i].new_value + "}";
        // The count of other changed bytes takes the shape of a field change, with null as the old
        // value, so a reader of the array meets the same three keys throughout.
        if (others)
            s += std::string(changes.empty() ? "" : ", ") +
                 "{\"field\": \"other bytes\", \"old\": null, \"new\": " + std::to_string(others) +
                 "}";
        out(s + "]\n");
    } else {
        std::string s;
        for (const FieldChange& c : changes)
            s += c.field + ": " + c.old_value + " -> " + c.new_value + "\n";
        // Gives "1 other byte differs", but "0 other bytes differ" and "3 other bytes differ".
        s += std::to_string(others) + " other byte" + (others == 1 ? "" : "s") + " differ" +
             (others == 1 ? "s" : "") + "\n";
        out(s);
    }
    // Changes outside the listed fields are enough to make the saves different.
    return changes.empty() && others == 0 ? EXIT_OK : EXIT_DIFFERENT;
}

// ---- --export

int export_saves(SavePlace& p, const std::string& folder) {
    struct Item {
        std::string file;
        DosReplaced f;
    };
    // All files are read into memory before the folder is touched, so an unreadable one ends the
    // export with nothing written.
    std::vector<Item> items;
    for (int slot = 0; slot < SLOT_COUNT; slot++) {
        // A slot's save and its backup are looked for separately; either may be missing, and is
        // then skipped.
        for (const std::string& file : {std::string(slot_file_name(slot)), backup_of(slot)}) {
            Item it{file, {}};
            bool exists = false;
            if (save_place_read(p, file, it.f, exists)) {
                items.push_back(std::move(it));
            } else if (exists) {
                return refuse(file + " in " + p.arg + " cannot be read; nothing was written");
            }
        }
    }
    if (items.empty()) return refuse("there is no save file in " + p.arg);
    HostStat st;
    // A folder that does not exist yet passes here, as it is made further down.
    if (host_stat(folder, true, st) && st.kind != HostNodeKind::dir)
        return refuse("'" + folder + "' is not a folder; nothing was written");
    // All target names are checked before the first file is created, so a clash on the last one
    // does not leave half an export.
    for (const Item& it : items)
        if (host_stat(os_join(folder, it.file), false, st))
            return refuse(os_join(folder, it.file) +
                          " is there already and is never overwritten; nothing was written");
    // Made after the checks, so that those refusals leave no new folder behind.
    if (!os_make_folders(folder)) return refuse("the folder '" + folder + "' cannot be made");
    for (const Item& it : items) {
        const std::string path = os_join(folder, it.file);
        uint16_t err = 0;
        HostFd fd = host_create_new(path, false, err);
        HostWrite result = HostWrite::all;
        bool ok = fd != HOST_NO_FILE && host_write_at(fd, 0, it.f.bytes.data(), it.f.bytes.size(),
                                                      result) == it.f.bytes.size();
        // Set after the data is written, because writing would move the modification time on
        // again.
        ok = ok && host_set_modified(fd, dos_time_unpack(it.f.date, it.f.time));
        ok = ok && host_flush(fd);
        // host_close stands first so that the file is closed even when an earlier step failed;
        // with ok on the left, the close would be skipped.
        if (fd != HOST_NO_FILE) ok = host_close(fd) && ok;
        if (ok) host_flush_entry(path);
        if (!ok) {
            // Removes the partial file only if it was created here; if creation failed, whatever
            // is at path is left alone. Files finished earlier stay, and their lines are already
            // printed.
            if (fd != HOST_NO_FILE) host_remove(path);
            return refuse(path + " could not be written" +
                          (result == HostWrite::disk_full ? " (the disk is full)" : ""));
        }
        out(it.file + " -> " + path + "\n");
    }
    return EXIT_OK;
}

// ---- --import

int import_saves(const Options& o, const std::string& folder, const std::string& place) {
    std::vector<std::string> names;
    HostStat st;
    if (!host_stat(folder, true, st) || st.kind != HostNodeKind::dir ||
        !host_list_dir(folder, names))
        return refuse("'" + folder + "' is not a folder that can be read");
    struct Item {
        int slot;
        std::string path;
        std::vector<uint8_t> bytes;
        uint16_t date = 0, time = 0;
    };
    std::vector<Item> items;
    // Goes through the slots and not the names, so each slot gets at most one file. When several
    // names match a slot, the exact name wins wherever it is listed; otherwise the first match
    // stays.
    for (int slot = 0; slot < SLOT_COUNT; slot++) {
        std::string found;
        for (const std::string& n : names)
            if (history_file_name(n) == slot_file_name(slot) &&
                (found.empty() || n == slot_file_name(slot)))
                found = n;
        // A slot with no file in the folder is passed over, and the place keeps what it has there.
        if (found.empty()) continue;
        Item it{slot, os_join(folder, found), {}};
        uint16_t err = 0;
        HostFd fd = host_open(it.path, HostAccess::read, err);
        uint64_t size = 0;
        int64_t modified = 0;
        size_t got = 0;
        bool ok = fd != HOST_NO_FILE && host_size(fd, size) && host_modified(fd, modified);
        // The size is tested before the buffer is made, so a file of the wrong size is never
        // loaded. If the size could not be had, ok is false and the general message below is used.
        if (ok && size != uint64_t(SAVE_SIZE)) {
            host_close(fd);
            return refuse(it.path + " is " + std::to_string(size) + " bytes, not a save (" +
                          std::to_string(SAVE_SIZE) + " bytes); nothing was written");
        }
        if (ok) it.bytes.resize(SAVE_SIZE);
        // A read that gives fewer bytes than the size just checked counts as a failure.
        ok = ok && host_read_at(fd, 0, it.bytes.data(), it.bytes.size(), got) && got == size;
        if (fd != HOST_NO_FILE) host_close(fd);
        if (!ok) return refuse(it.path + " cannot be read; nothing was written");
        // DOS packs seconds in steps of two, so an odd second in the file's time cannot be kept.
        dos_time_pack(modified, it.date, it.time);
        items.push_back(std::move(it));
    }
    if (items.empty())
        return refuse("there is no save file (SAVE0.ZRS..SAVE9.ZRS) in '" + folder + "'");
    // The place is opened only now, when all sources have been read and found to be of the right
    // size.
    SavePlace p;
    std::string error;
    if (!save_place_open(o, place, p, error)) return refuse(error);
    // Slots are written in order and the first failure ends the loop; those already printed stay
    // written.
    for (const Item& it : items) {
        if (!save_place_write(p, it.slot, it.bytes, it.date, it.time, error)) return refuse(error);
        out(it.path + " -> " + place + " " + slot_file_name(it.slot) + "\n");
    }
    return EXIT_OK;
}

// ---- --history and --restore

int history_level(const HistoryVersion& v) {
    std::vector<uint8_t> bytes;
    int64_t modified = 0;
    if (!history_read(v, bytes, modified) || bytes.size() <= size_t(SAVE_LEVEL)) return -1;
    return bytes[SAVE_LEVEL];
}

// only_slot is a slot index, or negative for all slots.
int history_show(const Options& o, SavePlace& p, int only_slot) {
    if (p.history.folder.empty()) return refuse("there is no history store on this host");
    std::string text, json = "[";
    bool first = true;
    for (int slot = 0; slot < SLOT_COUNT; slot++) {
        if (only_slot >= 0 && slot != only_slot) continue;
        const std::vector<HistoryVersion> vs = history_list(p.history, slot);
        // The version number is the position in history_list counted from 1. restore indexes the
        // same list, so a number shown here fits there as long as the store has not changed in
        // between.
        for (size_t i = 0; i < vs.size(); i++) {
            const int level = history_level(vs[i]);
            // kept_us is in microseconds; the division drops the fraction, so 5900000 becomes 5
            // seconds.
            const std::string kept = local_iso(vs[i].kept_us / 1000000);
            char line[128];
            std::snprintf(line, sizeof line, "slot %2d  version %2zu  %s  kept %s  LEVEL %s\n",
                          slot + 1, i + 1, vs[i].file.c_str(), kept.c_str(),
                          level < 0 ? "??" : std::to_string(level).c_str());
            text += line;
            json += std::string(first ? "" : ", ") + "{\"slot\": " + std::to_string(slot + 1) +
                    ", \"version\": " + std::to_string(i + 1) +
                    ", \"file\": " + json_string(vs[i].file) + ", \"time\": " + json_string(kept) +
                    ", \"level\": " + (level < 0 ? "null" : std::to_string(level)) + "}";
            // A slot may have no versions, so the comma depends on this flag and not on the slot
            // number.
            first = false;
        }
    }
    // In JSON the same case is an empty array.
    if (!o.json && text.empty()) text = "no versions kept for " + p.arg + "\n";
    out(o.json ? json + "]\n" : text);
    return EXIT_OK;
}

int restore(SavePlace& p, int slot, const std::string& version_word) {
    if (p.history.folder.empty()) return refuse("there is no history store on this host");
    const std::vector<HistoryVersion> vs = history_list(p.history, slot);
    if (vs.empty())
        return refuse("no versions of slot " + std::to_string(slot + 1) + " are kept for " + p.arg);
    int n = 0;
    // vs is not empty at this point, so the range holds at least version 1, which is vs[0].
    if (!whole_number(version_word, 1, int(vs.size()), n))
        return refuse("the version is a number from 1 to " + std::to_string(vs.size()) +
                      " (see --history), not '" + version_word + "'");
    const HistoryVersion& v = vs[size_t(n - 1)];
    std::vector<uint8_t> bytes;
    int64_t modified = 0;
    if (!history_read(v, bytes, modified)) return refuse(v.path + " cannot be read");
    // Stricter than the listing, which needs just enough bytes to show a level: a version can be
    // listed there and still be refused here.
    if (bytes.size() != size_t(SAVE_SIZE))
        return refuse("version " + version_word + " is " + std::to_string(bytes.size()) +
                      " bytes, not a save (" + std::to_string(SAVE_SIZE) +
                      " bytes); nothing was written");
    uint16_t date = 0, time = 0;
    // The restored save takes the modification time read with the version, not the time of the
    // restore.
    dos_time_pack(modified, date, time);
    std::string error;
    if (!save_place_write(p, slot, bytes, date, time, error)) return refuse(error);
    out("version " + version_word + " (" + v.file + ", kept " + local_iso(v.kept_us / 1000000) +
        ") -> " + p.arg + " " + slot_file_name(slot) + "\n");
    return EXIT_OK;
}

}  // namespace

int saves_command_run(const Options& o) {
    std::string error;
    // Stays -1 when --history has no SLOT, which history_show takes as all slots.
    int slot = -1;
    SavePlace p;
    // Fills p and error of this function, so a failed open leaves its reason where refuse(error)
    // finds it.
    auto open = [&](const std::string& arg) { return save_place_open(o, arg, p, error); };
    if (o.json && o.command != SavesCommand::saves && o.command != SavesCommand::show &&
        o.command != SavesCommand::diff && o.command != SavesCommand::history)
        return refuse("--json goes with --saves, --show, --diff or --history");
    switch (o.command) {
        case SavesCommand::saves:
            if (!word_count(o, 1, false, "--saves PLACE", error) || !open(o.words[0]))
                return refuse(error);
            return saves_list(o, p);
        case SavesCommand::show:
        case SavesCommand::diff: {
            const char* usage =
                o.command == SavesCommand::show ? "--show PLACE SLOT" : "--diff PLACE SLOT";
            // The order matters: the word count is checked before words are indexed, and the slot
            // before the place is opened, so a mistyped slot opens nothing.
            if (!word_count(o, 2, false, usage, error) || !slot_arg(o.words[1], slot, error) ||
                !open(o.words[0]))
                return refuse(error);
            return o.command == SavesCommand::show ? show(o, p, slot) : diff(o, p, slot);
        }
        case SavesCommand::exportp:
            if (!word_count(o, 2, false, "--export PLACE FOLDER", error) || !open(o.words[0]))
                return refuse(error);
            return export_saves(p, o.words[1]);
        case SavesCommand::importp:
            if (!word_count(o, 2, false, "--import FOLDER PLACE", error)) return refuse(error);
            // The place goes on as a plain word, since import_saves opens it after its sources
            // have been checked.
            return import_saves(o, o.words[0], o.words[1]);
        case SavesCommand::history:
            if (!word_count(o, 1, true, "--history PLACE [SLOT]", error) ||
                (o.words.size() == 2 && !slot_arg(o.words[1], slot, error)) || !open(o.words[0]))
                return refuse(error);
            return history_show(o, p, slot);
        case SavesCommand::restore:
            if (!word_count(o, 3, false, "--restore PLACE SLOT VERSION", error) ||
                !slot_arg(o.words[1], slot, error) || !open(o.words[0]))
                return refuse(error);
            // The version is still text, because its upper limit is known only once the slot's
            // versions are listed.
            return restore(p, slot, o.words[2]);
        case SavesCommand::none: break;
    }
    return refuse("no save command was given");
}
