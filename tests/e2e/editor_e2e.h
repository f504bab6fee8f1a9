// End-to-end support for the editor: the real binary run headless on a temporary game
// directory with a script, the files it leaves, and its screenshots read back.
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/save.h"
#include "tests/support/portable.h"

using Bytes = std::vector<uint8_t>;

struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // colour numbers
    std::vector<png_color> palette;
    int at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Reads an 8-bit indexed PNG; false when the file is not one.
inline bool shot_read(const std::string& path, Shot& s) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        s.width = int(png_get_image_width(png, info));
        s.height = int(png_get_image_height(png, info));
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
            png_get_bit_depth(png, info) == 8) {
            png_colorp plte = nullptr;
            int n = 0;
            png_get_PLTE(png, info, &plte, &n);
            s.palette.assign(plte, plte + n);
            s.pixels.resize(size_t(s.width) * size_t(s.height));
            for (int y = 0; y < s.height; y++)
                png_read_row(png, s.pixels.data() + size_t(y) * size_t(s.width), nullptr);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

class EditorE2E : public ::testing::Test {
   protected:
    std::string dir;   // the game directory
    std::string work;  // scripts, shots and output beside it

    void SetUp() override {
        work = scratch_dir_make("zrs-e2e");
        ASSERT_FALSE(work.empty());
        dir = work + "/game";
        std::filesystem::create_directory(dir);
    }
    void TearDown() override { scratch_dir_remove(work); }

    std::string path(const std::string& name) const { return dir + "/" + name; }
    void write_file(const std::string& name, const Bytes& b) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    Bytes read_file(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Every file of the game directory with its bytes.
    std::map<std::string, Bytes> files() const {
        std::map<std::string, Bytes> out;
        for (auto& e : std::filesystem::directory_iterator(dir))
            out[e.path().filename().string()] = read_file(e.path().filename().string());
        return out;
    }

    // Runs the editor headless on the game directory; the exit status.
    int run(const std::string& script, const std::string& shot = "") {
        const std::string script_file = work + "/script.txt";
        std::ofstream(script_file) << script;
        std::vector<std::string> argv = {ZRS_BINARY, "--headless", "--script", script_file};
        if (!shot.empty()) argv.insert(argv.end(), {"--shot", shot});
        argv.push_back(dir);
        return process_run(argv, "", work + "/out.txt", work + "/err.txt");
    }
    std::string output(const char* name = "out.txt") const {
        std::ifstream in(work + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// A save image: level, filler, and catalogue weapons in the given slots with power 100.
inline Bytes save_with(int level, std::initializer_list<int> slots, uint32_t seed = 3) {
    SaveImage im;
    for (auto& b : im.bytes) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    im.bytes[SAVE_LEVEL] = uint8_t(level);
    for (int k = 1; k <= 9; k++) weapon_slot(&im, k)->name[0] = 0;
    for (int k : slots) {
        *weapon_slot(&im, k) = weapon_catalogue[k - 1];
        word_put(weapon_slot(&im, k)->power, 100);
    }
    return Bytes(im.bytes.begin(), im.bytes.end());
}

// The power, ammunition or consumption word of slot k in a save file's bytes.
inline uint16_t weapon_word(const Bytes& b, int k, int offset) {
    const size_t at = size_t(SAVE_WEAPONS + 61 * (k - 1) + offset);
    return uint16_t(b[at] | (b[at + 1] << 8));
}
