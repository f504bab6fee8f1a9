// A random user: the real editor run in-process over a directory of demo saves, fed seeded
// random input (keys, typing, clicks, drags, right clicks, anywhere on the screen). After every
// action the window stack must hold together; whenever the file list alone is open, the screen
// around it must be the desktop, title line and function-key bar as first drawn, and the heap,
// EMS and open files must be as they were the first time; and the save files must only ever
// change to what the editor showed when the user answered Y to its save question.
//
// ZRS_MONKEY_STEPS (default 10000) and ZRS_MONKEY_SEED (default 1) choose the run; a failure
// prints both and the last steps, so that the same run can be made again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/fkeybar.h"
#include "app/save.h"
#include "machine/input/console.h"
#include "machine/input/mouse.h"
#include "machine/machine.h"
#include "platform/screen.h"
#include "tests/support/portable.h"
#include "ui/input/mouse.h"
#include "ui/window/window.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Planes = std::array<std::array<uint8_t, PLANE_BYTES>, 4>;

constexpr int SCREEN_W = 640, SCREEN_H = 400, LINE = 80;
constexpr int STACK_MAX = 8;  // deeper than the editor ever goes
// Requests in a row with keys still waiting before a held button is let go: the editor reads
// only the mouse while a window is dragged.
constexpr long KEY_WAIT_LIMIT = 2000;

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// The windows by the shape they are opened with.
enum class Kind { list, weapons, save_question, quit_question, message, other };

Kind kind_of(const Window* w) {
    if (w->rows == 5 && w->title_h == 20) return Kind::list;
    if (w->rows == 12 && w->title_h == 22 && !w->next) return Kind::weapons;
    if (w->rows == 2 && w->title_h == 5 && w->cols == 28) return Kind::save_question;
    if (w->rows == 2 && w->title_h == 5 && w->cols == 26) return Kind::quit_question;
    if (w->rows == 1 && w->title_h == 5) return Kind::message;
    return Kind::other;
}

