// Test support for the editor: a fresh machine on a temporary game directory, save files
// built byte by byte, a scripted input pump, and pictures of the window on top.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/entry.h"
#include "app/fkeybar.h"
#include "app/save.h"
#include "machine/input/console.h"
#include "machine/input/mouse.h"
#include "machine/machine.h"
#include "platform/screen.h"
#include "tests/support/portable.h"
#include "tests/support/scripted_input.h"
#include "ui/window/window.h"

using Bytes = std::vector<uint8_t>;

// The editor tests' name for the shared scripted input (tests/support/scripted_input.h).
using Pump = ScriptedInput;

// All planes of a screen rectangle (pixels, x rounded out to whole bytes).
inline Bytes screen_rect(int x, int y, int w, int h) {
    Bytes out;
    for (int k = 0; k < 4; k++) {
        const uint8_t* p = plane(k);
        for (int row = y; row < y + h && row < 400; row++)
            for (int b = x / 8; b < (x + w + 7) / 8 && b < 80; b++) out.push_back(p[row * 80 + b]);
    }
    return out;
}

// The picture of the window on top of the stack (empty when there is none).
inline Bytes top_window_picture() {
    const Window* w = win_top();
    if (!w) return {};
    return screen_rect(w->x, w->y, w->width, w->height);
}

inline int pixel(int x, int y) {
    int c = 0;
    for (int k = 0; k < 4; k++)
        if (plane(k)[y * 80 + x / 8] & (0x80 >> (x % 8))) c |= 1 << k;
    return c;
}

// A save image: level, filler bytes from a small generator, weapon slots empty.
inline SaveImage demo_image(int level, uint32_t seed = 1) {
    SaveImage im;
    for (auto& b : im.bytes) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    im.bytes[SAVE_LEVEL] = uint8_t(level);
    for (int k = 1; k <= WEAPON_SLOTS; k++) weapon_slot(&im, k)->name[0] = 0;
    return im;
}

// Slot k of the image holds catalogue weapon n with the given numbers.
inline void put_weapon(SaveImage& im, int k, int n, int16_t power, int16_t ammo,
                       int16_t consumption) {
    WeaponRecord* r = weapon_slot(&im, k);
    *r = weapon_catalogue[n - 1];
    word_put(r->power, power);
    word_put(r->ammo, ammo);
    word_put(r->consumption, consumption);
}

inline Bytes image_bytes(const SaveImage& im) {
    return Bytes(im.bytes.begin(), im.bytes.end());
}

// The editor's file messages, as its Shift-JIS bytes ("ファイルが見つかりません " for a read,
// without the blank for a write; "読み込みに失敗しました", "ファイルが作成できません",
// "書き込みに失敗しました"). Arrays, so that each is one object: tests key maps by the pointer.
inline constexpr char NOT_FOUND_READ[] =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1 ";
inline constexpr char NOT_FOUND_WRITE[] =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
inline constexpr char READ_FAILED[] =
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
inline constexpr char CANNOT_CREATE[] =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x8D\xEC\x90\xAC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";
inline constexpr char WRITE_FAILED[] =
    "\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";

// The editor on a fresh machine whose current directory is a new temporary directory.
class AppTest : public ::testing::Test {
   protected:
    MachineConfig cfg;
    std::string dir;

    void SetUp() override {
        dir = scratch_dir_make("zrs-app");
        ASSERT_FALSE(dir.empty());
        cfg.current_dir = dir;
        boot();
    }
    void TearDown() override {
        if (machine_booted()) machine_halt();
        std::error_code ec;
        for (auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
            chmod(path_text(e.path()).c_str(), 0755);
        std::filesystem::remove_all(dir, ec);
    }
    void boot() {
        if (machine_booted()) machine_halt();
        std::string error;
        ASSERT_TRUE(machine_boot(cfg, &error)) << error;
        editor_reset();
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    void write_file(const std::string& name, const Bytes& data) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
    void write_save(int file, const SaveImage& im) const {
        write_file("SAVE" + std::to_string(file) + ".ZRS", image_bytes(im));
    }
    Bytes read_file(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

    // The start-up of the editor up to the file list (desktop, title line, list labels).
    void start() {
        app_init(8, 16, 0, "ank.fnt", 4);
        title_bar_draw();
        fkey_bar_set(main_fkey_labels());
    }
    // The whole program; its exit status, or -1 when the input ran out first.
    int run_main() {
        try {
            return zrs_main();
        } catch (const DosExit& e) {
            return e.status;
        } catch (const InputExhausted&) {
            return -1;
        }
    }
    // The picture msg_box(text) shows, taken on this machine and dismissed again.
    Bytes message_picture(const char* text);
};

#include "app/dialogs.h"

inline Bytes AppTest::message_picture(const char* text) {
    Bytes shown;
    Pump p;
    p.then([&] { shown = top_window_picture(); }).key(PCKEY_RETURN);
    msg_box(text);
    return shown;
}
