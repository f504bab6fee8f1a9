// Mouse driver of the stand-in: both numberings, the range, show/hide, the pointer's
// save-under and the handshake with the host's input pump.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "machine/display/screen.h"
#include "machine/machine.h"

namespace {

// Plays both sides of the mouse driver: the program's, through interrupt 0x33, and the host's,
// through the mouse_host functions that move the pointer and press buttons. Results are checked in
// the returned registers, in the driver's state and in the four planes, where the pointer is
// really drawn. Each test starts with the words numbering; those that need the other, or a clean
// driver, boot again midway.
class MouseTest : public ::testing::Test {
   protected:
    void SetUp() override { boot(MOUSE_NUMBERING_WORDS); }
    void TearDown() override { machine_halt(); }

    void boot(int numbering) {
        MachineConfig c;
        c.mouse_numbering = numbering;
        ASSERT_TRUE(machine_boot(c));
    }

    // Answers come back in the same registers that carried the arguments, so an unchanged register
    // shows as the value passed in.
    static Regs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        Regs r;
        r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx;
        int86(0x33, r);
        return r;
    }

    // Noise makes a byte restored wrongly stand out, which a blank screen could hide. The fixed
    // seed repeats the same picture in each run.
    static void scribble() {
        std::mt19937 rng(7);
        for (auto& plane : mach().planes)
            for (auto& b : plane) b = uint8_t(rng());
    }

    // Gathers the colour from one bit in each plane, plane 0 lowest. The leftmost dot is a byte's
    // top bit: (101, 50) is byte 50 * 80 + 12 = 4012, mask 0x80 >> 5 = 0x04.
    static int pixel(int x, int y) {
        int c = 0;
        for (int p = 0; p < 4; p++)
            if (mach().planes[size_t(p)][size_t(y * 80 + x / 8)] & (0x80 >> (x % 8))) c |= 1 << p;
        return c;
    }
};

TEST_F(MouseTest, ResetAnswersInstalledOrNothing) {
    Regs r = call(0);
    EXPECT_EQ(r.ax, 0xFFFF);
    machine_halt();
    MachineConfig c;
    c.mouse = false;
    ASSERT_TRUE(machine_boot(c));
    EXPECT_EQ(call(0).ax, 0) << "no driver: the vector is a bare interrupt return";
}

TEST_F(MouseTest, StateInBothNumberings) {
    struct Case {
        bool left, right;
        uint16_t ax_words, bx_words, bx_bits;
    };
    // One numbering answers with a whole word per button, left in AX and right in BX; the other
    // packs both into BX, left as bit 0 and right as bit 1.
    const Case cases[] = {{false, false, 0, 0, 0},
                          {true, false, 0xFFFF, 0, 1},
                          {false, true, 0, 0xFFFF, 2},
                          {true, true, 0xFFFF, 0xFFFF, 3}};
    for (int numbering : {MOUSE_NUMBERING_WORDS, MOUSE_NUMBERING_BITS}) {
        boot(numbering);
        for (const Case& c : cases) {
            mouse_host_move(123, 45);
            mouse_host_button(0, c.left);
            mouse_host_button(1, c.right);
            Regs r = call(3);
            EXPECT_EQ(r.cx, 123);
            EXPECT_EQ(r.dx, 45);
            if (numbering == MOUSE_NUMBERING_WORDS) {
                EXPECT_EQ(r.ax, c.ax_words);
                EXPECT_EQ(r.bx, c.bx_words);
            } else {
                EXPECT_EQ(r.bx, c.bx_bits);
            }
        }
    }
}

