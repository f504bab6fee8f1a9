// The chooser on a POSIX desktop: the desktop portal's file dialog where a session bus and a
// portal exist, else zenity (GNOME and most others) or kdialog (KDE), whichever is found on
// PATH, run as a child process. None of them picks "a folder or a file" in one dialog. The
// portal's dialog picks a file: a disk image, or a save file, which stands for its folder; it
// starts beside the place opened last. For zenity and kdialog a short list comes first: the
// places opened last, then "a game folder..." and "a disk image...", each leading to that kind
// of file dialog, which starts beside the place opened last.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/os/os.h"
#include "host/place/places.h"
#include "host/sdl/chooser.h"
#include "host/sdl/portal.h"
#include "machine/dos/hostfile.h"

extern char** environ;

namespace {

std::string owner_id;  // the portal's name for the window the dialog belongs to

std::string hex(unsigned long v) {
    char b[32];
    std::snprintf(b, sizeof b, "%lx", v);
    return b;
}

// The names the image kinds read here are usually given (the content decides, never these).
constexpr const char* IMAGE_EXTENSIONS[] = {"fdi", "hdi", "nhd", "d88", "d98", "88d", "98d", "hdm",
                                            "tfd", "xdf", "dup", "img", "thd", "hdd", "hdn", "slh",
                                            "vhd", "nfd", "vfd", "fdd", "dcp", "dcu", "dip", "fim"};

struct Words {
    const char* prompt;
    const char* folder;
    const char* image;
    const char* place;
    const char* images;
    const char* all;
    const char* partition;
    const char* portal;  // the portal dialog's title, after "zrsedit - "
};

constexpr Words ENGLISH = {"Open a game folder or a disk image",
                           "Choose a game folder...",
                           "Choose a disk image...",
                           "Place",
                           "Disk images",
                           "All files",
                           "partition",
                           "a disk image, or a save file in the game's folder"};
constexpr Words JAPANESE = {"ゲームのフォルダかディスクイメージを開きます",
                            "ゲームのフォルダを選ぶ...",
                            "ディスクイメージを選ぶ...",
                            "場所",
                            "ディスクイメージ",
                            "すべてのファイル",
                            "パーティション",
                            "ディスクイメージか、ゲームのフォルダのセーブファイルを選んでください"};

// The program `name` on PATH, or "".
std::string on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    size_t at = 0;
    while (at <= list.size()) {
        size_t colon = list.find(':', at);
        if (colon == std::string::npos) colon = list.size();
        std::string dir = list.substr(at, colon - at);
        at = colon + 1;
        if (dir.empty()) continue;
        const std::string full = dir + "/" + name;
        HostStat st;
        if (host_stat(full, true, st) && st.kind == HostNodeKind::file &&
            ::access(full.c_str(), X_OK) == 0)
            return full;
    }
    return "";
}

