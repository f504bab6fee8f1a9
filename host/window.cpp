#include "host/window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "machine/screen.h"
#include "machine/sjis.h"

namespace {

// Host keys and the PC-98 keys they stand for (unshifted, with SHIFT).
struct KeyMap {
    SDL_Keycode sym;
    PcKey plain;
    PcKey shifted;
};

constexpr KeyMap KEY_MAP[] = {
    {SDLK_F1, PCKEY_F1, PCKEY_SHIFT_F1},
    {SDLK_F2, PCKEY_F2, PCKEY_SHIFT_F2},
    {SDLK_F3, PCKEY_F3, PCKEY_SHIFT_F3},
    {SDLK_F4, PCKEY_F4, PCKEY_SHIFT_F4},
    {SDLK_F5, PCKEY_F5, PCKEY_SHIFT_F5},
    {SDLK_F6, PCKEY_F6, PCKEY_SHIFT_F6},
    {SDLK_F7, PCKEY_F7, PCKEY_SHIFT_F7},
    {SDLK_F8, PCKEY_F8, PCKEY_SHIFT_F8},
    {SDLK_F9, PCKEY_F9, PCKEY_SHIFT_F9},
    {SDLK_F10, PCKEY_F10, PCKEY_SHIFT_F10},
    {SDLK_UP, PCKEY_UP, PCKEY_UP},
    {SDLK_DOWN, PCKEY_DOWN, PCKEY_DOWN},
    {SDLK_LEFT, PCKEY_LEFT, PCKEY_LEFT},
    {SDLK_RIGHT, PCKEY_RIGHT, PCKEY_RIGHT},
    {SDLK_RETURN, PCKEY_RETURN, PCKEY_RETURN},
    {SDLK_KP_ENTER, PCKEY_RETURN, PCKEY_RETURN},
    {SDLK_ESCAPE, PCKEY_ESC, PCKEY_ESC},
    {SDLK_BACKSPACE, PCKEY_BS, PCKEY_BS},
    {SDLK_TAB, PCKEY_TAB, PCKEY_TAB},
    {SDLK_INSERT, PCKEY_INS, PCKEY_INS},
    {SDLK_DELETE, PCKEY_DEL, PCKEY_DEL},
    {SDLK_HOME, PCKEY_HOME, PCKEY_SHIFT_HOME},
    {SDLK_END, PCKEY_HELP, PCKEY_HELP},
    {SDLK_F11, PCKEY_HELP, PCKEY_HELP},
    // ROLL UP brings the next page, as Page Down does.
    {SDLK_PAGEDOWN, PCKEY_ROLLUP, PCKEY_ROLLUP},
    {SDLK_PAGEUP, PCKEY_ROLLDOWN, PCKEY_ROLLDOWN},
};

constexpr int BEEP_RATE = 22050;
constexpr int BEEP_HZ = 2000;
constexpr int BEEP_MS = 80;
constexpr Uint32 IDLE_WAIT_MS = 8;  // one period of the 120 Hz tick

struct Front {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_AudioDeviceID audio = 0;
    int scale = 1;
    Frame shown;
    bool have_shown = false;
    bool force_present = false;
    uint32_t bells_seen = 0;
    int16_t host_x = -1, host_y = -1;  // where the host pointer was last seen or put
    bool pointer_inside = false;
    int close_requests = 0;
    bool interactive = false;
    ScriptPump* script = nullptr;
    std::vector<uint32_t> argb = std::vector<uint32_t>(SCREEN_W * SCREEN_H);
};

Front front;

// Presents the screen when it changed; with --shot also keeps it as the last frame seen.
void present_if_changed() {
    // The planes and the palette decide the picture; compare them before converting.
    static std::array<std::array<uint8_t, PLANE_BYTES>, 4> planes;
    static std::array<uint16_t, 16> palette;
    const Machine& m = mach();
    if (front.have_shown && !front.force_present && m.planes == planes && m.lio.palette == palette)
        return;
    planes = m.planes;
    palette = m.lio.palette;
    static Frame now;
    screen_capture(now, true);  // the pointer is the one the driver drew into the planes
    front.shown = now;
    if (front.interactive && front.script->capture) {
        screen_capture(front.script->frame);  // the screenshot leaves the pointer out
        front.script->captured = true;
    }
    front.have_shown = true;
    front.force_present = false;
    uint32_t colour[16];
    for (int i = 0; i < 16; i++) {
        uint8_t r, g, b;
        screen_rgb(now.palette[size_t(i)], r, g, b);
        colour[i] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    for (size_t i = 0; i < now.pixels.size(); i++) front.argb[i] = colour[now.pixels[i] & 15];
    SDL_UpdateTexture(front.texture, nullptr, front.argb.data(), SCREEN_W * 4);
    SDL_RenderClear(front.renderer);
    SDL_RenderCopy(front.renderer, front.texture, nullptr, nullptr);
    SDL_RenderPresent(front.renderer);
}

void sound_bells() {
    Machine& m = mach();
    if (m.con.bells == front.bells_seen) return;
    front.bells_seen = m.con.bells;
    if (!front.audio || SDL_GetQueuedAudioSize(front.audio) > 0) return;
    static std::vector<int16_t> beep;
    if (beep.empty()) {
        int n = BEEP_RATE * BEEP_MS / 1000;
        for (int i = 0; i < n; i++)
            beep.push_back((i * 2 * BEEP_HZ / BEEP_RATE) % 2 ? 3000 : -3000);
    }
    SDL_QueueAudio(front.audio, beep.data(), Uint32(beep.size() * sizeof(int16_t)));
}

void press_key(const SDL_KeyboardEvent& k) {
    SDL_Keycode sym = k.keysym.sym;
    bool shift = (k.keysym.mod & KMOD_SHIFT) != 0;
    if ((k.keysym.mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) {
        console_press(PcKey(PCKEY_CTRL_A + (sym - SDLK_a)));
        return;
    }
    for (const KeyMap& e : KEY_MAP) {
        if (e.sym == sym) {
            console_press(shift ? e.shifted : e.plain);
            return;
        }
    }
}

void type_text(const char* utf8) {
    std::string sjis;
    utf8_to_sjis(utf8, sjis);
    console_feed(reinterpret_cast<const uint8_t*>(sjis.data()), sjis.size());
}

void host_pointer(int wx, int wy) {
    int16_t x = int16_t(std::clamp(wx / front.scale, 0, SCREEN_W - 1));
    int16_t y = int16_t(std::clamp(wy / front.scale, 0, SCREEN_H - 1));
    front.host_x = x;
    front.host_y = y;
    mouse_host_move(x, y);
}

void handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            // First close: the editor is asked to quit as f10 asks it, so nothing is lost
            // without its questions; a second close ends at once. A scripted run has no one
            // to answer the questions (and a key of our own would upset its steps): it ends.
            if (!front.interactive || ++front.close_requests > 1) throw WindowClosed{};
            std::fputs("zrsedit: window closed: asking the editor to quit (close again to end)\n",
                       stderr);
            console_press(PCKEY_F10);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) front.force_present = true;
            if (e.window.event == SDL_WINDOWEVENT_ENTER) front.pointer_inside = true;
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) front.pointer_inside = false;
            break;
        case SDL_KEYDOWN:
            if (front.interactive) press_key(e.key);
            break;
        case SDL_TEXTINPUT:
            if (front.interactive) type_text(e.text.text);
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
            }
            break;
        default: break;
    }
}

