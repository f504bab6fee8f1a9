#include "host/session/session.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/screens.h"
#include "host/os/os.h"
#include "host/place/image.h"
#include "host/place/notice.h"
#include "host/place/places.h"
#include "host/place/report.h"
#include "host/saves/keeper.h"
#include "host/script/png.h"
#include "host/script/pump.h"
#include "host/script/script.h"
#include "host/session/boot.h"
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
// The interactive front end of this run (null: headless).
const FrontEnd* front_end = nullptr;
// Set by host_drop just before it throws.
Opened dropped;

// What the title and the places file call the place `op` opened.
Place place_of(const Opened& op) {
    return game_dir_place(op.o.dir, op.where, op.image);
}

// A run a user drives in the window: a save file given as the place stands for its folder.
bool window_user_run() {
    return front_end && command_line && options_user_drives(*command_line);
}

// The options that open `arg`: those of the command line with DIR replaced, and the partition
// a remembered place was opened with (a place of another kind picks its own).
Options options_for(const std::string& given) {
    const std::string arg = window_user_run() ? place_for_window(given) : given;
    Options o = *command_line;
    o.dir = arg;
    o.partition = 0;
    o.disk = 0;
    for (const Place& p : places_read(places_file()))
        if (place_arg(p) == arg) o.partition = int(p.partition);
    return o;
}

std::string ask_place() {
    return front_end->ask_place(os_locale_japanese() ? "zrsedit - ゲームを開く"
                                                     : "zrsedit - open a game");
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
    const std::string place = front_end && front_end->ask_place ? ask_place() : "";
    if (!place.empty()) host_drop(place);
}

bool host_slot_open() {
    return slot_is_open();
}

bool host_save_question_up() {
    return slot_save_question_up();
}

bool host_slot_changed() {
    return slot_changed();
}

int host_run(const Options& options, const FrontEnd* front) {
    command_line = &options;
    front_end = front;
    Opened now;
    now.o = options;
    // A window started without DIR where no game is asks for one; cancelled, or with no
    // dialog on this desktop, the editor starts here as it always did. A scripted run is
    // the same every time: it never asks, and remembers nothing.
    const bool interactive = front && options_user_drives(options);
    if (interactive && !options.dir.empty()) now.o.dir = place_for_window(options.dir);
    bool chosen = false;
    if (interactive && front->ask_place && options.dir.empty() && !folder_has_saves(".")) {
        // The fonts first: run from inside a zip, the dialog would come and only a pick
        // would then tell that nothing can be shown.
        std::vector<std::string> missing;
        if (!session_fonts_present(options, missing)) {
            report_failure(notice_fonts_missing(missing, os_font_hint()));
            return EXIT_MACHINE;
        }
        // A pick that cannot be opened says why, and the dialog comes again; cancelled, the
        // editor starts here, where the title says that no save file is.
        for (std::string place; !(place = ask_place()).empty();) {
            Options o = options_for(place);
            std::vector<std::string> lines;
            now.where = game_dir_open(o, now.image, now.note, &lines);
            if (now.where != GameDir::refused) {
                now.o = o;
                chosen = true;
                break;
            }
            const std::string line = notice_cannot_use(joined(lines));
            std::fprintf(stderr, "zrsedit: %s\n", line.c_str());
            if (front->alert) front->alert(line);
        }
    }
    if (!chosen) now.where = game_dir_open(now.o, now.image, now.note);
    now.note_said = !chosen;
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

    bool opened = false;  // the front end is open
    int status = EXIT_OK;
    int runs = 0;
    for (;;) {
        std::string error;
        const ImageMounted* image = now.where == GameDir::image ? &now.image : nullptr;
        if (!machine_boot(session_config(now.o, image), &error)) {
            // One line that says what to do about it on this host.
            report_failure(error + " (" + os_font_hint() + ")");
            if (opened) front->close();
            return EXIT_MACHINE;
        }
        mach().con.echo_to_host = true;
        history_install(now.o, now.where, now.image);
        pump.shot.on = !options.shot.empty();
        pump.notices = true;
        pump.drop = host_drop;
        if (!front) {
            pump_install(pump);
        } else {
            if (!opened && !front->open(options, error)) {
                report_failure(error);
                machine_halt();
                return EXIT_MACHINE;
            }
            opened = true;
            const InputPump next =
                options.script.empty() ? InputPump{} : InputPump{pump_request, &pump};
            front->install_pump(next, pump.shot.on ? &pump.shot : nullptr);
        }
        const Place place = place_of(now);
        notice_place_opened(place, image);
        if (opened) front->set_title("zrsedit - " + place_name(place));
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
        status = session_run_editor(again);
        if (!again) break;
        // Every piece of machine state put back as the quit path does, then the next place.
        app_shutdown();
        machine_halt();
        editor_reset();
        now = std::move(dropped);
        dropped = Opened{};
    }
    if (opened) front->close();
    std::fflush(stdout);

    if (!options.shot.empty()) {
        std::string error;
        // No request ever came: the screen as the editor left it.
        if (!pump.shot.captured) screen_capture(pump.shot.frame);
        if (!png_write(options.shot, pump.shot.frame, error))
            std::fprintf(stderr, "zrsedit: screenshot: %s\n", error.c_str());
    }
    machine_halt();
    command_line = nullptr;
    front_end = nullptr;
    return status;
}
