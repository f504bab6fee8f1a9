#include "host/web/web.h"

#include <emscripten.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/screens.h"
#include "host/live/convert.h"
#include "host/live/frame.h"
#include "host/live/keys.h"
#include "host/live/live.h"
#include "host/live/wait.h"
#include "host/place/image.h"
#include "host/place/image_volume.h"
#include "host/saves/history.h"
#include "host/saves/save_place.h"
#include "host/session/boot.h"
#include "host/web/volume_web.h"
#include "host/web/words_web.h"
#include "machine/display/screen.h"
#include "machine/machine.h"

// The page's side (host/web/library.js).
extern "C" {
// Sleeps at most `ms` milliseconds, or until the page hands input; 1 when the time ran out.
int zrs_web_wait(int ms);
// Puts rows [y0, y1) of the 640x400 RGBA picture at `rgba` on the canvas.
void zrs_web_show(const uint8_t* rgba, int y0, int y1);
void zrs_web_beep();
void zrs_web_ended(int status);
// A written file back to the game folder, and a deleted one out of it; 1 when done.
int zrs_web_write_back(const char* name, const uint8_t* bytes, size_t length);
int zrs_web_remove(const char* name);
// The disk image cannot be used: the one-line reason, and the directories to choose from (one
// a line, each the argument that opens it) when the saves lie in several.
void zrs_web_refused(const char* line, const char* choices);
// The screen's words drawn since the last picture, Shift-JIS, for the page's live region.
void zrs_web_words(const char* sjis, size_t length);
// A save file about to be replaced, cut or deleted, into the page's history (history.js);
// returns once it is kept (1) or could not be (0).
int zrs_web_keep(const char* name, const uint8_t* bytes, size_t length, int date, int time);
// How a put-back the page asked for went: 1 and "", or 0 and the one line.
void zrs_web_put_back_done(int ok, const char* line);
}

