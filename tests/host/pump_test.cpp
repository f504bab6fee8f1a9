// The script pump on a booted machine without the editor: the test plays the editor's part
// through the DOS and mouse services, as the editor's input loop calls them.
#include "host/script/pump.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/machine.h"
#include "tests/support/portable.h"

namespace {

struct MouseState {
    int x, y;
    bool left, right;
};

class PumpTest : public ::testing::Test {
   protected:
    MachineConfig cfg;
    ScriptPump pump;

    void TearDown() override { machine_halt(); }

    void start(const std::string& script) {
        std::string error;
        ASSERT_TRUE(machine_boot(cfg, &error)) << error;
        ASSERT_TRUE(script_parse(script, pump.actions, error)) << error;
        pump_install(pump);
    }
    // DOS 0x0B: a key waiting?
    bool key_waiting() {
        Regs r;
        r.ax = 0x0B00;
        int86(0x21, r);
        return reg_lo(r.ax) == 0xFF;
    }
    // DOS 0x07: one byte, waiting for it.
    uint8_t read_key() {
        Regs r;
        r.ax = 0x0700;
        int86(0x21, r);
        return reg_lo(r.ax);
    }
    // Mouse function 3.
    MouseState query() {
        Regs r;
        r.ax = 3;
        int86(0x33, r);
        return MouseState{int16_t(r.cx), int16_t(r.dx), r.ax != 0, r.bx != 0};
    }
    size_t queued() { return mach().con.queue.size(); }
};

TEST_F(PumpTest, KeyWaitsUntilTheQueueIsEmpty) {
    start("byte 41\nbyte 42 43\n");
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(queued(), 1u);
    EXPECT_TRUE(key_waiting());  // not taken yet: nothing more is handed
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(read_key(), 0x41);
    EXPECT_TRUE(key_waiting());  // a step's bytes come together
    EXPECT_EQ(queued(), 2u);
    EXPECT_EQ(read_key(), 0x42);
    EXPECT_EQ(read_key(), 0x43);
}

TEST_F(PumpTest, MouseStepWaitsForAQueryToSeeTheLastChange) {
    start("move 100 50\nmove 200 60\nbyte 41\n");
    EXPECT_FALSE(key_waiting());  // hands the first move
    EXPECT_EQ(mach().mouse.x, 100);
    EXPECT_FALSE(key_waiting());  // the move has not been seen: the next one waits
    EXPECT_EQ(mach().mouse.x, 100);
    MouseState s = query();  // asks first (nothing handed), then sees the move
    EXPECT_EQ(s.x, 100);
    EXPECT_EQ(s.y, 50);
    EXPECT_FALSE(key_waiting());
    EXPECT_EQ(mach().mouse.x, 200);
    EXPECT_EQ(query().x, 200);
    // A key after a mouse step also waits for the query.
    EXPECT_TRUE(key_waiting());
}

TEST_F(PumpTest, ClickIsSeenAsPressThenRelease) {
    start("click left 30 40\n");
    std::vector<bool> left_seen;
    for (int i = 0; i < 5; i++) {
        key_waiting();
        left_seen.push_back(query().left);
    }
    // move (one query), press and release (two queries each) before the next is handed.
    EXPECT_EQ(left_seen, (std::vector<bool>{false, true, true, false, false}));
    EXPECT_THROW(key_waiting(), InputExhausted);
    EXPECT_EQ(mach().mouse.x, 30);
    EXPECT_EQ(mach().mouse.press[0].count, 1u);
    EXPECT_EQ(mach().mouse.release[0].count, 1u);
}

TEST_F(PumpTest, APollThatLooksAtOneButtonAtATimeSeesEveryEdge) {
    // The editor's poll takes a left change alone and leaves the right button for the next
    // poll; a left press outside the items starts a drag, whose own queries follow the mouse
    // until the release. The poll after the drag is busy with the left release, so a right
    // click straight after it, and a left click straight after that, must wait for it.
    start("drag 10 10 30 10\nclick right\nclick left 50 50\n");
    bool prev_left = false, prev_right = false;
    std::string edges;
    try {
        for (int i = 0; i < 100; i++) {
            MouseState s = query();
            if (s.left != prev_left) {
                edges += s.left ? "L" : "l";
                prev_left = s.left;
                if (s.left && edges == "L") {
                    while (query().left) {
                    }  // the drag's loop
                    edges += "-";
                }
            } else if (s.right != prev_right) {
                edges += s.right ? "R" : "r";
                prev_right = s.right;
            }
        }
    } catch (const InputExhausted&) {
    }
    EXPECT_EQ(edges, "L-lRrLl");
}

TEST_F(PumpTest, BlockingReadHandsOnMouseAndTickStepsUntilAKey) {
    start("move 10 20\npress left\ntick 5\nbyte 41\nbyte 42\n");
    uint64_t ticks = mach().ticks_delivered;
    EXPECT_EQ(read_key(), 0x41);  // no query in between, yet nothing stalls
    EXPECT_EQ(mach().mouse.x, 10);
    EXPECT_TRUE(mach().mouse.left);
    EXPECT_EQ(mach().ticks_delivered, ticks + 5);
    EXPECT_EQ(queued(), 0u);  // and it stopped at the first key
}

TEST_F(PumpTest, RunningOutThrowsOnlyOnceEverythingWasTaken) {
    start("byte 41\n");
    EXPECT_TRUE(key_waiting());
    EXPECT_TRUE(key_waiting());  // the byte is still there: not out yet
    EXPECT_EQ(read_key(), 0x41);
    EXPECT_THROW(key_waiting(), InputExhausted);
    EXPECT_THROW(read_key(), InputExhausted);
}

TEST_F(PumpTest, RunningOutAfterAMouseStepWaitsForItsQuery) {
    start("move 5 5\n");
    key_waiting();
    EXPECT_NO_THROW(key_waiting());
    EXPECT_NO_THROW(query());  // asks before answering: the move is not seen yet
    EXPECT_THROW(query(), InputExhausted);
}

TEST_F(PumpTest, EndStopsTheRunThere) {
    start("byte 41\nend\nbyte 42\n");
    EXPECT_EQ(read_key(), 0x41);
    EXPECT_THROW(key_waiting(), InputExhausted);
    EXPECT_THROW(key_waiting(), InputExhausted);
    EXPECT_EQ(queued(), 0u);
}

TEST_F(PumpTest, AnEditorThatNeverTakesWhatWasHandedIsStopped) {
    // A key handed while the editor only follows the mouse (as in a drag): nothing else can
    // ever change, so the run must end instead of spinning for ever.
    start("byte 41\nbyte 42\n");
    key_waiting();
    uint64_t queries = 0;
    bool stopped = false;
    while (!stopped && queries < 10 * PUMP_STALL_LIMIT) {
        try {
            query();
            queries++;
        } catch (const InputExhausted&) {
            stopped = true;
        }
    }
    EXPECT_TRUE(stopped);
    EXPECT_GE(queries, PUMP_STALL_LIMIT - 2);  // not before it is clear that nothing moves
    EXPECT_EQ(queued(), 1u);                   // and nothing more was handed meanwhile
}

TEST_F(PumpTest, MouseStepsDoNotWaitWithoutADriver) {
    cfg.mouse = false;
    start("move 1 1\nbyte 41\n");
    EXPECT_FALSE(key_waiting());
    EXPECT_TRUE(key_waiting());
}

TEST_F(PumpTest, KeyStepsPressThroughTheKeyDefinitions) {
    start("key F1\n");
    std::deque<uint8_t> expected;
    {
        // What the console itself sends for F1 under its current definitions.
        Console saved = mach().con;
        console_press(PCKEY_F1);
        expected = mach().con.queue;
        mach().con = saved;
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(mach().con.queue, expected);
}

TEST_F(PumpTest, CaptureKeepsTheScreenOfTheLastRequest) {
    pump.shot.on = true;
    start("byte 41\n");
    mach().planes[0][0] = 0x80;  // pixel (0, 0) in colour 1
    key_waiting();
    EXPECT_TRUE(pump.shot.captured);
    EXPECT_EQ(pump.shot.frame.pixels[0], 1);
    mach().planes[1][0] = 0x80;  // drawn with no request since: not in the picture yet
    EXPECT_EQ(read_key(), 0x41);
    EXPECT_EQ(pump.shot.frame.pixels[0], 1);
    EXPECT_THROW(key_waiting(), InputExhausted);
    EXPECT_EQ(pump.shot.frame.pixels[0], 3);  // the request that ran out captured first
    mach().planes[2][0] = 0x80;
    EXPECT_EQ(pump.shot.frame.pixels[0], 3);
}

TEST_F(PumpTest, ShotStepWritesTheScreenNow) {
    const std::string dir = scratch_dir_make("zrs-pump"), path = dir + "/now.png";
    ASSERT_FALSE(dir.empty());
    start("shot " + path + "\n");
    mach().planes[3][0] = 0x80;  // pixel (0, 0) in colour 8
    key_waiting();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> row(SCREEN_W);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        png_read_row(png, row.data(), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    EXPECT_EQ(row[0], 8);
    EXPECT_EQ(row[1], 0);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST_F(PumpTest, TicksSettleForOneRequestBeforeTheNextStep) {
    // The poll in which ticks arrive ends (and draws a blink now due) before the next step.
    start("tick 50\nbyte 41\n");
    EXPECT_FALSE(key_waiting());
    EXPECT_EQ(mach().ticks_delivered, 50u);
    EXPECT_FALSE(key_waiting());  // settling: nothing handed
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(read_key(), 0x41);
}

}  // namespace
