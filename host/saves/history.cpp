/*
 * Keeps old copies of save files as dated files on disk and finds them again. history_place
 * derives a folder from a place's identity, history_keep stores bytes there and then applies the
 * bounds, and history_list and history_read get versions back. Folder contents are the index: each
 * call scans them anew and takes a version's time and save name from its file name, so stamp and
 * parse_version must agree on the layout to the byte. No state is held between calls.
 */
#include "host/saves/history.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/save.h"
#include "host/os/os.h"
#ifdef _WIN32
#include "host/os/wide.h"
#endif
#include "machine/dos/dos_name.h"
#include "machine/dos/hostfile.h"

namespace fs = std::filesystem;

namespace {

// Counted in bytes of UTF-8, not in characters.
constexpr size_t PLACE_NAME_MAX = 40;
// "2027-01-05T02-41-03.512345Z_" before the save's name.
constexpr size_t STAMP_LENGTH = 28;

// On Windows a narrow string given to fs::path is read in the ANSI code page, so the UTF-8 goes
// through wide characters; utf8_of is the way back.
fs::path fs_path(const std::string& utf8) {
#ifdef _WIN32
    return fs::path(os_wide(utf8));
#else
    return fs::path(utf8);
#endif
}

std::string utf8_of(const fs::path& p) {
#ifdef _WIN32
    return os_utf8(p.wstring());
#else
    return p.string();
#endif
}

// 64-bit FNV-1a; the multiplication wraps by design. Its result ends up in folder names, so
// another hash would leave the versions of existing folders unfound.
uint64_t fnv1a(const std::string& s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// The last part of a path, with what no file system takes replaced, cut at a character.
std::string place_label(const std::string& path) {
    std::string s = path;
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    // "C:\" has lost its separator by now and finds no cut, so it becomes "C_" below. "/" is kept
    // by the loop above, is cut to nothing here and ends as "place".
    const size_t cut = s.find_last_of("/\\");
    if (cut != std::string::npos) s = s.substr(cut + 1);
    for (char& c : s)
        if (uint8_t(c) < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos)
            c = '_';
    if (s.empty() || s == "." || s == "..") s = "place";
    if (s.size() > PLACE_NAME_MAX) {
        // s[n] is the first byte dropped. If a three-byte character lies at 39 to 41, s[40] is a
        // continuation byte, so n falls to 39 and the whole character goes.
        size_t n = PLACE_NAME_MAX;
        while (n > 0 && (uint8_t(s[n]) & 0xC0) == 0x80) n--;  // not inside a UTF-8 character
        s.resize(n);
    }
    return s;
}

// Days since 1970-01-01 of a Gregorian date, and back.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day is the last day of its year. 2000-03-01 gives
    // era 5 and doe 0: 5 * 146097 - 719468 = 11017 days.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// Undoes days_from_civil by the same March-based years; the last line moves January and February
// back into the calendar year that they open.
void civil_from_days(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(int64_t(yoe) + era * 400 + (m <= 2));
}

std::string stamp(int64_t us) {
    // Both divisions round down, not towards zero, so the remainders are never negative. For us =
    // -1, secs is -1 and frac 999999, which prints as 1969-12-31T23-59-59.999999Z.
    const int64_t secs = us >= 0 ? us / 1000000 : (us - 999999) / 1000000;
    const int64_t frac = us - secs * 1000000;
    const int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    const int64_t rest = secs - days * 86400;
    int y = 0, m = 0, d = 0;
    civil_from_days(days, y, m, d);
    char b[96];
    // Zero-padded fields give STAMP_LENGTH characters for a four-digit year, and parse_version
    // reads them by position. The time has hyphens because Windows takes no colon in a file name.
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d-%02d-%02d.%06dZ_", y, m, d, int(rest / 3600),
                  int(rest / 60 % 60), int(rest % 60), int(frac));
    return b;
}

// The number must fill all `len` characters: "1x" stops early and fails.
bool number_at(const std::string& s, size_t at, size_t len, int& out) {
    if (at + len > s.size()) return false;
    const char* b = s.data() + at;
    auto [p, ec] = std::from_chars(b, b + len, out);
    return ec == std::errc() && p == b + len;
}

// A version file's name: its time kept and the save's name; false for any other file.
bool parse_version(const std::string& name, int64_t& us, std::string& file) {
    // A longer name than the stamp guarantees that the fixed positions read below exist and that
    // some save name follows.
    if (name.size() <= STAMP_LENGTH || name[STAMP_LENGTH - 1] != '_') return false;
    int y, mo, d, h, mi, s, f;
    if (!number_at(name, 0, 4, y) || name[4] != '-' || !number_at(name, 5, 2, mo) ||
        name[7] != '-' || !number_at(name, 8, 2, d) || name[10] != 'T' ||
        !number_at(name, 11, 2, h) || name[13] != '-' || !number_at(name, 14, 2, mi) ||
        name[16] != '-' || !number_at(name, 17, 2, s) || name[19] != '.' ||
        !number_at(name, 20, 6, f) || name[26] != 'Z')
        return false;
    file = name.substr(STAMP_LENGTH);
    // Only the exact spelling that history_file_name returns passes. Other files in the folder,
    // such as PLACE.txt or a leftover .tmp, are thus neither listed nor pruned.
    if (history_file_name(file) != file) return false;
    us = ((days_from_civil(y, unsigned(mo), unsigned(d)) * 86400) + h * 3600 + mi * 60 + s) *
             1000000 +
         f;
    return true;
}

int64_t now_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Reads a whole file or fails; `modified` may be null when the time is not wanted. On failure
// `bytes` may already have been resized, so its content means nothing.
bool read_file(const std::string& path, std::vector<uint8_t>& bytes, int64_t* modified) {
    uint16_t err = 0;
    HostFd fd = host_open(path, HostAccess::read, err);
    if (fd == HOST_NO_FILE) return false;
    uint64_t size = 0;
    size_t got = 0;
    // The 16 MiB limit is checked before the resize, so a huge file cannot force a huge
    // allocation.
    bool ok = host_size(fd, size) && size <= (16u << 20);
    if (ok) bytes.resize(size_t(size));
    ok = ok && host_read_at(fd, 0, bytes.data(), bytes.size(), got) && got == bytes.size();
    if (ok && modified) ok = host_modified(fd, *modified);
    host_close(fd);
    return ok;
}

// The version written beside its final name, synced, then renamed into place and the folder
// synced: after a power cut it is there whole or not at all.
bool write_version(const std::string& folder, const std::string& name,
                   const std::vector<uint8_t>& bytes, int64_t modified, std::string& error) {
    const std::string tmp = os_join(folder, "." + name + ".tmp");
    const std::string final_path = os_join(folder, name);
    host_remove(tmp);  // one left by a run that stopped half-way
    uint16_t err = 0;
    HostFd fd = host_create_new(tmp, false, err);
    if (fd == HOST_NO_FILE) {
        error = "cannot write in " + folder;
        return false;
    }
    HostWrite result = HostWrite::all;
    bool ok = host_write_at(fd, 0, bytes.data(), bytes.size(), result) == bytes.size();
    if (!ok) error = result == HostWrite::disk_full ? "the disk is full" : "a write failed";
    // The time is set after the write, which would itself change it.
    ok = ok && host_set_modified(fd, modified);
    ok = ok && host_flush(fd);
    // host_close stands first so that it runs even after a failure; the other way round, && would
    // skip it and leak the handle.
    ok = host_close(fd) && ok;
    if (ok && !os_replace_file(tmp, final_path)) ok = false;
    if (ok) host_flush_entry(final_path);
    if (!ok) {
        // A reason found earlier, such as a full disk, is not overwritten by this general one.
        if (error.empty()) error = "cannot write in " + folder;
        host_remove(tmp);
    }
    return ok;
}

// Every version in a place folder, newest first.
std::vector<HistoryVersion> versions_in(const std::string& folder) {
    std::vector<HistoryVersion> out;
    std::error_code ec;
    // A missing or unreadable folder sets ec and yields an empty list, which is the normal case
    // for a place with no history yet.
    for (fs::directory_iterator it(fs_path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        HistoryVersion v;
        const std::string name = utf8_of(it->path().filename());
        if (!parse_version(name, v.kept_us, v.file)) continue;
        std::error_code sec;
        if (!it->is_regular_file(sec)) continue;
        v.size = it->file_size(sec);
        // A file that vanished or cannot be examined since the scan met it is left out.
        if (sec) continue;
        v.path = os_join(folder, name);
        out.push_back(std::move(v));
    }
    std::sort(out.begin(), out.end(), [](const HistoryVersion& a, const HistoryVersion& b) {
        // Equal times fall back to the name, so that the order does not depend on the directory
        // scan.
        return a.kept_us != b.kept_us ? a.kept_us > b.kept_us : a.file > b.file;
    });
    return out;
}

// The whole store within its total bound: the oldest versions of any place go first.
void prune_store(const std::string& root, uint64_t total) {
    // Gathers the versions of all place folders into one list, because the bound is on the store
    // and not on a place. Only names that parse_version accepts count towards the sum.
    std::vector<HistoryVersion> all;
    std::error_code ec;
    for (fs::directory_iterator it(fs_path(root), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dec;
        if (!it->is_directory(dec)) continue;
        for (HistoryVersion& v : versions_in(utf8_of(it->path()))) all.push_back(std::move(v));
    }
    std::sort(all.begin(), all.end(), [](const HistoryVersion& a, const HistoryVersion& b) {
        return a.kept_us > b.kept_us;
    });
    uint64_t sum = 0;
    for (const HistoryVersion& v : all) sum += v.size;
    // Newest first: the oldest are at the back.
    while (sum > total && !all.empty()) {
        // With sizes 30, 30 and 10 from newest to oldest and a total of 64, the sum 70 loses the
        // 10 and the loop stops at 60.
        sum -= all.back().size;
        host_remove(all.back().path);
        all.pop_back();
    }
}

}  // namespace

HistoryBounds history_bounds_from_env() {
    HistoryBounds b;
    // Changes `out` only when the whole value is a number that fits. An empty value, "12x" or "-1"
    // leaves the default in place.
    auto number = [](const std::string& name, uint64_t& out) {
        const std::string v = os_env(name);
        uint64_t n = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (!v.empty() && ec == std::errc() && p == v.data() + v.size()) out = n;
    };
    uint64_t per_file = b.per_file, mb = b.total >> 20;
    number("ZRSEDIT_HISTORY_VERSIONS", per_file);
    number("ZRSEDIT_HISTORY_MB", mb);
    // Zero is raised to 1 for both bounds, so 0 does not turn the history off.
    b.per_file = size_t(std::max<uint64_t>(per_file, 1));
    b.total = std::max<uint64_t>(mb, 1) << 20;
    return b;
}

std::string history_default_root() {
    const std::string state = os_state_folder();
#ifdef _WIN32
    return state.empty() ? "" : state + "\\history";
#else
    return state.empty() ? "" : state + "/history";
#endif
}

HistoryPlace history_place(const std::string& root, const std::string& path, unsigned partition,
                           unsigned disk, const std::string& inner) {
    HistoryPlace p;
    p.root = root;
    // The line breaks keep the parts apart. Any change to this text changes the hash, and with it
    // the folder in which a place's versions are looked for.
    p.identity = path + "\npartition " + std::to_string(partition) + "\ndisk " +
                 std::to_string(disk) + "\n" + inner;
    // The folder stays empty here, which history_keep and history_list take as no history.
    if (root.empty()) return p;
    char hash[20];
    // The low 32 bits as eight hex digits. They tell apart places whose paths end in the same
    // name, which place_label alone would put in one folder.
    std::snprintf(hash, sizeof hash, "%08llx",
                  static_cast<unsigned long long>(fnv1a(p.identity) & 0xFFFFFFFFull));
    p.folder = os_join(root, place_label(path) + "-" + hash);
    return p;
}

std::string history_file_name(const std::string& name) {
    // The editor's own names, matched as DOS matches them.
    const std::string key = dos_name_key(name);
    for (int slot = 0; slot < SLOT_COUNT; slot++) {
        const char* save = slot_file_name(slot);
        char backup[BACKUP_NAME_SIZE];
        backup_name_build(save, backup);
        if (key == dos_name_key(save)) return save;
        if (key == dos_name_key(backup)) return backup;
    }
    return "";
}

int history_slot(const std::string& file) {
    // Takes the digit after "SAVE" and does not check it, so `file` must come from
    // history_file_name. SAVE3.ZRS and SAVE3.old both give 3.
    return file.size() > 4 ? file[4] - '0' : -1;
}

bool history_keep(const HistoryPlace& place, const std::string& name,
                  const std::vector<uint8_t>& bytes, int64_t modified, const HistoryBounds& bounds,
                  std::string& error) {
    const std::string file = history_file_name(name);
    if (place.folder.empty() || file.empty()) {
        error = "no history store";
        return false;
    }
    if (!os_make_folders(place.folder)) {
        error = "cannot make " + place.folder;
        return false;
    }
    // Which place a folder is, for a player who opens it.
    const std::string about = os_join(place.folder, "PLACE.txt");
    HostStat st;
    if (!host_stat(about, false, st)) {
        std::vector<uint8_t> text(place.identity.begin(), place.identity.end());
        text.push_back('\n');
        // Failing to write the note does not stop the version from being kept.
        std::string ignored;
        write_version(place.folder, "PLACE.txt", text, modified, ignored);
    }

    int64_t us = now_us();
    const std::vector<HistoryVersion> kept = versions_in(place.folder);
    // The new time is later than every kept one, even if the clock was set back: with a newest
    // version at 5000 and a clock at 4000, us is 5001. So names stay unique and the order of
    // keeping holds.
    for (const HistoryVersion& v : kept) us = std::max(us, v.kept_us + 1);
    const std::string new_name = stamp(us) + file;
    // The same bytes kept before for this slot: that version becomes the newest.
    for (const HistoryVersion& v : kept) {
        // Compared by slot, not by name, so a backup equal to a kept save counts as the same. The
        // size is compared first to spare reading files that cannot match.
        if (history_slot(v.file) != history_slot(file) || v.size != bytes.size()) continue;
        std::vector<uint8_t> old;
        if (!read_file(v.path, old, nullptr) || old != bytes) continue;
        // Only the stamp changes; the version keeps the name it was first kept under. No bytes are
        // added, so the bounds need no new check. If the rename fails, the search goes on and a
        // new copy may be written.
        if (os_replace_file(v.path, os_join(place.folder, stamp(us) + v.file))) {
            host_flush_entry(v.path);
            return true;
        }
    }
    if (!write_version(place.folder, new_name, bytes, modified, error)) return false;

    size_t same_file = 0;
    // `kept` was listed before the write and is newest first. With per_file 3, the two newest of
    // this name stay beside the new one and the rest go. SAVEn.ZRS and SAVEn.old are counted
    // apart.
    for (const HistoryVersion& v : kept)
        if (v.file == file && ++same_file >= bounds.per_file) host_remove(v.path);
    prune_store(place.root, bounds.total);
    return true;
}

std::vector<HistoryVersion> history_list(const HistoryPlace& place, int slot) {
    if (place.folder.empty()) return {};
    std::vector<HistoryVersion> all = versions_in(place.folder);
    // versions_in has already sorted the list, and the filter below keeps that order.
    if (slot < 0) return all;
    std::vector<HistoryVersion> out;
    for (HistoryVersion& v : all)
        if (history_slot(v.file) == slot) out.push_back(std::move(v));
    return out;
}

bool history_read(const HistoryVersion& v, std::vector<uint8_t>& bytes, int64_t& modified) {
    return read_file(v.path, bytes, &modified);
}
