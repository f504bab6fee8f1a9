#include "host/run.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/entry.h"
#include "host/image.h"
#include "host/os.h"
#include "host/png.h"
#include "host/pump.h"
#include "host/report.h"
#include "host/script.h"
#include "host/window.h"
#include "machine/display/fontrom.h"
#include "machine/machine.h"

namespace {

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
    const char* path = std::getenv("PATH");
    c.path_env = path ? path : "";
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

// Runs the editor on the booted machine; returns its exit status.
int run_editor() {
    try {
        return zrs_main();
    } catch (const DosExit& e) {
        return e.status;
    } catch (const InputExhausted&) {
        std::fputs("zrsedit: the script ran out while the editor was waiting for input\n", stderr);
        return EXIT_SCRIPT_RAN_OUT;
    } catch (const WindowClosed&) {
        return EXIT_OK;  // the user closed the window twice: ended at once, as asked
    }
}

}  // namespace

int host_run(const Options& o) {
    ImageMounted image;
    const GameDir where = game_dir_open(o, image);
    if (where == GameDir::refused) return EXIT_USAGE;

    // Heap-held: the captured frame is large.
    auto holder = std::make_unique<ScriptPump>();
    ScriptPump& pump = *holder;
    if (!o.script.empty()) {
        std::string text, error;
        if (!script_read(o.script, text, error)) {
            report_failure(error);
            return EXIT_USAGE;
        }
        if (!script_parse(text, pump.actions, error)) {
            report_failure("script " + (o.script == "-" ? "(standard input)" : o.script) + ": " +
                           error);
            return EXIT_USAGE;
        }
    }

    std::string error;
    if (!machine_boot(machine_config(o, where == GameDir::image ? &image : nullptr), &error)) {
        // One line that says what to do about it on this host.
        report_failure(error + " (" + os_font_hint() + ")");
        return EXIT_MACHINE;
    }
    mach().con.echo_to_host = true;
    pump.capture = !o.shot.empty();
    if (o.headless) {
        pump_install(pump);
    } else {
        if (!window_open(o, error)) {
            report_failure(error);
            machine_halt();
            return EXIT_MACHINE;
        }
        window_install_pump(pump, o.script.empty());
    }

    int status = run_editor();
    if (!o.headless) window_close();
    std::fflush(stdout);

    if (!o.shot.empty()) {
        // No request ever came: the screen as the editor left it.
        if (!pump.captured) screen_capture(pump.frame);
        if (!png_write(o.shot, pump.frame, error))
            std::fprintf(stderr, "zrsedit: screenshot: %s\n", error.c_str());
    }
    machine_halt();
    return status;
}
