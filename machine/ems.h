// Expanded-memory manager of the stand-in (interrupt 0x67).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "machine/regs.h"

constexpr uint32_t EMS_PAGE_SIZE = 16384;

// A physical page frame: a fixed 16 KB area of the address space, like the machine's. A map
// call swaps contents: the page mapped before is written back to its handle, the new one is
// copied in, so an address taken before the call sees the newly mapped page.
struct EmsFrame {
    uint16_t segment = 0;
    uint16_t physical = 0;
    // What is mapped there: handle and logical page, handle 0 for nothing (the frame is
    // cleared when its page goes).
    uint16_t handle = 0;
    uint16_t logical = 0;
    std::array<uint8_t, EMS_PAGE_SIZE> memory{};
};

// A handle's logical pages; a page mapped into a frame lives in the frame until it is mapped
// out again.
struct EmsHandle {
    std::vector<std::array<uint8_t, EMS_PAGE_SIZE>> pages;
};

struct EmsManager {
    bool present = true;
    bool name_ok = true;  // device name "EMMXXXX0" at offset 10 of the driver's segment
    uint8_t status = 0;   // answer of function 0x40
    uint16_t driver_segment = 0x0E00;
    uint16_t total_pages = 256;
    uint16_t free_pages = 256;
    std::vector<EmsFrame> frames;  // the mappable physical page array, in the manager's order
    std::map<uint16_t, EmsHandle> handles;
    uint16_t next_handle = 1;
    uint32_t map_calls = 0;
};

// machine_call_far, for interrupt 0x67.
void ems_int67(Regs& r);

// mem_ptr, for addresses it does not map itself: host pointer of the byte at linear address
// `lin` when it falls in a page frame, else null.
uint8_t* ems_frame_ptr(uint32_t lin, uint32_t len);