// The program moved the pointer (homing, a menu's cursor keys, the drag's range): move the
// host pointer with it so the two stay in step.
void follow_program_pointer() {
    const MouseDriver& d = mach().mouse;
    if (!front.interactive || !front.pointer_inside) return;
    if (d.x == front.host_x && d.y == front.host_y) return;
    front.host_x = d.x;
    front.host_y = d.y;
    SDL_WarpMouseInWindow(front.window, d.x * front.scale + front.scale / 2,
                          d.y * front.scale + front.scale / 2);
}

void drain_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

// Something handed is still to be taken. A read that blocks takes only a key byte, so there
// only the queue counts (an unseen mouse change would otherwise keep it from sleeping).
bool input_pending(const Machine& m, bool blocking) {
    if (!m.con.queue.empty()) return true;
    return !blocking && m.mouse.installed && !m.mouse.change_seen;
}

void window_request(void* ctx, bool blocking) {
    ScriptPump& p = *static_cast<ScriptPump*>(ctx);
    Machine& m = mach();
    present_if_changed();
    sound_bells();
    if (!front.interactive) {
        drain_events();
        pump_request(&p, blocking);
        return;
    }
    follow_program_pointer();
    drain_events();
    // Sleep in the event wait while nothing is to be taken (no busy loop); the caret's tick
    // comes from the machine's clock at every service call.
    while (!input_pending(m, blocking)) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, IDLE_WAIT_MS)) {
            handle(e);
            drain_events();
        }
        follow_program_pointer();
        if (!blocking) break;
        machine_clock_poll();
        present_if_changed();
    }
}

}  // namespace

bool window_open(const Options& o, std::string& error) {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        error = "no display (set DISPLAY); run with --headless --script FILE";
        return false;
    }
    // Ctrl+C and kill end the process as for any program; only the window's close button
    // becomes a request to quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error =
            std::string("no display (") + SDL_GetError() + "); run with --headless --script FILE";
        return false;
    }
    // With no display SDL falls back to drivers that show nothing; the editor would then wait
    // unseen for ever. They count as a display only when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
        !set("SDL_VIDEODRIVER")) {
        SDL_Quit();
        error = "no display (set DISPLAY); run with --headless --script FILE";
        return false;
    }
    int scale = o.scale;
    if (scale == 0) {
        SDL_DisplayMode dm;
        scale = 2;
        if (SDL_GetDesktopDisplayMode(0, &dm) == 0)
            scale = std::clamp(std::min(dm.w / SCREEN_W, (dm.h - 80) / SCREEN_H), 1, 2);
    }
    front = Front{};
    front.scale = scale;
    front.window = SDL_CreateWindow("zrsedit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    SCREEN_W * scale, SCREEN_H * scale, 0);
    if (front.window) front.renderer = SDL_CreateRenderer(front.window, -1, 0);
    if (!front.renderer)
        front.renderer = SDL_CreateRenderer(front.window, -1, SDL_RENDERER_SOFTWARE);
    if (front.renderer)
        front.texture = SDL_CreateTexture(front.renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, SCREEN_W, SCREEN_H);
    if (!front.texture) {
        error =
            std::string("no display (") + SDL_GetError() + "); run with --headless --script FILE";
        window_close();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);  // the driver draws its own pointer into the planes
    SDL_StartTextInput();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = BEEP_RATE;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        front.audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (front.audio) SDL_PauseAudioDevice(front.audio, 0);
    }
    return true;
}

void window_install_pump(ScriptPump& script, bool interactive) {
    Machine& m = mach();
    front.interactive = interactive;
    front.script = &script;
    front.bells_seen = m.con.bells;
    m.pump.fn = window_request;
    m.pump.ctx = &script;
}

void window_close() {
    if (front.audio) SDL_CloseAudioDevice(front.audio);
    if (front.texture) SDL_DestroyTexture(front.texture);
    if (front.renderer) SDL_DestroyRenderer(front.renderer);
    if (front.window) SDL_DestroyWindow(front.window);
    front = Front{};
    SDL_Quit();
}
