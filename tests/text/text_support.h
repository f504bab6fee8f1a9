// Helpers of the text tests: a temporary game directory with a font file, and pixel reads.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "tests/support/ui_fixture.h"

// A fresh machine whose current directory is an empty temporary directory.
class TextTest : public UiTest {
   protected:
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("zrs-text-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        cfg.current_dir = dir.string();
        UiTest::SetUp();
    }
    void TearDown() override {
        UiTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream f(dir / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

// Colour number of the pixel at (x, y), from all four planes.
inline int pixel(int x, int y) {
    int c = 0;
    for (int k = 0; k < 4; k++)
        if (plane(k)[y * 80 + x / 8] & (0x80 >> (x % 8))) c |= 1 << k;
    return c;
}

// A font file whose byte i is a value that differs from its neighbours.
inline std::vector<uint8_t> font_bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = uint8_t(i * 7 + 3 + i / 256);
    return v;
}
