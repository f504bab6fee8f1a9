#include "host/sdl/window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/live/convert.h"
#include "host/live/frame.h"
#include "host/live/live.h"
#include "host/live/wait.h"
#include "host/os/os.h"
#include "host/place/notice.h"
#include "host/sdl/chooser.h"
#include "host/sdl/display.h"
#include "host/sdl/window_map.h"
#include "host/sdl/x11_errors.h"
#include "host/session/front_end.h"
#include "host/session/session.h"
#include "machine/display/screen.h"
#include "machine/machine.h"

namespace {

constexpr int BEEP_RATE = 22050;
constexpr int BEEP_HZ = 2000;
constexpr int BEEP_MS = 100;
// How long the audio stays open after a bell.
constexpr Uint32 AUDIO_LINGER_MS = 1500;
// Host events are fetched at most this often while the editor keeps asking.
constexpr Uint32 PUMP_EVERY_MS = 4;
// A second close request within this time ends the program without the editor's questions.
constexpr Uint32 CLOSE_AGAIN_MS = 4000;

struct Front {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;  // the window's pixels; taken again after a resize
    SDL_Surface* picture = nullptr;  // 640x400 over `argb`, for surfaces of other formats
    WindowLayout at;                 // the picture's size and place in the window
    std::vector<int> cols;           // the screen column of each window column of the picture
    // The audio subsystem and device are started for a bell and stopped once it has been
    // quiet a while, so that an idle editor has no audio threads waking up.
    bool audio_ready = false;
    bool audio_failed = false;  // no audio here: bells stay silent
    SDL_AudioDeviceID audio = 0;
    Uint32 last_bell_ms = 0;
    FrameWatch watch;  // what the window shows
    bool force_present = false;
    uint32_t bells_seen = 0;
    int16_t host_x = -1, host_y = -1;  // where the host pointer was last seen or put
    bool pointer_inside = false;
    Uint32 first_close_ms = 0;
    bool closing = false;  // a close request is waiting for its second
    bool interactive = false;
    bool fixed_scale = false;  // --scale: kept on every monitor
    int display = 0;           // the display the scale was picked for
    Uint32 last_pump_ms = 0;
    std::string title;               // "zrsedit - NAME"
    bool note_shown = false;         // a notice is in the title, until the user's next action
    std::vector<std::string> drops;  // the places of a drop under way
    bool dropping = false;           // between the drop's begin and its end
    bool skip_text = false;          // Alt+O came: its letter is no typing
    LivePump live;
    bool blocking = false;  // the editor's request in hand is a read that blocks
    // A button event whose position the pointer was moved to first: handled once the editor
    // has seen the move.
    std::optional<SDL_Event> waiting;
    InputPump next;             // a scripted run's own pump, which the window only shows
    ShotFrame* shot = nullptr;  // --shot in a run the user drives
    std::vector<uint32_t> argb = std::vector<uint32_t>(SCREEN_W * SCREEN_H);
};

Front front;

// The window's surface and where the picture lies in it (window_layout), with the screen
// column each window column of the picture shows.
bool take_surface() {
    front.surface = SDL_GetWindowSurface(front.window);
    if (!front.surface) return false;
    front.at = window_layout(front.surface->w, front.surface->h);
    front.cols.resize(size_t(front.at.pw));
    for (int x = 0; x < front.at.pw; x++) front.cols[size_t(x)] = layout_source_col(front.at, x);
    return true;
}

bool plain_32bit(const SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
}

// Puts picture rows [y0, y1) into the window, scaled nearest-neighbour; `whole` also paints
// the bars.
void present_rows(int y0, int y1, bool whole) {
    if (whole && !take_surface()) return;
    SDL_Surface* s = front.surface;
    if (!s) return;
    const WindowLayout& at = front.at;
    const int w = std::min(at.pw, s->w - at.ox);
    const int r0 = layout_row_at(at, y0), r1 = layout_row_at(at, y1);
    if (whole) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    if (plain_32bit(s)) {
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        int last = -1;  // the screen row the window row above shows
        for (int r = r0; r < r1; r++) {
            const int dy = at.oy + r;
            if (dy >= s->h) break;
            auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                                    size_t(dy) * size_t(s->pitch)) +
                        at.ox;
            const int y = layout_source_row(at, r);
            if (y == last && r > r0) {
                std::memcpy(dst, reinterpret_cast<uint8_t*>(dst) - s->pitch, size_t(w) * 4);
                continue;
            }
            last = y;
            const uint32_t* src = &front.argb[size_t(y) * SCREEN_W];
            for (int x = 0; x < w; x++) dst[x] = src[front.cols[size_t(x)]];
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    } else {
        SDL_Rect from{0, y0, SCREEN_W, y1 - y0};
        SDL_Rect to{at.ox, at.oy + r0, at.pw, r1 - r0};
        SDL_BlitScaled(front.picture, &from, s, &to);
    }
    if (whole) {
        SDL_UpdateWindowSurface(front.window);
    } else {
        SDL_Rect band{at.ox, at.oy + r0, w, 0};
        band.h = std::min(r1 - r0, s->h - band.y);
        if (band.h > 0) SDL_UpdateWindowSurfaceRects(front.window, &band, 1);
    }
}

// Converts and presents the screen when the planes or the palette changed (only the rows
// that changed reach the window); presents all again when the window needs it (exposed,
// resized). With --shot also keeps the screen as the last frame seen.
bool present_if_changed() {
    const FrameRows rows = frame_check(front.watch);
    const bool whole = rows.all || front.force_present;
    if (rows.changed()) {
        if (front.interactive && front.shot) shot_keep(*front.shot);
        // The pointer is in the picture: the driver draws it into the planes.
        planes_to_argb(front.watch.planes, front.watch.palette, front.argb.data());
    }
    if (whole)
        present_rows(0, SCREEN_H, true);
    else if (rows.changed())
        present_rows(rows.y0, rows.y1, false);
    front.force_present = false;
    return rows.changed();
}

void audio_stop() {
    if (front.audio) SDL_CloseAudioDevice(front.audio);
    front.audio = 0;
    if (front.audio_ready) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    front.audio_ready = false;
}

void beep() {
    if (!front.audio_ready) {
        // A machine without audio stays silent.
        if (front.audio_failed || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            front.audio_failed = true;
            return;
        }
        front.audio_ready = true;
    }
    if (!front.audio) {
        SDL_AudioSpec want{};
        want.freq = BEEP_RATE;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        front.audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (!front.audio) {
            front.audio_failed = true;
            audio_stop();
            return;
        }
        SDL_PauseAudioDevice(front.audio, 0);
    }
    front.last_bell_ms = SDL_GetTicks();
    if (SDL_GetQueuedAudioSize(front.audio) > 0) return;  // one beep at a time
    static std::vector<int16_t> wave;
    if (wave.empty()) {
        int n = BEEP_RATE * BEEP_MS / 1000;
        for (int i = 0; i < n; i++)
            wave.push_back((i * 2 * BEEP_HZ / BEEP_RATE) % 2 ? 3000 : -3000);
    }
    SDL_QueueAudio(front.audio, wave.data(), Uint32(wave.size() * sizeof(int16_t)));
}

void sound_bells() {
    Machine& m = mach();
    if (m.con.bells != front.bells_seen) {
        front.bells_seen = m.con.bells;
        beep();
    }
    if (front.audio_ready && (!front.audio || SDL_GetQueuedAudioSize(front.audio) == 0) &&
        SDL_GetTicks() - front.last_bell_ms > AUDIO_LINGER_MS)
        audio_stop();
}

// The default scale for the display the window is on (or the first).
int display_scale(int display) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return 2;
    return window_default_scale(usable.w, usable.h, window_display_dpi(display));
}

