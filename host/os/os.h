// What the front ends need of the operating system beyond the C library: one file per
// host (os_posix.cpp, os_windows.cpp), chosen by the build.
#pragma once
#include <string>
#include <vector>

// main, before anything is written: standard output and error take the UTF-8 bytes the
// console emits as they are (on Windows: no "\n" to CRLF, a UTF-8 console). The Windows exe
// is a window program, which gets no console of its own: started from one, it attaches to it
// and writes there, except where its output was already sent to a file or pipe.
void os_console_init();

// Whether a line on standard error reaches the user, so that start-up failures and the host
// notices are printed rather than shown in a message box or the window title. POSIX: standard error
// is a terminal. Windows: a console was attached, or standard error was given as a file or pipe (a
// script or test reading it).
bool host_has_console();

// main: the command line as UTF-8 strings, argv[0] included (on Windows taken from the wide
// command line, whatever the code page; elsewhere argv as it is).
std::vector<std::string> os_arguments(int argc, char** argv);

// main, for a start-up failure while host_has_console() is false: on Windows `line` shown in
// a message box titled "zrsedit", waiting until the user closes it; elsewhere nothing more
// than the line already printed.
void os_show_failure(const std::string& line);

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

// The host notices and the chooser: whether the user's language is Japanese (POSIX: LC_ALL,
// else LC_MESSAGES, else LANG starting with "ja"; Windows: the user's interface language).
bool os_locale_japanese();

// The remembered places: this user's configuration folder for zrsedit, not made yet
// ($XDG_CONFIG_HOME/zrsedit or ~/.config/zrsedit; %APPDATA%\zrsedit on Windows); "" when the
// host names none.
std::string os_config_folder();
// The history of replaced saves: this user's state folder for zrsedit, not made yet
// ($XDG_STATE_HOME/zrsedit or ~/.local/state/zrsedit; %LOCALAPPDATA%\zrsedit on Windows); ""
// when the host names none.
std::string os_state_folder();
// ... the folder `path` and those above it made where missing; false when one cannot be.
bool os_make_folders(const std::string& path);
// ... `from` renamed over `to` (which may exist).
bool os_replace_file(const std::string& from, const std::string& to);

// host_run, for the DOS's PATH, and the configuration folder: the environment variable `name`
// in UTF-8, "" when it is not set. Windows reads the process's wide environment, so that a
// folder whose name the system's code page cannot spell (Japanese on an English Windows)
// comes through whole; elsewhere the value is taken as it is.
std::string os_env(const std::string& name);

// `name` inside `folder`, with the host's separator (none added after one already there).
std::string os_join(const std::string& folder, const std::string& name);

// host_run, for a place it remembers: `path` from the root (unchanged when the host cannot
// say).
std::string os_absolute_path(const std::string& path);