TEST_F(MouseTest, RangeFunctionsByNumberingAndClamping) {
    // Common numbering: 0x10 and 0x11; 7 and 8 are the right button's logs there.
    call(0x10, 0, 100, 200);
    call(0x11, 0, 50, 60);
    // Taken as range calls, these two would set the limits to 0 and fail the checks below.
    call(7, 1, 0, 0);
    call(8, 1, 0, 0);
    EXPECT_EQ(mach().mouse.min_x, 100);
    EXPECT_EQ(mach().mouse.max_y, 60);
    EXPECT_EQ(call(3).cx, 200) << "the pointer is pulled into a new range";
    mouse_host_move(5, 500);
    Regs r = call(3);
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(r.dx, 60);
    call(4, 0, 150, 55);
    r = call(3);
    EXPECT_EQ(r.cx, 150);
    EXPECT_EQ(r.dx, 55);
    // Coordinates are signed: 0xFFFF must land on the lower limit 100, where an unsigned reading
    // would give the upper limit 200.
    call(4, 0, 0xFFFF, 1000);  // -1, 1000
    r = call(3);
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(r.dx, 60);

    boot(MOUSE_NUMBERING_BITS);
    call(7, 0, 10, 20);
    call(8, 0, 30, 40);
    call(0x10, 0, 300, 400);  // not a service of this numbering
    // With x limited to 10..20 and y to 30..40, (639, 0) becomes (20, 30). Had 0x10 been obeyed, x
    // would be at least 300.
    mouse_host_move(639, 0);
    r = call(3);
    EXPECT_EQ(r.cx, 20);
    EXPECT_EQ(r.dx, 30);
}

TEST_F(MouseTest, PressAndReleaseLogs) {
    mouse_host_move(10, 20);
    mouse_host_button(0, true);
    mouse_host_button(0, false);
    mouse_host_move(30, 40);
    mouse_host_button(0, true);
    mouse_host_button(1, true);
    // Two presses since the start, the position being that of the latest one; AX tells that the
    // button is down now.
    Regs r = call(5, 0);
    EXPECT_EQ(r.ax & 1, 1);
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(r.cx, 30);
    EXPECT_EQ(r.dx, 40);
    EXPECT_EQ(call(5, 0).bx, 0) << "the count restarts after each query";
    // Releases keep a count and a position of their own: the one release happened at (10, 20),
    // before the move.
    r = call(6, 0);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 10);
    // Here the right button's presses and releases have services 7 and 8, while the other
    // numbering below asks 5 and 6 with the button in BX.
    r = call(7, 1);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(call(8, 1).bx, 0);

    boot(MOUSE_NUMBERING_BITS);
    mouse_host_move(70, 80);
    mouse_host_button(1, true);
    mouse_host_button(1, false);
    mouse_host_button(1, true);
    r = call(5, 1);
    EXPECT_EQ(r.ax & 2, 2);
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(r.cx, 70);
    EXPECT_EQ(call(6, 1).bx, 1);
    EXPECT_EQ(call(5, 0).bx, 0);
}

// Showing is a flag and not a counter: one hide undoes two shows. A second show must not save the
// arrow itself as background, and a second hide must not change the planes.
TEST_F(MouseTest, ShowAndHideDoNotNest) {
    scribble();
    auto before = mach().planes;
    call(1);
    call(1);
    EXPECT_TRUE(mach().mouse.shown);
    EXPECT_NE(mach().planes, before);
    call(2);
    EXPECT_FALSE(mach().mouse.shown);
    EXPECT_EQ(mach().planes, before);
    call(2);
    EXPECT_EQ(mach().planes, before);
}

TEST_F(MouseTest, PointerIsAWhiteArrowWithABlackEdge) {
    mouse_host_move(101, 50);
    mach().planes[0].fill(0xFF);  // colour 1 everywhere
    call(1);
    EXPECT_EQ(pixel(101, 50), 0) << "the tip is edge";
    EXPECT_EQ(pixel(101, 55), 0);
    EXPECT_EQ(pixel(103, 56), 15);
    // Dot 100 shares its byte (96 to 103) with the tip at 101, so drawing has to mask single dots
    // and not replace whole bytes.
    EXPECT_EQ(pixel(100, 50), 1);
    EXPECT_EQ(pixel(110, 50), 1) << "beside the arrow the picture shows";
}

