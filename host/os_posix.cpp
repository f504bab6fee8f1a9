#include <unistd.h>

#include <cstdlib>

#include "host/os.h"

void os_console_init() {}

bool host_has_console() {
    return isatty(STDERR_FILENO) == 1;
}

std::vector<std::string> os_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

// The line is on standard error already, which a desktop keeps in its session log; a dialog
// here would also stop every test that reads standard error through a pipe.
void os_show_failure(const std::string&) {}

void os_default_fonts(std::string&, std::string&) {}

std::string os_font_hint() {
    return "install the Debian package xfonts-shinonome, or name the fonts with --ank-font and "
           "--kanji-font";
}

float os_display_dpi(int) {
    return 0;
}

bool os_display_present(std::string& why) {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return true;
    why = "DISPLAY is not set";
    return false;
}
