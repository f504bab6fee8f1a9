// EMS manager of the stand-in: detection data, allocation against the free count, mapping
// through the page frames, release.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/machine.h"

namespace {

class EmsTest : public ::testing::Test {
   protected:
    void SetUp() override { boot(MachineConfig{}); }
    void TearDown() override { machine_halt(); }

    static void boot(const MachineConfig& c) { ASSERT_TRUE(machine_boot(c)); }

    static Regs call(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0, void* ptr = nullptr) {
        Regs r;
        r.ax = ax, r.bx = bx, r.dx = dx, r.ptr = ptr;
        int86(0x67, r);
        return r;
    }
    static uint16_t allocate(uint16_t pages, uint8_t expect = 0) {
        Regs r = call(0x4300, pages);
        EXPECT_EQ(reg_hi(r.ax), expect) << pages;
        return r.dx;
    }
    static uint8_t map(uint8_t physical, uint16_t logical, uint16_t handle) {
        return reg_hi(call(uint16_t(0x4400 | physical), logical, handle).ax);
    }
    static uint16_t free_pages() { return call(0x4200).bx; }
};

TEST_F(EmsTest, DeviceNameStatusAndVersion) {
    FarAddr v = mach().vectors[0x67];
    const uint8_t* name = mem_ptr(v.seg, 10, 8);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::memcmp(name, "EMMXXXX0", 8), 0);
    EXPECT_EQ(reg_hi(call(0x4000).ax), 0);
    Regs r = call(0x4600);
    EXPECT_EQ(reg_hi(r.ax), 0);
    EXPECT_EQ(reg_lo(r.ax), 0x40);

    MachineConfig c;
    c.ems_status = 0x80;
    c.ems_name_ok = false;
    boot(c);
    v = mach().vectors[0x67];
    name = mem_ptr(v.seg, 10, 8);
    ASSERT_NE(name, nullptr);
    EXPECT_NE(std::memcmp(name, "EMMXXXX0", 8), 0);
    EXPECT_EQ(reg_hi(call(0x4000).ax), 0x80);
}

TEST_F(EmsTest, MappableArrayComesFromTheConfiguration) {
    MachineConfig c;
    c.ems_frames = {{0xB000, 7}, {0xD000, 0}, {0xD400, 1}, {0xC000, 12}, {0xE400, 3}};
    boot(c);
    Regs r = call(0x5801);
    EXPECT_EQ(reg_hi(r.ax), 0);
    EXPECT_EQ(r.cx, 5);
    std::vector<uint8_t> buf(20, 0xEE);
    r = call(0x5800, 0, 0, buf.data());
    EXPECT_EQ(reg_hi(r.ax), 0);
    EXPECT_EQ(r.cx, 5);
    const std::vector<uint8_t> want = {0x00, 0xB0, 7,    0,    0x00, 0xD0, 0,    0,    0x00, 0xD4,
                                       1,    0,    0x00, 0xC0, 12,   0,    0x00, 0xE4, 3,    0};
    EXPECT_EQ(buf, want);
}

TEST_F(EmsTest, AllocationAgainstFreeAndTotalPages) {
    MachineConfig c;
    c.ems_pages = 5;
    c.ems_total_pages = 8;
    boot(c);
    Regs r = call(0x4200);
    EXPECT_EQ(r.bx, 5);
    EXPECT_EQ(r.dx, 8);
    uint16_t a = allocate(3);
    EXPECT_NE(a, 0);
    EXPECT_EQ(free_pages(), 2);
    allocate(3, 0x88);  // more than are free
    allocate(9, 0x87);  // more than there are
    EXPECT_EQ(free_pages(), 2);
    uint16_t b = allocate(2);
    EXPECT_NE(b, a);
    EXPECT_EQ(free_pages(), 0);
    EXPECT_EQ(reg_hi(call(0x4500, 0, a).ax), 0);
    EXPECT_EQ(free_pages(), 3);
    EXPECT_EQ(reg_hi(call(0x4500, 0, a).ax), 0x83) << "a released handle is gone";
    EXPECT_EQ(free_pages(), 3);
}

