// Graphics BIOS calls: installation, the parameter block as each call leaves it, the mode
// register after screen calls, and clearing with three and four planes.
#include "platform/lio.h"

#include <array>
#include <cstring>

#include "platform/dos.h"
#include "platform/palette.h"
#include "tests/support/ui_fixture.h"

namespace {

// Words are read low byte first and one byte at a time, so odd offsets work: BC 0A reads as
// 0x0ABC.
uint16_t word_at(const uint8_t* p, int at) {
    return uint16_t(p[at] | (p[at + 1] << 8));
}

class PlatformLioTest : public UiTest {};

TEST_F(PlatformLioTest, InitInstallsTheRomEntriesAndAReturnForC5) {
    for (int k = 0; k < 16; k++) {
        // Entries are four bytes apart from offset 6, and their first word is the routine's
        // offset. For k = 1 the word at offset 10 belongs to vector A1.
        const uint8_t* e = mem_ptr(0xF990, uint16_t(6 + 4 * k), 2);
        ASSERT_NE(e, nullptr);
        // No vector may hold its ROM address yet, or the same comparison after lio_init would
        // prove nothing.
        EXPECT_NE(dos_get_vector(uint8_t(0xA0 + k)), (FarAddr{0xF990, word_at(e, 0)}));
    }
    EXPECT_EQ(lio_init(), 0);
    EXPECT_TRUE(mach().lio.initialised);
    for (int k = 0; k < 16; k++) {
        const uint8_t* e = mem_ptr(0xF990, uint16_t(6 + 4 * k), 2);
        EXPECT_EQ(dos_get_vector(uint8_t(0xA0 + k)), (FarAddr{0xF990, word_at(e, 0)}))
            << "vector " << std::hex << 0xA0 + k;
    }
    // Unlike the sixteen others, this vector points into the program's own segment. The marker in
    // AX must come back unchanged from the call.
    FarAddr c5 = dos_get_vector(0xC5);
    EXPECT_EQ(c5.seg, PROGRAM_CODE_SEGMENT);
    Regs r;
    r.ax = 0x1234;
    int86(0xC5, r);
    EXPECT_EQ(r.ax, 0x1234);
}

TEST_F(PlatformLioTest, InitReturnsTheBiosStatus) {
    cfg.lio_fail_status = 0x07;
    // The status is set in cfg first, and the machine is then started again with it.
    reboot();
    EXPECT_EQ(lio_init(), 0x07);
}

TEST_F(PlatformLioTest, BlockFieldsAtTheirOffsetsOthersKept) {
    ASSERT_EQ(lio_init(), 0);
    // All calls share this one block, each with its own layout. The pointer stays in use
    // throughout, so bytes left by one call can be checked after the next.
    const uint8_t* b = lio_param_block();

    // The palette number takes one byte, which puts the colour word at the odd offset 1.
    lio_palette(9, 0x0ABC);
    EXPECT_EQ(b[0], 9);
    EXPECT_EQ(word_at(b, 1), 0x0ABC);

    // The colour call leaves +0 alone.
    lio_color(0x11, 0x22, 7, 2);
    EXPECT_EQ(b[0], 9) << "+0 untouched";
    EXPECT_EQ(b[1], 0x11);
    EXPECT_EQ(b[2], 0x22);
    EXPECT_EQ(b[3], 7);
    EXPECT_EQ(b[4], 2);

    const uint8_t tile[8] = {0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF};
    // The negative x1 checks that coordinates outside the screen are stored as signed words: -3
    // becomes FD FF.
    lio_line(-3, 5, 700, 399, 6, LIO_KIND_FILLED, LIO_FILL_TILE, 0x0102, 8, tile);
    EXPECT_EQ(int16_t(word_at(b, 0)), -3);
    EXPECT_EQ(word_at(b, 2), 5);
    EXPECT_EQ(word_at(b, 4), 700);
    EXPECT_EQ(word_at(b, 6), 399);
    EXPECT_EQ(b[8], 6);
    EXPECT_EQ(b[9], LIO_KIND_FILLED);
    EXPECT_EQ(b[10], LIO_FILL_TILE);
    EXPECT_EQ(word_at(b, 11), 0x0102);
    EXPECT_EQ(b[13], 8);
    // The tile is passed as a far pointer, offset at +14 and segment at +16, with its length at
    // +13.
    const uint8_t* t = mem_ptr(word_at(b, 16), word_at(b, 14), 8);
    ASSERT_NE(t, nullptr) << "the tile lies where the BIOS can read it";
    EXPECT_EQ(std::memcmp(t, tile, 8), 0);

    // The paint call leaves +4 (here the line's x2 low byte) alone.
    uint8_t kept4 = b[4];
    const uint8_t tile2[6] = {0xAA, 0xFF, 0x55, 0x55, 0xFF, 0xAA};
    lio_paint_tile(100, 200, 6, tile2, 12);
    EXPECT_EQ(word_at(b, 0), 100);
    EXPECT_EQ(word_at(b, 2), 200);
    EXPECT_EQ(b[4], kept4);
    // Here the length is at +5 and the tile's far pointer at +6 and +8, unlike in the line call.
    EXPECT_EQ(b[5], 6);
    EXPECT_EQ(b[10], 12);
    // The paint call overwrites +16, where the line call had put its tile segment.
    EXPECT_EQ(word_at(b, 16), 0x12F8);
    EXPECT_EQ(word_at(b, 18), 0x1200);
    t = mem_ptr(word_at(b, 8), word_at(b, 6), 6);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::memcmp(t, tile2, 6), 0);

