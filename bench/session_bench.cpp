// Whole-editor figures, each printed beside its bound:
//   - every interaction's CPU time from the input step to the editor's next wait for input,
//     run in-process on demo saves (median and 99th percentile over many sessions);
//   - start-up of the real binary, headless, to its first wait for input at the file list;
//   - a 10,000-step scripted session without saves through the real binary, in steps per
//     second, and its peak resident memory; the same session in-process for comparison.
//
//   session_bench [--sessions N] [--startups N] [--only interactions|startup|session]
//                 [--path yes]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/entry.h"
#include "host/script/pump.h"
#include "host/script/script.h"
#include "machine/machine.h"

namespace {

constexpr double INTERACTION_BOUND_US = 167.0;  // 1% of a 60 Hz frame
constexpr double STARTUP_BOUND_MS = 30.0;
constexpr double STEPS_PER_SECOND_BOUND = 20000.0;
constexpr double PEAK_RSS_BOUND_MB = 24.0;
constexpr int SESSION_STEPS = 10000;

// The editor counts as waiting again once it has asked for input this many times in a row with
// everything taken: two rounds of its poll (keyboard, then mouse), so work it leaves for the
// next poll, a highlight following the pointer say, is charged to the step that caused it.
constexpr int SETTLE_REQUESTS = 4;

double cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

double wall_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// ---- the game directory ----

std::string make_game_dir() {
    char tmpl[] = "/tmp/zrs-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return "";
    const std::string dir = tmpl;
    const std::string cmd = std::string(ZRS_DEMO_TOOL) + " " + dir + " >/dev/null";
    if (std::system(cmd.c_str()) != 0) return "";
    return dir;
}

// ---- places on the screen the scripts point at ----

// The pointer's place over item (c, r) of a grid menu in a window at (x, y) with a 20-pixel
// title and 18-pixel rows, items `item_w` cells wide: where the cursor keys put it.
std::string menu_point(int x, int y, int item_w, int c, int r) {
    const int px = (c * item_w + item_w * 3 / 4) * 8 + x;
    const int py = y + 20 + r * 18 + 9;
    return std::to_string(px) + " " + std::to_string(py);
}
// The file list (80, 80), two columns of five: item k of slot k + 1.
std::string list_item(int k) {
    return menu_point(80, 80, 28, k / 5, k % 5);
}
// The keypad (8, 240), three columns of four, labels column by column: 7 4 1 0 / 8 5 2 / ...
std::string keypad_digit(int value) {
    static const int values[12] = {7, 4, 1, 0, 8, 5, 2, 10, 9, 6, 3, 12};
    int i = 0;
    while (values[i] != value) i++;
    return menu_point(8, 240, 3, i / 4, i % 4);
}

// ---- interactions, in-process ----

struct Step {
    std::string label;  // empty: handed but not timed
    std::string line;   // one script step
};

// The session whose interactions are timed: each labelled step once or several times.
std::vector<Step> interaction_session() {
    const std::string LIT = "moving the lit item (cursor key)";
    const std::string DIGIT = "typing a digit into a field";
    const std::string NEXT = "Return to the next field";
    const std::string DRAG = "dragging a window one step";
    std::vector<Step> s;
    for (int i = 0; i < 4; i++) s.push_back({LIT, "key DOWN"});
    s.push_back({LIT, "key RIGHT"});
    s.push_back({LIT, "key UP"});
    s.push_back({"", "move " + list_item(1)});
    s.push_back({"opening a slot (read, weapons window, ten rows)", "key RETURN"});
    for (int i = 0; i < 3; i++) {
        s.push_back({DIGIT, "type 5"});
        s.push_back({DIGIT, "type 0"});
        s.push_back({NEXT, "key RETURN"});
    }
    s.push_back({"f2: the exchange keypad", "key F2"});
    s.push_back({"", "move " + keypad_digit(1)});
    s.push_back({"keypad pick: the catalogue and its keypad", "key RETURN"});
    s.push_back({"closing the keypad and the catalogue it covers", "key ESC"});
    s.push_back({"f10: the save question", "key F10"});
    s.push_back({"no save: the file list again", "type n"});
    // The file list by its title band (a press over no item drags the window), eight pixels
    // a step.
    s.push_back({"", "move 300 88"});
    s.push_back({"pressing on a title: the drag outline", "press left"});
    for (int i = 1; i <= 8; i++)
        s.push_back(
            {DRAG, "move " + std::to_string(300 + 8 * i) + " " + std::to_string(88 + 8 * i)});
    s.push_back({"dropping: the window moved by exchange", "release left"});
    s.push_back({"f10 in the list: the quit question", "key F10"});
    s.push_back({"", "type y"});
    return s;
}

struct Timer {
    std::vector<ScriptAction> actions;
    std::vector<std::string> labels;  // per action
    size_t next = 0;
    std::string timing;  // the label being timed, empty when none
    double started = 0;
    int settled = 0;
    std::map<std::string, std::vector<double>>* samples = nullptr;
};

void hand(Timer& t) {
    if (t.next >= t.actions.size()) throw InputExhausted{};
    const size_t i = t.next++;
    const ScriptAction& a = t.actions[i];
    if (!t.labels[i].empty()) {
        t.timing = t.labels[i];
        t.settled = 0;
        t.started = cpu_us();
    }
    pump_deliver(a);
}

void timer_request(void* ctx, bool blocking) {
    Timer& t = *static_cast<Timer*>(ctx);
    Machine& m = mach();
    if (blocking) {
        while (m.con.queue.empty()) hand(t);
        return;
    }
    if (!machine_input_taken()) return;
    if (!t.timing.empty()) {
        if (++t.settled < SETTLE_REQUESTS) return;
        (*t.samples)[t.timing].push_back(cpu_us() - t.started);
        t.timing.clear();
    }
    hand(t);
}

bool parse_steps(const std::vector<Step>& steps, Timer& t) {
    std::string text;
    for (const Step& s : steps) text += s.line + "\n";
    std::string error;
    if (!script_parse(text, t.actions, error)) {
        std::fprintf(stderr, "session_bench: %s\n", error.c_str());
        return false;
    }
    for (const ScriptAction& a : t.actions) t.labels.push_back(steps[size_t(a.line - 1)].label);
    return true;
}

// --path yes: the in-process machine gets the environment's PATH, as the binary does, so the
// file list also looks for the missing saves along it.
bool with_path = false;

MachineConfig config_for(const std::string& dir) {
    MachineConfig c;
    c.current_dir = dir;
    const char* path = std::getenv("PATH");
    if (with_path && path) c.path_env = path;
    return c;
}

// One whole run of the editor on a fresh machine; false when it did not end as the session
// says (the script ran out or the editor failed).
bool run_timed_session(const std::string& dir, const std::vector<Step>& steps,
                       std::map<std::string, std::vector<double>>& samples) {
    Timer t;
    if (!parse_steps(steps, t)) return false;
    t.samples = &samples;
    std::string error;
    if (!machine_boot(config_for(dir), &error)) {
        std::fprintf(stderr, "session_bench: %s\n", error.c_str());
        return false;
    }
    editor_reset();
    mach().pump = InputPump{timer_request, &t};
    // The first wait: desktop, title line and file list from the editor's entry.
    t.timing = "start: desktop, title line and file list";
    t.settled = 0;
    t.started = cpu_us();
    int status = -1;
    try {
        status = zrs_main();
    } catch (const DosExit& e) {
        status = e.status;
    } catch (const InputExhausted&) {
        status = -1;
    }
    machine_halt();
    return status == 0 && t.next == t.actions.size();
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

bool report_interactions(const std::string& dir, int sessions) {
    const std::vector<Step> steps = interaction_session();
    std::map<std::string, std::vector<double>> samples;
    for (int i = 0; i < sessions; i++) {
        if (!run_timed_session(dir, steps, samples)) {
            std::fprintf(stderr, "session_bench: the interaction session did not run through\n");
            return false;
        }
    }
    // In the order of the session.
    std::vector<std::string> order = {"start: desktop, title line and file list"};
    for (const Step& s : steps)
        if (!s.label.empty() && std::find(order.begin(), order.end(), s.label) == order.end())
            order.push_back(s.label);
    std::printf("\nInteractions: CPU from the input step to the next wait (%d sessions, %s)\n",
                sessions, with_path ? "with the environment's PATH" : "no PATH");
    std::printf("%-50s %8s %9s %9s %7s  %s\n", "interaction", "samples", "median us", "p99 us",
                "bound", "");
    for (const std::string& label : order) {
        const auto& v = samples[label];
        const double med = percentile(v, 0.5), p99 = percentile(v, 0.99);
        const bool ok = p99 < INTERACTION_BOUND_US;
        std::printf("%-50s %8zu %9.1f %9.1f %7.0f  %s\n", label.c_str(), v.size(), med, p99,
                    INTERACTION_BOUND_US, ok ? "ok" : "OVER");
    }
    return true;
}

// ---- the real binary ----

struct ChildRun {
    int status = -1;
    double wall_ms = 0;
    double cpu_ms = 0;
    long max_rss_kb = 0;
};

// Runs the editor headless on `dir` with the script file; its exit status, time and peak
// resident memory. With `no_path` the editor runs without PATH, so it looks for a missing save
// file only in its own directory.
ChildRun run_binary(const std::string& dir, const std::string& script, bool no_path = false) {
    ChildRun r;
    std::fflush(stdout);  // else the child's exit writes the buffered report again
    const double t0 = wall_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        if (no_path) unsetenv("PATH");
        execl(ZRS_BINARY, ZRS_BINARY, "--headless", "--script", script.c_str(), dir.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    rusage ru{};
    wait4(pid, &st, 0, &ru);
    r.wall_ms = wall_ms() - t0;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.cpu_ms = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
               double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
    r.max_rss_kb = ru.ru_maxrss;
    return r;
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return bool(out);
}

// Start-up: the script's only step is `end`, so the run stops (status 3) at the editor's first
// wait for input, the file list drawn. Process start to exit bounds the start-up from above.
bool report_startup(const std::string& dir, int runs) {
    const std::string script =
        dir + "/../" + std::filesystem::path(dir).filename().string() + "-startup.txt";
    if (!write_text(script, "end\n")) return false;
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; i++) {
        const ChildRun r = run_binary(dir, script);
        if (r.status != 3) {
            std::fprintf(stderr, "session_bench: the start-up run ended with %d\n", r.status);
            return false;
        }
        wall.push_back(r.wall_ms);
        cpu.push_back(r.cpu_ms);
    }
    std::remove(script.c_str());
    const double med = percentile(wall, 0.5);
    std::printf("\nStart-up, headless binary, process start to exit at the first wait (%d runs)\n",
                runs);
    std::printf("  wall median %.2f ms, p90 %.2f ms, CPU median %.2f ms   bound %.0f ms  %s\n", med,
                percentile(wall, 0.9), percentile(cpu, 0.5), STARTUP_BOUND_MS,
                med < STARTUP_BOUND_MS ? "ok" : "OVER");
    return true;
}

// The long session: every slot with a file in turn (the list shows '?' for slots 3 and 8),
// each visit editing numbers, exchanging, adding, supplying, granting items and leaving
// without a save, until there are SESSION_STEPS steps; then the quit question.
std::string long_session(int& steps) {
    static const int FILLED[] = {0, 1, 3, 4, 5, 6, 8, 9};
    std::string text;
    steps = 0;
    auto step = [&](const std::string& line) {
        text += line + "\n";
        steps++;
    };
    for (int visit = 0; steps < SESSION_STEPS - 2; visit++) {
        const int k = FILLED[visit % 8];
        step("move " + list_item(k));
        step("key RETURN");
        for (int f = 0; f < 6; f++) {
            step("type " + std::to_string((visit + f) % 10));
            step("key RETURN");
        }
        step("key DOWN");
        step("key RIGHT");
        // Exchange slot 1 for catalogue entry 3 (a message and Return when slot 1 is empty).
        step("key F2");
        step("move " + keypad_digit(1));
        step("key RETURN");
        step("move " + keypad_digit(3));
        step("key RETURN");
        // Add catalogue entry 2 (a message and Return when all nine slots are taken).
        step("key F3");
        step("move " + keypad_digit(2));
        step("key RETURN");
        step("key F7");
        step("key F8");
        step("key F10");
        step("type n");
    }
    step("key F10");
    step("type y");
    return text;
}

bool report_long_session(const std::string& dir) {
    int steps = 0;
    const std::string text = long_session(steps);
    const std::string script = dir + "-long.txt";
    if (!write_text(script, text)) return false;

    const ChildRun r = run_binary(dir, script);
    const ChildRun bare = run_binary(dir, script, true);
    // In-process, the same script through the headless runner's own pump.
    ScriptPump pump;
    std::string error;
    script_parse(text, pump.actions, error);
    double in_ms = 0;
    bool in_ok = false;
    if (machine_boot(config_for(dir), &error)) {
        editor_reset();
        pump_install(pump);
        const double t0 = wall_ms();
        try {
            in_ok = zrs_main() == 0;
        } catch (const DosExit& e) {
            in_ok = e.status == 0;
        } catch (const InputExhausted&) {
            in_ok = false;
        }
        in_ms = wall_ms() - t0;
        machine_halt();
    }
    std::remove(script.c_str());
    if (r.status != 0 || bare.status != 0 || !in_ok) {
        std::fprintf(stderr, "session_bench: the long session ended with %d (in-process %s)\n",
                     r.status, in_ok ? "ok" : "failed");
        return false;
    }
    const double rate = steps / (r.wall_ms / 1e3);
    const double mb = double(r.max_rss_kb) / 1024.0;
    std::printf("\nScripted session of %d steps without saves, headless binary\n", steps);
    std::printf("  %.1f ms wall (%.1f ms CPU): %.0f steps/s   bound >= %.0f  %s\n", r.wall_ms,
                r.cpu_ms, rate, STEPS_PER_SECOND_BOUND,
                rate >= STEPS_PER_SECOND_BOUND ? "ok" : "UNDER");
    std::printf(
        "  without PATH (a missing save looked for in the game directory only): "
        "%.1f ms wall: %.0f steps/s\n",
        bare.wall_ms, steps / (bare.wall_ms / 1e3));
    std::printf("  in-process, %s: %.1f ms: %.0f steps/s\n",
                with_path ? "with PATH" : "without PATH", in_ms, steps / (in_ms / 1e3));
    std::printf("Peak resident memory of that run: %.1f MB   bound %.0f MB  %s\n", mb,
                PEAK_RSS_BOUND_MB, mb < PEAK_RSS_BOUND_MB ? "ok" : "OVER");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int sessions = 200, startups = 50;
    std::string only;  // one part alone, for profiling: interactions, startup or session
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--only") only = argv[i + 1];
        if (a == "--path") with_path = std::string(argv[i + 1]) == "yes";
        if (a == "--sessions") sessions = std::max(1, std::atoi(argv[i + 1]));
        if (a == "--startups") startups = std::max(1, std::atoi(argv[i + 1]));
    }
    const std::string dir = make_game_dir();
    if (dir.empty()) {
        std::fprintf(stderr, "session_bench: no game directory\n");
        return 1;
    }
    bool ran = true;
    if (only.empty() || only == "interactions") ran = report_interactions(dir, sessions) && ran;
    if (only.empty() || only == "startup") ran = report_startup(dir, startups) && ran;
    if (only.empty() || only == "session") ran = report_long_session(dir) && ran;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    // The figures are the output; the status only says whether every run went through as
    // scripted (a figure outside its bound is printed so, not failed on).
    return ran ? 0 : 1;
}