TEST_F(MouseTest, SaveUnderRestoresThePlanesByteForByte) {
    struct Pos {
        int x, y;
    };
    // Byte-aligned, mid-byte, and clipped at the right and bottom edges.
    for (Pos start : {Pos{320, 200}, Pos{3, 0}, Pos{635, 392}, Pos{639, 399}, Pos{630, 100}}) {
        SCOPED_TRACE(testing::Message() << start.x << "," << start.y);
        boot(MOUSE_NUMBERING_WORDS);
        scribble();
        auto before = mach().planes;
        Frame plain;
        screen_capture(plain);
        mouse_host_move(start.x, start.y);
        call(1);
        Frame seen;
        screen_capture(seen);
        // The planes hold the arrow by now, yet the capture must equal the one taken before it was
        // shown.
        EXPECT_EQ(seen.pixels, plain.pixels) << "the save-under holds what lies beneath";
        // From (3, 0) this asks for (-18, -13), so positions off the screen are tried as well.
        mouse_host_move(start.x - 21, start.y - 13);  // moves while shown
        mouse_host_move(start.x - 2, start.y + 1);
        call(4, 0, uint16_t(start.x), uint16_t(start.y));
        screen_capture(seen);
        EXPECT_EQ(seen.pixels, plain.pixels);
        call(2);
        // The captures leave the pointer out, so only the raw planes, compared after the hide,
        // prove that each bit came back.
        EXPECT_EQ(mach().planes, before);
    }
}

TEST_F(MouseTest, EraseTellsDrawingUnderTheShownPointerByAnyoneElse) {
    // The driver's own moves, clipped places and a reset leave nothing to report.
    scribble();
    mouse_host_move(3, 0);
    call(1);
    mouse_host_move(635, 392);
    call(4, 0, 639, 399);
    call(0x10, 0, 100, 200);
    call(2);
    call(1);
    call(0);
    EXPECT_EQ(mach().mouse.foreign.count, 0u);

    // A dot changed in the byte of the arrow's tip, then one in a byte the arrow leaves alone on
    // that row but the save-under spans: each hide finds its change, the first is described.
    struct Case {
        int x, y, plane, pixel_x, pixel_y;
    };
    // The first change flips dot 207 (mask 0x01 in byte 25), but the report names x = 200: a found
    // change is placed at the left edge of its byte.
    const Case cases[] = {{203, 100, 2, 200, 100}, {203, 100, 0, 216, 115}};
    uint32_t want = 0;
    for (const Case& c : cases) {
        mouse_host_move(c.x, c.y);
        call(1);
        // Read after the show, so it is the number of the last driver call before the drawing; the
        // hide that finds it is the next one.
        const uint32_t shown_at = mach().mouse.calls;
        mach().planes[size_t(c.plane)][size_t(c.pixel_y * 80 + c.pixel_x / 8)] ^= 0x01;
        EXPECT_EQ(mach().mouse.foreign.count, want) << "found only when the pointer comes off";
        call(2);
        EXPECT_EQ(mach().mouse.foreign.count, ++want);
        // Later finds only raise the count, so the description is compared once.
        if (want == 1) {
            const MouseForeignDraw& f = mach().mouse.foreign;
            EXPECT_EQ(f.pointer_x, c.x);
            EXPECT_EQ(f.pointer_y, c.y);
            EXPECT_EQ(f.pixel_x, c.pixel_x);
            EXPECT_EQ(f.pixel_y, c.pixel_y);
            EXPECT_EQ(f.plane, c.plane);
            EXPECT_EQ(f.drawn_call, shown_at);
            EXPECT_EQ(f.found_call, shown_at + 1);
        }
    }
    // A host move takes the pointer off as well; a byte outside the pointer is no one's concern.
    call(1);
    // The byte at the top left is far from the pointer at (203, 100), so the move below must not
    // report it.
    mach().planes[3][0] ^= 0xFF;
    mouse_host_move(300, 300);
    EXPECT_EQ(mach().mouse.foreign.count, want);
    // Mask 0x80 in byte 37 is dot 296, left of the tip at 300; it counts because whole bytes are
    // compared.
    mach().planes[1][size_t(300 * 80 + 300 / 8)] ^= 0x80;
    mouse_host_move(310, 300);
    EXPECT_EQ(mach().mouse.foreign.count, want + 1);
}

