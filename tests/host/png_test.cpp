/*
 * Writes screen frames with png_write and checks the file that results, or the error when none can
 * be made. The round trip reads the picture back through libpng itself, so writer and reader share
 * no code of this program beyond the Frame they are compared with. Each test has its own scratch
 * folder.
 */
#include "host/script/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/portable.h"

namespace {

struct Decoded {
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> pixels;  // one byte each, as stored
};

// Reads back with libpng without any transformation, so the stored form is what is checked.
bool decode(const std::string& path, Decoded& d) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this must be set before the first read. A
    // damaged file then ends as false, with both the reader and the file released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    d.bit_depth = png_get_bit_depth(png, info);
    d.color_type = png_get_color_type(png, info);
    png_colorp plte = nullptr;
    int n = 0;
    // The palette belongs to libpng and goes with the read struct, so it is copied out.
    if (png_get_PLTE(png, info, &plte, &n)) d.palette.assign(plte, plte + n);
    size_t row = png_get_rowbytes(png, info);
    d.pixels.resize(row * d.height);
    for (png_uint_32 y = 0; y < d.height; y++) png_read_row(png, &d.pixels[y * row], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

class PngTest : public ::testing::Test {
   protected:
    std::string dir;
    void SetUp() override {
        dir = scratch_dir_make("zrs-png");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

TEST_F(PngTest, RoundTripKeepsColourNumbersAndPalette) {
    Frame frame;
    // Neighbouring rows differ by 7 colours, so a row written at the wrong place shows: x = 3, y =
    // 1 gives 1 + 7 = 8.
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++)
            frame.pixels[size_t(y * SCREEN_W + x)] = uint8_t((x / 3 + y * 7) % 16);
    // The three channels run differently, so swapped ones show. Entry 5 is 0x5A2: green 5, red 10,
    // blue 2, which times 17 must read back as 85, 170 and 34.
    for (int i = 0; i < 16; i++)
        frame.palette[size_t(i)] = uint16_t((i << 8) | ((15 - i) << 4) | (i / 2));

    std::string path = dir + "/shot.png", error;
    ASSERT_TRUE(png_write(path, frame, error)) << error;
    Decoded d;
    ASSERT_TRUE(decode(path, d));
    EXPECT_EQ(d.width, png_uint_32(SCREEN_W));
    EXPECT_EQ(d.height, png_uint_32(SCREEN_H));
    EXPECT_EQ(d.bit_depth, 8);
    EXPECT_EQ(d.color_type, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(d.palette.size(), 16u);
    for (int i = 0; i < 16; i++) {
        uint16_t grb = frame.palette[size_t(i)];
        EXPECT_EQ(d.palette[size_t(i)].green, ((grb >> 8) & 15) * 17) << i;
        EXPECT_EQ(d.palette[size_t(i)].red, ((grb >> 4) & 15) * 17) << i;
        EXPECT_EQ(d.palette[size_t(i)].blue, (grb & 15) * 17) << i;
    }
    // The sizes must agree first, as std::equal takes its length from the first range alone.
    ASSERT_EQ(d.pixels.size(), frame.pixels.size());
    EXPECT_TRUE(std::equal(d.pixels.begin(), d.pixels.end(), frame.pixels.begin()));
}

TEST_F(PngTest, UnwritablePathFailsWithTheReason) {
    Frame frame;
    std::string error;
    EXPECT_FALSE(png_write(dir + "/no/such/dir/shot.png", frame, error));
    EXPECT_NE(error.find("no/such/dir"), std::string::npos) << error;
}

TEST_F(PngTest, FullDiskIsAFailure) {
    Frame frame;
    std::string error;
    // On Linux this device opens normally and fails at the write, so the error must be noticed
    // after a successful open.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    EXPECT_FALSE(png_write("/dev/full", frame, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