TEST_F(EmsTest, FrameShowsTheMappedLogicalPage) {
    uint16_t h = allocate(3);
    ASSERT_EQ(map(0, 0, h), 0);
    ASSERT_EQ(map(1, 2, h), 0);
    uint8_t* f0 = mem_ptr(0xC000, 0, EMS_PAGE_SIZE);
    uint8_t* f1 = mem_ptr(0xC400, 0, EMS_PAGE_SIZE);
    ASSERT_NE(f0, nullptr);
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f0[0], 0) << "fresh pages are zero";
    std::memset(f0, 0x11, EMS_PAGE_SIZE);
    std::memset(f1, 0x22, EMS_PAGE_SIZE);
    EXPECT_EQ(mem_ptr(0xC000, 0x3FFF)[0], 0x11);
    EXPECT_EQ(mem_ptr(0xC000, 0x3FFF, 2), mem_ptr(0xC400, 0x3FFF, 2)) << "not within one frame";
    // Page 2 moved to frame 0 shows there; page 0 kept its bytes.
    ASSERT_EQ(map(0, 2, h), 0);
    EXPECT_EQ(mem_ptr(0xC000, 100)[0], 0x22);
    ASSERT_EQ(map(2, 0, h), 0);
    EXPECT_EQ(mem_ptr(0xC800, 100)[0], 0x11);
    EXPECT_EQ(ems_frame_ptr(0xC8000 + 5, 1), mem_ptr(0xC800, 5));
    EXPECT_EQ(ems_frame_ptr(0xBFFFF, 1), nullptr);

    // Bad requests change no mapping.
    EXPECT_EQ(map(0, 3, h), 0x8A);
    EXPECT_EQ(map(9, 0, h), 0x8B);
    EXPECT_EQ(map(0, 0, uint16_t(h + 5)), 0x83);
    EXPECT_EQ(mem_ptr(0xC000, 100)[0], 0x22);
    // Unmapping, and releasing a handle that is mapped, leave the frame showing nothing of it.
    ASSERT_EQ(map(0, 0xFFFF, h), 0);
    EXPECT_NE(mem_ptr(0xC000, 100)[0], 0x22);
    call(0x4500, 0, h);
    EXPECT_NE(mem_ptr(0xC800, 100)[0], 0x11);
}

TEST_F(EmsTest, AStaleFrameAddressSeesTheNewlyMappedPage) {
    // A frame is a fixed area: an address taken while one page was mapped shows whatever is
    // mapped into the frame now, and what was written through it stays with its page.
    uint16_t h = allocate(2);
    ASSERT_EQ(map(0, 0, h), 0);
    uint8_t* frame = mem_ptr(0xC000, 0, EMS_PAGE_SIZE);
    ASSERT_NE(frame, nullptr);
    std::memset(frame, 0x11, EMS_PAGE_SIZE);
    ASSERT_EQ(map(0, 1, h), 0);
    EXPECT_EQ(mem_ptr(0xC000, 0, EMS_PAGE_SIZE), frame) << "the frame does not move";
    EXPECT_EQ(frame[0], 0) << "the stale address shows page 1";
    frame[EMS_PAGE_SIZE - 1] = 0x22;
    ASSERT_EQ(map(0, 0, h), 0);
    EXPECT_EQ(frame[0], 0x11);
    EXPECT_EQ(frame[EMS_PAGE_SIZE - 1], 0x11);
    // Page 1 kept its byte, seen through another frame; a page stands in one frame at a time.
    ASSERT_EQ(map(1, 1, h), 0);
    EXPECT_EQ(mem_ptr(0xC400, EMS_PAGE_SIZE - 1)[0], 0x22);
    ASSERT_EQ(map(1, 0, h), 0);
    EXPECT_EQ(mem_ptr(0xC400, 0)[0], 0x11);
    EXPECT_EQ(frame[0], 0) << "page 0 went to frame 1 with its bytes";
    ASSERT_EQ(map(0, 1, h), 0);
    EXPECT_EQ(frame[EMS_PAGE_SIZE - 1], 0x22);
}

TEST_F(EmsTest, AbsentManager) {
    MachineConfig c;
    c.ems = false;
    boot(c);
    Regs r = call(0x4000);
    EXPECT_EQ(r.ax, 0x4000) << "a bare interrupt return";
    EXPECT_EQ(mem_ptr(0xC000, 0), nullptr);
}

}  // namespace
