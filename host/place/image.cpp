/*
 * Turns the directory argument of the command line, or a place given to the window, into something
 * the program can start in: a host folder or a directory inside a disk image. game_dir_open sorts
 * the argument by what exists on the host, hands images to image_volume_open with
 * is_save_file_name as the search test, and words each refusal. The ImageMounted it fills is then
 * what game_dir_place needs to describe the opened place, so that call comes after a successful
 * open.
 */
#include "host/place/image.h"

#include <cstdio>
#include <vector>

#include "app/save.h"
#include "host/os/os.h"
#include "host/place/refusal.h"
#include "host/place/report.h"
#include "machine/dos/dos_name.h"
#include "machine/dos/hostfile.h"

namespace {

// Returns the refused value itself so that a caller can report and leave in one statement. The
// line goes to `lines` or to report_failure, not to both.
GameDir refuse(const std::string& line, std::vector<std::string>* lines) {
    if (lines)
        lines->push_back(line);
    else
        report_failure(line);
    return GameDir::refused;
}

// The separators of the host's paths.
#ifdef _WIN32
constexpr const char* HOST_SEPARATORS = "/\\";
#else
// A backslash is an ordinary character in a POSIX file name, so it must not split one.
constexpr const char* HOST_SEPARATORS = "/";
#endif

// A line of the host's own in the user's language.
std::string said(const std::string& english, const std::string& japanese) {
    return os_locale_japanese() ? japanese : english;
}

// One byte is enough to tell. A file that cannot be opened counts as not empty, so it is not
// described as having 0 bytes.
bool empty_file(const std::string& path) {
    std::FILE* f = host_fopen(path, "rb");
    if (!f) return false;
    const bool empty = std::fgetc(f) == EOF;
    std::fclose(f);
    return empty;
}

}  // namespace

std::string place_for_window(const std::string& arg) {
    HostStat st;
    if (!host_stat(arg, true, st) || st.kind != HostNodeKind::file) return arg;
    // Only an existing plain file gets this far, so a folder that happens to be named like a save
    // is returned unchanged.
    const size_t slash = arg.find_last_of(HOST_SEPARATORS);
    if (!is_save_file_name(dos_name_key(arg.substr(slash == std::string::npos ? 0 : slash + 1))))
        return arg;
    if (slash == std::string::npos) return ".";
    // The separator is dropped except when it is the whole folder part: "/SAVE0.ZRS" gives "/",
    // "games/SAVE0.ZRS" gives "games".
    return slash == 0 ? arg.substr(0, 1) : arg.substr(0, slash);
}

// The comparison is exact, so names from the host go through dos_name_key first.
bool is_save_file_name(const std::string& name) {
    for (int slot = 0; slot < SLOT_COUNT; slot++)
        if (name == slot_file_name(slot)) return true;
    return false;
}

std::string image_no_save_line(const std::string& path, const ImageMounted& image) {
    // `searched` stays 0 when no search was made, as when the argument gave a path inside the
    // image; there is then nothing to say.
    if (image.found || image.searched == 0) return "";
    std::string line = path + ": no save file (" + slot_file_name(0) + ".." +
                       slot_file_name(SLOT_COUNT - 1) + ") found ";
    // Tested before the partition, because a disk in a file of several can have partition 0 too,
    // and the line must then speak of all the disks.
    if (image.all_disks) {
        line += "on any of its " + std::to_string(image.disks) +
                " disks; starting in the root directory of disk " + std::to_string(image.disk);
    } else if (image.partition == 0) {
        line += "on the disk; starting in its root directory";
    } else {
        line += image.searched == 1
                    ? std::string("in its one FAT partition")
                    : "in any of its " + std::to_string(image.searched) + " FAT partitions";
        line += "; starting in the root directory of partition " + std::to_string(image.partition);
    }
    // Partitions that could not be used are named as well, since saves in them would have gone
    // unseen.
    for (const std::string& p : image.passed_over) line += " (" + p + ")";
    return line;
}