    lio_screen(3, 0, 0, 1);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(b[3], 1);
    EXPECT_EQ(b[5], 6) << "+5 untouched by the screen call";
}

TEST_F(PlatformLioTest, EveryCallGoesWithFunctionCodeZero) {
    ASSERT_EQ(lio_init(), 0);
    // Tracing starts after lio_init, so only the six calls below can be counted.
    mach().trace_on = true;
    lio_screen(3, 0, 0, 1);
    lio_color(0, 0, 7, 2);
    lio_palette(1, 0x00F);
    lio_cls();
    lio_line(0, 0, 10, 10, 1, LIO_KIND_BOX, LIO_FILL_COLOUR);
    const uint8_t tile[8] = {};
    lio_paint_tile(5, 5, 8, tile, 1);
    int calls = 0;
    for (const std::string& line : mach().trace) {
        if (line.rfind("int A", 0) != 0) continue;
        calls++;
        // A line begins like "int A1 ax=0000": six characters of interrupt, a space, then the
        // seven compared here.
        EXPECT_EQ(line.substr(7, 7), "ax=0000") << line;
    }
    // Without this count the loop would also pass on a trace with no matching lines.
    EXPECT_EQ(calls, 6);
}

TEST_F(PlatformLioTest, ModeRegisterResetAfterEveryScreenCall) {
    // The second pass makes the BIOS report failure; the register must be written even then.
    for (uint8_t fail : {uint8_t(0), uint8_t(0x05)}) {
        SCOPED_TRACE(int(fail));
        cfg.lio_fail_status = fail;
        reboot();
        // The result is not checked, since the second pass runs with a failure status.
        lio_init();
        mach().trace_on = true;
        EXPECT_EQ(lio_screen(3, 0, 0, 1), fail);
        EXPECT_EQ(lio_screen(3, 0, 0, 1), fail);
        std::vector<std::string> want = {"int A1", "out 68=08", "int A1", "out 68=08"};
        // Interrupt lines are cut to their first six characters to drop the registers; port lines
        // are compared whole.
        std::vector<std::string> got;
        for (const std::string& line : mach().trace)
            got.push_back(line.rfind("int", 0) == 0 ? line.substr(0, 6) : line);
        EXPECT_EQ(got, want);
        ASSERT_EQ(mach().port_writes.size(), 2u);
        EXPECT_EQ(mach().port_writes[1], (std::pair<uint16_t, uint8_t>{0x68, 0x08}));
    }
}