TEST_F(MouseTest, StateQueryAsksForInputFirstAndMarksTheChangeSeen) {
    struct Ctx {
        int calls = 0;
        // Starts true so that the false found later can only have come from the pump.
        bool blocking = true;
    } ctx;
    mach().pump.ctx = &ctx;
    // Runs inside the state query, before its answer is made up: the move it brings must be in the
    // registers of that same query, and is still unseen while the pump runs.
    mach().pump.fn = [](void* p, bool blocking) {
        auto* c = static_cast<Ctx*>(p);
        c->calls++;
        c->blocking = blocking;
        mouse_host_move(222, 111);
        EXPECT_FALSE(mouse_change_seen());
    };
    Regs r = call(3);
    EXPECT_EQ(ctx.calls, 1);
    EXPECT_FALSE(ctx.blocking);
    EXPECT_EQ(r.cx, 222);
    EXPECT_EQ(r.dx, 111);
    EXPECT_TRUE(mouse_change_seen()) << "a move is seen by one query";
    // The pump points at a local of this test, and the machine lives on until TearDown, so it must
    // be taken out here.
    mach().pump = InputPump{};
}

TEST_F(MouseTest, AButtonChangeIsSeenOnlyByTwoQueries) {
    // The poll that sees one button's change leaves the other's for the next poll: a button
    // counts as seen once two queries have answered it, also after a move before it.
    for (bool move_first : {false, true}) {
        SCOPED_TRACE(move_first ? "move, then press" : "press alone");
        // One query would settle this move alone; the press that follows raises the need to two.
        if (move_first) mouse_host_move(50, 60);
        mouse_host_button(1, true);
        EXPECT_FALSE(mouse_change_seen());
        EXPECT_EQ(call(3).bx, 0xFFFF);
        EXPECT_FALSE(mouse_change_seen()) << "one query is not enough for a button";
        call(3);
        EXPECT_TRUE(mouse_change_seen());
        call(3);
        EXPECT_TRUE(mouse_change_seen()) << "more queries change nothing";
        mouse_host_button(1, false);
        mouse_host_move(70, 80);  // a move after a button still waits for both queries
        // The release needs two fresh queries: those that answered the press do not count for it.
        call(3);
        EXPECT_FALSE(mouse_change_seen());
        call(3);
        EXPECT_TRUE(mouse_change_seen());
    }
}

TEST_F(MouseTest, MotionRatioShapeAndOption) {
    mouse_host_move(330, 190);
    // Motion is counted from the starting position (320, 200), so (330, 190) gives 10 and -10.
    // Reading it clears the count, as the next query shows.
    Regs r = call(0x0B);
    EXPECT_EQ(int16_t(r.cx), 10);
    EXPECT_EQ(int16_t(r.dx), -10);
    EXPECT_EQ(call(0x0B).cx, 0);
    call(0x0F, 0, 4, 6);
    // The hot spot comes in BX and CX, here 3 and 5.
    call(9, 3, 5, 0);
    call(0x12, 9);
    const MouseDriver& d = mach().mouse;
    EXPECT_EQ(d.ratio_h, 4);
    EXPECT_EQ(d.ratio_v, 6);
    EXPECT_EQ(d.hot_x, 3);
    EXPECT_EQ(d.hot_y, 5);
    EXPECT_EQ(d.option, 9);
    boot(MOUSE_NUMBERING_BITS);
    // The option has a different service in each numbering: 0x12 must do nothing here, and 0xFF
    // sets it.
    call(0x12, 9);
    EXPECT_EQ(mach().mouse.option, 0);
    call(0xFF, 4);
    EXPECT_EQ(mach().mouse.option, 4);
}

}  // namespace
