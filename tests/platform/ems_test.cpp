// EMS detection against managers of different shapes, and the page calls window storage uses.
#include "platform/ems.h"

#include <cstring>
#include <vector>

#include "tests/support/ui_fixture.h"

namespace {

using Frames = std::vector<std::pair<uint16_t, uint16_t>>;

// One row of the table: frames, name_ok and status go into cfg before the reboot, and the
// remaining fields say what ems_detect must answer and leave in its slots.
struct DetectCase {
    const char* what;
    Frames frames;
    bool name_ok;
    uint8_t status;
    int16_t expect;
    Frames expect_slots;  // checked when detection succeeds
    bool walks = false;   // the address array is walked (slots written) before failing
};

class EmsDetect : public UiTest {};

TEST_F(EmsDetect, ManagerShapes) {
    const DetectCase cases[] = {
        {"more than four frames at or above 0xC000: the first four, in the manager's order",
         {{0xD000, 4}, {0xC400, 1}, {0xE000, 7}, {0xC000, 0}, {0xD400, 5}},
         true,
         0,
         1,
         {{0xD000, 4}, {0xC400, 1}, {0xE000, 7}, {0xC000, 0}}},
        {"four usable frames among conventional-memory ones",
         {{0x4000, 12}, {0xC000, 0}, {0x8000, 13}, {0xC400, 1}, {0xC800, 2}, {0xCC00, 3}},
         true,
         0,
         1,
         {{0xC000, 0}, {0xC400, 1}, {0xC800, 2}, {0xCC00, 3}}},
        {"only three frames at or above 0xC000",
         {{0x4000, 12}, {0xC000, 0}, {0xBC00, 13}, {0xC400, 1}, {0xC800, 2}},
         true,
         0,
         0,
         {},
         true},
        {"fewer than three mappable pages", {{0xC000, 0}, {0xC400, 1}}, true, 0, 0, {}},
        {"no device name", {{0xC000, 0}, {0xC400, 1}, {0xC800, 2}, {0xCC00, 3}}, false, 0, 0, {}},
        {"status error", {{0xC000, 0}, {0xC400, 1}, {0xC800, 2}, {0xCC00, 3}}, true, 0x80, 0, {}},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.what);
        cfg.ems_frames = c.frames;
        cfg.ems_name_ok = c.name_ok;
        cfg.ems_status = c.status;
        // The reboot puts the new cfg into effect and empties the slots. The fourth case relies on
        // that: it expects slot 0 to be empty although the third case has just filled it.
        reboot();
        EXPECT_EQ(ems_detect(), c.expect);
        // This is checked for every case, so the failing paths have to free the buffer too.
        EXPECT_EQ(mach().heap.used, 0u) << "the address array buffer is released";
        for (size_t i = 0; i < c.expect_slots.size(); i++) {
            // A slot's index is not its physical page number: in the first case slot 0 holds
            // segment 0xD000 with page 4.
            EXPECT_EQ(ems_frame(int(i)).segment, c.expect_slots[i].first) << "slot " << i;
            EXPECT_EQ(ems_frame(int(i)).physical, c.expect_slots[i].second) << "slot " << i;
        }
        // Failures come in two kinds. With three usable frames the walk skips 0x4000 and 0xBC00,
        // stores the other three and then gives up, so slot 0 is filled. The other failing cases
        // stop before the walk and leave it at zero.
        if (c.expect == 0) {
            EXPECT_EQ(ems_frame(0).segment != 0, c.walks);
        }
    }
}

TEST_F(EmsDetect, NoManagerOrNoBufferFails) {
    cfg.ems = false;
    reboot();
    EXPECT_EQ(ems_detect(), 0);

    // The manager has to be back before the second half, or detection would fail for the first
    // reason again.
    cfg.ems = true;
    reboot();
    mach().heap.fail_after = 0;
    EXPECT_EQ(ems_detect(), 0);
    // The failure count proves that detection did ask for its buffer and was refused.
    EXPECT_GT(mach().heap.failures, 0u);
}

TEST_F(EmsDetect, AvailableFlagAndResetStartOver) {
    EXPECT_EQ(ems_available(), 0);
    // The test hands the result of ems_detect to the flag itself; the slots are filled by the
    // detection.
    ems_available_set(ems_detect());
    EXPECT_EQ(ems_available(), 1);
    EXPECT_EQ(ems_frame(3).segment, 0xCC00);
    // A reset clears both the flag and the slots, so detection has to run again before either is
    // used.
    ems_reset();
    EXPECT_EQ(ems_available(), 0);
    EXPECT_EQ(ems_frame(3).segment, 0);
}

class EmsPages : public UiTest {};

TEST_F(EmsPages, AllocateMapAndRelease) {
    // Detection comes first because it fills the slot that ems_frame(0) reads below.
    ASSERT_EQ(ems_detect(), 1);
    uint16_t before = ems_free_page_count();
    EXPECT_EQ(before, cfg.ems_pages);

    uint16_t handle = 0;
    ASSERT_EQ(ems_allocate(2, &handle), 0);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(ems_free_page_count(), before - 2);

    // Logical page 1 keeps what was written through the frame while it was mapped.
    EmsFrameSlot f = ems_frame(0);
    // Mapping takes the physical page number stored in the slot, not the slot's index.
    ems_map(uint8_t(f.physical), 1, handle);
    uint8_t* p = mem_ptr(f.segment, 0, 16);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5C, 16);
    // Page 0 now takes over the same segment. Without this step the last check would pass even if
    // mapping did nothing. The address is looked up again after each change because p was obtained
    // under the earlier mapping.
    ems_map(uint8_t(f.physical), 0, handle);
    EXPECT_NE(mem_ptr(f.segment, 0, 1)[0], 0x5C);
    ems_map(uint8_t(f.physical), 1, handle);
    // Offset 15 is the last of the 16 bytes written.
    EXPECT_EQ(mem_ptr(f.segment, 15, 1)[0], 0x5C);

    ems_deallocate(handle);
    EXPECT_EQ(ems_free_page_count(), before);

    uint16_t h2 = 0;
    // All pages are free again here, so asking for one more than the count has to fail with a
    // non-zero status.
    EXPECT_NE(ems_allocate(uint16_t(before + 1), &h2), 0) << "more pages than are free";
}

}  // namespace