TEST_F(PlatformLioTest, ClearingWithThreeAndFourPlanes) {
    struct Case {
        int16_t planes;
        int16_t palette_mode;
        bool plane3_cleared;
    };
    for (Case c : {Case{4, 2, true}, Case{3, 1, false}}) {
        SCOPED_TRACE(c.planes);
        reboot();
        // The plane count is set on the restarted machine, ahead of both lio_init and the colour
        // call.
        plane_count_set(c.planes);
        lio_init();
        lio_color(0, 0, 7, c.palette_mode);
        // A non-zero fill in all four planes makes a cleared byte distinguishable from an
        // untouched one.
        for (int k = 0; k < 4; k++) std::memset(plane(k), 0x5A, PLANE_BYTES);
        EXPECT_EQ(lio_cls(), 0);
        // Offset 31999 is the last byte of 400 lines of 80 bytes, so the clear must reach the
        // bottom right corner.
        for (int k = 0; k < 3; k++) EXPECT_EQ(plane(k)[31999], 0) << "plane " << k;
        uint8_t want3 = c.plane3_cleared ? 0 : 0x5A;
        int differing = 0;
        // The whole plane is compared, but differences are added up so that a failure gives one
        // message and not thousands.
        for (uint32_t i = 0; i < PLANE_BYTES; i++) differing += plane(3)[i] != want3;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(PlatformLioTest, TiledBoxReachesThePlanes) {
    lio_init();
    lio_color(0, 0, 7, 2);
    // Two rows: line parity 0 in colour 5, parity 1 in colour 10.
    const uint8_t tile[8] = {0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF};
    // Columns 16 to 31 fill bytes 2 and 3 of a line exactly, so whole bytes can be compared
    // without masking. Each line takes four tile bytes, one per plane.
    lio_line(16, 10, 31, 11, 3, LIO_KIND_FILLED, LIO_FILL_TILE, 0, 8, tile);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(plane(k)[10 * 80 + 2], tile[k]) << "line 10, plane " << k;
        EXPECT_EQ(plane(k)[11 * 80 + 3], tile[4 + k]) << "line 11, plane " << k;
        // The line just below the box must stay blank.
        EXPECT_EQ(plane(k)[12 * 80 + 2], 0) << "line 12, plane " << k;
    }
}

TEST_F(PlatformLioTest, PalettesFollowTheirRule) {
    lio_init();
    // Each colour number is built from its low three bits: 5 gives 0xF0F at full level. With
    // sixteen colours the upper half uses level 10, so 13 gives 0xA0A; with eight it repeats the
    // lower half.
    auto expected = [](int i, bool sixteen) {
        uint16_t level = (!sixteen || i < 8) ? 15 : 10;
        uint16_t v = 0;
        if (i & 1) v |= level;       // blue
        if (i & 2) v |= level << 4;  // red
        if (i & 4) v |= level << 8;  // green
        return v;
    };
    palette_load_8();
    for (int i = 0; i < 16; i++) EXPECT_EQ(mach().lio.palette[size_t(i)], expected(i, false)) << i;

    // The eight-colour load has already raised this counter, so only the difference counts.
    uint32_t before = mach().lio.calls[4];
    palette_load_16();
    EXPECT_EQ(mach().lio.calls[4] - before, 17u) << "sixteen entries and entry 8 once more";
    for (int i = 0; i < 16; i++) {
        // By the rule entry 8 has no colour bits and would be a second black, so it is expected as
        // grey 0x777.
        uint16_t want = i == 8 ? 0x777 : expected(i, true);
        EXPECT_EQ(mach().lio.palette[size_t(i)], want) << i;
        EXPECT_EQ(PALETTE_16[i], want) << i;
    }
}

}  // namespace