GameDir game_dir_open(const Options& o, ImageMounted& image, std::string& note,
                      std::vector<std::string>* lines) {
    // Cleared first, so a folder or a refusal does not leave the text of an earlier call behind.
    note.clear();
    const std::string dir = o.dir.empty() ? "." : o.dir;
    ImageRequest req;
    HostStat st;
    const bool exists = host_stat(dir, true, st);
    if (exists && st.kind == HostNodeKind::dir) {
        if (o.partition || o.disk)
            return refuse(
                said(std::string(o.partition ? "--partition" : "--disk") +
                         " is for a disk image, and '" + dir + "' is a directory",
                     std::string(o.partition ? "--partition" : "--disk") +
                         " はディスクイメージに使うものですが、'" + dir + "' はフォルダです"),
                lines);
        return GameDir::folder;
    }
    // An existing file is taken whole before any split at "::", so an image whose own name
    // contains "::" still opens.
    if (exists && st.kind == HostNodeKind::file) {
        req.image = dir;
    } else if (image_split_arg(dir, req.image, req.dir)) {
        req.dir_given = true;
        // "IMAGE::" with nothing after it means the root directory. It still counts as a given
        // path, so no search for saves is made.
        if (req.dir.empty()) req.dir.assign(1, '\\');
    } else if (!exists) {
        return refuse(said("'" + dir + "' does not exist (no such file or folder)",
                           "'" + dir + "' はありません（そのファイルもフォルダもありません）"),
                      lines);
    } else {
        return refuse(said("'" + dir + "' is not a directory or a disk image",
                           "'" + dir + "' はフォルダでもディスクイメージでもありません"),
                      lines);
    }
    // 0 stands for an option not given: image_volume_open then starts with disk 1 and looks in
    // every usable FAT partition.
    req.disk = unsigned(o.disk);
    req.partition = unsigned(o.partition);
    req.wanted = is_save_file_name;
    std::string error;
    std::vector<std::string> several;
    if (image_volume_open(req, image, error, several)) {
        if (!req.dir_given) note = image_no_save_line(dir, image);
        if (!note.empty() && !lines) std::fprintf(stderr, "zrsedit: %s\n", note.c_str());
        return GameDir::image;
    }
    // The host would not open the file: who holds it, or why the user may not.
    PlaceRefusal why;
    if (place_refusal_of(image_file_open_refusal(), why))
        return refuse(refusal_line(why, PlaceKind::image, req.image, "", os_locale_japanese()),
                      lines);
    // Tested before the general "not a game place" refusal below, which would also match an empty
    // file and hide the plainer reason.
    if (image.no_image && !req.dir_given && host_stat(dir, true, st) &&
        st.kind == HostNodeKind::file && empty_file(dir))
        return refuse(
            said("'" + dir + "' is an empty file (0 bytes), not a disk image",
                 "'" + dir + "' は空のファイル（0 バイト）で、ディスクイメージではありません"),
            lines);
    if (image.no_image && !req.dir_given)
        return refuse(refusal_line(PlaceRefusal::not_game_place, PlaceKind::image, dir, "",
                                   os_locale_japanese()),
                      lines);
    // The image's own fault, as the image code words it (in English), led by a Japanese line.
    refuse(said(error, "このディスクイメージは使えません: " + error), lines);
    // image_volume_open fills `several` and `several_options` in step, so one index serves both.
    // Each option text ends in a space: "--partition 2 " and "a.hdi::\GAME" join into arguments
    // that can be typed as they stand.
    for (size_t i = 0; i < several.size(); i++) {
        const std::string line = image.several_options[i] + several[i];
        if (lines)
            lines->push_back(line);
        else
            report_detail(line);
    }
    return GameDir::refused;
}

Place game_dir_place(const std::string& dir, GameDir where, const ImageMounted& image) {
    Place p;
    const std::string d = dir.empty() ? "." : dir;
    if (where == GameDir::image) {
        // Only the image file's part is made absolute; the directory inside it is kept apart in
        // `inner`.
        p.path = os_absolute_path(game_dir_image(d));
        p.partition = image.partition;
        p.inner = image_name_text(image.dir);  // the host's text, as DIR names it
    } else {
        p.path = os_absolute_path(d);
    }
    return p;
}

std::string game_dir_image(const std::string& dir) {
    HostStat st;
    // What exists under the full name decides first, as in game_dir_open; the "::" split is tried
    // only when nothing does.
    if (host_stat(dir, true, st)) return st.kind == HostNodeKind::file ? dir : "";
    std::string image, inner;
    return image_split_arg(dir, image, inner) ? image : "";
}

bool folder_has_saves(const std::string& dir) {
    std::vector<std::string> names;
    // A folder that cannot be listed counts as having no saves. Only names are compared; no file
    // is opened.
    if (!host_list_dir(dir, names)) return false;
    for (const std::string& name : names)
        if (is_save_file_name(dos_name_key(name))) return true;
    return false;
}