// Runs `argv` and returns what it printed on standard output, its last line break taken
// off; false when it could not start or ended with another status than 0 (a cancel).
bool run_dialog(const std::vector<std::string>& argv, std::string& out) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out.clear();
    char buf[4096];
    ssize_t n = 0;
    while (started == 0 && (n = ::read(fds[0], buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (out.size() < 65536) out.append(buf, size_t(n));
    }
    ::close(fds[0]);
    if (started != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !out.empty();
}

std::string parent_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

std::string row_text(const Place& p, const Words& w) {
    std::string text = place_arg(p);
    if (p.partition)
        text += std::string("  (") + w.partition + " " + std::to_string(p.partition) + ")";
    return text;
}

std::string image_globs(bool upper_too) {
    std::string g;
    for (const char* e : IMAGE_EXTENSIONS) {
        g += std::string(g.empty() ? "" : " ") + "*." + e;
        if (upper_too) {
            std::string up = e;
            for (char& c : up) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
            g += " *." + up;
        }
    }
    return g;
}

// What a pick from the list means: a remembered place, or the kind of dialog to open.
std::string picked(const std::string& id, const std::vector<Place>& places) {
    if (id == "folder" || id == "image") return id;
    const size_t k = size_t(std::atoi(id.c_str()));
    return k >= 1 && k <= places.size() ? "=" + place_arg(places[k - 1]) : "";
}

std::string with_zenity(const std::string& zenity, const std::string& title,
                        const std::vector<Place>& places, const Words& w) {
    std::vector<std::string> list = {zenity,
                                     "--list",
                                     "--title=" + title,
                                     std::string("--text=") + w.prompt,
                                     "--column=id",
                                     std::string("--column=") + w.place,
                                     "--hide-column=1",
                                     "--print-column=1",
                                     "--hide-header",
                                     "--width=640",
                                     "--height=360"};
    for (size_t k = 0; k < places.size(); k++) {
        list.push_back(std::to_string(k + 1));
        list.push_back(row_text(places[k], w));
    }
    list.insert(list.end(), {"folder", w.folder, "image", w.image});
    std::string id;
    if (!run_dialog(list, id)) return "";
    const std::string what = picked(id, places);
    if (what.empty() || what[0] == '=') return what.empty() ? "" : what.substr(1);
    std::vector<std::string> pick = {zenity, "--file-selection", "--title=" + title};
    if (!places.empty()) pick.push_back("--filename=" + parent_of(places[0].path) + "/");
    if (what == "folder") {
        pick.push_back("--directory");
    } else {
        pick.push_back(std::string("--file-filter=") + w.images + " | " + image_globs(true));
        pick.push_back(std::string("--file-filter=") + w.all + " | *");
    }
    std::string path;
    return run_dialog(pick, path) ? path : "";
}

std::string with_kdialog(const std::string& kdialog, const std::string& title,
                         const std::vector<Place>& places, const Words& w) {
    std::vector<std::string> menu = {kdialog, "--title", title, "--menu", w.prompt};
    for (size_t k = 0; k < places.size(); k++) {
        menu.push_back(std::to_string(k + 1));
        menu.push_back(row_text(places[k], w));
    }
    menu.insert(menu.end(), {"folder", w.folder, "image", w.image});
    std::string id;
    if (!run_dialog(menu, id)) return "";
    const std::string what = picked(id, places);
    if (what.empty() || what[0] == '=') return what.empty() ? "" : what.substr(1);
    const std::string start = places.empty() ? "." : parent_of(places[0].path);
    std::vector<std::string> pick = {kdialog, "--title", title};
    if (what == "folder") {
        pick.insert(pick.end(), {"--getexistingdirectory", start});
    } else {
        pick.insert(pick.end(), {"--getopenfilename", start,
                                 image_globs(true) + "|" + w.images + "\n*|" + w.all});
    }
    std::string path;
    return run_dialog(pick, path) ? path : "";
}

}  // namespace

void chooser_set_owner(const ChooserOwner& o) {
    owner_id = o.x11 ? "x11:" + hex(o.x11) : "";
}

std::string choose_place(const std::string& title) {
    const Words& w = os_locale_japanese() ? JAPANESE : ENGLISH;
    const std::vector<Place> places = places_read(places_file());
    std::vector<std::string> globs;
    for (const char* e : IMAGE_EXTENSIONS) {
        std::string up = e;
        for (char& c : up) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
        globs.push_back(std::string("*.") + e);
        globs.push_back("*." + up);
    }
    std::string path;
    const PortalResult r = portal_pick(title + ": " + w.portal, owner_id, false,
                                       places.empty() ? "" : parent_of(places[0].path),
                                       {{w.images, globs}, {w.all, {"*"}}}, path);
    if (r == PortalResult::picked) return path;  // a save file stands for its folder there
    if (r == PortalResult::cancelled) return "";
    if (const std::string zenity = on_path("zenity"); !zenity.empty())
        return with_zenity(zenity, title, places, w);
    if (const std::string kdialog = on_path("kdialog"); !kdialog.empty())
        return with_kdialog(kdialog, title, places, w);
    return "";
}
