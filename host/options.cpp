/*
 * Turns the command line into an Options record and builds the help text. Parsing goes in two
 * stages: a loop sorts each argument into a flag, a save command, an option with a value or a
 * plain word, then the combination is checked once everything has been read. Option names and
 * commands come from two tables, and values pass through one function that checks ranges and words
 * the error. The help text is a fixed template whose marks are replaced by this host's paths, so
 * its wording has to be kept in step with the tables and limits by hand.
 */
#include "host/options.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "host/os/os.h"
#include "machine/display/crtbios.h"

namespace {

// Accepts a decimal number only when it fills the whole string and lies in lo..hi. from_chars
// skips no blanks and takes no plus sign, so "4x", " 4" and "+4" all fail, and a number too big
// for int fails through ec. On failure `out` keeps its old value, which leaves the default in
// Options standing.
bool parse_int(const std::string& s, int lo, int hi, int& out) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Options that take a value, written "--name VALUE" or "--name=VALUE".
enum class Value {
    script,
    shot,
    scale,
    ems_pages,
    ank_font,
    kanji_font,
    font_rom,
    partition,
    disk,
    history_dir
};

// Ties an option's spelling to the case of set_value that stores it.
struct ValueOption {
    const char* name;
    Value which;
};

// The parser compares the whole name, so abbreviations such as "--part" are unknown options. A new
// option needs a row here, an enumerator, a case in set_value and its lines in the help text.
constexpr ValueOption VALUE_OPTIONS[] = {
    {"--script", Value::script},     {"--shot", Value::shot},
    {"--scale", Value::scale},       {"--ems-pages", Value::ems_pages},
    {"--ank-font", Value::ank_font}, {"--kanji-font", Value::kanji_font},
    {"--font-rom", Value::font_rom}, {"--partition", Value::partition},
    {"--disk", Value::disk},         {"--history-dir", Value::history_dir},
};

// Commands take no value of their own: the words around them are gathered like directories and
// handed over in Options::words. They are matched on the whole argument, so "--saves=DIR" finds no
// row here and ends as an unknown option.
constexpr std::pair<const char*, SavesCommand> COMMANDS[] = {
    {"--saves", SavesCommand::saves},     {"--show", SavesCommand::show},
    {"--diff", SavesCommand::diff},       {"--export", SavesCommand::exportp},
    {"--import", SavesCommand::importp},  {"--history", SavesCommand::history},
    {"--restore", SavesCommand::restore},
};

// A PC-98 partition table has sixteen entries; a D88 file rarely more than a few disks.
constexpr int PARTITIONS_MAX = 16, DISKS_MAX = 255;

// Page counts travel in one 16-bit register.
constexpr int EMS_PAGES_MAX = 65535;

// Stores one value in the field its option names. `name` comes without any "=VALUE" part, so both
// spellings give the same message. Text options break out of the switch to the shared test for an
// empty value; numeric ones return from their case, since parse_int has already refused an empty
// string.
bool set_value(Options& o, Value which, const std::string& name, const std::string& v,
               std::string& error) {
    switch (which) {
        case Value::script: o.script = v; break;
        case Value::shot: o.shot = v; break;
        case Value::ank_font: o.ank_font = v; break;
        case Value::kanji_font: o.kanji_font = v; break;
        case Value::font_rom: o.font_rom = v; break;
        case Value::history_dir: o.history_dir = v; break;
        case Value::scale:
            // With "--scale 9" the message is set and o.scale stays 0, the value that means no
            // scale was given.
            if (!parse_int(v, 1, 8, o.scale)) {
                error = name + " wants a whole number from 1 to 8, not '" + v + "'";
                return false;
            }
            return true;
        case Value::partition:
        case Value::disk: {
            const int hi = which == Value::partition ? PARTITIONS_MAX : DISKS_MAX;
            // The same test picks both the limit and the field, so the two must agree: 17 is
            // refused for --partition (limit 16) but stored for --disk (limit 255). Zero is
            // refused for both because Options uses 0 for "not given".
            if (!parse_int(v, 1, hi, which == Value::partition ? o.partition : o.disk)) {
                error = name + " wants a whole number from 1 to " + std::to_string(hi) + ", not '" +
                        v + "'";
                return false;
            }
            return true;
        }
        case Value::ems_pages:
            // Zero is a valid count here, unlike the other numbers, and means no free pages; the
            // default of 256 stays when the option is absent.
            if (!parse_int(v, 0, EMS_PAGES_MAX, o.ems_pages)) {
                error = name + " wants a whole number from 0 to " + std::to_string(EMS_PAGES_MAX) +
                        ", not '" + v + "'";
                return false;
            }
            return true;
    }
    // Reached by the text options only, for instance by "--shot=" or by an empty argument after
    // "--shot". An empty string in those fields means "not given", so it cannot be accepted as a
    // value.
    if (v.empty()) {
        error = name + " wants a file name";
        return false;
    }
    return true;
}

}  // namespace

