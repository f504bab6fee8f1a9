// What the front ends need of the operating system beyond SDL and the C library: one file per
// host (os_posix.cpp, os_windows.cpp), chosen by the build.
#pragma once
#include <string>

// main, before anything is written: standard output and error take the UTF-8 bytes the
// console emits as they are (on Windows: no "\n" to CRLF, a UTF-8 console).
void os_console_init();

// host_run, for fonts no option names: the default font files, set only where this host keeps
// them elsewhere than the machine's defaults (on Windows: beside the exe).
void os_default_fonts(std::string& ank, std::string& kanji);

// host_run, when the machine cannot start (a font that cannot be read): what the user can do
// about it on this host, for the one line it prints.
std::string os_font_hint();

// window_open, before starting SDL: false with the reason when this host plainly has no
// display (on X and Wayland: no DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER). Windows always
// has a desktop; whether a window can be made is left to SDL.
bool os_display_present(std::string& why);

// The host notices: whether standard error reaches a console the user sees (POSIX: a
// terminal; Windows: a console the program was started from).
bool host_has_console();

// The host notices and the chooser: whether the user's language is Japanese (POSIX: LC_ALL,
// else LC_MESSAGES, else LANG starting with "ja"; Windows: the user's interface language).
bool os_locale_japanese();

// The remembered places: this user's configuration folder for zrsedit, not made yet
// ($XDG_CONFIG_HOME/zrsedit or ~/.config/zrsedit; %APPDATA%\zrsedit on Windows); "" when the
// host names none.
std::string os_config_folder();
// ... the folder `path` and those above it made where missing; false when one cannot be.
bool os_make_folders(const std::string& path);
// ... `from` renamed over `to` (which may exist).
bool os_replace_file(const std::string& from, const std::string& to);

// host_run, for a place it remembers: `path` from the root (unchanged when the host cannot
// say).
std::string os_absolute_path(const std::string& path);
