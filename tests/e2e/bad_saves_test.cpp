// The editor end to end on save files of every bad shape and on a disk that fills up: the
// file list's labels and the messages as the screenshots show them, and the files as the
// run leaves them. No save file changes unless the user answered Y and the write succeeded.
#include <sys/stat.h>
#include <utime.h>

#include <functional>
#include <set>

#include "app/dialogs.h"
#include "app/entry.h"
#include "app/fkeybar.h"
#include "machine/dos/hostfile.h"
#include "machine/machine.h"
#include "platform/screen.h"
#include "tests/e2e/editor_e2e.h"
#include "tests/support/scripted_input.h"
#include "ui/window/window.h"

namespace {

// What separates PATH's entries on this host.
const std::string SEP(1, host_path_separator());

// "ファイルが見つかりません " / "読み込みに失敗しました" / "ファイルが見つかりません" /
// "ファイルが作成できません"
const char* const NOT_FOUND_READ =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1 ";
const char* const READ_FAILED =
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
const char* const NOT_FOUND_WRITE =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
const char* const CANNOT_CREATE =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
constexpr std::time_t SAVED_AT = 1767618420;  // every save's modification time
constexpr int SUPPLIES = 710;                 // f7 sets the four supply levels to 80

// A message box as this process draws it on a machine booted as the binary boots one: its
// rectangle and the colour number of each pixel in it.
struct BoxPicture {
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<int> colours;
};

int colour_at(int x, int y) {
    int c = 0;
    for (int k = 0; k < 4; k++)
        if (plane(k)[y * 80 + x / 8] & (0x80 >> (x % 8))) c |= 1 << k;
    return c;
}

BoxPicture message_box_as_drawn(const char* text, const std::string& dir) {
    BoxPicture pic;
    MachineConfig cfg;
    cfg.current_dir = dir;
    std::string error;
    if (!machine_boot(cfg, &error)) {
        ADD_FAILURE() << error;
        return pic;
    }
    editor_reset();
    app_init(8, 16, 0, "ank.fnt", 4);
    title_bar_draw();
    fkey_bar_set(main_fkey_labels());
    {
        ScriptedInput in;
        in.then([&] {
              const Window* w = win_top();
              if (!w) return;
              pic = BoxPicture{w->x, w->y, w->width, w->height, {}};
              for (int y = w->y; y < w->y + w->height; y++)
                  for (int x = w->x; x < w->x + w->width; x++)
                      pic.colours.push_back(colour_at(x, y));
          }).key(PCKEY_RETURN);
        msg_box(text);
    }
    machine_halt();
    return pic;
}

// Whether the screenshot shows the box as drawn.
bool shows(const Shot& s, const BoxPicture& box) {
    if (box.colours.empty() || s.width != 640) return false;
    size_t i = 0;
    for (int y = box.y; y < box.y + box.h; y++)
        for (int x = box.x; x < box.x + box.w; x++)
            if (s.at(x, y) != box.colours[i++]) return false;
    return true;
}

// Rows of the screen where two screenshots differ, merged into bands with their x extent:
// between a list of ten found files and one of ten missing, one band per label.
struct Band {
    int y1, y2, x1, x2;
};
std::vector<Band> differing_bands(const Shot& a, const Shot& b) {
    std::vector<Band> bands;
    for (int y = 0; y < a.height; y++) {
        int x1 = a.width, x2 = -1;
        for (int x = 0; x < a.width; x++)
            if (a.at(x, y) != b.at(x, y)) {
                x1 = std::min(x1, x);
                x2 = std::max(x2, x);
            }
        if (x2 < 0) continue;
        if (!bands.empty() && bands.back().y2 == y - 1) {
            Band& last = bands.back();
            last.y2 = y;
            last.x1 = std::min(last.x1, x1);
            last.x2 = std::max(last.x2, x2);
        } else {
            bands.push_back({y, y, x1, x2});
        }
    }
    return bands;
}

enum class Label { good, not_found, stopped };  // as a whole file; "??"; this and later empty
// What opening slot 3 gives: the editor (and with Y a save), a message, or the editor and
// with Y a message from the save.
enum class Open { edits, read_failed, not_found, save_not_found, backup_refused };

struct Shape {
    const char* what;
    std::function<void(class BadSavesE2E&)> make;
    Label label;
    Open open;
    const char* file = "game/SAVE2.ZRS";  // where the slot's file lies, within the work area
    bool posix_only = false;              // named pipes, permission bits that deny reading
};

// Public, as the cases' set-up functions work on the fixture.
class BadSavesE2E : public EditorE2E {
   public:
    using EditorE2E::dir;
    using EditorE2E::path;
    using EditorE2E::work;
    std::string elsewhere;  // a directory for PATH, beside the game directory
    std::string path_env;   // PATH for the run (the test's own when empty)