namespace {

struct WebEvent {
    enum Kind { key, text, move, button, put_back } kind = key;
    PcKey pc = PCKEY_ESC;
    std::string bytes;
    int x = 0, y = 0, button_no = 0;
    bool down = false;
    uint16_t date = 0, time = 0;  // put_back: slot in x, the save's bytes and time
};

struct Page {
    std::deque<WebEvent> events;  // handed by the page, not yet given to the machine
    LivePump live;
    FrameWatch watch;  // what the canvas shows
    std::vector<uint32_t> pixels = std::vector<uint32_t>(SCREEN_W * SCREEN_H);
    uint32_t bells_seen = 0;
};

Page page;

// What a put-back writes into: the place the page opened (set by main).
struct PagePlace {
    GameDir where = GameDir::folder;
    std::string name;
    ImageMounted image;
} page_place;

bool web_wants(void*, const std::string& name) {
    return !history_file_name(name).empty();
}

void web_keep_old(const DosReplaced& old) {
    if (!zrs_web_keep(old.name.c_str(), old.bytes.data(), old.bytes.size(), old.date, old.time))
        std::fprintf(stderr, "zrsedit: the history could not be kept in this browser\n");
}

void web_keep(void*, const DosReplaced& old) {
    web_keep_old(old);
}

// A version from the page's history written back as the slot's save, as the editor saves
// (the file it replaces to its backup and to the history); then the editor starts again on
// the place, so that the file list shows it. Only while the file list waits for a pick.
void put_back(const WebEvent& e) {
    if (!file_list_waiting()) {
        zrs_web_put_back_done(0,
                              "Leave the slot first: a version goes back while the file list "
                              "is shown.");
        return;
    }
    SavePlace p;
    p.arg = page_place.name;
    p.where = page_place.where;
    p.image = page_place.image;
    p.volume = mach().dos.volume;
    p.keep = web_keep_old;
    std::string error;
    const std::vector<uint8_t> bytes(e.bytes.begin(), e.bytes.end());
    if (!save_place_write(p, e.x, bytes, e.date, e.time, error)) {
        zrs_web_put_back_done(0, error.c_str());
        return;
    }
    zrs_web_put_back_done(1, "");
    throw PlaceDropped{};
}

void give(const WebEvent& e) {
    switch (e.kind) {
        case WebEvent::key: console_press(e.pc); break;
        case WebEvent::text:
            console_feed(reinterpret_cast<const uint8_t*>(e.bytes.data()), e.bytes.size());
            break;
        case WebEvent::move: {
            const MouseDriver& d = mach().mouse;
            const int16_t was_x = d.x, was_y = d.y;
            mouse_host_move(e.x, e.y);
            if (d.x != was_x || d.y != was_y) live_note_move(page.live);
            break;
        }
        case WebEvent::button:
            mouse_host_button(e.button_no, e.down);
            live_note_button(page.live);
            break;
        case WebEvent::put_back: put_back(e); break;
    }
}

// The page's events in order, those behind a mouse change the editor has not seen held back
// (the press of a tap waits for the move to where it is); a read that blocks takes only key
// bytes, so nothing waits then.
void handle_queued(bool blocking) {
    while (!page.events.empty() &&
           (blocking || !live_hold_events(page.live, page.events.front().kind == WebEvent::move))) {
        WebEvent e = std::move(page.events.front());
        page.events.pop_front();
        live_note_input(page.live);
        give(e);
    }
}

// Converts and shows the screen where the planes or the palette changed.
bool present_if_changed() {
    const FrameRows rows = frame_check(page.watch);
    if (!rows.changed()) return false;
    planes_to_argb(page.watch.planes, page.watch.palette, page.pixels.data());
    // The canvas takes bytes R, G, B, A.
    for (size_t i = size_t(rows.y0) * SCREEN_W; i < size_t(rows.y1) * SCREEN_W; i++) {
        const uint32_t c = page.pixels[i];
        page.pixels[i] = (c & 0xFF00FF00u) | (c >> 16 & 0xFF) | (c & 0xFF) << 16;
    }
    zrs_web_show(reinterpret_cast<const uint8_t*>(page.pixels.data()), rows.y0, rows.y1);
    const std::string news = words_web_news();
    if (!news.empty()) zrs_web_words(news.data(), news.size());
    return true;
}

void sound_bells() {
    const Machine& m = mach();
    if (m.con.bells == page.bells_seen) return;
    page.bells_seen = m.con.bells;
    zrs_web_beep();
}

// Hands the editor's wait to the browser for `ticks` of the clock at most; true when the time
// ran out.
bool sleep_for_input(uint32_t ticks, bool blocking) {
    const bool timed_out = zrs_web_wait(int((ticks * 1000 + 119) / 120)) != 0;
    handle_queued(blocking);
    return timed_out;
}

bool folder_write(const std::string& name, const std::vector<uint8_t>& bytes) {
    return zrs_web_write_back(name.c_str(), bytes.data(), bytes.size()) != 0;
}

bool folder_remove(const std::string& name) {
    return zrs_web_remove(name.c_str()) != 0;
}

const LiveFront LIVE_PAGE = {
    handle_queued, present_if_changed, sound_bells, sleep_for_input, nullptr, nullptr};

void web_request(void*, bool blocking) {
    live_request(page.live, LIVE_PAGE, blocking);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int zrs_web_key(const char* code, const char* key, unsigned mods) {
    WebEvent e;
    if (!keys_web(code, key, mods, e.pc)) return 0;
    page.events.push_back(std::move(e));
    return 1;
}

EMSCRIPTEN_KEEPALIVE int zrs_web_text(const char* utf8) {
    WebEvent e;
    e.kind = WebEvent::text;
    const size_t refused = keys_text(utf8, e.bytes);
    if (!e.bytes.empty()) page.events.push_back(std::move(e));
    return int(refused);
}

EMSCRIPTEN_KEEPALIVE void zrs_web_mouse(int x, int y, int button, int down) {
    WebEvent e;
    e.kind = WebEvent::move;
    e.x = x;
    e.y = y;
    page.events.push_back(e);
    if (button < 0) return;
    e.kind = WebEvent::button;
    e.button_no = button;
    e.down = down != 0;
    page.events.push_back(e);
}

// The page's history panel: `n` bytes at `bytes` to go back as slot `slot` (0..9) with the
// file time `date`/`time`, at the editor's next look for input.
EMSCRIPTEN_KEEPALIVE void zrs_web_put_back(int slot, const uint8_t* bytes, size_t n, int date,
                                           int time) {
    WebEvent e;
    e.kind = WebEvent::put_back;
    e.x = slot;
    e.bytes.assign(reinterpret_cast<const char*>(bytes), n);
    e.date = uint16_t(date);
    e.time = uint16_t(time);
    page.events.push_back(std::move(e));
}

EMSCRIPTEN_KEEPALIVE int zrs_web_slot_open() {
    return machine_booted() && volume_web_slot_open(mach().dos.volume) ? 1 : 0;
}

}  // extern "C"

namespace {

// The volume of the image the page copied into the file system, in its directory: the save
// directory found as the native host finds it, or `dir` when the user chose one.
bool open_image(const std::string& path, const char* dir, ImageMounted& image,
                std::string& current_dir, Volume& volume) {
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    // The reasons name the image as the user knows it.
    if (slash != std::string::npos && ::chdir(path.substr(0, slash + 1).c_str()) != 0) {
        zrs_web_refused((name + ": cannot be opened").c_str(), "");
        return false;
    }
    ImageRequest req;
    req.image = name;
    req.wanted = is_save_file_name;
    req.other_disks = false;  // the page opens the first disk of a D88 holding several
    auto journal = std::make_shared<SectorJournal>();
    req.wrap_device = [journal](const SectorDevice& d) { return device_journaled(d, journal); };
    if (dir) {
        req.dir = *dir ? dir : "\\";
        req.dir_given = true;
    }
    std::string error;
    std::vector<std::string> several;
    if (!image_volume_open(req, image, error, several)) {
        if (image.no_image) error = name + ": not a disk image known here";
        std::string choices;
        for (const std::string& s : several) choices += s + "\n";
        zrs_web_refused(error.c_str(), choices.c_str());
        return false;
    }
    // The page's console hears it, as a terminal would.
    if (!dir) {
        const std::string note = image_no_save_line(name, image);
        if (!note.empty()) std::fprintf(stderr, "zrsedit: %s\n", note.c_str());
    }
    current_dir = image.dir;
    volume = volume_web_image(image.fat, journal, name, WebFolder{folder_write, folder_remove});
    return true;
}

}  // namespace

// Where the page puts the glyph table it is built with; both fonts are read from it.
constexpr const char* WEB_GLYPHS = "/fonts/glyphs.rom";

// The page starts the editor in the game folder it copied into the file system (argv[1]), or
// in the disk image it copied there (--image PATH [DIR]).
int main(int argc, char** argv) {
    Options o;
    o.ank_font = o.kanji_font = WEB_GLYPHS;
    ImageMounted image;
    Volume volume;
    const bool in_image = argc > 2 && std::strcmp(argv[1], "--image") == 0;
    if (in_image) {
        if (!open_image(argv[2], argc > 3 ? argv[3] : nullptr, image, o.dir, volume)) return 4;
    } else {
        o.dir = argc > 1 ? argv[1] : "/game";
        volume = volume_web(o.dir, WebFolder{folder_write, folder_remove});
    }
    MachineConfig c = session_config(o, in_image ? &image : nullptr);
    words_web_start();
    // The page's files only: the browser's own environment holds no PATH of the player's.
    c.volume = volume;
    c.path_env.clear();
    page_place.where = in_image ? GameDir::image : GameDir::folder;
    page_place.name = in_image ? std::string(argv[2]).substr(std::string(argv[2]).rfind('/') + 1)
                               : std::string("the folder");
    page_place.image = image;
    std::string error;
    int status = 4;
    // Started again in place after a version was put back, as after a drop.
    for (bool again = true; again;) {
        again = false;
        if (!machine_boot(c, &error)) {
            std::fprintf(stderr, "zrsedit: %s\n", error.c_str());
            break;
        }
        page = Page{};
        Machine& m = mach();
        page.bells_seen = m.con.bells;
        m.pump.fn = web_request;
        m.dos.replace_hook = DosReplaceHook{web_wants, web_keep, nullptr};
        try {
            status = session_run_editor(again);
        } catch (const std::exception& e) {
            // The page must still learn that the editor has gone.
            std::fprintf(stderr, "zrsedit: stopped: %s\n", e.what());
        }
        present_if_changed();
        if (again) {
            app_shutdown();
            machine_halt();
            editor_reset();
        } else {
            machine_halt();
        }
    }
    zrs_web_ended(status);
    return status;
}
