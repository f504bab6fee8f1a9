// Test support: a fresh stand-in machine and editor subsystems reset to their start.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "machine/machine.h"
#include "platform/ems.h"
#include "platform/lio.h"
#include "platform/screen.h"
#include "ui/input/caret.h"
#include "ui/input/event.h"
#include "ui/input/mouse.h"
#include "ui/input/reset.h"
#include "ui/input/zones.h"
#include "ui/text/glyph.h"
#include "ui/text/text.h"
#include "ui/window/window.h"

inline void ui_reset_all() {
    ui_reset();
}

// Boots the machine of `cfg` and resets the subsystems; four planes, as the editor runs.
inline void ui_boot(const MachineConfig& cfg = MachineConfig{}) {
    std::string error;
    ASSERT_TRUE(machine_boot(cfg, &error)) << error;
    ui_reset_all();
    plane_count_set(4);
}

class UiTest : public ::testing::Test {
   protected:
    MachineConfig cfg;
    void SetUp() override { ui_boot(cfg); }
    void TearDown() override { machine_halt(); }
    // Re-boots with a changed configuration.
    void reboot() { ui_boot(cfg); }
};
