// Graphics BIOS of the stand-in: lines, boxes, fills, tiles and paints as the window frames
// call them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "machine/machine.h"

namespace {

// These numbers serve twice: as the argument of lio_service, and as the offset added to interrupt
// 0xA0 and to the ROM entry table, so their order is fixed. K_LINE, for instance, is 7 and answers
// interrupt 0xA7.
enum { K_INIT = 0, K_SCREEN, K_VIEW, K_COLOR, K_PALETTE, K_CLS, K_PSET, K_LINE };
constexpr int K_PAINT = 9, K_PAINT_TILE = 10, K_POINT = 15;

// Each helper writes its arguments into the one parameter block, calls the service, and the tests
// then judge the result by reading the planes back. Going through lio_service directly leaves
// interrupt vectors out of all but the ROM table test.
class LioTest : public ::testing::Test {
   protected:
    void SetUp() override { boot(MachineConfig{}); }
    void TearDown() override { machine_halt(); }

    void boot(const MachineConfig& c) {
        ASSERT_TRUE(machine_boot(c));
        // The services reach the tile through a segment and offset, so the buffer is mapped anew
        // after every boot, including the second one a test makes itself.
        tile_addr = machine_map_data(tile.data(), uint32_t(tile.size()));
    }

    // Fills nothing but the given fields; the block keeps what earlier calls left, as the
    // platform's shared block does.
    void word(int off, int v) {
        // Low byte first. Negative coordinates go in as two's complement: -20 becomes 0xEC, 0xFF.
        block[size_t(off)] = uint8_t(v & 0xFF);
        block[size_t(off + 1)] = uint8_t((v >> 8) & 0xFF);
    }
    void byte(int off, int v) { block[size_t(off)] = uint8_t(v); }

    // The function number goes in through the high byte of ax and the status comes back there. The
    // low byte is kept aside in last_al, because K_POINT answers with its colour in it.
    uint8_t call(int k, uint8_t function = 0) {
        Regs r;
        r.ax = uint16_t(function << 8);
        r.ptr = block.data();
        lio_service(k, r);
        last_al = reg_lo(r.ax);
        return reg_hi(r.ax);
    }

    // Palette mode 1 makes the BIOS draw in three planes, mode 2 in four.
    void colour_mode(int palette_mode) {
        byte(1, 0), byte(2, 0), byte(3, 7), byte(4, palette_mode);
        call(K_COLOR);
    }

    // Kind 0 is a straight line, 1 an outline, 2 a filled box. For a filled box, fill 0 uses the
    // line colour throughout and fill 1 takes the inside colour from the low byte of style; fill 2
    // needs the tile fields, which only tiled_box sets.
    uint8_t line(int x1, int y1, int x2, int y2, int colour, int kind, int fill = 0,
                 int style = 0) {
        word(0, x1), word(2, y1), word(4, x2), word(6, y2);
        byte(8, colour), byte(9, kind), byte(10, fill), word(11, style);
        return call(K_LINE);
    }

    // Filled box with the tile: `len` bytes of `tile`.
    void tiled_box(int x1, int y1, int x2, int y2, int len) {
        word(0, x1), word(2, y1), word(4, x2), word(6, y2);
        byte(8, 15), byte(9, 2), byte(10, 2), word(11, 0);
        byte(13, len), word(14, tile_addr.off), word(16, tile_addr.seg);
        call(K_LINE);
    }

    void paint_tile(int x, int y, int len, int border) {
        // The tile fields stand at other offsets than in tiled_box: length at 5 and address at 6,
        // against 13 and 14.
        word(0, x), word(2, y), byte(5, len), word(6, tile_addr.off), word(8, tile_addr.seg);
        byte(10, border), word(16, 0x12F8), word(18, 0x1200);
        call(K_PAINT_TILE);
    }

    // A row is 80 bytes, the leftmost dot is the top bit, and plane p supplies bit p of the
    // colour. (5, 1) is byte 80, mask 0x04. Coordinates are not checked, so they must lie on the
    // screen.
    static int pixel(int x, int y) {
        int c = 0;
        for (int p = 0; p < 4; p++)
            if (mach().planes[size_t(p)][size_t(y * 80 + x / 8)] & (0x80 >> (x % 8))) c |= 1 << p;
        return c;
    }

