/*
 * Decides whether a directory argument means a host folder, a disk image or nothing usable, and
 * looks for save files in a folder. What exists on the host comes first: the argument is split
 * into image and inner path only when it is not an existing folder or file. The reason for a
 * refusal goes through one helper, to the caller's list or to the error report.
 */
#include "host/image.h"

#include <cstdio>
#include <vector>

#include "host/report.h"
#include "machine/dos/hostfile.h"

namespace {

GameDir refuse(const std::string& line, std::vector<std::string>* lines) {
    if (lines)
        lines->push_back(line);
    else
        report_failure(line);
    return GameDir::refused;
}

}  // namespace

GameDir game_dir_open(const Options& o, ImageMounted& image, std::vector<std::string>* lines) {
    const std::string dir = o.dir.empty() ? "." : o.dir;
    ImageRequest req;
    HostStat st;
    const bool exists = host_stat(dir, true, st);
    if (exists && st.kind == HostNodeKind::dir) {
        // Zero counts as not given for both options; when both are set, the message names
        // --partition.
        if (o.partition || o.disk)
            return refuse(std::string(o.partition ? "--partition" : "--disk") +
                              " is for a disk image, and '" + dir + "' is a directory",
                          lines);
        return GameDir::folder;
    }
    if (exists && st.kind == HostNodeKind::file) {
        req.image = dir;
    } else if (image_split_arg(dir, req.image, req.dir)) {
        req.dir_given = true;
        // An empty path inside the image becomes a single backslash, its root, and still counts as
        // given.
        if (req.dir.empty()) req.dir.assign(1, '\\');
    } else {
        return refuse("'" + dir + "' is not a directory or a disk image", lines);
    }
    req.disk = unsigned(o.disk);
    req.partition = unsigned(o.partition);
    std::string error;
    std::vector<std::string> several;
    if (image_volume_open(req, image, error, several)) return GameDir::image;
    if (image.no_image && !req.dir_given)
        return refuse("'" + dir + "' is not a directory or a disk image known here", lines);
    refuse(error, lines);
    for (const std::string& s : several) {
        if (lines)
            lines->push_back(s);
        else
            report_detail(s);
    }
    return GameDir::refused;
}

// An existing file is returned as it is, without a check that it holds a disk image.
std::string game_dir_image(const std::string& dir) {
    HostStat st;
    if (host_stat(dir, true, st)) return st.kind == HostNodeKind::file ? dir : "";
    std::string image, inner;
    return image_split_arg(dir, image, inner) ? image : "";
}

bool folder_has_saves(const std::string& dir) {
    std::vector<std::string> names;
    if (!host_list_dir(dir, names)) return false;
    for (const std::string& name : names) {
        // SAVE, one digit and .ZRS make nine characters, so the fixed positions compared below lie
        // within the name.
        if (name.size() != 9) continue;
        std::string up = name;
        for (char& c : up) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (up.compare(0, 4, "SAVE") == 0 && up[4] >= '0' && up[4] <= '9' &&
            up.compare(5, 4, ".ZRS") == 0)
            return true;
    }
    return false;
}
