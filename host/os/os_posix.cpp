#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/os/os.h"

void os_console_init() {}

std::vector<std::string> os_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

// The line is on standard error already, which a desktop keeps in its session log; a dialog
// here would also stop every test that reads standard error through a pipe.
void os_show_failure(const std::string&) {}

void os_default_fonts(std::string&, std::string&) {}

std::string os_font_hint() {
    return os_locale_japanese()
               ? "Debian パッケージ xfonts-shinonome を入れるか、--ank-font と --kanji-font "
                 "でフォントを指定してください"
               : "install the Debian package xfonts-shinonome, or name the fonts with --ank-font "
                 "and --kanji-font";
}

bool os_display_present(std::string& why) {
    if (!os_env("DISPLAY").empty() || !os_env("WAYLAND_DISPLAY").empty() ||
        !os_env("SDL_VIDEODRIVER").empty())
        return true;
    why = "DISPLAY is not set";
    return false;
}

bool host_has_console() {
    return ::isatty(2) == 1;
}

bool os_locale_japanese() {
    // The first of these that is set decides, as for the C library's messages.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string v = os_env(name);
        if (!v.empty()) return v.compare(0, 2, "ja") == 0;
    }
    return false;
}

namespace {

// $VARIABLE/zrsedit, else ~/FALLBACK/zrsedit; a relative value is to be ignored, as the
// base-directory rules say.
std::string base_folder(const char* variable, const char* fallback) {
    std::string base = os_env(variable);
    if (base.empty() || base[0] != '/') {
        const std::string home = os_env("HOME");
        if (home.empty()) return "";
        base = home + "/" + fallback;
    }
    return base + "/zrsedit";
}

}  // namespace

std::string os_config_folder() {
    return base_folder("XDG_CONFIG_HOME", ".config");
}

std::string os_state_folder() {
    return base_folder("XDG_STATE_HOME", ".local/state");
}

bool os_make_folders(const std::string& path) {
    for (size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool os_replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string os_env(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? v : "";
}

std::string os_absolute_path(const std::string& path) {
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::string os_join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}
