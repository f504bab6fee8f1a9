#include "host/run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/screens.h"
#include "host/chooser.h"
#include "host/image.h"
#include "host/notice.h"
#include "host/os.h"
#include "host/places.h"
#include "host/png.h"
#include "host/pump.h"
#include "host/report.h"
#include "host/saves/keeper.h"
#include "host/script.h"
#include "host/window.h"
#include "machine/display/fontrom.h"
#include "machine/machine.h"

namespace {

// A place opened (or about to be): the options that open it and what opening gave.
struct Opened {
    Options o;
    GameDir where = GameDir::folder;
    ImageMounted image;
    std::string note;        // the line on an image without saves ("" for none) ...
    bool note_said = false;  // ... written on standard error already
};

// The options of the command line, which every place opened later keeps but for DIR.
const Options* command_line = nullptr;
// Set by host_drop just before it throws.
Opened dropped;

// The dump named by --font-rom, else the first FONT.ROM or FONT.BMP in the game directory that
// can be used. A dump that cannot is reported in one line and the run goes on with the fonts.
std::shared_ptr<const FontRom> font_rom_for(const Options& o, bool image) {
    std::vector<std::string> candidates;
    if (!o.font_rom.empty())
        candidates.push_back(o.font_rom);
    else if (!image)
        candidates = fontrom_find(o.dir.empty() ? "." : o.dir);
    for (const std::string& path : candidates) {
        auto rom = std::make_shared<FontRom>();
        std::string error;
        if (fontrom_load(path, *rom, error)) return rom;
        std::fprintf(stderr, "zrsedit: %s; using the default fonts\n", error.c_str());
    }
    return nullptr;
}

MachineConfig machine_config(const Options& o, const ImageMounted* image) {
    MachineConfig c;
    c.current_dir = o.dir.empty() ? "." : o.dir;
    c.path_env = os_env("PATH");
    if (image) {
        // Inside an image the DOS works on its volume alone: no host PATH leads out of it.
        c.volume = fat_volume(image->fat);
        c.path_env.clear();
    }
    c.mouse = !o.no_mouse;
    c.ems = !o.no_ems;
    c.ems_pages = uint16_t(o.ems_pages);
    os_default_fonts(c.ank_font, c.kanji_font);
    if (!o.ank_font.empty()) c.ank_font = o.ank_font;
    if (!o.kanji_font.empty()) c.kanji_font = o.kanji_font;
    c.font_rom = font_rom_for(o, image != nullptr);
    // Scripted runs keep virtual time in either front end; only an interactive window has a
    // real clock.
    c.realtime = !o.headless && o.script.empty();
    return c;
}

// Runs the editor on the booted machine; returns its exit status. `again` is set when a place
// was dropped: the editor then still has to be put back.
int run_editor(bool& again) {
    again = false;
    try {
        return zrs_main();
    } catch (const DosExit& e) {
        return e.status;
    } catch (const InputExhausted&) {
        std::fputs("zrsedit: the script ran out while the editor was waiting for input\n", stderr);
        return EXIT_SCRIPT_RAN_OUT;
    } catch (const WindowClosed&) {
        return EXIT_OK;  // the user closed the window twice: ended at once, as asked
    } catch (const PlaceDropped&) {
        again = true;
        return EXIT_OK;
    }
}

// What the title and the places file call the place `op` opened.
Place place_of(const Opened& op) {
    Place p;
    const std::string dir = op.o.dir.empty() ? "." : op.o.dir;
    if (op.where == GameDir::image) {
        p.path = os_absolute_path(game_dir_image(dir));
        p.partition = op.image.partition;
        p.inner = op.image.dir;
    } else {
        p.path = os_absolute_path(dir);
    }
    return p;
}

// The options that open `arg`: those of the command line with DIR replaced, and the partition
// a remembered place was opened with (a place of another kind picks its own).
Options options_for(const std::string& arg) {
    Options o = *command_line;
    o.dir = arg;
    o.partition = 0;
    o.disk = 0;
    for (const Place& p : places_read(places_file()))
        if (place_arg(p) == arg) o.partition = int(p.partition);
    return o;
}

std::string chooser_title() {
    return os_locale_japanese() ? "zrsedit - ゲームを開く" : "zrsedit - open a game";
}

void buzzer() {
    mach().con.bells++;  // the window sounds it as for a bell the editor writes
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += (s.empty() ? "" : "; ") + l;
    return s;
}

}  // namespace

