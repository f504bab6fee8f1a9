// The window's picture against the screenshot's: both conversions of the planes give, pixel by
// pixel, the colour number screen_capture reads through the palette as screen_rgb gives it.
#include "host/live/convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "machine/display/screen.h"
#include "machine/machine.h"

namespace {

using Convert = void (*)(const Planes&, const std::array<uint16_t, 16>&, uint32_t*);

class ConvertTest : public ::testing::Test {
   protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(machine_boot(MachineConfig{}, &error)) << error;
    }
    void TearDown() override { machine_halt(); }

    // The machine's current planes and palette through `convert`, each pixel checked against
    // the captured colour number and screen_rgb; the first difference is reported.
    static void expect_same_picture(Convert convert, const char* name) {
        Machine& m = mach();
        auto frame = std::make_unique<Frame>();
        screen_capture(*frame);
        std::vector<uint32_t> out(size_t(SCREEN_W) * SCREEN_H, 0);
        convert(m.planes, m.lio.palette, out.data());
        for (size_t i = 0; i < out.size(); i++) {
            uint8_t r, g, b;
            screen_rgb(m.lio.palette[frame->pixels[i]], r, g, b);
            const uint32_t want = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
            if (out[i] != want) {
                ADD_FAILURE() << name << ": pixel (" << i % SCREEN_W << ", " << i / SCREEN_W
                              << ") colour " << int(frame->pixels[i]) << " is " << std::hex
                              << out[i] << ", not " << want;
                return;
            }
        }
    }
    static void expect_both() {
        expect_same_picture(planes_to_argb, "planes_to_argb");
        expect_same_picture(planes_to_argb_portable, "planes_to_argb_portable");
    }
};

TEST_F(ConvertTest, RandomPlanesAndPalettes) {
    std::mt19937 rng(20261220);
    Machine& m = mach();
    for (int round = 0; round < 4; round++) {
        for (auto& plane : m.planes)
            for (auto& b : plane) b = uint8_t(rng());
        for (auto& v : m.lio.palette) v = uint16_t(rng() & 0xFFF);
        expect_both();
    }
}

// Each colour number alone over the whole screen, under a palette of distinct entries with
// every level of every channel used somewhere: a swapped plane or channel shows at once.
TEST_F(ConvertTest, EveryColourNumberEverywhere) {
    Machine& m = mach();
    for (int i = 0; i < 16; i++)
        m.lio.palette[size_t(i)] = uint16_t(i << 8 | (15 - i) << 4 | (i * 7 & 15));
    for (int c = 0; c < 16; c++) {
        for (int k = 0; k < 4; k++) m.planes[size_t(k)].fill(c >> k & 1 ? 0xFF : 0x00);
        expect_both();
    }
}

// A single lit pixel moving through all eight bit positions and across plane bytes that the
// vector code takes in different groups.
TEST_F(ConvertTest, SinglePixelsAtEveryBitAndGroupEdge) {
    Machine& m = mach();
    for (int i = 0; i < 16; i++) m.lio.palette[size_t(i)] = uint16_t(i * 0x111);
    for (uint32_t at : {0u, 1u, 3u, 4u, 15u, 16u, 31999u}) {
        for (int bit = 0; bit < 8; bit++) {
            for (auto& plane : m.planes) plane.fill(0);
            m.planes[size_t(bit % 4)][at] = uint8_t(0x80 >> bit);
            expect_both();
        }
    }
}

}  // namespace