// Moved to another monitor: a window at a whole scale of the picture (as opened, not resized
// by the user, not full screen) takes the scale for that monitor.
void display_changed(int display) {
    // SDL may tell of the display the window already is on (as it is shown): nothing moved.
    if (display == front.display) return;
    front.display = display;
    if (front.fixed_scale ||
        (SDL_GetWindowFlags(front.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(front.window, &w, &h);
    if (w % SCREEN_W != 0 || h % SCREEN_H != 0 || w / SCREEN_W != h / SCREEN_H) return;
    const int scale = display_scale(display);
    if (scale != w / SCREEN_W) SDL_SetWindowSize(front.window, SCREEN_W * scale, SCREEN_H * scale);
}

void toggle_fullscreen() {
    bool full = (SDL_GetWindowFlags(front.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(front.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    front.force_present = true;
}

void press_key(const SDL_KeyboardEvent& k) {
    PcKey key;
    front.skip_text = false;
    if (window_fullscreen_key(k.keysym.sym, k.keysym.mod)) {
        if (!k.repeat) toggle_fullscreen();
    } else if (window_open_key(k.keysym.sym, k.keysym.mod)) {
        front.skip_text = true;
        if (!k.repeat) host_choose_and_drop();
    } else if (window_key(k.keysym.sym, k.keysym.mod, key)) {
        console_press(key);
    }
}

// Typed text; a character with no Shift-JIS form is refused with the buzzer.
void type_text(const char* utf8) {
    if (front.skip_text) {
        front.skip_text = false;
        return;
    }
    std::string sjis;
    if (window_text(utf8, sjis) > 0) beep();
    console_feed(reinterpret_cast<const uint8_t*>(sjis.data()), sjis.size());
}

// A host pointer position in the window, in screen pixels (the bars are the nearest edge).
void host_pointer(int wx, int wy) {
    int x = 0, y = 0;
    window_to_screen(front.at, wx, wy, x, y);
    const MouseDriver& d = mach().mouse;
    const int16_t was_x = d.x, was_y = d.y;
    mouse_host_move(x, y);
    if (d.x != was_x || d.y != was_y) live_note_move(front.live);
    // The driver may have kept the pointer within its range: continue from where it is.
    front.host_x = mach().mouse.x;
    front.host_y = mach().mouse.y;
}

// The host's own question, for a close that would drop a slot's edits: true for "quit".
bool ask_quit_without_saving() {
    const bool ja = os_locale_japanese();
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0,
         ja ? "編集を続ける" : "Keep editing"},
        {0, 1, ja ? "保存せずに終了" : "Quit without saving"},
    };
    const std::string text =
        ja ? "開いているスロットの変更は、まだ保存されていません。\n保存せずに終了しますか？\n"
             "（保存するには「編集を続ける」を選び、エディタの質問に y と答えてください）"
           : "The changes to the open slot are not saved yet.\nQuit without saving them?\n(To "
             "save them: Keep editing, then y to the editor's question.)";
    const SDL_MessageBoxData box = {
        SDL_MESSAGEBOX_WARNING,
        front.window,
        ja ? "zrsedit - 保存せずに終了？" : "zrsedit - quit without saving?",
        text.c_str(),
        int(SDL_arraysize(buttons)),
        buttons,
        nullptr};
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return false;  // no box: nothing is lost
    front.force_present = true;
    return pressed == 1;
}

void close_request() {
    const Uint32 now = SDL_GetTicks();
    CloseState s;
    // A scripted run has no one to answer the editor's questions (and a key of our own would
    // upset its steps): it ends.
    s.scripted = !front.interactive;
    s.again_soon = front.closing && now - front.first_close_ms <= CLOSE_AGAIN_MS;
    s.slot_open = host_slot_open();
    s.save_question = host_save_question_up();
    s.changes = host_slot_changed();
    s.esc_unread = console_key_waiting();
    switch (window_close_step(s)) {
        case CloseStep::end: throw FrontEndClosed{};
        case CloseStep::ask_user:
            std::fputs(
                "zrsedit: window closed while the editor asks whether to save: asking "
                "whether to quit without saving\n",
                stderr);
            if (ask_quit_without_saving()) throw FrontEndClosed{};
            front.closing = false;
            return;
        case CloseStep::press_esc: break;
    }
    // ESC, so that the editor's own questions decide about unsaved changes.
    front.closing = true;
    front.first_close_ms = now;
    std::fputs("zrsedit: window closed: asking the editor to quit (close again to end at once)\n",
               stderr);
    console_press(PCKEY_ESC);
}

// A notice: a message box for one to read now in a run someone sits at, else the title until
// the user's next action (a key, a click, a drop), so that it is there whenever they look.
void show_notice(const std::string& line, bool alert) {
    if (!front.window) return;
    if (alert && front.interactive) {
        window_alert(line);
        return;
    }
    SDL_SetWindowTitle(front.window, (front.title + " - " + line).c_str());
    front.note_shown = true;
}

// Before the user's action is handled: a notice it brings stays in the title.
void title_note_clear() {
    if (!front.note_shown) return;
    front.note_shown = false;
    SDL_SetWindowTitle(front.window, front.title.c_str());
}

void drop_end();

// A drop's places come one event each between its begin and its end; the first is opened.
void drop_file(char* file) {
    if (file) front.drops.push_back(file);
    SDL_free(file);
    if (front.dropping) return;
    drop_end();
}

void drop_end() {
    front.dropping = false;
    std::vector<std::string> places;
    places.swap(front.drops);
    if (!places.empty()) host_drop(places[0], places.size());
}

void handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_KEYDOWN:
        case SDL_TEXTINPUT:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: live_note_input(front.live); break;
        default: break;
    }
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_DROPBEGIN:
        case SDL_DROPFILE:
            if (front.interactive) title_note_clear();
            break;
        default: break;
    }
    switch (e.type) {
        case SDL_QUIT: close_request(); break;  // the window's close button
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    take_surface();  // the pointer events that follow use the new layout
                    front.force_present = true;
                    break;
                case SDL_WINDOWEVENT_DISPLAY_CHANGED: display_changed(e.window.data1); break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESTORED: front.force_present = true; break;
                case SDL_WINDOWEVENT_ENTER: front.pointer_inside = true; break;
                case SDL_WINDOWEVENT_LEAVE: front.pointer_inside = false; break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
            if (front.interactive) press_key(e.key);
            break;
        case SDL_TEXTINPUT:
            if (front.interactive) type_text(e.text.text);
            break;
        case SDL_DROPBEGIN:
            front.dropping = true;
            front.drops.clear();
            break;
        case SDL_DROPFILE:
            if (front.interactive)
                drop_file(e.drop.file);
            else
                SDL_free(e.drop.file);
            break;
        case SDL_DROPTEXT: SDL_free(e.drop.file); break;
        case SDL_DROPCOMPLETE:
            if (front.interactive) drop_end();
            break;
        case SDL_MOUSEMOTION:
            front.pointer_inside = true;
            if (front.interactive) host_pointer(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (!front.interactive) break;
            if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) {
                host_pointer(e.button.x, e.button.y);
                mouse_host_button(e.button.button == SDL_BUTTON_LEFT ? 0 : 1,
                                  e.type == SDL_MOUSEBUTTONDOWN);
                live_note_button(front.live);
            }
            break;
        default: break;
    }
}

// The program moved the pointer (homing, a menu's cursor keys, the drag's range): move the
// host pointer with it so that the next host motion continues from there.
void follow_program_pointer() {
    const MouseDriver& d = mach().mouse;
    if (!front.interactive || !front.pointer_inside || !d.installed) return;
    if (d.x == front.host_x && d.y == front.host_y) return;
    front.host_x = d.x;
    front.host_y = d.y;
    int wx = 0, wy = 0;
    screen_to_window(front.at, d.x, d.y, wx, wy);
    SDL_WarpMouseInWindow(front.window, wx, wy);
}

// A button event somewhere else than the pointer (a touch, a click without a motion first)
// moves the pointer there and waits until the editor has seen the move, so that it presses
// what is under it now; any other event is handled at once.
void take(const SDL_Event& e) {
    if (front.interactive && (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)) {
        const MouseDriver& d = mach().mouse;
        const int16_t was_x = d.x, was_y = d.y;
        host_pointer(e.button.x, e.button.y);
        if (d.x != was_x || d.y != was_y) {
            live_note_input(front.live);
            front.waiting = e;
            return;
        }
    }
    handle(e);
}

// Handles the events already fetched from the host (each SDL_PollEvent would fetch again), in
// order, holding back those behind a mouse change the editor has not seen (a read that blocks
// takes only key bytes: nothing waits then).
void handle_queued() {
    SDL_Event e;
    for (;;) {
        if (front.waiting)
            e = *front.waiting;
        else if (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0)
            return;
        if (!front.blocking && live_hold_events(front.live, e.type == SDL_MOUSEMOTION)) return;
        if (front.waiting)
            front.waiting.reset();
        else
            SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        take(e);
    }
}

void drain_events() {
    front.last_pump_ms = SDL_GetTicks();
    SDL_PumpEvents();
    handle_queued();
}

// `ticks` cut to the front end's own timed work: the audio device closed after the last beep
// (the editor's still screens are slept through until input).
uint32_t within_host_timers(uint32_t ticks) {
    const Uint32 now = SDL_GetTicks();
    auto bound = [&](Uint32 due_ms) {
        const int32_t left = int32_t(due_ms - now);
        ticks = std::min(ticks, left <= 0 ? 1u : uint32_t((uint64_t(left) * 120 + 999) / 1000));
    };
    if (front.audio_ready) bound(front.last_bell_ms + AUDIO_LINGER_MS + 1);
    return ticks;
}

// Sleeps in the event wait for `ticks` periods of the tick at most, or until a host event
// comes, then handles what came; true when the time ran out.
bool sleep_for_input(uint32_t ticks, bool) {
    SDL_Event e;
    const bool timed_out = !SDL_WaitEventTimeout(&e, int((ticks * 1000 + 119) / 120));
    if (!timed_out) {
        take(e);
        handle_queued();
    }
    front.last_pump_ms = SDL_GetTicks();
    follow_program_pointer();
    return timed_out;
}

void take_events(bool) {
    follow_program_pointer();
    if (SDL_GetTicks() - front.last_pump_ms >= PUMP_EVERY_MS)
        drain_events();
    else
        handle_queued();  // those held back behind a button change
}

const LiveFront LIVE_WINDOW = {take_events,     present_if_changed, sound_bells,
                               sleep_for_input, within_host_timers, nullptr};

void window_request(void*, bool blocking) {
    front.blocking = blocking;
    notice_watch_refusals();
    if (!front.interactive) {
        present_if_changed();
        sound_bells();
        if (SDL_GetTicks() - front.last_pump_ms >= PUMP_EVERY_MS) drain_events();
        front.next.fn(front.next.ctx, blocking);
        return;
    }
    live_request(front.live, LIVE_WINDOW, blocking);
}

// The window's handle on the host, for the dialogs that belong to it.
ChooserOwner native_owner(SDL_Window* w) {
    ChooserOwner o;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info)) return o;
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
    if (info.subsystem == SDL_SYSWM_WINDOWS) o.hwnd = info.info.win.window;
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) o.x11 = static_cast<unsigned long>(info.info.x11.window);
#endif
    return o;
}

