// The stand-in machine's command line (the editor itself reads none), and the exit statuses of
// the contract.
#pragma once
#include <string>
#include <vector>

// The commands that read or write the saves of a place and end without starting the editor.
enum class SavesCommand { none, saves, show, diff, exportp, importp, history, restore };

constexpr int EXIT_OK = 0;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_SCRIPT_RAN_OUT = 3;
constexpr int EXIT_MACHINE = 4;

struct Options {
    std::string dir;    // game directory ("" for the current one), or a disk image [::PATH]
    int partition = 0;  // --partition N of a hard-disk image (0: not given)
    int disk = 0;       // --disk N of a D88 holding several disks (0: not given)
    bool headless = false;
    std::string script;  // "-" for standard input
    std::string shot;
    int scale = 0;  // 0: the largest that fits, at most 2
    bool no_mouse = false;
    bool no_ems = false;
    int ems_pages = 256;
    std::string ank_font, kanji_font;  // "" for the defaults
    std::string font_rom;  // a character-generator dump (FONT.ROM or FONT.BMP); "" for none
    bool first = false;    // --first: of several DIRs the first is opened ...
    int more_dirs = 0;     // ... and these many more were given
    bool info = false;     // --info: print what is in DIR and end
    SavesCommand command = SavesCommand::none;
    std::vector<std::string> words;  // a command's words (PLACE, SLOT, FOLDER, VERSION)
    bool json = false;               // --json: the command's answer as one JSON value
    std::string history_dir;         // --history-dir DIR ("" for the user's store)
    bool help = false, version = false;
};

// A run a user drives (a window without a script): it has a real clock, asks for a place,
// remembers places and keeps the history; a headless or scripted run is the same every time.
inline bool options_user_drives(const Options& o) {
    return !o.headless && o.script.empty();
}

// False with the reason when the command line cannot be used.
bool options_parse(int argc, char** argv, Options& o, std::string& error);
// The --help text, naming the default fonts where this host keeps them.
std::string options_usage();