    void SetUp() override {
        EditorE2E::SetUp();
        elsewhere = work + "/elsewhere";
        std::filesystem::create_directory(elsewhere);
    }

    // The slot 3 file of the good list: level 3, two weapons.
    static Bytes slot_three() { return save_with(3, {1, 2}, 33); }
    // Its first n bytes (past its end, more filler).
    static Bytes slot_three_sized(size_t n) {
        Bytes b = slot_three();
        for (size_t i = b.size(); i < n; i++) b.push_back(uint8_t(i * 7));
        b.resize(n);
        return b;
    }

    void stamp(const std::string& file) const {
        utimbuf t{SAVED_AT, SAVED_AT};
        utime(file.c_str(), &t);
    }
    // Ten saves of levels 1 to 10, all of one moment; slot 3's file left to the case.
    void write_list(bool with_slot_three) const {
        for (int f = 0; f < SLOT_COUNT; f++) {
            if (f == 2 && !with_slot_three) continue;
            const std::string name = "SAVE" + std::to_string(f) + ".ZRS";
            write_file(name, f == 2 ? slot_three() : save_with(f + 1, {1}, uint32_t(f)));
            stamp(path(name));
        }
    }
    void put(const std::string& file, const Bytes& b) const {
        const std::string p = work + "/" + file;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        stamp(p);
    }
    void clear_game() const {
        for (auto& e : std::filesystem::directory_iterator(dir))
            chmod(path_text(e.path()).c_str(), 0755);
        std::filesystem::remove_all(dir);
        std::filesystem::remove_all(elsewhere);
        std::filesystem::create_directory(dir);
        std::filesystem::create_directory(elsewhere);
    }

    // Every file under the work area's game and PATH directories, with its bytes.
    std::map<std::string, Bytes> everything() const {
        std::map<std::string, Bytes> out;
        for (const std::string& d : {dir, elsewhere})
            for (auto& e : std::filesystem::recursive_directory_iterator(d)) {
                if (!e.is_regular_file()) continue;
                std::ifstream in(e.path(), std::ios::binary);
                out[path_text(e.path())] = Bytes(std::istreambuf_iterator<char>(in), {});
            }
        return out;
    }

