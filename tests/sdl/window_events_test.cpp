// The window front end's own event path on SDL's dummy video driver: host mouse events that
// are already queued together reach the editor's polls one change at a time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "host/sdl/window.h"
#include "machine/machine.h"
#include "tests/support/portable.h"

namespace {

class WindowEvents : public ::testing::Test {
   protected:
    void SetUp() override {
        env_set("SDL_VIDEODRIVER", "dummy");
        env_set("SDL_AUDIODRIVER", "dummy");
        std::string error;
        ASSERT_TRUE(machine_boot(MachineConfig{}, &error)) << error;
        Options o;
        o.scale = 1;
        ASSERT_TRUE(window_open(o, error)) << error;
        window_install_pump(InputPump{}, nullptr);  // the host drives
    }
    void TearDown() override {
        window_close();
        machine_halt();
    }

    static void push_button(uint8_t button, bool down, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // Mouse function 3: the left and the right button's states.
    static std::pair<bool, bool> query() {
        Regs r;
        r.ax = 3;
        int86(0x33, r);
        return {r.ax != 0, r.bx != 0};
    }
};

TEST_F(WindowEvents, AClickQueuedBehindADragsReleaseIsNotLost) {
    // The user lets go of a drag and clicks right, then left, quicker than the editor polls:
    // every event is in the queue before the first poll. The editor's poll takes a left change
    // alone and leaves the right button for the next poll; the drag's own loop follows the
    // mouse until the release.
    push_button(SDL_BUTTON_LEFT, true, 10, 10);
    push_button(SDL_BUTTON_LEFT, false, 30, 10);
    push_button(SDL_BUTTON_RIGHT, true, 30, 10);
    push_button(SDL_BUTTON_RIGHT, false, 30, 10);
    push_button(SDL_BUTTON_LEFT, true, 50, 50);
    push_button(SDL_BUTTON_LEFT, false, 50, 50);
    bool prev_left = false, prev_right = false;
    std::string edges;
    for (int i = 0; i < 200 && edges.size() < 7; i++) {
        const auto [left, right] = query();
        if (left != prev_left) {
            edges += left ? "L" : "l";
            prev_left = left;
            if (left && edges == "L") {
                while (query().first) {
                }  // the drag's loop
                edges += "-";
            }
        } else if (right != prev_right) {
            edges += right ? "R" : "r";
            prev_right = right;
        }
    }
    EXPECT_EQ(edges, "L-lRrLl");
}

}  // namespace