// The planes as the editor drew them: what lies under the pointer put back.
void planes_without_pointer(Planes& out) {
    const Machine& m = mach();
    out = m.planes;
    const MouseDriver& d = m.mouse;
    if (!d.shown) return;
    for (int p = 0; p < 4; p++)
        for (int r = 0; r < MOUSE_PTR_H; r++)
            for (int j = 0; j < 3; j++) {
                const int y = d.saved_y + r, xb = d.saved_x / 8 + j;
                if (y < 0 || y >= SCREEN_H || xb < 0 || xb >= LINE) continue;
                out[size_t(p)][size_t(y * LINE + xb)] = d.saved[size_t((p * 16 + r) * 3 + j)];
            }
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::map<std::string, Bytes> directory(const std::string& dir) {
    std::map<std::string, Bytes> out;
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        out[upper(e.path().filename().string())] =
            Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

struct Failure {
    std::string what;
};
struct StepsDone {};

// One thing handed to the machine at one input request.
struct Action {
    enum Type { key, bytes, move, button, tick } type = key;
    PcKey pc = PCKEY_RETURN;
    std::string text;
    int x = 0, y = 0, button_no = 0;
    bool down = false;
    uint32_t ticks = 0;
    bool answers_yes = false, answers = false;  // this action answers the save question
};

struct Monkey {
    uint64_t seed;
    long total;
    std::mt19937_64 rng;
    std::string dir;
    MachineConfig cfg;

    long step = 0;  // steps begun
    std::deque<Action> pending;
    std::deque<std::string> recent;  // the last steps, for the failure message
    bool settle = false;
    long key_wait = 0;
    bool left_down = false, right_down = false;

    Planes background{};  // desktop, title line and bar as first drawn
    Planes now{};
    bool have_leak_ref = false;
    size_t ref_ems_handles = 0;
    uint16_t ref_ems_free = 0;
    size_t end_heap_used = 0, end_heap_blocks = 0;
    uint16_t end_ems_free = 0;
    bool scripted = false;  // the quit-only run: the pending actions and nothing random

    std::map<std::string, Bytes> expected;  // the directory as it must be
    bool question_answered = false;         // the save question must be gone at the next check
    bool check_files = false;

    // Figures for the report: the stacks of windows seen (their shapes, top first), ...
    std::set<std::string> shapes;
    long runs = 0, actions = 0, checks = 0, list_checks = 0, yes = 0, no = 0;

    Monkey(uint64_t s, long n, std::string d) : seed(s), total(n), rng(s), dir(std::move(d)) {
        cfg.current_dir = dir;
    }

    int pick(int n) { return int(rng() % uint64_t(n)); }
    int between(int lo, int hi) { return lo + pick(hi - lo + 1); }

    [[noreturn]] void fail(const std::string& why) {
        std::ostringstream s;
        s << why << "\n  windows, top first:";
        for (const Window* w = win_top(); w && s.tellp() < 2000; w = w->next)
            s << " [" << w->x << "," << w->y << " " << w->cols << "x" << w->rows << " title "
              << w->title_h << "]";
        s << "\n  at step " << step << " of " << total << ", seed " << seed
          << " (rerun: ZRS_MONKEY_SEED=" << seed << " ZRS_MONKEY_STEPS=" << total
          << ")\n  last steps:";
        for (const std::string& r : recent) s << "\n    " << r;
        throw Failure{s.str()};
    }

    void note(const std::string& what) {
        recent.push_back(std::to_string(step) + ": " + what);
        if (recent.size() > 24) recent.pop_front();
    }

    // --- the checks -------------------------------------------------------------------------

    std::vector<const Window*> stack_check() {
        std::vector<const Window*> stack;
        for (const Window* w = win_top(); w; w = w->next) {
            if (stack.size() >= STACK_MAX) fail("the window stack is deeper than it can be");
            if (std::find(stack.begin(), stack.end(), w) != stack.end())
                fail("the window stack has a cycle");
            if (w->width <= 0 || w->height <= 0 || w->x < 0 || w->y < 0 ||
                w->x + w->width > SCREEN_W || w->y + w->height > SCREEN_H)
                fail("a window lies off the screen: " + std::to_string(w->x) + "," +
                     std::to_string(w->y) + " " + std::to_string(w->width) + "x" +
                     std::to_string(w->height));
            if (w->chunk_count < 1 || w->chunk_count > WIN_MAX_CHUNKS)
                fail("a window without its save-under storage");
            if (!w->in_ems)
                for (int c = 0; c < w->chunk_count; c++)
                    if (!w->chunks[c]) fail("a window with a missing chunk");
            stack.push_back(w);
        }
        if (!stack.empty()) {
            // Under everything: the file list, the weapons screen, or the message of a save
            // that cannot be read, shown alone.
            Kind bottom = kind_of(stack.back());
            if (bottom != Kind::list && bottom != Kind::weapons &&
                !(bottom == Kind::message && stack.size() == 1))
                fail("the bottom window is neither the file list nor the weapons screen");
            for (size_t i = 0; i + 1 < stack.size(); i++)
                if (kind_of(stack[i]) == Kind::list) fail("the file list is covered");
        }
        const Machine& m = mach();
        if (m.heap.used > m.heap.limit) fail("the heap holds more than its limit");
        return stack;
    }

    // Nothing but the driver may draw under the shown pointer: its hide would put back stale
    // pixels.
    void pointer_check() {
        const MouseForeignDraw& f = mach().mouse.foreign;
        if (f.count == 0) return;
        fail("drawing under the shown pointer (" + std::to_string(f.count) +
             " times); first found at driver service " + std::to_string(f.found_call) +
             ", pointer at (" + std::to_string(f.pointer_x) + "," + std::to_string(f.pointer_y) +
             ") drawn at service " + std::to_string(f.drawn_call) + ", changed byte at (" +
             std::to_string(f.pixel_x) + "," + std::to_string(f.pixel_y) + ") plane " +
             std::to_string(f.plane));
    }

    // With the file list alone open: everything around it as first drawn, nothing held.
    void list_alone_check(const Window* list) {
        list_checks++;
        planes_without_pointer(now);
        const Window* scr = screen_window();
        const int bar_top = scr->y + scr->title_h + FKEY_BAR_ROW * scr->cell_h;
        const int bar_bottom = bar_top + scr->cell_h;
        // A zone of the bar lights up under the pointer: that row is left out while it is there.
        const bool bar_lit = pointer_y() >= bar_top && pointer_y() < bar_bottom;
        const int x0 = list->x, x1 = list->x + list->width;
        for (int y = 0; y < SCREEN_H; y++) {
            if (bar_lit && y >= bar_top && y < bar_bottom) continue;
            const bool beside = y >= list->y && y < list->y + list->height;
            for (int p = 0; p < 4; p++) {
                const uint8_t* a = &now[size_t(p)][size_t(y * LINE)];
                const uint8_t* b = &background[size_t(p)][size_t(y * LINE)];
                for (int xb = 0; xb < LINE; xb++) {
                    uint8_t mask = 0xFF;
                    if (beside)
                        for (int bit = 0; bit < 8; bit++) {
                            const int x = xb * 8 + bit;
                            if (x >= x0 && x < x1) mask &= uint8_t(~(0x80 >> bit));
                        }
                    if ((a[xb] ^ b[xb]) & mask)
                        fail("the screen beside the file list differs from the desktop at (" +
                             std::to_string(xb * 8) + "," + std::to_string(y) + ") plane " +
                             std::to_string(p));
                }
            }
        }
        const Machine& m = mach();
        if (!m.dos.files.empty()) fail("a file is left open at the file list");
        if (!have_leak_ref) {
            have_leak_ref = true;
            ref_ems_free = m.ems.free_pages;
            ref_ems_handles = m.ems.handles.size();
        } else if (m.ems.free_pages != ref_ems_free || m.ems.handles.size() != ref_ems_handles) {
            fail("EMS leak at the file list: " + std::to_string(m.ems.free_pages) +
                 " pages free, " + "first " + std::to_string(ref_ems_free));
        }
    }

    // What the heap and EMS hold when the editor has ended: the same after every run as after
    // one that only quit, or something was not given back.
    void end_check() {
        const Machine& m = mach();
        if (m.heap.used != end_heap_used || m.heap.blocks.size() != end_heap_blocks)
            fail("heap leak: " + std::to_string(m.heap.used) + " bytes in " +
                 std::to_string(m.heap.blocks.size()) + " blocks held after the editor ended, " +
                 std::to_string(end_heap_used) + " in " + std::to_string(end_heap_blocks) +
                 " after a run that only quit");
        if (m.ems.free_pages != end_ems_free)
            fail("EMS leak: " + std::to_string(m.ems.free_pages) +
                 " pages free after the editor ended, " + std::to_string(end_ems_free) +
                 " after a run that only quit");
    }

    void files_check() {
        std::map<std::string, Bytes> found = directory(dir);
        for (auto& [name, bytes] : expected) {
            auto it = found.find(name);
            if (it == found.end()) fail(name + " is gone");
            if (it->second != bytes) fail(name + " does not hold what it should");
        }
        for (auto& [name, bytes] : found)
            if (!expected.count(name)) fail(name + " appeared");
    }

    // The user answers Y to the save question: the slot is the one whose file the images were
    // read from, and the file must become the image shown, its backup the file as it was.
    void answered_yes() {
        const SaveImage* loaded = loaded_image();
        const Bytes loaded_bytes(loaded->bytes.begin(), loaded->bytes.end());
        int slot = -1;
        for (int s = 0; s < SLOT_COUNT; s++) {
            auto it = expected.find(slot_file_name(s));
            if (it != expected.end() && it->second == loaded_bytes) {
                if (slot >= 0) fail("two slots hold the image loaded");
                slot = s;
            }
        }
        if (slot < 0) fail("the image loaded is no save file's content");
        char backup[BACKUP_NAME_SIZE];
        backup_name_build(slot_file_name(slot), backup);
        expected[upper(backup)] = loaded_bytes;
        expected[slot_file_name(slot)] =
            Bytes(edit_image()->bytes.begin(), edit_image()->bytes.end());
        check_files = true;
        yes++;
    }

    void check(const std::vector<const Window*>& stack) {
        checks++;
        std::string shape;
        for (const Window* w : stack)
            shape += std::to_string(w->cols) + "x" + std::to_string(w->rows) + " ";
        shapes.insert(shape);
        const bool asking = !stack.empty() && kind_of(stack[0]) == Kind::save_question;
        if (question_answered && asking) fail("the save question is still open after its answer");
        question_answered = false;
        if (check_files && !asking) {
            files_check();
            check_files = false;
        }
        // While the left button is held a drag may be under way, its outline on the screen.
        if (stack.size() == 1 && kind_of(stack[0]) == Kind::list && !mach().mouse.left)
            list_alone_check(stack[0]);
    }

    // --- the random user ---------------------------------------------------------------------

    void add_move(int x, int y) {
        Action a;
        a.type = Action::move;
        a.x = x;
        a.y = y;
        pending.push_back(a);
    }
    void add_button(int b, bool down) {
        Action a;
        a.type = Action::button;
        a.button_no = b;
        a.down = down;
        pending.push_back(a);
    }
    void add_key(PcKey k) {
        Action a;
        a.type = Action::key;
        a.pc = k;
        pending.push_back(a);
    }
    void add_bytes(const std::string& text) {
        Action a;
        a.type = Action::bytes;
        a.text = text;
        pending.push_back(a);
    }
    void add_tick(uint32_t n) {
        Action a;
        a.type = Action::tick;
        a.ticks = n;
        pending.push_back(a);
    }

    // A point the user might aim at: anywhere, the top window, its title band, the key bar,
    // now and then outside the screen (the driver keeps the pointer in range).
    std::pair<int, int> point() {
        const Window* top = win_top();
        const int r = pick(100);
        if (top && r < 40)
            return {between(top->x, top->x + top->width - 1),
                    between(top->y, top->y + top->height - 1)};
        if (top && r < 50)
            return {between(top->x, top->x + top->width - 1),
                    between(top->y, top->y + std::max<int>(top->title_h, 1) - 1)};
        if (r < 58) return {between(0, SCREEN_W - 1), between(368, 383)};
        if (r < 62) return {between(-40, SCREEN_W + 40), between(-40, SCREEN_H + 40)};
        return {between(0, SCREEN_W - 1), between(0, SCREEN_H - 1)};
    }

    std::string character() {
        static const char* const doubles[] = {"\x82\x4F", "\x82\x54", "\x95\x90", "\x83\x41",
                                              "\x81\x40", "\x88\x9F", "\xEA\x9E"};
        const int r = pick(100);
        if (r < 45) return std::string(1, char('0' + pick(10)));
        if (r < 50) return "-";
        if (r < 53) return ".";
        if (r < 58) return " ";
        if (r < 72) return std::string(1, char((pick(2) ? 'a' : 'A') + pick(26)));
        if (r < 80) return std::string(1, "yYnN"[pick(4)]);
        if (r < 88) return std::string(1, char(0xA1 + pick(0xDF - 0xA1 + 1)));  // half-width kana
        if (r < 96) return doubles[pick(int(std::size(doubles)))];
        return std::string(1, char(0x21 + pick(0x5E)));  // any other printable
    }

    static std::string key_name(PcKey k) {
        static const char* const names[] = {
            "F1",       "F2",       "F3",        "F4",       "F5",       "F6",        "F7",
            "F8",       "F9",       "F10",       "SHIFT+F1", "SHIFT+F2", "SHIFT+F3",  "SHIFT+F4",
            "SHIFT+F5", "SHIFT+F6", "SHIFT+F7",  "SHIFT+F8", "SHIFT+F9", "SHIFT+F10", "ROLLUP",
            "ROLLDOWN", "INS",      "DEL",       "UP",       "LEFT",     "RIGHT",     "DOWN",
            "HOME",     "HELP",     "SHIFT+HOME"};
        if (k < PcKey(std::size(names))) return names[k];
        if (k >= PCKEY_CTRL_A) return std::string("CTRL+") + char('A' + (k - PCKEY_CTRL_A));
        switch (k) {
            case PCKEY_RETURN: return "RETURN";
            case PCKEY_ESC: return "ESC";
            case PCKEY_BS: return "BS";
            case PCKEY_TAB: return "TAB";
            case PCKEY_SPACE: return "SPACE";
            default: return std::to_string(int(k));
        }
    }

    void release_held() {
        if (left_down) add_button(0, false);
        if (right_down) add_button(1, false);
        left_down = right_down = false;
    }

    // The save question gets answers whose meaning is certain: Y, Return or a left click in it
    // for yes; N, Esc or a right click away from the key bar for no; or something it ignores.
    void question_step(const Window* q) {
        std::ostringstream s;
        const int r = pick(100);
        if (r < 35) {
            const int how = pick(4);
            if (how < 2) {
                add_bytes(how ? "y" : "Y");
                s << "type " << (how ? "y" : "Y");
            } else if (how == 2) {
                add_key(PCKEY_RETURN);
                s << "key RETURN";
            } else {
                const int x = between(q->x, q->x + q->width - 1),
                          y = between(q->y, q->y + q->height - 1);
                add_move(x, y);
                add_button(0, true);
                add_button(0, false);
                s << "click left " << x << " " << y;
            }
            Action& a = pending.back().type == Action::button ? pending[pending.size() - 2]
                                                              : pending.back();
            a.answers = a.answers_yes = true;
            s << " (save: yes)";
        } else if (r < 70) {
            const int how = pick(4);
            if (how < 2) {
                add_bytes(how ? "n" : "N");
                s << "type " << (how ? "n" : "N");
            } else if (how == 2) {
                add_key(PCKEY_ESC);
                s << "key ESC";
            } else {
                const int x = between(0, SCREEN_W - 1), y = between(0, 360);
                add_move(x, y);
                add_button(1, true);
                add_button(1, false);
                s << "click right " << x << " " << y;
            }
            Action& a = pending.back().type == Action::button ? pending[pending.size() - 2]
                                                              : pending.back();
            a.answers = true;
            s << " (save: no)";
        } else {
            const int how = pick(3);
            if (how == 0) {
                add_tick(uint32_t(between(1, 40)));
                s << "tick";
            } else if (how == 1) {
                auto [x, y] = point();
                add_move(x, y);
                s << "move " << x << " " << y;
            } else {
                std::string c(1, char('0' + pick(10)));
                add_bytes(c);
                s << "type " << c;
            }
        }
        note(s.str());
    }

    void random_step() {
        std::ostringstream s;
        const int r = pick(100);
        if (r < 22) {
            // Keys that move, confirm and cancel come up more often than the rest.
            static const PcKey common[] = {PCKEY_UP,     PCKEY_DOWN, PCKEY_LEFT, PCKEY_RIGHT,
                                           PCKEY_RETURN, PCKEY_ESC,  PCKEY_BS,   PCKEY_TAB};
            const PcKey k =
                pick(2) ? common[pick(int(std::size(common)))] : PcKey(pick(PCKEY_COUNT));
            add_key(k);
            s << "key " << key_name(k);
        } else if (r < 48) {
            std::string c = character();
            add_bytes(c);
            s << "type";
            for (unsigned char b : c) {
                char h[4];
                std::snprintf(h, sizeof h, " %02X", b);
                s << h;
            }
        } else if (r < 62) {
            auto [x, y] = point();
            add_move(x, y);
            s << "move " << x << " " << y;
        } else if (r < 76) {
            const int b = pick(4) == 0 ? 1 : 0;
            auto [x, y] = point();
            release_held();
            add_move(x, y);
            add_button(b, true);
            add_button(b, false);
            s << "click " << (b ? "right " : "left ") << x << " " << y;
        } else if (r < 86) {
            auto [x1, y1] = point();
            auto [x2, y2] = point();
            const Window* top = win_top();
            if (top && top->next && pick(3) == 0) {
                // From a window beneath the top one (where it shows) onto the top one: the
                // drag raises it, and the top window's menu raises itself again at once.
                int depth = 1;
                for (const Window* w = top->next->next; w; w = w->next) depth++;
                const Window* under = top->next;
                for (int k = pick(depth); k > 0; k--) under = under->next;
                x1 = between(under->x, under->x + under->width - 1);
                y1 = between(under->y, under->y + under->height - 1);
                x2 = between(top->x, top->x + top->width - 1);
                y2 = between(top->y, top->y + top->height - 1);
            }
            release_held();
            add_move(x1, y1);
            add_button(0, true);
            // Hops of up to 24 pixels, the last on the target.
            const int hops = std::max(1, int(std::hypot(x2 - x1, y2 - y1) / between(4, 24)));
            for (int i = 1; i <= hops; i++)
                add_move(x1 + (x2 - x1) * i / hops, y1 + (y2 - y1) * i / hops);
            add_button(0, false);
            s << "drag " << x1 << " " << y1 << " " << x2 << " " << y2;
        } else if (r < 91) {
            const int b = pick(3) == 0 ? 1 : 0;
            bool& held = b ? right_down : left_down;
            add_button(b, !held);
            s << (held ? "release " : "press ") << (b ? "right" : "left");
            held = !held;
        } else {
            const uint32_t n = uint32_t(pick(4) == 0 ? between(30, 200) : between(1, 20));
            add_tick(n);
            s << "tick " << n;
        }
        note(s.str());
    }

    void hand(const Action& a) {
        actions++;
        switch (a.type) {
            case Action::key: console_press(a.pc); break;
            case Action::bytes:
                console_feed(reinterpret_cast<const uint8_t*>(a.text.data()), a.text.size());
                break;
            case Action::move: mouse_host_move(a.x, a.y); break;
            case Action::button: mouse_host_button(a.button_no, a.down); break;
            case Action::tick:
                machine_tick(a.ticks);
                settle = true;
                break;
        }
    }

    static void request(void* ctx, bool blocking) {
        static_cast<Monkey*>(ctx)->on_request(blocking);
    }

    void on_request(bool blocking) {
        Machine& m = mach();
        pointer_check();
        if (blocking) {
            // Whole characters are typed, so this is a read the editor makes of its own accord:
            // any byte will do.
            if (m.con.queue.empty()) {
                uint8_t b = uint8_t(between(0x40, 0x7E));
                console_feed(&b, 1);
                note("a byte for a blocking read");
            }
            return;
        }
        if (settle) {
            settle = false;
            return;
        }
        if (!mouse_change_seen()) return;
        const bool keys_waiting = !m.con.queue.empty();
        if (keys_waiting) {
            // Only mouse actions go on while keys wait; after long enough, the held buttons are
            // let go, as a user would.
            if (pending.empty() || pending.front().type == Action::key ||
                pending.front().type == Action::bytes) {
                if (++key_wait < KEY_WAIT_LIMIT) return;
                key_wait = 0;
                std::deque<Action> rest;
                rest.swap(pending);
                release_held();
                if (pending.empty()) add_button(0, false);
                for (Action& a : rest) pending.push_back(a);
                note("buttons let go while keys wait");
            }
        } else {
            key_wait = 0;
            const std::vector<const Window*> stack = stack_check();
            check(stack);
            if (pending.empty()) {
                if (scripted) fail("the editor did not end on F10 and Y");
                if (step >= total) throw StepsDone{};
                step++;
                if (!stack.empty() && kind_of(stack[0]) == Kind::save_question) {
                    release_held();
                    if (!pending.empty()) note("buttons let go");
                    question_step(stack[0]);
                } else if (!stack.empty() && kind_of(stack[0]) == Kind::quit_question &&
                           pick(100) < 70) {
                    // Mostly the user stays, so that runs go deep before they end.
                    static const char* const stay[] = {"n", "N"};
                    if (pick(3) == 0) {
                        add_key(PCKEY_ESC);
                        note("key ESC (quit: no)");
                    } else {
                        const char* c = stay[pick(2)];
                        add_bytes(c);
                        note(std::string("type ") + c + " (quit: no)");
                    }
                } else {
                    random_step();
                }
            }
        }
        Action a = pending.front();
        pending.pop_front();
        if (a.answers) {
            if (a.answers_yes)
                answered_yes();
            else
                no++;
            question_answered = true;
        }
        hand(a);
    }

    // --- the runs ----------------------------------------------------------------------------

    void boot() {
        if (machine_booted()) machine_halt();
        std::string error;
        if (!machine_boot(cfg, &error)) fail("the machine does not boot: " + error);
        editor_reset();
    }

    // The screen the editor starts from, before the file list opens.
    void background_take() {
        boot();
        app_init(8, 16, 0, "ank.fnt", 4);
        title_bar_draw();
        fkey_bar_set(main_fkey_labels());
        planes_without_pointer(background);
        machine_halt();
    }

    // A run that only quits: what the heap and EMS hold after the editor has ended.
    void calibrate() {
        boot();
        mach().pump = InputPump{&Monkey::request, this};
        scripted = true;
        add_key(PCKEY_F10);
        add_bytes("y");
        try {
            zrs_main();
        } catch (const DosExit& e) {
            fail("the editor exited with status " + std::to_string(e.status));
        }
        scripted = false;
        end_heap_used = mach().heap.used;
        end_heap_blocks = mach().heap.blocks.size();
        end_ems_free = mach().ems.free_pages;
        machine_halt();
    }

    void run() {
        expected = directory(dir);
        background_take();
        calibrate();
        for (;;) {
            boot();
            runs++;
            have_leak_ref = false;
            mach().pump = InputPump{&Monkey::request, this};
            try {
                const int status = zrs_main();
                if (status != 0) fail("the editor ended with status " + std::to_string(status));
            } catch (const DosExit& e) {
                fail("the editor exited with status " + std::to_string(e.status));
            } catch (const StepsDone&) {
                break;
            }
            // The user quit: every window gone, every file closed, nothing held, the files as
            // they must be.
            note("the editor ended; a fresh run");
            pointer_check();
            if (win_top()) fail("a window is still on the stack after the editor ended");
            if (!mach().dos.files.empty()) fail("a file is still open after the editor ended");
            end_check();
            files_check();
            pending.clear();
            left_down = right_down = false;
            settle = false;
        }
        files_check();
        machine_halt();
    }
};

class MonkeyTest : public ::testing::Test {
   protected:
    std::string dir;
    void SetUp() override {
        dir = scratch_dir_make("zrs-monkey");
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(process_run({ZRS_DEMO_TOOL, dir}, "", "", ""), 0);
    }
    void TearDown() override {
        if (machine_booted()) machine_halt();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

TEST_F(MonkeyTest, RandomUserNeverBreaksTheScreenOrTheSaves) {
    const uint64_t seed = uint64_t(env_number("ZRS_MONKEY_SEED", 1));
    const long steps = env_number("ZRS_MONKEY_STEPS", 10000);
    Monkey monkey(seed, steps, dir);
    try {
        monkey.run();
    } catch (const Failure& f) {
        FAIL() << f.what;
    }
    std::printf(
        "monkey: seed %llu, %ld steps, %ld actions, %ld runs of the editor, %ld checks (%ld "
        "with the file list alone), %zu different stacks of windows, saves answered %ld yes / "
        "%ld no\n",
        static_cast<unsigned long long>(seed), monkey.step, monkey.actions, monkey.runs,
        monkey.checks, monkey.list_checks, monkey.shapes.size(), monkey.yes, monkey.no);
    for (const std::string& shape : monkey.shapes) std::printf("  stack: %s\n", shape.c_str());
    // The run did reach its end and went through the editor's main paths.
    EXPECT_EQ(monkey.step, steps);
    if (steps >= 5000) {
        EXPECT_GT(monkey.list_checks, 0);
        EXPECT_GT(monkey.yes + monkey.no, 0);
    }
}

}  // namespace