std::string no_display(const char* why) {
    return std::string("no display (") + why +
           "); run without a window: zrsedit --headless --script FILE [DIR]";
}

}  // namespace

bool window_open(const Options& o, std::string& error) {
    std::string why;
    if (!os_display_present(why)) {
        error = no_display(why.c_str());
        return false;
    }
    // Ctrl+C and kill end the process as for any program; only the window's close button
    // becomes a request to quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Drawn by the processor into the window's own surface (shared memory on X): a 640x400
    // picture that changes a few rows at a time needs no graphics driver, whose threads and
    // start-up would cost more than the drawing.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetMainReady();  // the exe has its own main
    x11_tolerate_stale_wakeups();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = no_display(SDL_GetError());
        return false;
    }
    // With no display SDL falls back to drivers that show nothing; the editor would then wait
    // unseen for ever. They count as a display only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
        !(asked && *asked)) {
        SDL_Quit();
        error = no_display("DISPLAY is not set");
        return false;
    }
    // The window opens centred on the first display.
    const int scale = o.scale ? o.scale : display_scale(0);
    front = Front{};
    front.fixed_scale = o.scale != 0;
    front.window = SDL_CreateWindow("zrsedit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    SCREEN_W * scale, SCREEN_H * scale, SDL_WINDOW_RESIZABLE);
    front.picture = SDL_CreateRGBSurfaceWithFormatFrom(front.argb.data(), SCREEN_W, SCREEN_H, 32,
                                                       SCREEN_W * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!front.window || !front.picture || !take_surface()) {
        error = no_display(SDL_GetError());
        window_close();
        return false;
    }
    SDL_SetWindowMinimumSize(front.window, SCREEN_W, SCREEN_H);
    front.display = std::max(0, SDL_GetWindowDisplayIndex(front.window));
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    notice_set_window(show_notice);
    SDL_ShowCursor(SDL_DISABLE);  // over the window: the driver draws its own pointer
    chooser_set_owner(native_owner(front.window));
    SDL_StartTextInput();
    return true;
}

void window_install_pump(InputPump next, ShotFrame* shot) {
    Machine& m = mach();
    // A new machine: its ticks start again, and the picture is all new.
    front.live = LivePump{};
    front.watch = FrameWatch{};
    front.interactive = next.fn == nullptr;
    front.next = next;
    front.shot = shot;
    front.bells_seen = m.con.bells;
    m.pump.fn = window_request;
    m.pump.ctx = nullptr;
}

void window_set_title(const std::string& title) {
    front.title = title;
    front.note_shown = false;
    SDL_SetWindowTitle(front.window, title.c_str());
}

void window_close() {
    notice_set_window(nullptr);
    chooser_set_owner(ChooserOwner{});
    audio_stop();
    if (front.picture) SDL_FreeSurface(front.picture);
    if (front.window) SDL_DestroyWindow(front.window);
    front = Front{};
    SDL_Quit();
}

void window_alert(const std::string& line) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "zrsedit", line.c_str(), front.window);
    if (front.window) front.force_present = true;
}

const FrontEnd& window_front_end() {
    static const FrontEnd window = {choose_place,     window_open,  window_install_pump,
                                    window_set_title, window_close, window_alert};
    return window;
}