    // The editor with PATH set for it (and any shell prefix such as a limit, on POSIX hosts);
    // its exit status.
    int run_with(const std::string& script, const std::string& prefix = "") {
        const std::string script_file = work + "/script.txt";
        std::ofstream(script_file) << script;
        const std::string out = work + "/out.txt", err = work + "/err.txt";
        if (prefix.empty()) {
            std::vector<std::string> env;
            if (!path_env.empty()) env.push_back("PATH=" + path_env);
            return process_run({ZRS_BINARY, "--headless", "--script", script_file, dir}, "", out,
                               err, env);
        }
        const std::string env_file = work + "/path.txt";
        std::ofstream(env_file) << path_env;
        std::string cmd = prefix + " ";
        if (!path_env.empty()) cmd += "PATH=\"$(cat " + env_file + ")\" ";
        cmd += std::string(ZRS_BINARY) + " --headless --script " + script_file + " " + dir + " >" +
               out + " 2>" + err;
        return shell_run(cmd);
    }
    // A script step that takes a screenshot into the work area.
    std::string shot_step(const std::string& name) const {
        return "shot " + work + "/" + name + "\n";
    }
    Shot shot(const std::string& name) const {
        Shot s;
        EXPECT_TRUE(shot_read(work + "/" + name, s)) << name;
        return s;
    }
};

// Slot 3's file in every bad shape. Its label is checked against the lists of a whole file
// and of a missing one, opening it against the message the editor should show, and the files
// after an answer of N and (where the editor opens) of Y.
TEST_F(BadSavesE2E, EveryBadShapeOfASaveFile) {
    // The two lists every label is held against, and the bands of their ten labels.
    write_list(true);
    ASSERT_EQ(run_with(shot_step("good.png") + "key F10\ntype y\n"), 0) << output("err.txt");
    clear_game();
    write_list(false);
    ASSERT_EQ(run_with(shot_step("missing3.png") + "key F10\ntype y\n"), 0);
    clear_game();
    ASSERT_EQ(run_with(shot_step("none.png") + "key F10\ntype y\n"), 0);
    const Shot good = shot("good.png"), missing3 = shot("missing3.png"), none = shot("none.png");
    const std::vector<Band> bands = differing_bands(good, none);
    // Two columns of five: labels 1 to 5 on the left, 6 to 10 on the right.
    ASSERT_EQ(bands.size(), size_t(SLOT_COUNT / 2)) << "one band per row of labels";
    // The inside of the list window, along the blank line above the first row.
    const int above = bands[0].y1 - 2, blank = good.at(bands[0].x1, above);
    int inside_left = bands[0].x1, inside_right = bands[0].x2;
    while (inside_left > 0 && good.at(inside_left - 1, above) == blank) inside_left--;
    while (inside_right < 639 && good.at(inside_right + 1, above) == blank) inside_right++;
    const int split = (inside_left + inside_right + 1) / 2;
    ASSERT_NE(good.pixels, missing3.pixels);

    std::map<const char*, BoxPicture> boxes;
    for (const char* m : {NOT_FOUND_READ, READ_FAILED, NOT_FOUND_WRITE, CANNOT_CREATE})
        boxes[m] = message_box_as_drawn(m, work);

    auto sized = [](size_t n) {
        return [n](BadSavesE2E& t) { t.put("game/SAVE2.ZRS", slot_three_sized(n)); };
    };
    auto with_mode = [](unsigned mode) {
        return [mode](BadSavesE2E& t) {
            t.put("game/SAVE2.ZRS", slot_three());
            chmod(t.path("SAVE2.ZRS").c_str(), mode);
        };
    };
    auto named = [](const char* name) {
        return [name](BadSavesE2E& t) { t.put(std::string("game/") + name, slot_three()); };
    };
    // Only on PATH, behind the given entries.
    auto on_path = [](std::function<std::string(const BadSavesE2E&)> before) {
        return [before](BadSavesE2E& t) {
            t.put("elsewhere/SAVE2.ZRS", slot_three());
            t.path_env = before(t) + t.elsewhere + SEP + "/bin" + SEP + "/usr/bin";
        };
    };
    const Shape shapes[] = {
        {"0 bytes", sized(0), Label::stopped, Open::read_failed},
        {"1 byte", sized(1), Label::stopped, Open::edits},
        {"15 bytes", sized(15), Label::stopped, Open::edits},
        {"16 bytes", sized(16), Label::good, Open::edits},
        {"2325 bytes", sized(2325), Label::good, Open::edits},
        {"2326 bytes", sized(2326), Label::good, Open::edits},
        {"2327 bytes", sized(2327), Label::good, Open::edits},
        {"1 MiB", sized(1 << 20), Label::good, Open::edits},
        {"a directory",
         [](BadSavesE2E& t) { std::filesystem::create_directory(t.path("SAVE2.ZRS")); },
         Label::not_found, Open::not_found},
        // Found, as DOS finds no directory there, but no file to open.
        {"a named pipe", [](BadSavesE2E& t) { ASSERT_TRUE(make_fifo(t.path("SAVE2.ZRS"))); },
         Label::stopped, Open::not_found, "game/SAVE2.ZRS", true},
        {"no read permission", with_mode(0200), Label::stopped, Open::not_found, "game/SAVE2.ZRS",
         true},
        {"no permission at all", with_mode(0000), Label::stopped, Open::not_found, "game/SAVE2.ZRS",
         true},
        {"no write permission", with_mode(0444), Label::good, Open::not_found},
        // The backup cannot be opened: nothing is written, not even the save file.
        {"a read-only backup",
         [](BadSavesE2E& t) {
             t.put("game/SAVE2.ZRS", slot_three());
             t.put("game/SAVE2.old", Bytes(100, 5));
             chmod(t.path("SAVE2.old").c_str(), 0444);
         },
         Label::good, Open::backup_refused},
        {"a directory of the backup's name",
         [](BadSavesE2E& t) {
             t.put("game/SAVE2.ZRS", slot_three());
             std::filesystem::create_directory(t.path("SAVE2.old"));
         },
         Label::good, Open::backup_refused},
        {"lower-case name", named("save2.zrs"), Label::good, Open::edits, "game/save2.zrs"},
        {"mixed-case name", named("Save2.Zrs"), Label::good, Open::edits, "game/Save2.Zrs"},
        {"only on PATH", on_path([](const BadSavesE2E&) { return ""; }), Label::good,
         Open::save_not_found, "elsewhere/SAVE2.ZRS", true},
        {"PATH with empty entries", on_path([](const BadSavesE2E&) { return SEP + SEP; }),
         Label::good, Open::save_not_found, "elsewhere/SAVE2.ZRS", true},
        {"PATH with missing directories and a file where a directory should be",
         on_path([](const BadSavesE2E& t) {
             return "/nonexistent-zrs" + SEP + t.work + "/script.txt" + SEP + t.dir + "/SAVE0.ZRS" +
                    SEP;
         }),
         Label::good, Open::save_not_found, "elsewhere/SAVE2.ZRS", true},
        {"PATH with a 4 KiB entry",
         on_path([](const BadSavesE2E&) { return "/" + std::string(4095, 'p') + SEP; }),
         Label::good, Open::save_not_found, "elsewhere/SAVE2.ZRS", true},
        {"PATH with 1000 entries", on_path([](const BadSavesE2E&) {
             std::string p;
             for (int i = 0; i < 999; i++) p += "/nonexistent-zrs-" + std::to_string(i) + SEP;
             return p;
         }),
         Label::good, Open::save_not_found, "elsewhere/SAVE2.ZRS", true},
    };

    int tried = 0;
    for (const Shape& c : shapes) {
        SCOPED_TRACE(c.what);
        if (c.posix_only && !posix_host()) continue;  // nothing of the kind on this host
        for (bool answer_yes : {false, true}) {
            const bool editor_opens = c.open == Open::edits || c.open == Open::save_not_found ||
                                      c.open == Open::backup_refused;
            if (answer_yes && !editor_opens) continue;
            clear_game();
            path_env.clear();
            write_list(false);
            c.make(*this);
            const auto before = everything();
            tried++;

            // List, slot 3, f7 over the supplies, Escape and the answer; or the message.
            std::string script = shot_step("list.png") + "key DOWN 3\nkey RETURN\n";
            if (editor_opens)
                script += std::string("key F7\nkey ESC\ntype ") + (answer_yes ? "Y" : "N") + "\n";
            const bool message = c.open == Open::read_failed || c.open == Open::not_found ||
                                 (answer_yes && c.open != Open::edits);
            if (message) script += shot_step("message.png") + "key RETURN\n";
            script += "key F10\ntype y\n";
            ASSERT_EQ(run_with(script), 0) << output("err.txt");

            const Shot list = shot("list.png");
            switch (c.label) {
                case Label::good: EXPECT_EQ(list.pixels, good.pixels); break;
                case Label::not_found: EXPECT_EQ(list.pixels, missing3.pixels); break;
                case Label::stopped:
                    // Labels 1 and 2 as they are; 3 and all after it empty (blank cells).
                    for (int k = 0; k < SLOT_COUNT; k++) {
                        const Band& row = bands[size_t(k % 5)];
                        const int x1 = k < 5 ? inside_left : split;
                        const int x2 = k < 5 ? split - 1 : inside_right;
                        int wrong = 0;
                        for (int y = row.y1; y <= row.y2; y++)
                            for (int x = x1; x <= x2; x++)
                                wrong += list.at(x, y) != (k < 2 ? good.at(x, y) : blank);
                        EXPECT_EQ(wrong, 0) << "label " << k + 1;
                    }
                    break;
            }
            if (message) {
                const char* text = c.open == Open::read_failed      ? READ_FAILED
                                   : c.open == Open::not_found      ? NOT_FOUND_READ
                                   : c.open == Open::backup_refused ? CANNOT_CREATE
                                                                    : NOT_FOUND_WRITE;
                EXPECT_TRUE(shows(shot("message.png"), boxes[text]));
            }

            auto after = everything();
            if (!answer_yes || c.open == Open::backup_refused) {
                EXPECT_EQ(after, before);
                continue;
            }
            // Y: the backup beside the game holds the image as loaded; the save file, where it
            // could be written, that image with the supplies set, and its bytes past the image.
            const std::string file = work + "/" + c.file;
            const Bytes original = before.at(file);
            Bytes loaded = original;
            loaded.resize(SAVE_SIZE, 0);
            EXPECT_EQ(after[path("SAVE2.old")], loaded);
            after.erase(path("SAVE2.old"));
            if (c.open == Open::edits) {
                Bytes saved = original;
                if (saved.size() < size_t(SAVE_SIZE)) saved.resize(SAVE_SIZE, 0);
                for (int i = SUPPLIES; i < SUPPLIES + 4; i++) saved[size_t(i)] = 80;
                EXPECT_EQ(after[file], saved);
                after[file] = original;
            }
            EXPECT_EQ(after, before) << "nothing else changed or appeared";
        }
    }
    EXPECT_EQ(tried, posix_host() ? 38 : 25);  // the POSIX-only shapes left out elsewhere
}

// A real limit on file sizes (a full disk for the stand-in): the backup cannot be written,
// the message is shown (the Return after the answer dismisses it, else the run would end in
// the editor with status 3), the save file stays as it was and the backup as before.
TEST_F(BadSavesE2E, AFileSizeLimitFailsTheSaveAndKeepsEveryFile) {
    if (!posix_host()) GTEST_SKIP() << "no file-size limit for a process on this host";
    struct Case {
        const char* what;
        bool backup_before;
    };
    for (const Case& c : {Case{"no backup yet", false}, Case{"an older backup", true}}) {
        SCOPED_TRACE(c.what);
        clear_game();
        write_list(true);
        if (c.backup_before) write_file("SAVE2.old", save_with(9, {4}, 99));
        const auto before = everything();
        // 2 blocks of 512 bytes: less than one image.
        ASSERT_EQ(run_with("key DOWN 3\nkey RETURN\nkey F7\nkey ESC\ntype Y\nkey RETURN\n"
                           "key F10\ntype y\n",
                           "ulimit -f 2;"),
                  0)
            << output("err.txt");
        EXPECT_EQ(everything(), before);
    }
    // The same save without the limit goes through, so the limit was what stopped it.
    ASSERT_EQ(run_with("key DOWN 3\nkey RETURN\nkey F7\nkey ESC\ntype Y\nkey F10\ntype y\n"), 0);
    EXPECT_NE(everything().at(path("SAVE2.ZRS")), slot_three());
}

}  // namespace
