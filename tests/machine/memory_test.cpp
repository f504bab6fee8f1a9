// The address space of the stand-in: the program's data blocks beside the planes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace {

// Maps the test's own heap blocks into the machine's far address space and checks that address
// arithmetic leads back to the same bytes. Each test starts on a freshly booted machine. The
// blocks stay alive while their addresses are checked, since mem_ptr must answer with pointers
// into them.
class MemoryTest : public ::testing::Test {
   protected:
    void SetUp() override { ASSERT_TRUE(machine_boot(MachineConfig{})); }
    void TearDown() override { machine_halt(); }
};

TEST_F(MemoryTest, DataBlocksReachTheirOwnBytesAndNeverThePlanes) {
    // Blocks of two sizes, each mapped until the program's data area is full.
    for (uint32_t size : {60000u, 16u}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(machine_boot(MachineConfig{}));
        // Twelve blocks of 60000 bytes ask for 720000 in all, so the large size can run out of
        // room.
        std::vector<std::vector<uint8_t>> blocks(size > 16 ? 12 : 40, std::vector<uint8_t>(size));
        uint32_t last_end = 0;
        int mapped = 0;
        for (auto& b : blocks) {
            FarAddr a = machine_map_data(b.data(), size);
            if (a == FarAddr{0, 0}) {
                EXPECT_EQ(mem_ptr(0, 0, 1), nullptr) << "a full area hands out no address";
                continue;
            }
            mapped++;
            uint32_t lin = far_linear(a);
            EXPECT_GE(lin, last_end) << "blocks do not overlap";
            last_end = lin + size;
            EXPECT_LE(last_end, uint32_t(PLANE_SEGMENT[0]) << 4) << "below the planes";
            // First, middle and last byte: offsets 0, 30000 and 59999 for the large size, which
            // must not wrap the 16-bit offset.
            for (uint32_t k : {0u, size / 2, size - 1})
                EXPECT_EQ(mem_ptr(a.seg, uint16_t(a.off + k), 1), b.data() + k) << mapped;
        }
        EXPECT_GE(mapped, 8);
    }
}

TEST_F(MemoryTest, TheSameBlockKeepsItsAddress) {
    std::vector<uint8_t> a(100), b(100);
    FarAddr first = machine_map_data(a.data(), 100);
    FarAddr other = machine_map_data(b.data(), 100);
    EXPECT_NE(first, other);
    // The address goes by the block's start, so asking with a smaller size gives the same one.
    EXPECT_EQ(machine_map_data(a.data(), 50), first);
    EXPECT_EQ(mem_ptr(other.seg, 99, 1), b.data() + 99);
}

}  // namespace