void host_drop(const std::string& place, size_t count) {
    if (!file_list_waiting()) {
        buzzer();
        notice(notice_slot_open(), false);
        return;
    }
    Opened next;
    next.o = options_for(place);
    std::vector<std::string> lines;
    next.where = game_dir_open(next.o, next.image, next.note, &lines);
    if (next.where == GameDir::refused) {
        buzzer();
        notice(notice_cannot_open(joined(lines)), false);
        return;
    }
    if (count > 1) notice(notice_several(count, place), false);
    dropped = std::move(next);
    throw PlaceDropped{};
}

void host_choose_and_drop() {
    if (!file_list_waiting()) {
        buzzer();
        notice(notice_slot_open(), false);
        return;
    }
    const std::string place = choose_place(chooser_title());
    if (!place.empty()) host_drop(place);
}

int host_run(const Options& options) {
    command_line = &options;
    Opened now;
    now.o = options;
    // A window started without DIR where no game is asks for one; cancelled, or with no
    // dialog on this desktop, the editor starts here as it always did. A scripted run is
    // the same every time: it never asks, and remembers nothing.
    const bool interactive = !options.headless && options.script.empty();
    bool chosen = false;
    if (interactive && options.dir.empty() && !folder_has_saves(".")) {
        const std::string place = choose_place(chooser_title());
        if (!place.empty()) {
            now.o = options_for(place);
            chosen = true;
        }
    }
    std::vector<std::string> lines;
    now.where = game_dir_open(now.o, now.image, now.note, chosen ? &lines : nullptr);
    now.note_said = !chosen;
    if (now.where == GameDir::refused && chosen) {
        notice(notice_cannot_open(joined(lines)), false);
        now.o = options;
        now.where = game_dir_open(now.o, now.image, now.note);
        now.note_said = true;
    }
    if (now.where == GameDir::refused) return EXIT_USAGE;

    // Heap-held: the captured frame is large.
    auto holder = std::make_unique<ScriptPump>();
    ScriptPump& pump = *holder;
    if (!options.script.empty()) {
        std::string text, error;
        if (!script_read(options.script, text, error)) {
            report_failure(error);
            return EXIT_USAGE;
        }
        if (!script_parse(text, pump.actions, error)) {
            report_failure("script " +
                           (options.script == "-" ? "(standard input)" : options.script) + ": " +
                           error);
            return EXIT_USAGE;
        }
    }

    bool window = false;
    int status = EXIT_OK;
    int runs = 0;
    for (;;) {
        std::string error;
        const ImageMounted* image = now.where == GameDir::image ? &now.image : nullptr;
        if (!machine_boot(machine_config(now.o, image), &error)) {
            // One line that says what to do about it on this host.
            report_failure(error + " (" + os_font_hint() + ")");
            if (window) window_close();
            return EXIT_MACHINE;
        }
        mach().con.echo_to_host = true;
        history_install(now.o, now.where, now.image);
        pump.capture = !options.shot.empty();
        pump.notices = true;
        if (options.headless) {
            pump_install(pump);
        } else {
            if (!window && !window_open(options, error)) {
                report_failure(error);
                machine_halt();
                return EXIT_MACHINE;
            }
            window = true;
            window_install_pump(pump, options.script.empty());
        }
        const Place place = place_of(now);
        notice_place_opened(place, image);
        if (window) window_set_title("zrsedit - " + place_name(place));
        if (!now.note.empty()) notice(now.note, false, now.note_said);
        if (interactive) {
            std::string why;
            places_remember(places_file(), place, why);  // a list not kept only offers less
            if (!image && !folder_has_saves(now.o.dir.empty() ? "." : now.o.dir))
                notice(notice_no_saves(place_name(place)), false);
        }
        if (options.more_dirs > 0 && runs == 0)
            notice(notice_several(size_t(options.more_dirs) + 1, options.dir), false);
        runs++;

        bool again = false;
        status = run_editor(again);
        if (!again) break;
        // Every piece of machine state put back as the quit path does, then the next place.
        app_shutdown();
        machine_halt();
        editor_reset();
        now = std::move(dropped);
        dropped = Opened{};
    }
    if (window) window_close();
    std::fflush(stdout);

    if (!options.shot.empty()) {
        std::string error;
        // No request ever came: the screen as the editor left it.
        if (!pump.captured) screen_capture(pump.frame);
        if (!png_write(options.shot, pump.frame, error))
            std::fprintf(stderr, "zrsedit: screenshot: %s\n", error.c_str());
    }
    machine_halt();
    command_line = nullptr;
    return status;
}