// On failure `error` holds the reason and `o` may be partly filled, so the caller should use it
// only after true. --help, --version and --info are merely noted here: a mistake elsewhere on the
// line still makes the parse fail, and the caller never gets to them. A value option given twice
// keeps its last value.
bool options_parse(int argc, char** argv, Options& o, std::string& error) {
    // Starts from the defaults, so nothing of an earlier parse survives in `o`.
    o = Options{};
    std::vector<std::string> dirs;
    bool only_dirs = false;  // after "--"
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // The size test comes before arg[0] is looked at and also sends a lone "-" to the
        // directories. The "-" of "--script -" never gets here, because the value branch has
        // already consumed it. After "--" a name that begins with a dash can be given as a
        // directory.
        if (only_dirs || arg.size() < 2 || arg[0] != '-') {
            if (arg.empty()) {
                error = "the game directory is an empty name";
                return false;
            }
            dirs.push_back(arg);
            continue;
        }
        // Only the first "--" is swallowed; a second one is taken as a directory name by the
        // branch above.
        if (arg == "--") {
            only_dirs = true;
            continue;
        }
        if (arg == "--headless")
            o.headless = true;
        else if (arg == "--no-mouse")
            o.no_mouse = true;
        else if (arg == "--no-ems")
            o.no_ems = true;
        else if (arg == "--info")
            o.info = true;
        else if (arg == "--help" || arg == "-h")
            o.help = true;
        else if (arg == "--version")
            o.version = true;
        else if (arg == "--first")
            o.first = true;
        else if (arg == "--json")
            o.json = true;
        else if (auto c = std::find_if(std::begin(COMMANDS), std::end(COMMANDS),
                                       [&](const auto& e) { return arg == e.first; });
                 c != std::end(COMMANDS)) {
            // Repeating the same command is harmless; only two different ones clash, as in
            // "--saves --diff".
            if (o.command != SavesCommand::none && o.command != c->second) {
                error = "only one of the save commands can be given at a time ('" + arg + "')";
                return false;
            }
            o.command = c->second;
        } else {
            std::string name = arg, value;
            bool inline_value = false;
            // Splits at the first "=", so "--shot=a=b.png" gives the name "--shot" and the value
            // "a=b.png". The flags were compared whole before this, so "--json=1" ends up here and
            // is reported as unknown.
            if (size_t eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                inline_value = true;
            }
            const ValueOption* opt = nullptr;
            for (const ValueOption& v : VALUE_OPTIONS)
                if (name == v.name) opt = &v;
            if (!opt) {
                error = "unknown option '" + arg + "'";
                return false;
            }
            // inline_value, not an empty `value`, decides this: "--shot=" has a value, though an
            // empty one, and must not swallow the next argument.
            if (!inline_value) {
                if (i + 1 >= argc) {
                    error = name + " needs a value";
                    return false;
                }
                // The next argument is taken whatever it looks like, so "--script -" works and
                // "--shot --info" writes to a file called "--info". Advancing `i` keeps the loop
                // from reading it again as an argument.
                value = argv[++i];
            }
            if (!set_value(o, opt->which, name, value, error)) return false;
        }
    }
    // A command's words are its own to check.
    if (o.command != SavesCommand::none) {
        // Returning here skips the checks below: a command may have several words and may go with
        // --json, while dir and more_dirs keep their defaults.
        o.words = dirs;
        return true;
    }
    // No command was given if control gets this far, so there is no answer to print as JSON.
    if (o.json) {
        error = "--json goes with --saves, --show, --diff or --history";
        return false;
    }
    // A desktop hands over every file the user picked: with --first the first one is opened.
    if (dirs.size() > 1 && !o.first) {
        // Names the first two directories even when more were given; the size test guarantees that
        // both exist.
        error = "only one game directory can be given ('" + dirs[0] + "' and '" + dirs[1] + "')";
        return false;
    }
    if (!dirs.empty()) o.dir = dirs[0];
    // With --first and three directories, dir is the first and more_dirs is 2. The empty case is
    // set apart because size() - 1 is unsigned and would wrap around.
    o.more_dirs = dirs.empty() ? 0 : int(dirs.size() - 1);
    return true;
}