    // What a tile of `planes` bytes a row gives at (x, y).
    int tile_pixel(int x, int y, int len, int planes) const {
        // Rows repeat down the screen and bits across it, both counted from the screen's origin
        // and not the box's corner. With 8 bytes and 4 planes there are 2 rows, so y = 5 uses row
        // 1, bytes 4 to 7.
        int rows = len / planes, c = 0;
        for (int p = 0; p < planes; p++)
            if (tile[size_t((y % rows) * planes + p)] & (0x80 >> (x % 8))) c |= 1 << p;
        return c;
    }

    // Twenty bytes is just enough for paint_tile, whose last word lies at 18.
    std::array<uint8_t, 20> block{};
    std::array<uint8_t, 32> tile{};
    FarAddr tile_addr;
    uint8_t last_al = 0;
};

TEST_F(LioTest, ColourModeDecidesThePlanesDrawn) {
    colour_mode(1);
    EXPECT_EQ(lio_planes(), 3);
    // With plane 3 full, every dot starts at 8 or more, so a box in colour 0 that touches only
    // planes 0 to 2 leaves exactly 8.
    mach().planes[3].fill(0xFF);
    line(0, 0, 15, 3, 0, 2);  // colour 0 in three planes
    EXPECT_EQ(pixel(5, 1), 8) << "plane 3 is not the BIOS's in eight-colour mode";
    call(K_CLS);
    EXPECT_EQ(mach().planes[3][0], 0xFF);
    EXPECT_EQ(mach().planes[0][100], 0);

    colour_mode(2);
    EXPECT_EQ(lio_planes(), 4);
    line(0, 0, 15, 3, 0, 2);
    EXPECT_EQ(pixel(5, 1), 0);
    mach().planes[3].fill(0xFF);
    call(K_CLS);
    // Byte 31999 is the last of 80 * 400, so the clear has to reach the bottom right corner.
    for (int p = 0; p < 4; p++) EXPECT_EQ(mach().planes[size_t(p)][31999], 0) << p;
}

TEST_F(LioTest, ScreenColourPaletteAndViewAreRecorded) {
    byte(0, 3), byte(1, 0), byte(2, 0), byte(3, 1);
    EXPECT_EQ(call(K_SCREEN), 0);
    colour_mode(2);
    byte(0, 8), word(1, 0x777);
    call(K_PALETTE);
    // 0x1A lands in entry 10 and 0xF00F is stored as 0x00F.
    byte(0, 0x1A), word(1, 0xF00F);  // index and colour keep their meaningful bits
    call(K_PALETTE);
    word(0, 10), word(2, 20), word(4, 300), word(6, 200), byte(8, 1), byte(9, 2);
    EXPECT_EQ(call(K_VIEW), 0);
    const Lio& l = mach().lio;
    EXPECT_EQ(l.screen_mode, 3);
    EXPECT_EQ(l.display_page, 1);
    EXPECT_EQ(l.color_fg, 7);
    EXPECT_EQ(l.palette_mode, 2);
    EXPECT_EQ(l.palette[8], 0x777);
    EXPECT_EQ(l.palette[10], 0x00F);
    EXPECT_EQ(l.view_x1, 10);
    EXPECT_EQ(l.view_y2, 200);
    EXPECT_EQ(l.view_border, 2);
}

TEST_F(LioTest, LineAndBoxKinds) {
    colour_mode(2);
    line(10, 10, 20, 15, 3, 0);  // kind 0: a straight line, both ends included
    EXPECT_EQ(pixel(10, 10), 3);
    EXPECT_EQ(pixel(20, 15), 3);
    EXPECT_EQ(pixel(21, 15), 0);
    EXPECT_EQ(pixel(20, 10), 0);

    line(100, 50, 140, 60, 5, 1);  // kind 1: outline only
    for (auto [x, y] : {std::pair{100, 50}, {140, 50}, {100, 60}, {140, 60}, {120, 50}, {100, 55}})
        EXPECT_EQ(pixel(x, y), 5) << x << "," << y;
    EXPECT_EQ(pixel(120, 55), 0);
    EXPECT_EQ(pixel(141, 55), 0);

    // The x coordinates are also given right to left, which must draw the same dots.
    line(200, 30, 180, 30, 6, 1);  // a box of zero height is a horizontal line
    for (int x = 180; x <= 200; x++) EXPECT_EQ(pixel(x, 30), 6);
    EXPECT_EQ(pixel(179, 30), 0);
    EXPECT_EQ(pixel(190, 31), 0);
    EXPECT_EQ(pixel(190, 29), 0);

    line(300, 100, 310, 110, 9, 2, 0);  // filled in its colour
    EXPECT_EQ(pixel(305, 105), 9);
    EXPECT_EQ(pixel(300, 100), 9);
    line(300, 200, 310, 210, 9, 2, 1, 0x0C04);  // inside in style's low byte
    EXPECT_EQ(pixel(300, 200), 9);
    EXPECT_EQ(pixel(310, 205), 9);
    EXPECT_EQ(pixel(301, 201), 4);
    EXPECT_EQ(pixel(309, 209), 4);
    EXPECT_EQ(pixel(311, 205), 0);
}

TEST_F(LioTest, DrawingIsClippedToTheScreen) {
    colour_mode(2);
    // The border runs outside the screen on all four sides, so the corners show the inside colour
    // 2 and not the border's 1.
    EXPECT_EQ(line(-20, -20, 700, 500, 1, 2, 1, 2), 0);
    EXPECT_EQ(pixel(0, 0), 2);
    EXPECT_EQ(pixel(639, 399), 2);
    line(630, 390, 660, 420, 4, 1);  // outline leaving the screen on the right and bottom
    EXPECT_EQ(pixel(630, 395), 4);
    EXPECT_EQ(pixel(635, 390), 4);
    EXPECT_EQ(pixel(635, 395), 2);
}

TEST_F(LioTest, TileIsLaidInScreenCoordinatesOverTheWholeBox) {
    for (int planes : {4, 3}) {
        SCOPED_TRACE(planes);
        colour_mode(planes == 4 ? 2 : 1);
        // The three-plane pass comes second and its K_CLS leaves plane 3 alone, so bits of the
        // first pass's tile would otherwise still be read by pixel().
        mach().planes[3].fill(0);  // as the platform does before clearing
        call(K_CLS);
        // Two rows of different dot patterns in every plane.
        const uint8_t rows[2][4] = {{0xF0, 0xCC, 0xAA, 0x81}, {0x0F, 0x33, 0x55, 0x7E}};
        // Bytes are packed by plane count: row 1 starts at tile[4] with four planes and at tile[3]
        // with three.
        for (int r = 0; r < 2; r++)
            for (int p = 0; p < planes; p++) tile[size_t(r * planes + p)] = rows[r][p];
        int len = 2 * planes;
        tiled_box(3, 5, 20, 8, len);  // starts mid-byte and on an odd line
        for (int y = 4; y <= 9; y++) {
            // The scan goes past the box on every side, so dots spilled from a partly covered byte
            // are caught.
            for (int x = 0; x <= 24; x++) {
                bool inside = x >= 3 && x <= 20 && y >= 5 && y <= 8;
                EXPECT_EQ(pixel(x, y), inside ? tile_pixel(x, y, len, planes) : 0) << x << "," << y;
            }
        }
    }
}

TEST_F(LioTest, PaintTileFillsTheBoundedRegionOnly) {
    colour_mode(2);
    line(10, 10, 60, 40, 1, 1);  // border in colour 1
    line(70, 10, 80, 20, 1, 1);  // another region, must stay untouched
    tile = {};
    tile[0] = 0xFF, tile[1] = 0x00, tile[2] = 0xFF, tile[3] = 0x00;  // row 0: colour 5
    tile[4] = 0x00, tile[5] = 0xFF, tile[6] = 0x00, tile[7] = 0x00;  // row 1: colour 2
    paint_tile(30, 20, 8, 1);
    for (int y = 11; y <= 39; y++)
        for (int x = 11; x <= 59; x++) ASSERT_EQ(pixel(x, y), y % 2 ? 2 : 5) << x << "," << y;
    EXPECT_EQ(pixel(10, 20), 1);
    EXPECT_EQ(pixel(60, 40), 1);
    EXPECT_EQ(pixel(9, 20), 0);
    EXPECT_EQ(pixel(61, 20), 0);
    EXPECT_EQ(pixel(75, 15), 0);
    EXPECT_EQ(pixel(0, 0), 0);
}

TEST_F(LioTest, PaintSpreadsToFourNeighboursOnly) {
    colour_mode(2);
    // A diagonal of border dots closes a triangle against four-neighbour spreading.
    line(0, 100, 0, 140, 3, 1);
    line(0, 100, 40, 100, 3, 1);
    // The dots of this line satisfy x + y = 140 and touch only at their corners. The seed (5, 105)
    // lies on one side; (30, 130), with sum 160, lies on the other and would be reached by
    // spreading diagonally.
    line(40, 100, 0, 140, 3, 0);
    tile.fill(0);
    tile[0] = tile[4] = 0xFF;  // colour 1 in both rows
    paint_tile(5, 105, 8, 3);
    EXPECT_EQ(pixel(5, 105), 1);
    EXPECT_EQ(pixel(30, 130), 0) << "painted across a diagonal border";
    EXPECT_EQ(pixel(600, 300), 0);
}

TEST_F(LioTest, PaintStartingOnTheBorderColourPaintsNothing) {
    colour_mode(2);
    // As the boxed frame does it: the whole box already in the border colour.
    line(376, 301, 581, 347, 1, 2, 1, 1);
    line(381, 306, 576, 342, 1, 1);
    auto before = mach().planes;
    // 0xAA in every plane gives colours 15 and 0 by turns, neither equal to the border's 1, so any
    // painted dot would change the planes.
    tile.fill(0xAA);
    paint_tile(377, 302, 8, 1);
    EXPECT_EQ(mach().planes, before);
}

TEST_F(LioTest, PlainPaintAndPoints) {
    colour_mode(2);
    line(100, 100, 120, 110, 12, 1);
    word(0, 110), word(2, 105), byte(4, 6), byte(5, 12), word(6, 0x12F8), word(8, 0x1200);
    EXPECT_EQ(call(K_PAINT), 0);
    EXPECT_EQ(pixel(101, 101), 6);
    EXPECT_EQ(pixel(119, 109), 6);
    EXPECT_EQ(pixel(100, 105), 12);
    EXPECT_EQ(pixel(99, 105), 0);

    word(0, 200), word(2, 50), byte(4, 13);
    call(K_PSET, 1);
    EXPECT_EQ(pixel(200, 50), 13);
    word(0, 110), word(2, 105);
    call(K_POINT);
    EXPECT_EQ(last_al, 6);
    word(0, 200), word(2, 50);
    call(K_POINT);
    EXPECT_EQ(last_al, 13);
    // The dot is 13 beforehand and the block asks for 0xFF, so reading 0 afterwards shows that
    // function 2 does not take its colour from byte 4.
    byte(4, 0xFF);
    call(K_PSET, 2);
    EXPECT_EQ(pixel(200, 50), 0);
}

TEST_F(LioTest, ServicesNotProvidedAnswerSuccessAndDrawNothing) {
    colour_mode(2);
    block.fill(0x11);
    auto before = mach().planes;
    for (int k : {8, 11, 12, 13, 14}) {
        Regs r;
        // The high byte starts at 0x55, so a service that left the registers untouched would not
        // pass for success.
        r.ax = 0x5500;
        r.ptr = block.data();
        lio_service(k, r);
        EXPECT_EQ(reg_hi(r.ax), 0) << k;
    }
    EXPECT_EQ(mach().planes, before);
}

TEST_F(LioTest, ReachedThroughTheRomEntryTable) {
    // Entries are 4 bytes each from offset 6, which puts K_LINE's at 34. Its first two bytes are
    // the handler's offset, low byte first.
    const uint8_t* rom = mem_ptr(LIO_ROM_SEGMENT, 6 + 4 * K_LINE, 2);
    ASSERT_NE(rom, nullptr);
    mach().vectors[0xA0 + K_LINE] = FarAddr{LIO_ROM_SEGMENT, uint16_t(rom[0] | rom[1] << 8)};
    word(0, 0), word(2, 0), word(4, 7), word(6, 0), byte(8, 2), byte(9, 1);
    Regs r;
    r.ptr = block.data();
    int86(0xA0 + K_LINE, r);
    EXPECT_EQ(pixel(7, 0), 2);
    // The counter confirms that the interrupt ended in the line service, and did so once.
    EXPECT_EQ(mach().lio.calls[K_LINE], 1u);
}

TEST_F(LioTest, FailingBiosAnswersItsStatusAndDrawsNothing) {
    machine_halt();
    MachineConfig c;
    c.lio_fail_status = 0x05;
    boot(c);
    // The plane needs some ink, or a K_CLS that cleared the screen despite its failure status
    // would go unnoticed.
    mach().planes[0].fill(0x0F);
    auto before = mach().planes;
    EXPECT_EQ(line(0, 0, 100, 100, 7, 2), 0x05);
    EXPECT_EQ(call(K_CLS), 0x05);
    tile.fill(0xFF);
    paint_tile(50, 50, 8, 1);
    byte(0, 3), word(1, 0xFFF);
    EXPECT_EQ(call(K_PALETTE), 0x05);
    EXPECT_EQ(call(K_INIT), 0x05);
    EXPECT_EQ(mach().planes, before);
    EXPECT_EQ(mach().lio.palette[3], 0);
}

}  // namespace
