#include <cstdlib>

#include "host/os.h"

void os_console_init() {}

void os_default_fonts(std::string&, std::string&) {}

std::string os_font_hint() {
    return "install the Debian package xfonts-shinonome, or name the fonts with --ank-font and "
           "--kanji-font";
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
