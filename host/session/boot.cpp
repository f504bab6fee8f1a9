#include "host/session/boot.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/entry.h"
#include "host/os/os.h"
#include "host/session/front_end.h"
#include "machine/display/crtbios.h"
#include "machine/display/fontrom.h"
#include "machine/dos/hostfile.h"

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

}  // namespace

MachineConfig session_config(const Options& o, const ImageMounted* image) {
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
    c.realtime = options_user_drives(o);
    return c;
}

bool session_fonts_present(const Options& o, std::vector<std::string>& missing) {
    std::string ank, kanji;
    os_default_fonts(ank, kanji);
    if (ank.empty()) ank = CHARGEN_DEFAULT_ANK;
    if (kanji.empty()) kanji = CHARGEN_DEFAULT_KANJI;
    if (!o.ank_font.empty()) ank = o.ank_font;
    if (!o.kanji_font.empty()) kanji = o.kanji_font;
    missing.clear();
    for (const std::string& path : {ank, kanji}) {
        std::FILE* f = host_fopen(path, "rb");
        if (f) {
            std::fclose(f);
            continue;
        }
        missing.push_back(path);
    }
    return missing.empty();
}

int session_run_editor(bool& again) {
    again = false;
    try {
        return zrs_main();
    } catch (const DosExit& e) {
        return e.status;
    } catch (const InputExhausted&) {
        std::fputs("zrsedit: the script ran out while the editor was waiting for input\n", stderr);
        return EXIT_SCRIPT_RAN_OUT;
    } catch (const FrontEndClosed&) {
        return EXIT_OK;  // the user closed the window twice: ended at once, as asked
    } catch (const PlaceDropped&) {
        again = true;
        return EXIT_OK;
    }
}