namespace {

// The --help text; @ANK@ and @KANJI@ stand for the default fonts where this host keeps them.
const char* usage_template() {
    // The adjacent literals join into one string, so each line carries its own "\n". Each mark
    // must stand in the text exactly once, because options_usage replaces just the first
    // occurrence. Defaults and limits such as 256 pages or scale 1 to 8 are typed out here and do
    // not follow the constants.
    return "usage: zrsedit [OPTIONS] [DIR | IMAGE | IMAGE::PATH]\n"
           "Runs the save editor on a stand-in PC-9801 with DIR (default: the current\n"
           "directory) as its current directory.\n"
           "\n"
           "disk images (known by their content): floppies raw (every common size), FDI,\n"
           "D88, NFD, Virtual98 FDD, DCP/DCU; hard disks HDI, NHD, THD, Virtual98 HDD, SLH,\n"
           "Virtual PC VHD (fixed, dynamic), raw (.hdn); FAT12, FAT16 and FAT32 volumes:\n"
           "  IMAGE               the directory in the image that holds SAVE0.ZRS..SAVE9.ZRS\n"
           "                      (the root when none does; several: they are listed)\n"
           "  IMAGE::PATH         the directory PATH in the image ('\\' or '/', any case)\n"
           "  --partition N       the N-th partition of a hard-disk image (from 1)\n"
           "  --disk N            the N-th disk of a D88 file holding several (from 1)\n"
           "  --info              print what is in DIR (container, geometry, partitions, FAT\n"
           "                      volumes, each save directory as IMAGE::PATH) and end\n"
           "\n"
           "options:\n"
           "  --headless          no window; input only from --script; virtual time\n"
           "  --script FILE       input script ('-' reads standard input); with a script\n"
           "                      the periodic tick comes only from its tick steps\n"
           "  --shot FILE         write a PNG of the last screen shown when the editor ends\n"
           "  --scale N           window scale factor, 1 to 8 (default: largest that fits, at\n"
           "                      most 2)\n"
           "  --no-mouse          the machine has no mouse driver\n"
           "  --no-ems            the machine has no EMS manager\n"
           "  --ems-pages N       free EMS pages (default 256)\n"
           "  --ank-font FILE     8x16 single-byte font, default:\n"
           "                      @ANK@\n"
           "  --kanji-font FILE   16x16 JIS X 0208 font, default:\n"
           "                      @KANJI@\n"
           "  --font-rom FILE     a character-generator dump, FONT.ROM or FONT.BMP (default:\n"
           "                      one of those names in DIR, else the fonts above)\n"
           "  --first             several DIRs may be given (as a desktop hands them over):\n"
           "                      the first is opened, and a line says so\n"
           "  --help, --version   this text, the version\n"
           "\n"
           "saves from the command line (the editor does not start; PLACE is written as DIR,\n"
           "with --partition N or --disk N before it; SLOT is 1 to 10 as the file list\n"
           "numbers them):\n"
           "  --saves PLACE       the ten slots: file name, level and date, or absent\n"
           "  --show PLACE SLOT   the save's level, date, nine weapons, items and supplies\n"
           "  --diff PLACE SLOT   what differs between SAVEn.ZRS and its backup SAVEn.old\n"
           "                      (exit 0: nothing, 1: something, 2: trouble)\n"
           "  --export PLACE FOLDER  every SAVEn.ZRS and SAVEn.old into FOLDER, times kept;\n"
           "                      never over a file already there\n"
           "  --import FOLDER PLACE  each SAVEn.ZRS of FOLDER written as the editor saves:\n"
           "                      the file it replaces to SAVEn.old and to the history\n"
           "  --history PLACE [SLOT]  the versions the history keeps (1 = newest)\n"
           "  --restore PLACE SLOT VERSION  that version back as the slot's save\n"
           "  --json              --saves, --show, --diff, --history: one JSON value\n"
           "  --history-dir DIR   the history store (default: the user's,\n"
           "                      @HISTORY@; a scripted run keeps\n"
           "                      none unless this is given)\n"
           "history: before the editor or a command replaces, cuts or deletes a SAVEn.ZRS or\n"
           "SAVEn.old, the file is kept in the store, one folder per place, one file per\n"
           "version; identical versions once, at most ZRSEDIT_HISTORY_VERSIONS (50) per file\n"
           "and ZRSEDIT_HISTORY_MB (64) MB in all, the oldest going first.\n"
           "\n"
           "script: one step per line; blank lines and lines starting with # are skipped.\n"
           "A step is handed over only once the editor has taken the ones before it.\n"
           "  key NAME [N]        press a key N times (F1..F10, SHIFT+F1..SHIFT+F10, UP,\n"
           "                      DOWN, LEFT, RIGHT, RETURN, ESC, BS, TAB, INS, DEL, HOME,\n"
           "                      SHIFT+HOME, HELP, ROLLUP, ROLLDOWN, SPACE, CTRL+A..CTRL+Z)\n"
           "  type TEXT           the rest of the line (UTF-8), typed as Shift-JIS\n"
           "  byte HH ...         raw bytes (hexadecimal) into the keyboard stream\n"
           "  move X Y            the pointer to (X, Y), kept within the driver's range\n"
           "  press BUTTON        left or right goes down\n"
           "  release BUTTON      left or right goes up\n"
           "  click BUTTON [X Y]  move (with X Y), press, release\n"
           "  drag X1 Y1 X2 Y2    move, press left, move in steps of at most 8 pixels, release\n"
           "  tick N              N periodic interrupts\n"
           "  shot FILE           a screenshot now\n"
           "  drop PLACE          as if PLACE (a folder, an image, IMAGE::PATH) were dropped on\n"
           "                      the window: on the file list the editor ends and starts\n"
           "                      again there; on any other screen, the buzzer and nothing else\n"
           "  end                 stop reading the script here\n"
           "\n"
           "exit status: 0 after a run (also when the editor itself refuses to start),\n"
           "2 for a command line, script or disk image that cannot be used, 3 when the\n"
           "script ran out while the editor was waiting for input, 4 when the machine\n"
           "cannot start (no display for the window, a font that cannot be read).\n";
}

}  // namespace

std::string options_usage() {
    // Beside the exe on Windows, Debian's package's files elsewhere.
    std::string ank = CHARGEN_DEFAULT_ANK, kanji = CHARGEN_DEFAULT_KANJI;
    // Both strings already hold the machine's defaults, so a host that leaves them alone still
    // gets usable paths in the text.
    os_default_fonts(ank, kanji);
    std::string text = usage_template();
#ifdef _WIN32
    // The variable is shown by name and not expanded, so the help reads the same for every user.
    std::string history = "%LOCALAPPDATA%\\zrsedit\\history";
#else
    std::string history = "$XDG_STATE_HOME/zrsedit/history";
#endif
    // The pairs hold pointers, so the paths are read in place when each mark is replaced. A mark
    // missing from the template would make find return npos and replace throw std::out_of_range,
    // so removing one there means removing its pair here.
    for (const auto& [mark, path] :
         {std::pair{"@ANK@", &ank}, std::pair{"@KANJI@", &kanji}, std::pair{"@HISTORY@", &history}})
        text.replace(text.find(mark), std::strlen(mark), *path);
    return text;
}
